// The match-three game's parameter commands.
#include "game/minigames/MGMatch3.h"
#include "game/minigames/TokenNetCommands.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

constexpr MiniGameKind kKind = MiniGameKind::Match3;

// The offset and the win share go through helpers that take the game class as a template argument,
// while the four number commands below name their target by a member pointer. A further number
// therefore needs a wrapper and a row in the table.
bool CmdOffset(Quest& q) {
    return SetTokenGameOffset<MGMatch3>(q, kKind, "Match3 dXY is the offset of tokens in a net frame");
}
bool CmdRetSpeed(Quest& q) { return SetTokenGameDouble(q, kKind, &MGMatch3::mReturnSpeed, kTokenRetSpeedText); }
bool CmdFadeTime(Quest& q) { return SetTokenGameDouble(q, kKind, &MGMatch3::mFadeTime, kTokenFadeTimeText); }
bool CmdClearTime(Quest& q) { return SetTokenGameDouble(q, kKind, &MGMatch3::mClearingTime, kTokenClearTimeText); }
bool CmdChosenSpeed(Quest& q) { return SetTokenGameDouble(q, kKind, &MGMatch3::mChosenSpeed, kTokenChosenSpeedText); }
bool CmdWin(Quest& q) { return SetTokenGameWinShare<MGMatch3>(q, kKind); }

} // namespace

// A handler becomes reachable from scripts only through its row here, since the handlers have
// internal linkage. The strings are the script's vocabulary, so renaming one breaks the scripts
// that use it.
void AddMatch3Commands(QuestCommandTable& table) {
    table.Add({{"set_mg_match3_dXY", CmdOffset},
               {"set_mg_match3_ret_speed", CmdRetSpeed},
               {"set_mg_match3_tanim_time", CmdFadeTime},
               {"set_mg_match3_fanim_time", CmdClearTime},
               {"set_mg_match3_canim_speed", CmdChosenSpeed},
               {"set_mg_match3_win_cond", CmdWin}});
}

} // namespace Vell
