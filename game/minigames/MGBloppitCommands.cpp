// The sliding-lines game's parameter commands.
#include "game/minigames/MGBloppit.h"
#include "game/minigames/TokenNetCommands.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

// Shared by all the handlers, so that each looks for the same kind of game.
constexpr MiniGameKind kKind = MiniGameKind::Bloppit;

bool CmdOffset(Quest& q) {
    return SetTokenGameOffset<MGBloppit>(q, kKind, "Bloppit dXY is the offset of tokens in a net frame");
}
// The member pointer tells the shared helper which field to set; the next three handlers differ
// only in that field and the text.
bool CmdRetSpeed(Quest& q) { return SetTokenGameDouble(q, kKind, &MGBloppit::mReturnSpeed, kTokenRetSpeedText); }
bool CmdFadeTime(Quest& q) { return SetTokenGameDouble(q, kKind, &MGBloppit::mFadeTime, kTokenFadeTimeText); }
bool CmdClearTime(Quest& q) { return SetTokenGameDouble(q, kKind, &MGBloppit::mClearingTime, kTokenClearTimeText); }
bool CmdChosenSpeed(Quest& q) { return SetTokenGameDouble(q, kKind, &MGBloppit::mChosenSpeed, kTokenChosenSpeedText); }
bool CmdWin(Quest& q) { return SetTokenGameWinShare<MGBloppit>(q, kKind); }

} // namespace

void AddBloppitCommands(QuestCommandTable& table) {
    // The script names and the fields do not match by their letters: "tanim_time" sets mFadeTime,
    // "fanim_time" sets mClearingTime and "canim_speed" sets mChosenSpeed.
    table.Add({{"set_mg_bloppit_dXY", CmdOffset},
               {"set_mg_bloppit_ret_speed", CmdRetSpeed},
               {"set_mg_bloppit_tanim_time", CmdFadeTime},
               {"set_mg_bloppit_fanim_time", CmdClearTime},
               {"set_mg_bloppit_canim_speed", CmdChosenSpeed},
               {"set_mg_bloppit_win_cond", CmdWin}});
}

} // namespace Vell
