/*
 * Runs a word puzzle in which shuffled letter tiles are carried into slots. Prepare reads images
 * and strings from the scene, checks the word list, picks one word at random and gives each letter
 * a tile with a home place. The mouse handlers lift, move and release a tile, and DropTile decides
 * whether it lands in a slot. StepF flies loose tiles home and posts the finish once every tile is
 * placed and correct. They share mTiles and mHeld, the index of the tile in hand or -1, and the
 * mouse handlers and StepF do nothing until the game is prepared.
 */
#include "game/minigames/MGScrabble.h"
#include "game/minigames/MiniGameRanges.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "game/script/QuestCmdSupport.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// A null image counts as zero wide, so layout still works and hit tests on it match nothing.
int WidthOf(const Image* image) { return image ? image->GetWidth() : 0; }
int HeightOf(const Image* image) { return image ? image->GetHeight() : 0; }

// Strictly inside the open rectangle.
bool Inside(int px, int py, int x, int y, int width, int height) {
    // Points on an edge are outside, so tiles that only touch can never both be hit.
    return px > x && px < x + width && py > y && py < y + height;
}

} // namespace

int MGScrabble::SlotX(int i, int centreX) const { return RowX(static_cast<int>(mWord.size()), i, centreX); }

// With n 5, slot width 40, gap 1 and centre 400, slot 0 starts at 400 - 102 + 0 - 1 = 297 and slot
// 4 at 298 + 160 + 3 = 461, so the row ends at 501.
int MGScrabble::RowX(int n, int i, int centreX) const {
    const int w = WidthOf(mSlotImage);
    // (i - 1) gaps, not i: the row's first slot sits one gap left of where the centring puts it.
    return centreX - (n * w + (n - 1) * mGap) / 2 + i * w + (i - 1) * mGap;
}

void MGScrabble::Prepare(int object, int x, int y) {
    Quest& scene = PrepareScene();
    mFont = ObjectSlot(scene, scene.find_obj("MG_Scrabble_Font")).mImage;
    mFontLetters = ScriptString(scene, "$scrabble_font");
    mTileImage = ObjectSlot(scene, scene.find_obj("MG_Scrabble_Pad_cyan")).mImage;
    mSlotImage = ObjectSlot(scene, scene.find_obj("MG_Scrabble_Pad_green")).mImage;
    // Cels are square, so the column count is width over height: a 1040 by 40 strip has 26. The
    // height test avoids dividing by zero, and the count is kept at 1 or more.
    if (mFont && mFont->GetHeight() > 0)
        mFont->mNumCols = std::max(1, mFont->GetWidth() / mFont->GetHeight());

    mWords = SplitWordList(ScriptString(scene, "$scrabble_words"));
    mTiles.clear();
    mWord.clear();
    mHeld = -1;
    mMoveCount = 0;
    mDone = false;
    const std::string problem = CheckWords();
    if (!problem.empty()) {
        Refuse(problem);
        // The tiles and the word were cleared above, so a refused list leaves nothing from an
        // earlier round.
        FinishPrepare(object, x, y, false);
        return;
    }
    mWord = mWords[static_cast<size_t>(RandomInt(static_cast<int>(mWords.size())))];
    const int n = static_cast<int>(mWord.size());
    for (int i = 0; i < n; ++i) {
        Tile tile;
        // CheckWords has made sure that every letter is found, so the index is never -1 and
        // DropTile can look the letter up again in mFontLetters.
        tile.mLetter = LetterIndex(mFontLetters, mWord[static_cast<size_t>(i)]);
        tile.mHomeX = SlotX(i, mTileCentreX);
        tile.mHomeY = mTileTop;
        tile.mX = tile.mHomeX;
        tile.mY = tile.mHomeY;
        mTiles.push_back(tile);
    }
    // Only the home x values change hands. The tiles stay in word order in mTiles, and all homes
    // share one y.
    ShuffleFromFirst(n, [this](int a, int b) {
        std::swap(mTiles[static_cast<size_t>(a)].mHomeX, mTiles[static_cast<size_t>(b)].mHomeX);
    });
    // The positions were set before the shuffle. Without this the tiles would first show the word
    // in order and then fly to their homes.
    for (Tile& tile : mTiles)
        tile.mX = tile.mHomeX;
    FinishPrepare(object, x, y, true);
}

