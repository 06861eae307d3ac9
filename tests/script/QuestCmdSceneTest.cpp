// Scene, game and player commands against a game application that was never started: scenes are folders in a
// private installation folder, profiles go to its application-data folder.
#include "engine/foundation/Buffer.h"
#include "engine/platform/MessageBox.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameProfile.h"
#include "game/script/Quest.h"
#include "game/script/QuestHost.h"
#include "game/script/ScriptWord.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/ScriptBox.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace VellTest {
namespace {

using namespace Vell;

// Holds a real application with a root scene in slot 0 and no parent, working on files in a
// scratch folder. Message boxes are caught by a hook and gathered in mBoxes, so a test can compare
// the reports and nothing waits for a click.
class SceneCommands : public ::testing::Test {
protected:
    void SetUp() override {
        mOldFolder = std::filesystem::current_path();
        // Scene paths such as "scenes/a/" are relative, so the scratch folder has to be the
        // current one before any script is loaded.
        std::filesystem::current_path(mFolder.Path());
        mOldHook = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            mBoxes.push_back(ScriptBoxMessage(r.mText));
            return IDOK;
        });
        mApp = std::make_unique<GameApp>();
        // Keeps player lists and saves inside the scratch folder, away from the application data
        // of whoever runs the tests.
        mApp->mAppDataFolder = mFolder.Path("appdata/");
        mApp->SetWidgetManager(std::make_unique<WidgetManager>(mApp.get()));
        // Stored straight into slot 0 through the reference Root() returns. The same object is
        // entered as the current quest and as a widget, and TearDown has to undo all of this by
        // hand.
        Root() = new Quest(mApp.get(), 0);
        mApp->mCurrentQuest = Root();
        mApp->mCurrentQuestIndex = 0;
        mApp->GetWidgetManager()->AddWidget(Root());
        // A scene needs both scripts to load without a box. The init script posts a message; the
        // game script may be empty.
        for (const char* scene : {"scenes/a/", "scenes/b/", "scenes/c/"}) {
            mFolder.Write(std::string(scene) + "init.scr", "[post loaded]");
            mFolder.Write(std::string(scene) + "game.scr", "");
        }
    }
    void TearDown() override {
        // Scenes waiting for deletion go first, while the application that queued them still
        // exists.
        mApp->ProcessDeferredDeletes();
        // Taken by reference so that the slot itself is cleared. Each quest leaves the widget
        // manager before it is deleted, so neither the manager nor the application keeps a pointer
        // to freed memory.
        for (Quest*& quest : mApp->mQuests) {
            if (!quest) continue;
            mApp->GetWidgetManager()->RemoveWidget(quest);
            delete quest;
            quest = nullptr;
        }
        delete mApp->mCover;
        mApp->mCover = nullptr;
        mApp.reset();
        SetMessageBoxHook(mOldHook);
        std::filesystem::current_path(mOldFolder);
    }

    // Returns the slot, not a copy of the pointer, so SetUp can assign to it.
    Quest*& Root() { return mApp->mQuests[0]; }
    // A switch changes the current scene, so a test that needs the old one afterwards has to keep
    // its pointer first.
    Quest* Current() { return mApp->mCurrentQuest; }
    // Runs statements in the current scene; false when one of them ended the pass.
    bool Run(const std::string& statement) { return Current()->Execute(statement); }

    void SetPlayers(const std::vector<std::string>& players, const std::string& current) {
        mApp->mPlayers = players;
        mApp->mCurrentPlayer = current;
    }
    // Builds the path through ProfileFolderName, as ReadSave does, so a save prepared here lies
    // where the game looks for that player's profile.
    void WriteSave(const std::string& player, const std::set<std::string>& names) {
        Buffer buffer;
        WriteSaveSet(buffer, names);
        mApp->WriteBufferToFile(mApp->AppDataPath("players/" + ProfileFolderName(player) + "/save.dat"), buffer);
    }
    std::set<std::string> ReadSave(const std::string& player) {
        Buffer buffer;
        std::set<std::string> names;
        mApp->ReadBufferFromFile(mApp->AppDataPath("players/" + ProfileFolderName(player) + "/save.dat"), buffer);
        ReadSaveSet(buffer, names);
        return names;
    }

    ScratchFolder mFolder;
    std::filesystem::path mOldFolder;
    MessageBoxHook mOldHook;
    std::vector<std::string> mBoxes;
    std::unique_ptr<GameApp> mApp;
};

