/*
 * Cuts the scene's picture into separately owned tile images, scrambles them and moves them back
 * as the player clicks. Start checks the settings, cuts, scrambles and only then lets the base
 * class run. A press merely sets a turn direction or target positions; StepF carries them out and
 * posts "mg_memento_done" once no tile is open. The tiles never change their slot in the array, so
 * slot (r, c) is the tile whose home is row r, column c, and only its pixel position travels. The
 * selected row and column mean the chosen tile in the exchange game but the empty place in the
 * sliding one.
 */
#include "game/minigames/MGMemento.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Transform2D.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <cmath>
#include <utility>

namespace Vell {

// The grid is allocated once at full size, 32 x 32 = 1024 tiles, so a change of rows or columns
// never resizes it and references from TileAt stay valid.
MGMemento::MGMemento(MiniGameSet& set)
    : MiniGame(set, MiniGameKind::Memento), mTiles(static_cast<size_t>(kMaxSide * kMaxSide)) {}

// Defined here because the header only forward-declares MemoryImage, and destroying the owned tile
// images needs the complete type.
MGMemento::~MGMemento() = default;

std::string MGMemento::SettingsError() const {
    // The stored type counts from 0 while the message counts from 1, as the script does: script
    // type 3 is Sliding, stored as 2.
    if (mType < Mirror || mType > Sliding)
        return "the type is not 1, 2 or 3";
    if (mRows < 1 || mColumns < 1 || mRows > kMaxSide || mColumns > kMaxSide)
        return StrFormat("rows and columns must lie between 1 and %d", kMaxSide);
    // With one tile every scramble leaves the picture complete, and the scramble would repeat for ever.
    if (mRows * mColumns < 2)
        return "the picture needs at least two tiles";
    return {};
}

// Neighbours are judged by pixel position, not by array slot, because the tiles wander. With tiles
// 100 wide, x = 100 and x = 200 on the same y are adjacent; a diagonal pair differs on both axes
// and fails.
bool MGMemento::Adjacent(const Tile& a, const Tile& b) const {
    return (std::abs(a.mX - b.mX) == mTileWidth && a.mY == b.mY) ||
           (a.mX == b.mX && std::abs(a.mY - b.mY) == mTileHeight);
}

// Null means that nothing is selected. In the sliding game the result is the tile that stands for
// the empty place.
MGMemento::Tile* MGMemento::Selected() {
    return mSelectedRow >= 0 && mSelectedColumn >= 0 ? &TileAt(mSelectedRow, mSelectedColumn) : nullptr;
}

void MGMemento::Start() {
    mSelectedRow = mSelectedColumn = -1;
    mTileImages.clear();
    Quest* scene = BindScene();
    if (!scene)
        return;
    const std::string settings = SettingsError();
    // Faulty settings skip the lookup, so the picture stays null and the division by rows and
    // columns below is not reached with a zero.
    const int picture = settings.empty() ? scene->find_obj("MG_image") : -1;
    mPicture = picture > 0 ? scene->mObjects[static_cast<size_t>(picture)].mImage : nullptr;
    const int back = scene->FindObjectQuiet("MG_back"), mask = scene->FindObjectQuiet("MG_mask");
    mBack = back > 0 ? scene->mObjects[static_cast<size_t>(back)].mImage : nullptr;
    mMask = mask > 0 ? scene->mObjects[static_cast<size_t>(mask)].mImage : nullptr;
    // The pixels have to be readable for cutting. A null picture also gives a null source here, so
    // both cases end in the same error.
    auto* source = dynamic_cast<MemoryImage*>(mPicture);
    if (source) {
        // The division truncates: a picture 805 wide in 4 columns gives tiles of 201, and the last
        // pixel column belongs to no tile.
        mTileWidth = source->GetWidth() / mColumns;
        mTileHeight = source->GetHeight() / mRows;
    }
    std::string error = settings;
    if (error.empty() && !source)
        error = "the scene has no picture MG_image";
    // Tiles of no width would all stand home at once: the scramble could never leave the picture incomplete.
    if (error.empty() && (mTileWidth < 1 || mTileHeight < 1))
        error = "the picture is smaller than its grid of tiles";
    if (!error.empty()) {
        // A game already running is stopped as well, because its tile images were dropped at the
        // top of this method.
        scene->ReportError("Memento mini-game does not start: " + error);
        if (IsRunning())
            Stop();
        return;
    }
    const uint32_t* bits = source->GetPixels();
    const int pictureWidth = source->GetWidth();
    for (int r = 0; r < mRows; ++r) {
        for (int c = 0; c < mColumns; ++c) {
            auto image = std::make_unique<MemoryImage>();
            image->Create(mTileWidth, mTileHeight);
            uint32_t* out = image->GetPixels();
            // The tile's pixels are copied row by row from the full picture. For a picture 400
            // wide with tiles of 100 x 100, tile (1, 2) begins at pixel 100 * 400 + 200 = 40200.
            for (int y = 0; y < mTileHeight; ++y)
                for (int x = 0; x < mTileWidth; ++x)
                    out[y * mTileWidth + x] =
                        bits[static_cast<size_t>((r * mTileHeight + y) * pictureWidth + c * mTileWidth + x)];
            // The pixels were written straight into the buffer, so the image has to be told that
            // they changed.
            image->MarkPixelsChanged();
            Tile& t = TileAt(r, c);
            // The reset clears the turn and face left by an earlier game. Target and position are
            // then set alike, so the tile starts at rest at home.
            t = Tile();
            t.mImage = image.get();
            t.mRow = r;
            t.mColumn = c;
            t.mX = t.mTargetX = c * mTileWidth;
            t.mY = t.mTargetY = r * mTileHeight;
            // The vector owns the image and the tile keeps a bare pointer. Growth of the vector
            // moves the owners, not the images, so the pointers hold.
            mTileImages.push_back(std::move(image));
        }
    }
    // Random swaps can cancel out and restore the picture, so scrambling repeats until at least
    // one tile is out of place.
    do
        Scramble();
    while (IsComplete());
    MiniGame::Start();
}

void MGMemento::Scramble() {
    auto exchange = [](Tile& a, Tile& b) {
        std::swap(a.mX, b.mX);
        std::swap(a.mY, b.mY);
        // The targets move along with the positions, so the scramble is not played as an
        // animation.
        a.mTargetX = a.mX, a.mTargetY = a.mY;
        b.mTargetX = b.mX, b.mTargetY = b.mY;
    };
    switch (mType) {
    case Mirror:
        // Half of the tiles, rounded down, are turned face down: 6 of 12, or 4 of 9. The inner
        // loop draws again when it hits a tile already turned, and it ends because at least half
        // are still face up.
        for (int n = 0; n < mRows * mColumns / 2; ++n) {
            for (;;) {
                // The row is drawn in its own statement because the order in which function
                // arguments are evaluated is unspecified; two draws in one call could use the
                // random sequence differently between compilers.
                const int r = RandomInt(mRows);
                Tile& t = TileAt(r, RandomInt(mColumns));
                if (t.mMirror > 0) {
                    t.mMirror = -1;
                    break;
                }
            }
        }
        break;
    case Exchange:
        // Each round swaps a random tile with the one in slot (0, 0). Swaps with one fixed partner
        // are enough to reach any arrangement, and drawing that slot itself changes nothing.
        for (int n = 0; n < 1000; ++n) {
            const int r = RandomInt(mRows);
            exchange(TileAt(r, RandomInt(mColumns)), TileAt(0, 0));
        }
        break;
    default:
        // The tile of the bottom right corner plays the empty place. The selection keeps naming
        // its slot while its position wanders through the grid.
        mSelectedRow = mRows - 1;
        mSelectedColumn = mColumns - 1;
        for (int n = 0; n < 1000; ++n) {
            const int r = RandomInt(mRows);
            Tile& t = TileAt(r, RandomInt(mColumns));
            Tile& empty = *Selected();
            // Only legal slides are made, so the player can always undo them. A free shuffle would
            // give an unsolvable arrangement half of the time. Draws that are not next to the
            // empty place are simply lost.
            if (Adjacent(t, empty))
                exchange(t, empty);
        }
        break;
    }
}

// The exact comparison with 1 works because StepF clamps a finished turn to exactly 1. In the
// other games a tile that merely passes over its home does not count, since it must also rest
// there.
bool MGMemento::Done(const Tile& t) const { return mType == Mirror ? t.mMirror == 1 : AtTarget(t) && Home(t); }

int MGMemento::OpenTiles() const {
    int open = 0;
    // The array keeps a stride of kMaxSide whatever the grid's size, so only the used corner is
    // visited.
    for (int r = 0; r < mRows; ++r)
        for (int c = 0; c < mColumns; ++c)
            open += !Done(mTiles[static_cast<size_t>(r * kMaxSide + c)]);
    return open;
}

bool MGMemento::IsComplete() const { return OpenTiles() == 0; }

bool MGMemento::MaskAllows(int x, int y) const {
    if (!mMask)
        return true;
    // Outside the mask, or a mask whose pixels cannot be read, counts as dark.
    auto* mask = dynamic_cast<MemoryImage*>(mMask);
    // The bounds are tested before the read, so a press beyond the mask never indexes its pixels.
    if (!mask || x < 0 || y < 0 || x >= mask->GetWidth() || y >= mask->GetHeight())
        return false;
    const uint32_t argb = mask->GetPixels()[static_cast<size_t>(y * mask->GetWidth() + x)];
    // Only the lowest byte, the blue channel, decides: 129 lets the press through and 128 does
    // not.
    return (argb & 0xFFu) > 128;
}

void MGMemento::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    Quest* scene = Scene();
    if (!scene || !MaskAllows(x, y))
        return;
    // Posted for each press that the mask lets through, even when it then hits no tile.
    scene->Post("mg_memento_click");
    const int px = x - mPositionX, py = y - mPositionY;
    bool allResting = true;
    for (int r = 0; r < mRows; ++r)
        for (int c = 0; c < mColumns; ++c)
            allResting = allResting && AtTarget(TileAt(r, c));
    for (int r = 0; r < mRows; ++r) {
        for (int c = 0; c < mColumns; ++c) {
            Tile& t = TileAt(r, c);
            // The comparisons are strict, so for a tile 100 wide at x = 0 only 1 to 99 hit it and
            // the shared edge belongs to neither neighbour.
            if (!(px > t.mX && px < t.mX + mTileWidth && py > t.mY && py < t.mY + mTileHeight))
                continue;
            if (mType == Mirror) {
                // The visible side picks the direction, also in mid-turn: at 0.3 the tile turns on
                // to face down, at -0.3 it turns face up.
                t.mTurn = t.mMirror > 0 ? -1 : 1;
            } else if (mType == Exchange) {
                // A tile still on its way cannot be picked, because the swap below takes its
                // current position as the other tile's target. An earlier selection survives such
                // a click.
                if (!AtTarget(t))
                    return;
                Tile* selected = Selected();
                if (!selected) {
                    mSelectedRow = r;
                    mSelectedColumn = c;
                    mPhase = 0;
                } else {
                    // Only targets are exchanged here; StepF does the moving. Clicking the
                    // selected tile again gives it its own position as target, which just drops
                    // the selection.
                    t.mTargetX = selected->mX;
                    t.mTargetY = selected->mY;
                    selected->mTargetX = t.mX;
                    selected->mTargetY = t.mY;
                    mSelectedRow = mSelectedColumn = -1;
                }
            } else if (allResting) {
                // Requiring the whole grid to rest keeps a second slide from reading the empty
                // place in mid-move. The empty tile gets a target too, so the gap ends up where
                // the clicked tile came from.
                Tile* empty = Selected();
                if (empty && Adjacent(t, *empty)) {
                    t.mTargetX = empty->mX;
                    t.mTargetY = empty->mY;
                    empty->mTargetX = t.mX;
                    empty->mTargetY = t.mY;
                }
            }
        }
    }
}