std::string MGScrabble::CheckWords() const {
    if (mWords.size() > static_cast<size_t>(kMaxWords))
        return StrFormat("\"$scrabble_words\" holds %d words; the letter tiles take at most %d",
                         static_cast<int>(mWords.size()), kMaxWords);
    // Every word is checked, not just the one that will be drawn, so a bad entry is reported
    // whatever the random pick.
    for (const std::string& word : mWords) {
        // The shuffle needs two tiles; a longer word than the tile table cannot be laid out.
        if (word.size() < 2 || word.size() > static_cast<size_t>(kMaxLetters))
            return StrFormat("The letter tiles take words of 2 to %d letters, not \"%s\"", kMaxLetters, word.c_str());
        for (char c : word)
            if (LetterIndex(mFontLetters, c) < 0)
                return StrFormat("The letter '%c' of \"%s\" is not in \"$scrabble_font\"", c, word.c_str());
        // Slots or tiles past the screen's edges could never be reached.
        const int n = static_cast<int>(word.size()), w = WidthOf(mSlotImage);
        // Both rows are measured with the gap and centres in force now. The right edge may equal
        // the screen width exactly.
        for (int centre : {mSlotCentreX, mTileCentreX})
            if (RowX(n, 0, centre) < 0 || RowX(n, n - 1, centre) + w > kGameScreenWidth)
                return StrFormat("The letter tiles of \"%s\" (%d letters) run from x %d to %d; the rows must lie "
                                 "within the screen, x 0 to %d",
                                 word.c_str(), n, RowX(n, 0, centre), RowX(n, n - 1, centre) + w, kGameScreenWidth);
    }
    return std::string();
}

void MGScrabble::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    if (!Prepared())
        return;
    // Counting restarts at each press, so MouseUp judges only the moves made since then.
    mMoveCount = 0;
    if (mHeld >= 0) {
        DropTile();
        return;
    }
    // Posted for any press with an empty hand, even one that hits no tile.
    Scene()->Post("mg_scrabble_picked");
    for (int i = 0; i < static_cast<int>(mTiles.size()); ++i) {
        Tile& tile = mTiles[static_cast<size_t>(i)];
        if (!Inside(x, y, tile.mX, tile.mY, WidthOf(mSlotImage), HeightOf(mTileImage)))
            continue;
        mHeld = i;  // a later tile wins
        // Lifting a tile clears both flags: it stops counting toward the finished word, and flies
        // home if dropped outside the slots.
        tile.mPlaced = false;
        tile.mCorrect = false;
        // Keeps the tile from jumping to the pointer: a tile at x 300 pressed at 310 stores -10,
        // and a move to 350 puts it at 340.
        mGrabX = tile.mX - x;
        mGrabY = tile.mY - y;
    }
}

void MGScrabble::MouseMove(int x, int y) {
    if (!Prepared() || mHeld < 0)
        return;
    ++mMoveCount;
    Tile& tile = mTiles[static_cast<size_t>(mHeld)];
    tile.mX = x + mGrabX;
    tile.mY = y + mGrabY;
}

void MGScrabble::MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {
    // A release after few moves was a click: the tile stays in hand and the next press drops it.
    if (Prepared() && mHeld >= 0 && mMoveCount > mDragThreshold)
        DropTile();
}