TEST_F(SceneCommands, SwitchOpensAChildThatInheritsNotesAndSwitchBackReturns) {
    Root()->AddNote("kept");
    // The folder is given without a closing slash, which the command adds: the scene folder below
    // is "scenes/a/".
    EXPECT_TRUE(Run("switch scenes/a"));
    Quest* child = Current();
    ASSERT_NE(child, Root());
    EXPECT_EQ(child->mParentQuest, Root());
    EXPECT_EQ(child->mSceneFolder, "scenes/a/");
    EXPECT_EQ(child->mNotes.count("kept"), 1u);
    EXPECT_EQ(Root()->mNotes.count("kept"), 1u) << "switch keeps the notes of the scene it leaves";
    EXPECT_FALSE(Run("switch_back")) << "a successful return ends the pass";
    EXPECT_EQ(Current(), Root());
    // The scene just left can still be read here, because it is freed no earlier than in TearDown.
    EXPECT_TRUE(child->mLeftScene);
    EXPECT_TRUE(child->mNotes.empty());
    EXPECT_EQ(Root()->mMessages.count("switched_back"), 1u);
    EXPECT_TRUE(mBoxes.empty()) << mBoxes[0];
    // The root has no parent to return to, so the command only reports it and the pass goes on.
    EXPECT_TRUE(Run("switch_back"));
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0], "Page quest can't call 'switch_back'");
}

TEST_F(SceneCommands, SwitchToFromAChildOpensAboveTheParentAndLeavesTheChildForTheEndOfItsUpdate) {
    Root()->AddNote("root_note");
    Run("switch scenes/a");
    Quest* child = Current();
    // Gives the child something to look up later, to show that its objects outlive the switch.
    child->MakeObject("", "thing", false, false);
    child->AddNote("child_note");
    // Executed on the child and not through Run, which would hand the next statement to the scene
    // that has just become current.
    EXPECT_TRUE(child->Execute("switch_to scenes/b")) << "the issuing child's pass goes on";
    Quest* opened = Current();
    EXPECT_EQ(opened->mSceneFolder, "scenes/b/");
    EXPECT_EQ(opened->mParentQuest, Root()) << "the new scene opens above the parent";
    EXPECT_EQ(opened->mNotes.count("child_note"), 0u);
    EXPECT_TRUE(child->mLeftScene);
    EXPECT_TRUE(child->mNotes.empty());
    // A second switch_to in its pass returns from the scene the first opened and takes its place.
    EXPECT_TRUE(child->Execute("switch_to scenes/c"));
    EXPECT_EQ(Current()->mSceneFolder, "scenes/c/");
    EXPECT_EQ(Current()->mParentQuest, Root());
    // Compares the pointer value only; the scene it pointed to has been given up and must not be
    // read.
    EXPECT_EQ(std::count(mApp->mQuests.begin(), mApp->mQuests.end(), opened), 0);
    // Nothing of the issuing scene was freed while its statement ran.
    EXPECT_EQ(mApp->mQuests[static_cast<size_t>(child->mStackIndex)], child);
    EXPECT_EQ(child->mObjects[static_cast<size_t>(child->FindObjectQuiet("thing"))].mName, "thing");
    // The end of its update takes it out of the stack.
    mApp->DiscardQuest(child);
    EXPECT_EQ(std::count(mApp->mQuests.begin(), mApp->mQuests.end(), child), 0);
    // The memory goes here and not in DiscardQuest, so child must not be used after this line.
    mApp->ProcessDeferredDeletes();
    EXPECT_TRUE(mBoxes.empty()) << mBoxes[0];
}

