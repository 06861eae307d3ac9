#pragma once
// The command keywords of the scene script and their handlers: one table, keyword -> handler.
//
// How a command family plugs in:
//   - Each family lives in its own source file game/script/QuestCmd<Family>.cpp and defines one function
//     Add<Family>Commands(QuestCommandTable&) that adds its rows, for example
//         void AddFlowCommands(QuestCommandTable& table) {
//             table.Add({{"if", CmdIf}, {"endw", CmdEndw}, ...});
//         }
//     with the handlers as functions of that file (static, or in an unnamed namespace).
//   - The table is assembled once, in QuestCommands.cpp, with one line per family (all families are listed there
//     already; their files start with an empty row list).
//   - A handler reads its words through quest.Word(i) (empty beyond the statement's word count; Word(0) is the
//     keyword) and quest.mWordCount, converts them with Quest::ArgToInt and its kin, reports through
//     Quest::ReportError, moves the pass by setting quest.mJumpTo, and returns false only to end the pass.
//   - Rows are matched on the whole first word, byte for byte. A row added with mPrefix set matches every first
//     word that begins with its keyword (for the families of words such as "start_mg_..."); prefix rows are tried
//     in the order they were added, after no whole-word row matched.
//   - Each row has its own usage counter: its position in the table (at most Quest::kCommandCounters rows).
//   - The block form of a repeat statement ([3x] alone) is dispatched to the row kRepeatBlockKeyword; [once] alone
//     to the row "once". The one-shot form ([once cmd ...]), the inline repeat form ([3x cmd ...]), string
//     assignments ([$name text]), line markers, labels and "endif" are the engine's own.
//   - A first word that no row matches reports "No such operator\"<word>\"" and the pass goes on.
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vell {

class Quest;

using QuestHandler = bool (*)(Quest& quest);

struct QuestCommand {
    std::string_view mKeyword;
    QuestHandler mHandler = nullptr;
    bool mPrefix = false;
};

inline constexpr std::string_view kRepeatBlockKeyword = "?x";

class QuestCommandTable {
public:
    void Add(std::initializer_list<QuestCommand> rows);
    // Row index of a first word, or -1.
    int Find(std::string_view word) const;
    const QuestCommand& Row(int index) const { return mRows[static_cast<size_t>(index)]; }
    int Size() const { return static_cast<int>(mRows.size()); }

private:
    std::vector<QuestCommand> mRows;
    std::unordered_map<std::string_view, int> mWhole;
    std::vector<int> mPrefixRows;
};

// The one table of the program, built on first use.
const QuestCommandTable& QuestCommands();

// Families, one source file each.
void AddFlowCommands(QuestCommandTable& table);       // QuestCmdFlow.cpp: blocks, loops, expect, goto, sub, let
void AddStateCommands(QuestCommandTable& table);      // QuestCmdState.cpp: check, counters, sets, timers, locks, back
void AddMotionCommands(QuestCommandTable& table);     // QuestCmdMotion.cpp: object transform and motion
void AddFadeCommands(QuestCommandTable& table);       // QuestCmdFade.cpp: fades, animations, particles, delay
void AddHintCommands(QuestCommandTable& table);       // QuestCmdHints.cpp: hints, cursors, screen mode, inventory
void AddObjectCommands(QuestCommandTable& table);     // QuestCmdObjects.cpp: creation, groups, masks, highlight
void AddDrawingCommands(QuestCommandTable& table);    // QuestCmdDrawing.cpp: drawing into object images
void AddSceneCommands(QuestCommandTable& table);      // QuestCmdScene.cpp: scenes, game, players, references, run
void AddButtonCommands(QuestCommandTable& table);     // QuestCmdButtons.cpp: buttons, lists, paths
void AddSoundTextCommands(QuestCommandTable& table);  // QuestCmdSoundText.cpp: sound, music, texts, Flash
void AddMiniGameCommands(QuestCommandTable& table);   // QuestCmdMiniGames.cpp: mini-games, logic games
void AddDebugCommands(QuestCommandTable& table);      // QuestCmdDebug.cpp: text input and developer commands

} // namespace Vell