void MGMemento::StepF(float step) {
    Quest* scene = Scene();
    // Every tile that rests asks whether the picture is whole: the count of tiles not yet in place, kept as the tiles
    // move, answers that without a pass over the grid for each of them.
    int open = OpenTiles();
    if (mType == Mirror) {
        for (int r = 0; r < mRows; ++r) {
            for (int c = 0; c < mColumns; ++c) {
                Tile& t = TileAt(r, c);
                const bool wasDone = Done(t);
                // The speed is applied once per call and not scaled by the step: at 0.1 the way
                // from 1 to -1 takes about 20 calls.
                if (t.mTurn != 0)
                    t.mMirror += t.mTurn * mMirrorSpeed;
                const bool faceUp = t.mMirror >= 1;
                if (faceUp) {
                    t.mMirror = 1;
                    t.mTurn = 0;
                } else if (t.mMirror <= -1) {
                    t.mMirror = -1;
                    t.mTurn = 0;
                }
                // Adds the change in state: a tile that has just come into place gives 0 - 1 = -1,
                // one that leaves it gives +1.
                open += int(wasDone) - int(Done(t));
                if (faceUp && open == 0)
                    scene->Post("mg_memento_done");
            }
        }
        return;
    }
    mPhase += step * mSelectSpeed;
    for (int r = 0; r < mRows; ++r) {
        for (int c = 0; c < mColumns; ++c) {
            Tile& t = TileAt(r, c);
            const bool wasDone = Done(t);
            const double dx = t.mTargetX - t.mX, dy = t.mTargetY - t.mY;
            const double distance = std::sqrt(dx * dx + dy * dy);
            // A tile within one step of its target is put there, and so is one whose steps both truncate to nothing
            // (a speed below two pixels can do that far from the target): it would stop short for good. A tile at its
            // target stays there whatever the speed (a speed of 0 would divide 0 by 0).
            int stepX = 0, stepY = 0;
            if (distance >= mMoveSpeed && distance > 0) {
                // The step is split along the direction to the target: 30 across and 40 down at
                // speed 20 is a distance of 50 and moves the tile by 12 and 16.
                stepX = static_cast<int>(dx * mMoveSpeed / distance);
                stepY = static_cast<int>(dy * mMoveSpeed / distance);
            }
            if (stepX == 0 && stepY == 0) {
                t.mX = t.mTargetX;
                t.mY = t.mTargetY;
                open += int(wasDone) - int(Done(t));
                // Changing the type in the middle of the loop is harmless to the count, because
                // Done uses the same test for the exchange and sliding games.
                if (open == 0) {
                    // A solved sliding puzzle carries on as an exchange game: its empty place shows its tile.
                    mType = Exchange;
                    mSelectedRow = mSelectedColumn = -1;
                    scene->Post("mg_memento_done");
                }
            } else {
                t.mX += stepX;
                t.mY += stepY;
                open += int(wasDone) - int(Done(t));
            }
        }
    }
}

