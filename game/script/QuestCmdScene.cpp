// Scene, game and player commands: moving between scenes of the stack, running another script, closing the game,
// the player's saves and the player list, references to objects, the fade overlay and the window title.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/platform/PlatformWindow.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameProfile.h"
#include "game/scene/Loading.h"
#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"
#include "game/script/ScriptFiles.h"
#include "game/script/ScriptWord.h"

namespace Vell {

namespace {

// ----- scene names

// The scene folder named by word 1, with its trailing separator; false (after the report) for a name that would
// leave the game's folder.
bool SceneFolderFromWord(Quest& q, std::string& folder) {
    std::string name;
    q.ArgToText(q.Word(1), name);
    if (!q.ScriptFilePath(name, Quest::FileRoot::Game, folder)) return false;
    // An empty folder is the game's own ("scenes/.."), not the root of the disk.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return true;
}

void ReportOpenResult(Quest& q, int result, const std::string& folder) {
    if (result == -1) q.ReportError("Max quest count reached");
    else if (result == -2) q.ReportError("Quest was not loaded. Check paths", folder);
}

bool CmdSwitchTo(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'switch_to' requires a scene name");
        return true;
    }
    std::string folder;
    if (!SceneFolderFromWord(q, folder)) return true;
    q.mNotes.clear();
    // From a child scene the new scene takes the child's place above the parent, and the pass goes on: a second
    // change in it returns from the scene the first opened, so the game goes on in the last. When the child is the
    // scene running this statement, it is only flagged as left here: its slot stays its own, and it goes at the end
    // of its update. A scene whose pass has already opened a scene returns from that one, not from itself. The
    // tools keep their place in the stack by the same steps.
    Quest* const child = q.mApp ? q.mApp->mCurrentQuest : nullptr;
    if (q.mHost->CurrentQuestIsChild() && q.mHost->ReturnToParentQuest() && child == &q) q.mLeftScene = true;
    if (q.mApp) ReportOpenResult(q, q.mApp->OpenQuest(folder), folder);
    else if (!q.mHost->NoteSceneChange("switch_to", folder)) ReportOpenResult(q, -2, folder);
    q.mNotes.clear();
    q.HideMiniGames();
    return true;
}

bool CmdSwitch(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    q.HideMiniGames();
    std::string folder;
    if (!SceneFolderFromWord(q, folder)) return true;
    if (q.mApp) ReportOpenResult(q, q.mApp->OpenQuest(folder), folder);
    else if (!q.mHost->NoteSceneChange("switch", folder)) ReportOpenResult(q, -2, folder);
    return true;
}

bool CmdSwitchBack(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 1, 1)) return true;
    q.mNotes.clear();
    q.HideMiniGames();
    Quest* const child = q.mApp ? q.mApp->mCurrentQuest : nullptr;
    // The stack's current scene is the one returned from: after a "switch_to" or "switch" in this pass, the scene
    // it opened, so even the first scene has somewhere to return from then.
    if (!q.mHost->ReturnToParentQuest()) {
        q.ReportError("Page quest can't call 'switch_back'");
        return true;
    }
    if (q.mApp) {
        q.mApp->mCurrentQuest->Post("switched_back");
        // Only the scene returned from has left: the scene running this statement, when what it returns from is a
        // scene its own pass opened, stays.
        if (child == &q) q.mLeftScene = true;
    } else {
        q.mHost->NoteSceneChange("switch_back", std::string());
    }
    // Either way the pass ends here.
    return false;
}

bool CmdRun(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No name for running script");
        return true;
    }
    std::string path;
    if (!q.ScriptFilePath(q.Word(1), Quest::FileRoot::Scene, path)) return true;
    q.LoadScript(path);
    return false;
}

bool CmdPlayScene(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'play_scene' requires a scene name");
        return true;
    }
    std::string text;
    q.ArgToText(q.Word(1), text);
    // The comic's own file is held as every file it names is: the one the loader opens, the plain one when it is
    // there, else its scrambled twin. A twin the loader leaves unopened is no concern of the statement's.
    std::string name;
    const bool plain = SpellGameFilePath(text, std::string(), name) && q.mHost->SceneFileExists(name + ".ucd");
    const char* const opened[] = {plain ? ".ucd" : ".scx"};
    if (!q.ScriptFilePath(text, Quest::FileRoot::Game, name, opened)) return true;
    // Said here, where the statement's place is known; the player would only name the comic.
    if (!plain && !q.mHost->SceneFileExists(name + ".scx")) {
        q.ReportError("There's no such dialog: " + name);
        return true;
    }
    q.mHost->PlayComicScene(name);
    return true;
}

bool CmdShowSceneCharsHere(Quest& q) {
    q.MakeObject(std::string(), "MG_SCENE_CHARS", false, false);
    if (q.mItObject > 0) q.mObjects[static_cast<size_t>(q.mItObject)].mSpecialKind = MG_SCENE_CHARS;
    return true;
}