// In the scene tools, without the game, a switch_back the tool takes as made ends the pass as the game's does, and
// is noted only then.
TEST_F(SceneCommands, SwitchBackInTheToolsEndsThePassAsInTheGame) {
    // Stands in for a scene tool: it accepts each scene change and writes it down, and mSceneBelow
    // decides whether a return can be made.
    struct ToolHost : StandaloneQuestHost {
        bool NoteSceneChange(const std::string& command, const std::string&) override {
            mNoted.push_back(command);
            return true;
        }
        bool ReturnToParentQuest() override { return mSceneBelow; }
        bool mSceneBelow = true;
        std::vector<std::string> mNoted;
    } host;
    // There is no application, so scene changes go to the host. The host is declared first and
    // therefore outlives the quest that points to it.
    Quest quest(nullptr, 0, &host);
    quest.ResetScene();
    EXPECT_FALSE(quest.Execute("switch_back"));
    // With no scene below, the return fails: the pass goes on, the usual box appears and no second
    // command is noted, so mNoted still holds one entry.
    host.mSceneBelow = false;
    EXPECT_TRUE(quest.Execute("switch_back"));
    EXPECT_EQ(mBoxes, std::vector<std::string>{"Page quest can't call 'switch_back'"});
    EXPECT_EQ(host.mNoted, std::vector<std::string>{"switch_back"});
}

TEST_F(SceneCommands, SwitchToInTheRootEmptiesItsNotesAndOpensAbove) {
    Root()->AddNote("n");
    // A closing slash that is already there is not doubled.
    EXPECT_TRUE(Run("switch_to scenes/a/"));
    EXPECT_EQ(Current()->mSceneFolder, "scenes/a/");
    EXPECT_TRUE(Current()->mNotes.empty()) << "the notes were emptied before the load";
    EXPECT_TRUE(Root()->mNotes.empty());
}

TEST_F(SceneCommands, SceneAndScriptNamesCannotLeaveTheGameFolder) {
    // Covers a step up at the start and in the middle of a name, a path from the root, a network
    // path and a drive letter, for scenes as well as for scripts.
    const char* refused[] = {"switch_to ../outside", "switch scenes/../../etc", "switch_to /etc/x", "switch_to \\\\host\\x",
                             "switch_to C:\\games", "run ../../secret.scr", "run /abs.scr"};
    for (const char* statement : refused) {
        mBoxes.clear();
        // A refusal does not end the pass. A single box also shows that the name was turned down
        // before loading, since a folder that is merely missing raises three.
        EXPECT_TRUE(Run(statement)) << statement;
        EXPECT_EQ(Current(), Root()) << statement;
        ASSERT_EQ(mBoxes.size(), 1u) << statement;
    }
    // A name made of typed text is checked the same way.
    Root()->SetString("$typed", "..");
    mBoxes.clear();
    // The variable is replaced by its text before the check, so ".." is refused here just as if it
    // stood in the script.
    Run("switch_to $typed");
    EXPECT_EQ(Current(), Root());
    EXPECT_EQ(mBoxes.size(), 1u);
}

TEST_F(SceneCommands, OpenFailuresAreReported) {
    // Each run of the statement: a box for each script the folder lacks, then the script error naming the folder.
    const std::vector<std::string> missing = {"scenes/missing/init.scr", "scenes/missing/game.scr",
                                              "Quest was not loaded. Check paths: scenes/missing/"};
    // The second switch_to shows that a failed load leaves the root able to try again, with the
    // same three boxes.
    for (const char* statement : {"switch scenes/missing", "switch_to scenes/missing", "switch_to scenes/missing"}) {
        mBoxes.clear();
        Run(statement);
        EXPECT_EQ(mBoxes, missing) << statement;
    }
    mBoxes.clear();
    // The scene that failed to load is discarded and the root stays current; fill slots 1 to 31 with differently
    // named scenes, each above the last, and one more finds no slot.
    EXPECT_EQ(Current(), Root());
    EXPECT_EQ(mApp->mQuests[1], nullptr);
    // Writes one scene more than will fit above the root: s1 and up fill the slots, and s0 is kept
    // for the switch that finds none.
    for (int k = 0; k < GameApp::kMaxQuests; ++k) {
        const std::string scene = "scenes/s" + std::to_string(k) + "/";
        mFolder.Write(scene + "init.scr", "");
        mFolder.Write(scene + "game.scr", "");
    }
    // Starts at 1 because the root already holds slot 0. Each switch is run by the scene the one
    // before opened, so the stack grows by one each time.
    for (int k = 1; k < GameApp::kMaxQuests; ++k) Run("switch scenes/s" + std::to_string(k));
    EXPECT_TRUE(mBoxes.empty()) << mBoxes[0];
    EXPECT_EQ(mApp->mCurrentQuestIndex, GameApp::kMaxQuests - 1);
    Run("switch scenes/s0");
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0], "Max quest count reached");
}

