// The gear train's commands: binding, the per-gear numbers and the parameters.
#include "game/minigames/MGGears.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

constexpr MiniGameKind kKind = MiniGameKind::Gears;

// The callers test for null and then leave the game as it is.
MGGears* Game(Quest& q) { return CommandGame<MGGears>(q, kKind); }

// Binding resets the per-gear numbers, so this command has to run before those that set radii and
// teeth.
bool CmdPrepare(Quest& q) {
    if (MGGears* game = Game(q)) game->Prepare();
    return true;
}
bool CmdReset(Quest& q) {
    if (MGGears* game = Game(q)) game->Reset();
    return true;
}

// A number of a gear that was not bound would write into an empty place of the table: refused.
bool SetGearValue(Quest& q, int MGGears::Gear::*field, const char* message) {
    MGGears* game = Game(q);
    if (!game || !HasWords(q, 3, message)) return true;
    const int n = WordInt(q, 1, 0);
    // Numbers start at 1 and follow the binding order: with five loose gears bound, 6 is the
    // driving gear and 7 the driven one.
    if (n < 1 || n > game->mGearCount) {
        q.ReportError("Gears mini-game has no gear " + q.Word(1) + " (gears 1 to " +
                      std::to_string(game->mGearCount) + " are bound)");
        return true;
    }
    MGGears::Gear& gear = game->mGears[size_t(n - 1)];
    gear.*field = WordInt(q, 2, gear.*field);
    return true;
}
// Until this is set, the inner radius equals the outer one taken from the picture.
bool CmdInnerR(Quest& q) {
    return SetGearValue(q, &MGGears::Gear::mInnerRadius, "Not enough data given for setting gear inner radius");
}
// The count starts at 0, and a gear without teeth passes no motion through its outer rim.
bool CmdTeeth(Quest& q) {
    return SetGearValue(q, &MGGears::Gear::mTeeth, "Not enough data given for setting gear teeth count");
}
// Above 0, the inner ring's count takes part in the ratio wherever the ring meets another gear.
bool CmdInnerTeeth(Quest& q) {
    return SetGearValue(q, &MGGears::Gear::mInnerTeeth, "Not enough data given for setting gear inner teeth count");
}

// Without a second field, one number after the command is enough; with one, both numbers must be
// there or neither is stored.
bool SetInts(Quest& q, int MGGears::*first, int MGGears::*second, const char* message) {
    MGGears* game = Game(q);
    if (!game || !HasWords(q, second ? 3 : 2, message)) return true;
    game->*first = WordInt(q, 1, game->*first);
    if (second) game->*second = WordInt(q, 2, game->*second);
    return true;
}
bool CmdXY(Quest& q) {
    return SetInts(q, &MGGears::mOffsetX, &MGGears::mOffsetY, "Not enough data given for gears mini-game position");
}
bool CmdClickDrag(Quest& q) {
    return SetInts(q, &MGGears::mClickThreshold, &MGGears::mDragThreshold,
                   "Setting gears mini-game click and drag treshold needs two integers");
}
// The speed reaches the driving gear at the next prepare, not while the train runs.
bool CmdSpeed(Quest& q) { return SetInts(q, &MGGears::mDrivingSpeed, nullptr, "Gears minigame speed not given"); }
// Meshing and peg blocking read the tolerance at the time of each test, so a change applies from
// the next lift or drop.
bool CmdDr(Quest& q) { return SetInts(q, &MGGears::mTolerance, nullptr, "Gears minigame radius delta not given"); }
bool CmdRs(Quest& q) { return SetInts(q, &MGGears::mReturnSpeed, nullptr, "Gears minigame return speed not given"); }

} // namespace

void AddGearsCommands(QuestCommandTable& table) {
    table.Add({{"prepare_mg_gears", CmdPrepare},
               {"reset_mg_gears", CmdReset},
               {"mg_gears_inner_r", CmdInnerR},
               {"mg_gears_teeth", CmdTeeth},
               {"mg_gears_inner_teeth", CmdInnerTeeth},
               {"set_mg_gears_XY", CmdXY},
               {"set_mg_gears_click_drag", CmdClickDrag},
               {"set_mg_gears_speed", CmdSpeed},
               {"set_mg_gears_dr", CmdDr},
               {"set_mg_gears_rs", CmdRs}});
}

} // namespace Vell