// The player's click on the loading screen, as the script's way past the splash.
bool CmdClickOnSplash(Quest& q) {
    if (q.mApp && q.mApp->mLoading) q.mApp->mLoading->MouseUp(0, 0, 0, 0);
    return true;
}

// ----- game

bool CmdShutdown(Quest& q) {
    q.mShutdownRequested = true;
    return false;
}

bool CmdLoadGame(Quest& q) {
    if (q.mApp) q.mApp->LoadProfile();
    return true;
}

bool CmdSaveGame(Quest& q) {
    if (q.mApp) q.mApp->SaveProfile();
    return true;
}

bool CmdRestartGame(Quest& q) {
    q.mHost->SaveSet().clear();
    return true;
}

bool CmdForbidSaving(Quest& q) {
    if (q.mApp) q.mApp->mSavingForbidden = true;
    return true;
}

bool CmdAllowSaving(Quest& q) {
    if (q.mApp) q.mApp->mSavingForbidden = false;
    return true;
}

bool CmdUltimateCleanup(Quest& q) {
    if (q.mApp) q.mApp->CloseOtherQuests();
    return true;
}

bool CmdSetTitle(Quest& q) {
    std::string title = q.Word(1);
    if (!title.empty() && title[0] == '$') title = q.mStrings[static_cast<size_t>(q.FindString(title))].mText;
    if (!q.mApp) return true;
    q.mApp->mTitle = title;
    if (PlatformWindow* window = q.mApp->GetMainWindow()) window->SetTitle(title);
    return true;
}

bool StartCover(Quest& q, float level, float direction) {
    Cover* cover = q.mHost->FadeCover();
    if (!cover) return true;
    const GameConfig* config = q.mApp ? &q.mApp->mConfig : q.mConfig;
    double speed = (config ? config->mCoverSpeed : GameConfig().mCoverSpeed) * 256;
    if (q.mWordCount >= 2) q.ArgToDouble(q.Word(1), speed);
    cover->mLevel = level;
    cover->mSpeed = static_cast<float>(direction * speed);
    return true;
}

bool CmdCover(Quest& q) { return StartCover(q, 0, 1); }
bool CmdUncover(Quest& q) { return StartCover(q, 255, -1); }

// ----- players

std::vector<std::string>* Players(Quest& q) {
    if (q.mApp) return &q.mApp->mPlayers;
    QuestHost::Players* players = q.mHost->StandInPlayers();
    return players ? &players->mNames : nullptr;
}

const std::string* CurrentPlayer(Quest& q) {
    if (q.mApp) return &q.mApp->mCurrentPlayer;
    const QuestHost::Players* players = q.mHost->StandInPlayers();
    return players ? &players->mCurrent : nullptr;
}

// A 1-based player number from word `wordIndex` within the list; false (after the report) outside it.
bool PlayerNumber(Quest& q, int wordIndex, int lowest, int& n) {
    n = 0;
    q.ArgToInt(q.Word(wordIndex), n);
    const std::vector<std::string>* players = Players(q);
    const int count = players ? static_cast<int>(players->size()) : 0;
    if (n >= lowest && n <= count) return true;
    q.ReportError(StrFormat("There's no %d player", n));
    return false;
}

bool CmdGetPlayersNumber(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'get_players_number' requires a counter name to pass a value");
        return true;
    }
    const std::vector<std::string>* players = Players(q);
    q.mCounters[static_cast<size_t>(q.FindCounter(q.Word(1)))].SetValue(players ? static_cast<double>(players->size()) : 0);
    return true;
}

bool CmdGetPlayer(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'get_player' requires a string name to pass a value and an optional number to pick a player "
                      "name from a list");
        return true;
    }
    const bool stringFirst = !q.Word(1).empty() && q.Word(1)[0] == '$';
    const std::string target = stringFirst ? q.Word(1) : q.Word(2);
    int n = 0;
    if ((!stringFirst || q.mWordCount == 3) && !PlayerNumber(q, stringFirst ? 2 : 1, 0, n)) return true;
    const int index = q.FindString(target);
    const std::string* current = CurrentPlayer(q);
    if (index <= 0 || index >= q.mStringCount || !current) return true;
    q.mStrings[static_cast<size_t>(index)].mText = n == 0 ? *current : (*Players(q))[static_cast<size_t>(n - 1)];
    q.NoteStringWrite(index);
    return true;
}

bool CmdAddPlayer(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'add_player' requires a string name");
        return true;
    }
    std::vector<std::string>* players = Players(q);
    const std::string name = q.mStrings[static_cast<size_t>(q.FindString(q.Word(1)))].mText;
    if (!players) return true;
    // A player without a name has no save of its own: made current, it would read and write nobody's.
    if (name.empty()) {
        q.ReportError("'add_player' refuses an empty name");
        return true;
    }
    // Names that share a player folder (they differ only in letter case) are one player: a second one would read
    // and overwrite the first one's save.
    const std::string folder = ProfileFolderName(name);
    for (const std::string& player : *players) {
        if (ProfileFolderName(player) == folder) {
            q.Post("player_exists");
            return true;
        }
    }
    players->push_back(name);
    return true;
}