TEST_F(SceneCommands, UltimateCleanupKeepsTheRootAndTheCurrentScene) {
    Run("switch scenes/a");
    Quest* a = Current();
    Run("switch scenes/b");
    Quest* b = Current();
    // The scenes are root, a and b, with b current, so a is the only one to go. It was the parent
    // of b, whose link would otherwise point to a closed scene.
    Run("ultimate_cleanup");
    EXPECT_EQ(mApp->mQuests[0], Root());
    EXPECT_EQ(std::count(mApp->mQuests.begin(), mApp->mQuests.end(), a), 0);
    EXPECT_EQ(Current(), b);
    EXPECT_EQ(b->mParentQuest, nullptr) << "the link to a closed parent is cleared";
}

TEST_F(SceneCommands, RunReplacesTheScriptAndEndsThePass) {
    mFolder.Write("scenes/a/other.scr", "[post other]");
    Run("switch scenes/a");
    Quest* a = Current();
    // The script being run is replaced, so the pass over it cannot go on and Execute returns
    // false.
    EXPECT_FALSE(Run("run other.scr"));
    // Cleared so that the message found below can only come from a pass over the new script.
    a->mMessages.clear();
    a->Process();
    EXPECT_EQ(a->mMessages.count("other"), 1u);
}

TEST_F(SceneCommands, PlayerListCommands) {
    SetPlayers({"Ann", "Bob"}, "Ann");
    Quest& q = *Root();
    // Differs from "Ann" only in case, so both names lead to the same player folder and a second
    // entry would share its save.
    q.SetString("$name", "ANN");
    q.SetString("$out", "");
    Run("add_player $name");
    EXPECT_EQ(q.mMessages.count("player_exists"), 1u) << "names that share a player folder are one player";
    q.SetString("$name", "Cid");
    Run("add_player $name");
    EXPECT_EQ(mApp->mPlayers, (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    q.SetString("$name", "");
    Run("add_player $name");  // a nameless player would own no save
    EXPECT_EQ(mApp->mPlayers, (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(mBoxes, std::vector<std::string>{"'add_player' refuses an empty name"});
    mBoxes.clear();
    Run("make_counter n");
    // The result goes into a counter, which must have been made first; three players are left
    // after the refused names.
    Run("get_players_number n");
    EXPECT_EQ(q.mCounters[static_cast<size_t>(q.FindCounterQuiet("n"))].mValue, 3);
    const int out = q.FindStringQuiet("$out");
    struct Case {
        const char* mStatement;
        const char* mText;
    };
    // The number may stand before or after the variable, and without a number, or with 0, the
    // current player is meant. Each expected text differs from the one before it, so a statement
    // that wrote nothing would show.
    for (const Case& c : {Case{"get_player $out 2", "Bob"}, Case{"get_player $out", "Ann"}, Case{"get_player 3 $out", "Cid"},
                          Case{"get_player $out 0", "Ann"}}) {
        Run(c.mStatement);
        EXPECT_EQ(q.mStrings[static_cast<size_t>(out)].mText, c.mText) << c.mStatement;
    }
    EXPECT_TRUE(mBoxes.empty());
    // Places run from 1 to 3 here. A refused place leaves the variable alone, so it still holds
    // "Ann". For select_player a 0 is refused too, although get_player takes it as the current
    // player.
    Run("get_player $out 4");
    Run("get_player $out -1");
    Run("select_player 0");
    Run("delete_player 9");
    EXPECT_EQ(mBoxes, (std::vector<std::string>{"There's no 4 player", "There's no -1 player", "There's no 0 player",
                                                "There's no 9 player"}));
    EXPECT_EQ(q.mStrings[static_cast<size_t>(out)].mText, "Ann");
}

TEST_F(SceneCommands, SelectPlayerSavesTheCurrentProfileAndLoadsTheChosenOne) {
    SetPlayers({"Ann", "Bob"}, "Ann");
    // The names held in memory belong to the current player. They have to be written before Bob's
    // are loaded over them, or ann_flag would be lost.
    mApp->mSaveSet = {"ann_flag"};
    WriteSave("Bob", {"bob_flag"});
    Run("select_player 2");
    EXPECT_EQ(mApp->mCurrentPlayer, "Bob");
    EXPECT_EQ(mApp->mSaveSet, (std::set<std::string>{"bob_flag"}));
    EXPECT_EQ(ReadSave("Ann"), (std::set<std::string>{"ann_flag"}));
}

TEST_F(SceneCommands, DeletingTheCurrentPlayerLoadsTheNextPlayersProfile) {
    SetPlayers({"Ann", "Bob", "Cid"}, "Ann");
    mApp->mSaveSet = {"ann_flag"};
    WriteSave("Bob", {"bob_flag"});
    // Bob moves up to the first place and becomes current. His save must replace the names in
    // memory, or the save_game below would write ann_flag into his folder.
    Run("delete_player 1");
    EXPECT_EQ(mApp->mPlayers, (std::vector<std::string>{"Bob", "Cid"}));
    EXPECT_EQ(mApp->mCurrentPlayer, "Bob");
    EXPECT_EQ(mApp->mSaveSet, (std::set<std::string>{"bob_flag"}));
    Run("save_game");
    EXPECT_EQ(ReadSave("Bob"), (std::set<std::string>{"bob_flag"})) << "the deleted player's names stay out of it";
    // The current player at a later place hands over to the one before it.
    mApp->mCurrentPlayer = "Cid";
    // Cid is last in the list, so nobody follows and Bob, one place before, takes over.
    Run("delete_player 2");
    EXPECT_EQ(mApp->mCurrentPlayer, "Bob");
    Run("delete_player 1");
    EXPECT_EQ(mApp->mPlayers, (std::vector<std::string>{"Bob"})) << "the last player is never deleted";
}

TEST_F(SceneCommands, SavingCanBeForbiddenAndRestartWritesNothing) {
    SetPlayers({"Ann"}, "Ann");
    mApp->mSaveSet = {"a"};
    Run("forbid_saving");
    Run("save_game");
    // The player list would be the trace of a save; nothing else in this test has written it yet.
    EXPECT_FALSE(std::filesystem::exists(mFolder.Path("appdata/players.lst")));
    Run("allow_saving");
    Run("save_game");
    EXPECT_EQ(ReadSave("Ann"), (std::set<std::string>{"a"}));
    // Only the set in memory is emptied. The save on disk keeps its name, so load_game brings it
    // back.
    Run("restart_game");
    EXPECT_TRUE(mApp->mSaveSet.empty());
    EXPECT_EQ(ReadSave("Ann"), (std::set<std::string>{"a"}));
    Run("load_game");
    EXPECT_EQ(mApp->mSaveSet, (std::set<std::string>{"a"}));
}

TEST_F(SceneCommands, CoverAndUncoverSetTheOverlay) {
    // The application holds the overlay as a plain pointer, and TearDown deletes it.
    mApp->mCover = new Cover();
    mApp->mConfig.mCoverSpeed = 0.02;
    // Without a number the speed comes from the configuration, 0.02 * 256 = 5.12, and the level
    // starts at 0 and rises.
    Run("cover");
    EXPECT_FLOAT_EQ(mApp->mCover->mLevel, 0);
    EXPECT_FLOAT_EQ(mApp->mCover->mSpeed, 5.12f);
    // No update has run, so the level is still at its start: the condition sees the screen as
    // uncovered just after cover, and as covered just after uncover.
    EXPECT_TRUE(Root()->EvalCondition("^uncovered"));
    // A number given is taken as it is, with a minus sign, because the level falls from 255.
    Run("uncover 3");
    EXPECT_FLOAT_EQ(mApp->mCover->mLevel, 255);
    EXPECT_FLOAT_EQ(mApp->mCover->mSpeed, -3);
    EXPECT_TRUE(Root()->EvalCondition("^covered"));
}

TEST_F(SceneCommands, GameCommands) {
    Quest& q = *Root();
    // Shutdown only sets a request and ends the pass; the quest still carries out the statements
    // that follow here.
    EXPECT_FALSE(Run("shutdown"));
    EXPECT_TRUE(q.mShutdownRequested);
    q.SetString("$t", "From a string");
    // A string variable is replaced by its text, while a plain word is used as the title itself.
    Run("set_title $t");
    EXPECT_EQ(mApp->mTitle, "From a string");
    Run("set_title Plain");
    EXPECT_EQ(mApp->mTitle, "Plain");
    Run("show_scene_chars_here");
    const int chars = q.FindObjectQuiet("MG_SCENE_CHARS");
    ASSERT_GT(chars, 0);
    EXPECT_EQ(q.mObjects[static_cast<size_t>(chars)].mSpecialKind, MG_SCENE_CHARS);
}

TEST_F(SceneCommands, References) {
    Quest& q = *Root();
    q.MakeObject("", "box", false, false);
    q.MakeObject("", "ball", false, false);
    q.MakeObject("", "group", false, false);
    const int box = q.FindObjectQuiet("box"), ball = q.FindObjectQuiet("ball");
    QuestObject& group = q.mObjects[static_cast<size_t>(q.FindObjectQuiet("group"))];
    Run("reference _r box");
    EXPECT_EQ(q.FindObjectQuiet("_r"), box);
    // The name is already known, so the reference is pointed at the other object and the count
    // stays at 1.
    Run("reference _r ball");
    EXPECT_EQ(q.FindObjectQuiet("_r"), ball);
    EXPECT_EQ(q.mReferenceCount, 1);
    Run("reference r box");
    // The object has the name "group" but not yet the kind 1 that marks a group, so it is refused.
    // Setting the kind below moves the next try on to the check for members.
    Run("reference _g rnd_from_group group");
    group.mKind = 1;
    Run("reference _g rnd_from_group group");
    Run("reference _g pick group");
    EXPECT_EQ(mBoxes, (std::vector<std::string>{"Reference name must start with '_'.Found: r",
                                                "Object 'group' is not a group object. In command 'reference _g rnd_from_group group'",
                                                "Group 'group' has no objects. In command 'reference _g rnd_from_group group'",
                                                "Unknown parameter 'pick' in 'reference _g pick group' command"}));
    // The refused statements have entered the name _g all the same, in slot 1 after _r, with the
    // mark for no object.
    EXPECT_EQ(q.mReferences[1].mObject, Quest::kNoScanObject);
    // Fills the member list directly. The count has to match the entries filled, since the random
    // choice is made among that many.
    group.mMembers[0] = &q.mObjects[static_cast<size_t>(box)];
    group.mMembers[1] = &q.mObjects[static_cast<size_t>(ball)];
    group.mMemberCount = 2;
    Run("reference _g rnd_from_group group");
    const int picked = q.FindObjectQuiet("_g");
    // The draw is not seeded here, so either member is a right answer.
    EXPECT_TRUE(picked == box || picked == ball);
}

TEST_F(SceneCommands, BuiltStatementsKeepANameWithBlanksAsOneWord) {
    Quest& q = *Root();
    q.MakeObject("", "big box", false, false);
    q.MakeObject("", "plain", false, false);
    EXPECT_EQ(QuoteScriptWord("plain"), "plain");
    EXPECT_EQ(QuoteScriptWord("big box"), "\"big box\"");
    // A semicolon calls for quotes just as a blank does, so a name holding one stays a single
    // word.
    EXPECT_EQ(QuoteScriptWord("a;b"), "\"a;b\"");
    // Takes the quoted name through the parser and back: without the quotes "big" and "box" would
    // arrive as two words and the object would not be found.
    Run("reference _r " + QuoteScriptWord("big box"));
    EXPECT_EQ(q.FindObjectQuiet("_r"), q.FindObjectQuiet("big box"));
    Run("reference _p " + QuoteScriptWord("plain"));
    EXPECT_EQ(q.FindObjectQuiet("_p"), q.FindObjectQuiet("plain"));
    EXPECT_TRUE(mBoxes.empty()) << mBoxes[0];
}

} // namespace
} // namespace VellTest
