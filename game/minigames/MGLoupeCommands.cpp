// The magnifying lens's set-up commands: the fade frame, the lens size and scale, and the search spiral.
#include "game/minigames/MGLoupe.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

constexpr MiniGameKind kKind = MiniGameKind::Loupe;

// The member pointer lets one function serve all four edges. The present value is passed as the
// fallback for each number. For the right edge, "700 20" gives a full lens up to x = 680, half
// fade at 690 and none from 700 on.
bool SetEdge(Quest& q, MGLoupe::Edge MGLoupe::*edge, const char* message) {
    auto* game = CommandGame<MGLoupe>(q, kKind);
    if (game && HasWords(q, 3, message)) {
        (game->*edge).mAt = WordInt(q, 1, (game->*edge).mAt);
        (game->*edge).mBand = WordInt(q, 2, (game->*edge).mBand);
    }
    return true;
}

// Values are stored unchecked; MGLoupe::Start refuses a lens width or height of 0 or less. A
// spiral count of 0 or less leaves a click with no points to try.
bool SetInt(Quest& q, int MGLoupe::*field, const char* message) {
    auto* game = CommandGame<MGLoupe>(q, kKind);
    if (game && HasWords(q, 2, message))
        game->*field = WordInt(q, 1, game->*field);
    return true;
}

// A scale set while the game runs takes effect at the next mouse move, without passing the check
// in Start; MouseMove and MouseUp therefore test it again before dividing.
bool SetDouble(Quest& q, double MGLoupe::*field, const char* message) {
    auto* game = CommandGame<MGLoupe>(q, kKind);
    if (game && HasWords(q, 2, message))
        game->*field = WordDouble(q, 1, game->*field);
    return true;
}

// Margins are screen coordinates, not distances from the edge: the default right margin is at 800.
bool CmdTop(Quest& q) { return SetEdge(q, &MGLoupe::mTop, "Not enough data set for loupe top margin"); }
bool CmdBottom(Quest& q) { return SetEdge(q, &MGLoupe::mBottom, "Not enough data set for loupe bottom margin"); }
bool CmdLeft(Quest& q) { return SetEdge(q, &MGLoupe::mLeft, "Not enough data set for loupe left margin"); }
bool CmdRight(Quest& q) { return SetEdge(q, &MGLoupe::mRight, "Not enough data set for loupe right margin"); }
bool CmdWidth(Quest& q) { return SetInt(q, &MGLoupe::mLensWidth, "Not data set for loupe width"); }
bool CmdHeight(Quest& q) { return SetInt(q, &MGLoupe::mLensHeight, "Not data set for loupe height"); }
bool CmdScale(Quest& q) { return SetDouble(q, &MGLoupe::mScale, "Not data set for loupe scale"); }
// A is the growth of the radius per point in picture pixels and B the turn per point in radians.
// With A = 2 and N = 4 the points lie 0, 2, 4 and 6 pixels out.
bool CmdSpiralA(Quest& q) { return SetDouble(q, &MGLoupe::mSpiralA, "Not data set for spiral A param"); }
bool CmdSpiralB(Quest& q) { return SetDouble(q, &MGLoupe::mSpiralB, "Not data set for spiral B param"); }
bool CmdSpiralN(Quest& q) { return SetInt(q, &MGLoupe::mSpiralN, "Not data set for spiral N param"); }

} // namespace

void AddLoupeCommands(QuestCommandTable& table) {
    // The strings are the script's command names, so renaming one breaks scripts that use it.
    table.Add({{"set_mg_loupe_margin_top", CmdTop},
               {"set_mg_loupe_margin_bottom", CmdBottom},
               {"set_mg_loupe_margin_left", CmdLeft},
               {"set_mg_loupe_margin_right", CmdRight},
               {"set_mg_loupe_width", CmdWidth},
               {"set_mg_loupe_height", CmdHeight},
               {"set_mg_loupe_scale", CmdScale},
               {"set_mg_loupe_spiral_a", CmdSpiralA},
               {"set_mg_loupe_spiral_b", CmdSpiralB},
               {"set_mg_loupe_spiral_n", CmdSpiralN}});
}

} // namespace Vell
