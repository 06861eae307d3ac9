// The commands that start and stop the widget mini-games and create and step the logic games. A game's own set-up
// commands (parameters, prepare, restart) come from its own Add<Game>Commands, called at the end of
// AddMiniGameCommands (see game/minigames/MiniGameCommands.h).
#include "engine/foundation/Common.h"
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/MgLogicSudoku.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/minigames/WordGame.h"
#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

// These functions are defined in other source files, so the signatures here must match theirs; a
// mismatch shows up only when linking.
void AddDiceCommands(QuestCommandTable& table);
void AddArcanoidCommands(QuestCommandTable& table);
void AddPongCommands(QuestCommandTable& table);

namespace {

// Rebuilds the statement for error messages. The words are joined by single spaces, so the
// script's own spacing is not kept.
std::string WholeStatement(const Quest& q) {
    std::string text;
    for (int i = 0; i < q.mWordCount; ++i) {
        if (i > 0)
            text += ' ';
        text += q.Word(i);
    }
    return text;
}

bool CmdMgLogicInit(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 3))
        return true;
    // Updating stays manual unless the third word asks for it. An unknown word is reported, yet
    // the logic is still created, with manual updating.
    bool autoUpdate = false;
    if (q.mWordCount == 3) {
        if (q.Word(2) == "auto_update_before_transforms")
            autoUpdate = true;
        else
            q.ReportError(StrFormat("Unknown parameter '%s' in command '%s'.", q.Word(2).c_str(),
                                    WholeStatement(q).c_str()));
    }
    // The kind word is copied: Init may run statements, which reuse the scene's word buffers.
    const std::string kind = q.Word(1);
    // Passes the new logic straight to the scene, which keeps it as the game that mg_logic steps.
    q.SetLogic(CreateLogic(kind, &q, autoUpdate));
    return true;
}

// Until the scene's next update its mouse handlers hand nothing to the mini-games.
bool CmdHaltMiniGames(Quest& q) {
    q.mHaltMiniGames = true;
    return true;
}

bool CmdHaltTimers(Quest& q) {
    q.mHaltTimers = true;
    return true;
}

bool CmdMgLogic(Quest& q) {
    // Each mg_logic advances the game by one update, using the length of the scene's last step as
    // the elapsed time. Without a logic game it only reports.
    if (!q.mLogicGame)
        q.ReportError("Logic was not initialized");
    else
        q.mLogicGame->Update(q.mLastStep);
    return true;
}

// Every "start_mg_..." and "stop_mg_..." word: the game's start or stop command, with its placeholder object.
bool CmdStartStopMiniGame(Quest& q) {
    MiniGameKind kind{};
    bool isStart = false;
    // The command word itself tells both the kind and whether to start or stop. A null game ends
    // the command here; CommandGame has already reported it if the word was known.
    MiniGame* game = KindOfWord(q.Word(0), kind, isStart) ? CommandGame(q, kind) : nullptr;
    if (!game)
        return true;
    if (!isStart) {
        game->StopCommand(q);
        return true;
    }
    const MiniGameInfo& info = game->Info();
    // The placeholder comes before the start either on each start or only when no object bears its
    // name yet. The quiet search is used because a missing object is an expected case, not an
    // error.
    const bool before = info.mPlaceholderRule == PlaceholderRule::EveryStartBefore ||
                        (info.mPlaceholderRule == PlaceholderRule::IfMissingBefore &&
                         q.FindObjectQuiet(info.mPlaceholderName) < 0);
    if (before)
        MakePlaceholder(q, info);
    game->StartCommand(q);
    // Under this rule the object is made only once the game has started, so StartCommand runs
    // without a new placeholder.
    if (info.mPlaceholderRule == PlaceholderRule::EveryStartAfter)
        MakePlaceholder(q, info);
    return true;
}

} // namespace

void MakePlaceholder(Quest& q, const MiniGameInfo& info) {
    // MakeObject leaves the new object's number in mItObject, so the special kind must be set
    // directly afterwards, before another object takes that place. The range check skips the
    // marking when no valid number is there.
    q.MakeObject(std::string(), info.mPlaceholderName, false, false);
    if (q.mItObject > 0 && q.mItObject < q.mObjectCount)
        q.mObjects[static_cast<size_t>(q.mItObject)].mSpecialKind = info.mPlaceholderKind;
}

// Finds the game for the command being run and reports a missing one under the statement's first
// word. Callers need only test for null and stop.
MiniGame* CommandGame(Quest& quest, MiniGameKind kind) {
    MiniGame* game = quest.mMiniGames ? quest.mMiniGames->Game(kind) : nullptr;
    if (!game)
        quest.ReportError(StrFormat("No such operator\"%s\"", quest.Word(0).c_str()));
    return game;
}

void AddMatch3Commands(QuestCommandTable& table);
void AddBloppitCommands(QuestCommandTable& table);
void AddElectricsCommands(QuestCommandTable& table);
void AddGearsCommands(QuestCommandTable& table);
void AddCashrCommands(QuestCommandTable& table);
void AddMementoCommands(QuestCommandTable& table);
void AddPuzzleCommands(QuestCommandTable& table);
void AddFlashlightCommands(QuestCommandTable& table);
void AddLoupeCommands(QuestCommandTable& table);
void AddCompareCommands(QuestCommandTable& table);

void AddMiniGameCommands(QuestCommandTable& table) {
    table.Add({{"mg_logic_init", CmdMgLogicInit}, {"mg_logic", CmdMgLogic}, {"halt_mg", CmdHaltMiniGames},
               {"halt_timers", CmdHaltTimers}});
    // Both words of each kind lead to the same handler, which tells them apart by the word. A kind
    // within the count thus gets its start and stop commands from its info entry alone.
    for (int k = 0; k < kMiniGameCount; ++k) {
        const MiniGameInfo& info = InfoOf(static_cast<MiniGameKind>(k));
        table.Add({{info.mStartWord, CmdStartStopMiniGame}, {info.mStopWord, CmdStartStopMiniGame}});
    }
    AddScrabbleCommands(table);
    AddCompCommands(table);
    AddJumbleCommands(table);
    AddSplitWordsCommands(table);
    AddDiceCommands(table);
    AddArcanoidCommands(table);
    AddPongCommands(table);
    AddMatch3Commands(table);
    AddBloppitCommands(table);
    AddElectricsCommands(table);
    AddGearsCommands(table);
    AddCashrCommands(table);
    AddMementoCommands(table);
    AddPuzzleCommands(table);
    AddSudokuCommands(table);
    AddFlashlightCommands(table);
    AddLoupeCommands(table);
    AddCompareCommands(table);
}

} // namespace Vell