bool CmdSelectPlayer(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'select_player' requires a number in list");
        return true;
    }
    int n = 0;
    // Only the game's players have saves to write and read.
    if (!PlayerNumber(q, 1, 1, n) || !q.mApp) return true;
    GameApp& app = *q.mApp;
    app.SaveProfile();
    app.mCurrentPlayer = app.mPlayers[static_cast<size_t>(n - 1)];
    app.LoadProfile();
    return true;
}

bool CmdDeletePlayer(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'delete_player' requires a number in list");
        return true;
    }
    int n = 0;
    // Only the game's players have saves to write and read.
    if (!PlayerNumber(q, 1, 1, n) || !q.mApp) return true;
    GameApp& app = *q.mApp;
    if (app.mPlayers.size() < 2) return true;
    const size_t index = static_cast<size_t>(n - 1);
    if (app.mPlayers[index] == app.mCurrentPlayer) {
        // The save set in memory is the deleted player's: the player who takes over brings their own, so that
        // the next save does not write the deleted player's names into it.
        app.mCurrentPlayer = app.mPlayers[n >= 2 ? index - 1 : 1];
        app.LoadProfile();
    }
    app.mPlayers.erase(app.mPlayers.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// ----- references

// The object a four-word reference names: a random member of the group, or the lookup fallback after an error.
int RandomGroupMember(Quest& q) {
    if (q.Word(2) != "rnd_from_group") {
        q.ReportError(StrFormat("Unknown parameter '%s' in '%s' command", q.Word(2).c_str(), StatementText(q).c_str()));
        return Quest::kNoScanObject;
    }
    const QuestObject& group = q.mObjects[static_cast<size_t>(q.find_obj(q.Word(3)))];
    if (group.mKind != 1) {
        q.ReportError(StrFormat("Object '%s' is not a group object. In command '%s'", group.mName.c_str(),
                                StatementText(q).c_str()));
        return Quest::kNoScanObject;
    }
    const int count = std::min(group.mMemberCount, QuestObject::kMaxMembers);
    if (count <= 0) {
        q.ReportError(StrFormat("Group '%s' has no objects. In command '%s'", group.mName.c_str(), StatementText(q).c_str()));
        return Quest::kNoScanObject;
    }
    const QuestObject* member = group.mMembers[RandomInt(count)];
    return member ? member->mIndex : Quest::kNoScanObject;
}

bool CmdReference(Quest& q) {
    // Statements the program builds quote an object name with blanks, which leaves an empty last word.
    const int count = CountedWords(q);
    if (!q.CheckParamCount(count, 3, 4)) return true;
    const std::string name = q.Word(1);
    if (name.empty() || name[0] != '_') {
        q.ReportError(StrFormat("Reference name must start with '_'.Found: %s", name.c_str()));
        return true;
    }
    const int target = count == 3 ? q.find_obj(q.Word(2)) : RandomGroupMember(q);
    for (int k = 0; k < q.mReferenceCount; ++k) {
        if (q.mReferences[static_cast<size_t>(k)].mName == name) {
            q.mReferences[static_cast<size_t>(k)].mObject = target;
            return true;
        }
    }
    if (q.mReferenceCount >= Quest::kMaxReferences) {
        q.ReportError(StrFormat("No room for the reference '%s': max number of references reached", name.c_str()));
        return true;
    }
    q.mReferences[static_cast<size_t>(q.mReferenceCount++)] = QuestReference{name, target};
    if (q.mReferenceCount == Quest::kMaxReferences) q.ReportError("Warning! Max number of references reached.");
    return true;
}

} // namespace

void AddSceneCommands(QuestCommandTable& table) {
    table.Add({
        {"switch_to", CmdSwitchTo},
        {"switch", CmdSwitch},
        {"switch_back", CmdSwitchBack},
        {"run", CmdRun},
        {"play_scene", CmdPlayScene},
        {"show_scene_chars_here", CmdShowSceneCharsHere},
        {"click_on_splash", CmdClickOnSplash},
        {"shutdown", CmdShutdown},
        {"load_game", CmdLoadGame},
        {"save_game", CmdSaveGame},
        {"restart_game", CmdRestartGame},
        {"forbid_saving", CmdForbidSaving},
        {"allow_saving", CmdAllowSaving},
        {"ultimate_cleanup", CmdUltimateCleanup},
        {"set_title", CmdSetTitle},
        {"cover", CmdCover},
        {"uncover", CmdUncover},
        {"get_players_number", CmdGetPlayersNumber},
        {"get_player", CmdGetPlayer},
        {"add_player", CmdAddPlayer},
        {"select_player", CmdSelectPlayer},
        {"delete_player", CmdDeletePlayer},
        {"reference", CmdReference},
    });
}

} // namespace Vell