void MGScrabble::DropTile() {
    if (mHeld < 0)
        return;
    Tile& held = mTiles[static_cast<size_t>(mHeld)];
    const int w = WidthOf(mSlotImage), h = HeightOf(mSlotImage);
    // The tile's centre decides the slot, not the pointer, so where the tile was gripped does not
    // matter.
    const int cx = held.mX + w / 2, cy = held.mY + h / 2;
    for (int i = 0; i < static_cast<int>(mWord.size()); ++i) {
        const int sx = SlotX(i, mSlotCentreX);
        if (!Inside(cx, cy, sx, mSlotTop, w, h))
            continue;
        // The letter itself is compared, so either tile of a repeated letter fits either of its slots.
        if (mFontLetters[static_cast<size_t>(held.mLetter)] == mWord[static_cast<size_t>(i)])
            held.mCorrect = true;
        // The tile takes the slot's exact corner, which the search for an earlier occupant below
        // compares against.
        held.mX = sx;
        held.mY = mSlotTop;
        // A wrong letter stays in the slot as well, and the event is posted for it too. Only
        // mCorrect tells the two cases apart.
        held.mPlaced = true;
        Scene()->Post("mg_scrabble_right");
        for (Tile& other : mTiles)
            if (&other != &held && other.mX == sx && other.mY == mSlotTop)
                other.mPlaced = false;  // it flies home
    }
    // If no slot matched, mPlaced is still false from the lift, and StepF takes the tile home once
    // it is out of hand.
    mHeld = -1;
}

// The step length is not used, so mReturnSpeed is a distance per call.
void MGScrabble::StepF(float /*step*/) {
    if (!Prepared())
        return;
    int right = 0;
    for (int i = 0; i < static_cast<int>(mTiles.size()); ++i) {
        Tile& tile = mTiles[static_cast<size_t>(i)];
        if (i != mHeld && !tile.mPlaced && (tile.mX != tile.mHomeX || tile.mY != tile.mHomeY)) {
            const int dx = tile.mX - tile.mHomeX, dy = tile.mY - tile.mHomeY;
            const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // Snapping home when the rest is shorter than one stride prevents overshooting.
            // Otherwise the stride is split along both axes: 30 and 40 off home is distance 50, so
            // speed 20 moves the tile by 12 and 16. A tile off its home has a distance of at least
            // 1, so the division is never by zero.
            if (static_cast<float>(mReturnSpeed) > distance) {
                tile.mX = tile.mHomeX;
                tile.mY = tile.mHomeY;
            } else {
                tile.mX -= static_cast<int>(static_cast<float>(dx * mReturnSpeed) / distance);
                tile.mY -= static_cast<int>(static_cast<float>(dy * mReturnSpeed) / distance);
            }
        }
        right += tile.mPlaced && tile.mCorrect;
    }
    // mDone keeps the event from being posted again on later steps; Prepare resets it.
    if (right == static_cast<int>(mTiles.size()) && !mDone) {
        mDone = true;
        Scene()->Post("mg_scrabble_done");
    }
}

void MGScrabble::PaintTile(Graphics* g, const Tile& tile) {
    if (mTileImage)
        g->DrawImage(mTileImage, tile.mX, tile.mY);
    if (mFont)
        g->DrawImageCel(mFont, tile.mX + mLetterDX, tile.mY + mLetterDY, tile.mLetter);
}

void MGScrabble::Paint(Graphics* g) {
    PaintHint(g);
    if (!Prepared())
        return;
    // Slots go first, then resting tiles, then the held one on top. Later tiles cover earlier
    // ones, matching the press, where a later tile wins.
    if (mSlotImage)
        for (int i = 0; i < static_cast<int>(mWord.size()); ++i)
            g->DrawImage(mSlotImage, SlotX(i, mSlotCentreX), mSlotTop);
    for (int i = 0; i < static_cast<int>(mTiles.size()); ++i)
        if (i != mHeld)
            PaintTile(g, mTiles[static_cast<size_t>(i)]);
    if (mHeld >= 0)
        PaintTile(g, mTiles[static_cast<size_t>(mHeld)]);
}

} // namespace Vell
