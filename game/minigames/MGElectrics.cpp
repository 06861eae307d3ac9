/*
 * Turns the tiles and works out which of them carry current. Start builds the board from the
 * scene's strings, a click gives a tile a new target angle, and StepF turns it there. The rotation
 * mK ties these together: a click sets it to -1, which cuts the tile off, and the end of the turn
 * sets it to the new quarter. After each such change Recompute lights the board afresh from the
 * inputs and posts the outcome to the scene, so mLit is never edited on its own.
 */
#include "game/minigames/MGElectrics.h"

#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Transform2D.h"
#include "engine/platform/MessageBox.h"
#include "game/script/QuestHost.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <cmath>

namespace Vell {

namespace {

// In the order of the enum below and of mImages; the three must change together.
constexpr const char* kImageNames[8] = {"MG_BG",     "MG_shadows",  "MG_left_input", "MG_low_input",
                                        "MG_corner", "MG_straight", "MG_bulb",       "MG_litbulb"};
enum { kBg, kShadows, kLeftInput, kLowInput, kCorner, kStraight, kBulb, kLitBulb };

} // namespace

// A corner at k 0 joins left and up, at 1 left and down, at 2 right and down, at 3 right and up. A
// straight lies level at even k and upright at odd k; a bulb is the reverse, so the same k means a
// different direction for each.
bool MGElectrics::Opens(int kind, int k, Side side) {
    if (k < 0 || k > 3) return false;
    switch (kind) {
    case Corner:
        switch (side) {
        case Left: return k == 0 || k == 1;
        case Right: return k == 2 || k == 3;
        case Up: return k == 0 || k == 3;
        case Down: return k == 1 || k == 2;
        }
        return false;
    case Straight:
        return (side == Left || side == Right) ? k % 2 == 0 : k % 2 == 1;
    case Bulb:
        return (side == Left || side == Right) ? k % 2 == 1 : k % 2 == 0;
    default:
        return false;
    }
}

// A place off the board counts as closed, which lets Spread ask about neighbours beyond the edge.
bool MGElectrics::OpensAt(int row, int column, Side side) const {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return false;
    const Tile& t = mTiles[size_t(row)][size_t(column)];
    return Opens(t.mKind, t.mK, side);
}

int MGElectrics::LitBulbs() const {
    int lit = 0;
    for (const auto& row : mTiles)
        for (const Tile& t : row)
            if (t.mKind == Bulb && t.mLit) ++lit;
    return lit;
}

void MGElectrics::Start() {
    Quest* scene = BindScene();
    if (!scene) return;
    for (size_t i = 0; i < mImages.size(); ++i)
        mImages[i] = scene->mObjects[size_t(scene->find_obj(kImageNames[i]))].mImage;
    const QuestObject& left = scene->mObjects[size_t(scene->find_obj("MG_left_input"))];
    const QuestObject& low = scene->mObjects[size_t(scene->find_obj("MG_low_input"))];
    // Taken once: Paint draws the inputs here even if the objects move later.
    mLeftInputX = TruncToInt(left.mCorners[0].mX), mLeftInputY = TruncToInt(left.mCorners[0].mY);
    mLowInputX = TruncToInt(low.mCorners[0].mX), mLowInputY = TruncToInt(low.mCorners[0].mY);

    for (int r = 0; r < kRows; ++r) {
        const int slot = scene->FindString("$line" + std::to_string(r + 1));
        const std::string line =
            slot >= 0 && size_t(slot) < scene->mStrings.size() ? scene->mStrings[size_t(slot)].mText : std::string();
        if (line.size() != size_t(kColumns)) {
            // The row keeps the tiles it had: a board still plays with the earlier layout of that row.
            scene->mHost->ShowBox("lines for elctrics minigame shoud be 6 symbols long", "Achtung!", MB_OK);
            continue;
        }
        for (int c = 0; c < kColumns; ++c) {
            Tile& t = mTiles[size_t(r)][size_t(c)];
            switch (line[size_t(c)]) {
            case 'L': t.mKind = Corner, t.mK = RandomInt(4); break;
            case 'I': t.mKind = Straight, t.mK = RandomInt(4); break;
            case 'O': t.mKind = Bulb, t.mK = RandomInt(4); break;
            // A fixed direction leaves two rotations to choose from: here 1 or 3, both upright,
            // and for '-' 0 or 2, both level.
            case '|': t.mKind = Straight, t.mK = 2 * RandomInt(2) + 1; break;
            case '-': t.mKind = Straight, t.mK = 2 * RandomInt(2); break;
            case 'Q': t.mKind = Bulb, t.mK = 2 * RandomInt(2) + 1; break;
            case 'P': t.mKind = Bulb, t.mK = 2 * RandomInt(2); break;
            // An unknown letter keeps the kind the tile had and only rolls its rotation.
            default: t.mK = RandomInt(4); break;
            }
            // Equal angle and target keep StepF from moving the tile.
            t.mAngle = t.mTarget = 90.0 * t.mK;
            t.mDirection = 0;
            t.mLit = false;
        }
    }
    Recompute();
    MiniGame::Start();
    SetCursorKind(11);
}

void MGElectrics::MouseUp(int x, int y, int button, int /*clickCount*/) {
    Quest* scene = Scene();
    if (!scene) return;
    bool hit = false;
    // Tiles are hit within a circle around their centre: with a pitch of 98 the reach is 49, so at
    // the default pitches neighbouring circles do not overlap and a click between four tiles hits
    // none.
    const int reach = mColumnPitch / 2;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const double dx = mX0 + c * mColumnPitch - x, dy = mY0 + r * mRowPitch - y;
            if (std::sqrt(dx * dx + dy * dy) >= reach) continue;
            Tile& t = mTiles[size_t(r)][size_t(c)];
            // Clicks add up during a turn: two with button 1 from 0 make the target 180.
            t.mTarget += button == 1 ? 90 : -90;
            t.mDirection = button == 1 ? 1 : -1;
            t.mK = -1;
            hit = true;
            // The tile is closed from this moment, so bulbs behind it go out before it has visibly
            // turned.
            Recompute();
        }
    scene->Post(hit ? "mg_electrics_found" : "mg_electrics_click");
}