// The mirror value is the horizontal scale, so going from 1 to -1 narrows the tile to nothing and
// widens it again as its mirror image. The translation goes to the tile's middle, which keeps the
// turn centred.
void MGMemento::DrawTile(Graphics* g, const Tile& t) {
    Transform2D transform;
    transform.Scale(static_cast<float>(t.mMirror), 1.0f);
    transform.Translate(static_cast<float>(t.mX + mTileWidth / 2 + mPositionX),
                        static_cast<float>(t.mY + mTileHeight / 2 + mPositionY));
    g->DrawImageTransform(t.mImage, transform, 0, 0);
}

void MGMemento::Paint(Graphics* g) {
    if (mBack)
        g->DrawImage(mBack, 0, 0);
    const Tile* empty = mType == Sliding ? Selected() : nullptr;
    // Resting tiles are drawn in the first pass and moving ones in the second, so a travelling
    // tile passes over the others. The empty place is skipped in both.
    for (const bool moving : {false, true}) {
        for (int r = 0; r < mRows; ++r) {
            for (int c = 0; c < mColumns; ++c) {
                const Tile& t = TileAt(r, c);
                if (&t == empty || AtTarget(t) == moving)
                    continue;
                DrawTile(g, t);
                if (!moving && mType == Exchange && r == mSelectedRow && c == mSelectedColumn) {
                    const int top = 2 * mHighlightMax;
                    // The highlight rises and falls as a triangle wave. With a maximum of 50 the
                    // period is 100: phase 30 gives 30, phase 70 gives 100 - 70 = 30. A maximum of
                    // 0 would otherwise divide by zero.
                    int a = top > 0 ? static_cast<int>(mPhase) % top : 0;
                    if (a > mHighlightMax)
                        a = top - a;
                    // Draw mode and colorizing are saved and put back, since the tiles drawn after
                    // this one use the same Graphics.
                    const int mode = g->mDrawMode;
                    const bool colorize = g->GetColorizeImages();
                    g->SetDrawMode(DRAWMODE_ADDITIVE);
                    g->SetColorizeImages(true);
                    g->SetColor(Color(255, 255, 255, a));
                    g->FillRect(t.mX + mPositionX, t.mY + mPositionY, mTileWidth, mTileHeight);
                    g->SetDrawMode(mode);
                    g->SetColorizeImages(colorize);
                }
            }
        }
    }
}

void MGMemento::Stop() {
    MiniGame::Stop();
    // The tiles outlive the images, so their pointers are cleared along with them.
    for (Tile& t : mTiles)
        t.mImage = nullptr;
    mTileImages.clear();
}

} // namespace Vell
