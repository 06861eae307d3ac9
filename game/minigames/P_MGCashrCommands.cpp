// The cash register's parameter commands.
#include "game/minigames/MiniGameCommands.h"
#include "game/minigames/MiniGameRanges.h"
#include "game/minigames/P_MGCashr.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

#include <limits>

namespace Vell {

namespace {

P_MGCashr* Game(Quest& q) { return CommandGame<P_MGCashr>(q, MiniGameKind::Cashr); }

// The till takes every number as it is; a length of 0 or below stops its clock where it stands, which only the
// author hears of.
constexpr NumberRange kAboveZero{0, std::numeric_limits<double>::infinity(), true};

// Written as a negation so that NaN is warned of too. The value is already stored by then; the
// warning does not change it.
void WarnUnlessAboveZero(Quest& q, int word, double taken, const char* what, const char* outcome) {
    if (!(taken > 0)) WarnOutOfRange(q, what, kAboveZero, "'" + q.Word(word) + "'", outcome);
}

// The six words include the command name, so the parameters are words 1 to 5. All five are stored
// before the first warning. A new start anim takes effect at the next Start.
bool CmdAnims(Quest& q) {
    P_MGCashr* game = Game(q);
    if (!game ||
        !HasWords(q, 6, "Cashr anims are: start anim, tab in anim, tab seen time, tab out anim and a round multipier"))
        return true;
    game->mStartAnim = WordInt(q, 1, game->mStartAnim);
    game->mTabInAnim = WordInt(q, 2, game->mTabInAnim);
    game->mTabSeenTime = WordInt(q, 3, game->mTabSeenTime);
    game->mTabOutAnim = WordInt(q, 4, game->mTabOutAnim);
    game->mRoundMultiplier = WordDouble(q, 5, game->mRoundMultiplier);
    // StepF moves on only from a timer above 0, so a phase given 0 or less never ends and mShown
    // never passes mRound.
    const char* stalls = "and the till stops there, never lighting a key";
    WarnUnlessAboveZero(q, 1, game->mStartAnim, "the start anim", "and the first tab never rises nor a key lights");
    WarnUnlessAboveZero(q, 2, game->mTabInAnim, "the tab in anim", stalls);
    WarnUnlessAboveZero(q, 3, game->mTabSeenTime, "the tab seen time", stalls);
    WarnUnlessAboveZero(q, 4, game->mTabOutAnim, "the tab out anim", stalls);
    // RoundScale does not use the multiplier in round 0, so with 0 the first round still plays;
    // round 1 then gets a tab time of 0 and stalls.
    WarnUnlessAboveZero(q, 5, game->mRoundMultiplier, "the round multiplier", "and the second round never shows");
    return true;
}

// No warning is needed here: with a pause of 0 or less the next tab simply rises without waiting.
bool CmdPause(Quest& q) {
    P_MGCashr* game = Game(q);
    if (game && HasWords(q, 2, "Cashr pause is the waiting time for loosing or winning"))
        game->mPause = WordInt(q, 1, game->mPause);
    return true;
}

// StepF judges a press when its timer falls through the middle, and a time of 0 or less gives it
// no timer to run. The dY is only an offset and may have either sign.
bool CmdButParams(Quest& q) {
    P_MGCashr* game = Game(q);
    if (!game || !HasWords(q, 3, "Cashr but params are button dY and a time of its full animation")) return true;
    game->mButtonDY = WordInt(q, 1, game->mButtonDY);
    game->mButtonTime = WordInt(q, 2, game->mButtonTime);
    WarnUnlessAboveZero(q, 2, game->mButtonTime, "the press time", "and no press is ever judged");
    return true;
}

// These are offsets, not clocks, so no value stalls the game; a negative tab dY parks the tabs
// above their rest place instead of below it.
bool CmdTabParams(Quest& q) {
    P_MGCashr* game = Game(q);
    if (!game || !HasWords(q, 4, "Cashr tab params are tab dY and dX-dY pare for an icon on a tab")) return true;
    game->mTabDY = WordInt(q, 1, game->mTabDY);
    game->mIconDX = WordInt(q, 2, game->mIconDX);
    game->mIconDY = WordInt(q, 3, game->mIconDY);
    return true;
}

} // namespace

void AddCashrCommands(QuestCommandTable& table) {
    table.Add({{"set_mg_cashr_anims", CmdAnims},
               {"set_mg_cashr_pause", CmdPause},
               {"set_mg_cashr_but_params", CmdButParams},
               {"set_mg_cashr_tab_params", CmdTabParams}});
}

} // namespace Vell