void MGElectrics::StepF(float step) {
    for (auto& row : mTiles)
        for (Tile& t : row) {
            bool finished = false;
            if (t.mDirection > 0 && t.mAngle < t.mTarget) {
                t.mAngle += step * mTurnSpeed;
                // The target is brought back into 0 to 270 only on arrival, since wrapping it
                // earlier would upset the comparison with the angle. From 270 a turn up runs to
                // 360 and ends as 0; from 0 a turn down runs to -90 and ends as 270, which is k 3.
                if (t.mAngle >= t.mTarget) {
                    while (t.mTarget >= 360) t.mTarget -= 360;
                    finished = true;
                }
            } else if (t.mDirection < 0 && t.mAngle > t.mTarget) {
                t.mAngle -= step * mTurnSpeed;
                if (t.mAngle <= t.mTarget) {
                    while (t.mTarget < 0) t.mTarget += 360;
                    finished = true;
                }
            }
            if (finished) {
                t.mAngle = t.mTarget;
                t.mK = static_cast<int>(t.mTarget / 90);
                Recompute();
            }
        }
}

// Repeats passes over the board until one lights nothing new, as current may run against the order
// of the loops. Light passes only where both touching sides are open. It ends because a pass that
// continues the loop has lit at least one more tile.
void MGElectrics::Spread() {
    bool grew = true;
    while (grew) {
        grew = false;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                if (!mTiles[size_t(r)][size_t(c)].mLit) continue;
                const auto light = [&](int nr, int nc, Side out, Side in) {
                    if (!OpensAt(r, c, out) || !OpensAt(nr, nc, in)) return;
                    Tile& n = mTiles[size_t(nr)][size_t(nc)];
                    if (!n.mLit) n.mLit = grew = true;
                };
                light(r, c + 1, Right, Left);
                light(r, c - 1, Left, Right);
                light(r + 1, c, Down, Up);
                light(r - 1, c, Up, Down);
            }
    }
}

void MGElectrics::Recompute() {
    Quest* scene = Scene();
    const int before = LitBulbs();
    for (auto& row : mTiles)
        for (Tile& t : row) t.mLit = false;
    // No current enters until the script has named the input row and the output column.
    const bool set = mInputRow >= 0 && mOutputColumn >= 0;
    if (set && OpensAt(mInputRow, 0, Left)) {
        mTiles[size_t(mInputRow)][0].mLit = true;
        Spread();
        // Judged before the lower input adds its light, so bulbs that only the lower input reaches
        // do not count towards the win.
        bool solved = mTiles[kRows - 1][size_t(mOutputColumn)].mLit;
        for (const auto& row : mTiles)
            for (const Tile& t : row)
                if (t.mKind == Bulb && !t.mLit) solved = false;
        if (solved && scene) scene->Post("mg_electrics_done");
    }
    if (set && mLowerInput && OpensAt(kRows - 1, mOutputColumn, Down)) {
        mTiles[kRows - 1][size_t(mOutputColumn)].mLit = true;
        Spread();
    }
    const int after = LitBulbs();
    if (!scene) return;
    // Totals are compared after both inputs: if one bulb goes out while another lights, neither
    // message is posted.
    if (after > before) scene->Post("mg_electrics_bulb_on");
    if (after < before) scene->Post("mg_electrics_bulb_off");
}

void MGElectrics::Paint(Graphics* g) {
    if (mImages[kBg]) g->DrawImage(mImages[kBg], 0, 0);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const Tile& t = mTiles[size_t(r)][size_t(c)];
            Image* image = t.mKind == Corner     ? mImages[kCorner]
                           : t.mKind == Straight ? mImages[kStraight]
                           : t.mLit              ? mImages[kLitBulb]
                                                 : mImages[kBulb];
            if (!image) continue;
            Transform2D turn;
            turn.RotateDeg(static_cast<float>(t.mAngle));
            g->DrawImageTransform(image, turn, static_cast<float>(mX0 + c * mColumnPitch),
                                  static_cast<float>(mY0 + r * mRowPitch));
        }
    if (mImages[kLeftInput]) g->DrawImage(mImages[kLeftInput], mLeftInputX, mLeftInputY);
    if (mImages[kLowInput]) g->DrawImage(mImages[kLowInput], mLowInputX, mLowInputY);
    // Last, so that the shadows fall over tiles and inputs alike.
    if (mImages[kShadows]) g->DrawImage(mImages[kShadows], 0, 0);
}

} // namespace Vell
