// The letter-tile game on a fixture scene: layout of slots and tiles, drag and drop against click-and-carry, an
// occupied slot, a repeated letter, "mg_scrabble_done" once, and the word lists prepare refuses.
#include "engine/foundation/Common.h"
#include "game/minigames/MGScrabble.h"
#include "tests/minigames/WordGameTestSupport.h"

#include <algorithm>
#include <cmath>

namespace Vell::Test {
namespace {

class Scrabble : public WordGameTest {
protected:
    Scrabble() {
        Object("MG_Scrabble_Font", Strip(5, 20), 0, 0);
        Object("MG_Scrabble_Pad_cyan", Picture(24, 24, 0xFF40C0C0), 0, 0);
        Object("MG_Scrabble_Pad_green", Picture(24, 24, 0xFF40C040), 0, 0);
        mQuest->SetString("$scrabble_font", "ABCDE");
    }
    void Prepare(const std::string& words) {
        mQuest->SetString("$scrabble_words", words);
        Run("prepare_mg_scrabble");
        Run("start_mg_scrabble");
    }
    MGScrabble& Game() { return *mSet.Get<MGScrabble>(MiniGameKind::Scrabble); }
    const MGScrabble::Tile& Tile(int i) { return Game().mTiles[static_cast<size_t>(i)]; }
    // The tile (by its place in the word) that carries a letter and is not yet placed.
    int TileOf(char letter) {
        for (int i = 0; i < static_cast<int>(Game().mTiles.size()); ++i)
            if ("ABCDE"[Tile(i).mLetter] == letter && !Tile(i).mPlaced)
                return i;
        return -1;
    }
    // Press on the tile, drag it in `moves` steps onto slot `slot`, release.
    void Drag(int tile, int slot, int moves = 6) {
        const int x0 = Tile(tile).mX + 5, y0 = Tile(tile).mY + 5;
        const int x1 = Game().SlotX(slot, 400) + 5, y1 = 220 + 5;
        Game().MouseDown(x0, y0, 0, 1);
        for (int k = 1; k <= moves; ++k)
            Game().MouseDrag(x0 + (x1 - x0) * k / moves, y0 + (y1 - y0) * k / moves);
        Game().MouseUp(x1, y1, 0, 1);
    }
};

TEST_F(Scrabble, SlotsSitSixtyPixelsAboveTheTilesBothRowsCentredOnTheSameMiddle) {
    Prepare("BAD");
    EXPECT_TRUE(TakeBoxes().empty());
    ASSERT_EQ(Game().mTiles.size(), 3u);
    std::vector<int> homes, slots;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tile(i).mHomeY, 280);
        EXPECT_EQ(Tile(i).mY, 280);
        homes.push_back(Tile(i).mHomeX);
        slots.push_back(Game().SlotX(i, 400));
    }
    std::sort(homes.begin(), homes.end());
    // 400 - (3 * 24 + 2 * 1) / 2 + i * 24 + (i - 1) * 1: the same places in both rows, 60 px apart.
    EXPECT_EQ(slots, (std::vector<int>{362, 387, 412}));
    EXPECT_EQ(homes, slots);
    EXPECT_EQ(mQuest->FindObjectQuiet("MG_SCRABBLE") > 0, true);
}

TEST_F(Scrabble, DraggedTilesFillTheWordAndTheGameIsDoneOnce) {
    Prepare("BAD");
    const std::string word = "BAD";
    for (int slot = 0; slot < 3; ++slot) {
        Drag(TileOf(word[static_cast<size_t>(slot)]), slot);
        EXPECT_TRUE(TakePosted().count("mg_scrabble_right")) << slot;
        Step(Game());
    }
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_scrabble_done"}));
    // Picked up and dropped back: "right" again, never "done" again.
    int inLastSlot = 0;
    while (Tile(inLastSlot).mX != Game().SlotX(2, 400))
        ++inLastSlot;
    Drag(inLastSlot, 2);
    Step(Game(), 3);
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_scrabble_picked", "mg_scrabble_right"}));
}

TEST_F(Scrabble, AClickCarriesTheTileUntilTheNextPressDropsIt) {
    Prepare("BAD");
    const int tile = TileOf('B');
    const int x = Tile(tile).mX + 5, y = Tile(tile).mY + 5;
    Game().MouseDown(x, y, 0, 1);
    Game().MouseMove(x + 1, y);
    Game().MouseUp(x + 1, y, 0, 1);  // one move: a click
    EXPECT_EQ(Game().mHeld, tile);
    Game().MouseMove(Game().SlotX(0, 400) + 5, 225);
    EXPECT_EQ(Tile(tile).mX, Game().SlotX(0, 400));
    TakePosted();
    Game().MouseDown(Game().SlotX(0, 400) + 5, 225, 0, 1);
    EXPECT_EQ(Game().mHeld, -1);
    EXPECT_TRUE(Tile(tile).mPlaced && Tile(tile).mCorrect);
    // The drop press posts no pick.
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_scrabble_right"}));
    // A press on nothing still posts the pick.
    Game().MouseDown(5, 5, 0, 1);
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_scrabble_picked"}));
}

TEST_F(Scrabble, ATileDroppedOnAnOccupiedSlotSendsTheOtherHome) {
    Prepare("BAD");
    const int first = TileOf('A'), second = TileOf('D');
    Drag(first, 0);
    Drag(second, 0);
    EXPECT_TRUE(Tile(second).mPlaced);
    EXPECT_FALSE(Tile(first).mPlaced);
    // It flies home 20 pixels a pass, also at a 60 Hz display's step of 1.667.
    const auto away = [&] {
        return std::hypot(Tile(first).mX - Tile(first).mHomeX, Tile(first).mY - Tile(first).mHomeY);
    };
    const double far = away();
    ASSERT_GT(far, 40);
    Game().UpdateF(1000.0f / 600.0f);
    EXPECT_NEAR(far - away(), 20, 1.5);
    Step(Game(), 30);
    EXPECT_EQ(Tile(first).mX, Tile(first).mHomeX);
    EXPECT_EQ(Tile(first).mY, Tile(first).mHomeY);
    EXPECT_EQ(Tile(second).mX, Game().SlotX(0, 400));  // a placed tile stays
}

TEST_F(Scrabble, EitherTileOfARepeatedLetterFitsEitherOfItsSlots) {
    Prepare("ADA");
    // The A that was laid out second goes to the first slot, the first to the last.
    std::vector<int> as;
    for (int i = 0; i < 3; ++i)
        if (Tile(i).mLetter == 0)
            as.push_back(i);
    ASSERT_EQ(as.size(), 2u);
    Drag(as[1], 0);
    Drag(as[0], 2);
    Drag(TileOf('D'), 1);
    Step(Game());
    EXPECT_TRUE(TakePosted().count("mg_scrabble_done"));
}

TEST_F(Scrabble, WordListsOutsideTheLimitsAreRefusedAtPrepare) {
    const struct {
        const char* mWords;
        const char* mBox;
    } kCases[] = {
        {"BAD  CAB", "The letter tiles take words of 2 to 128 letters, not \"\""},
        {"BAD A", "The letter tiles take words of 2 to 128 letters, not \"A\""},
        {"BAD BAX", "The letter 'X' of \"BAX\" is not in \"$scrabble_font\""},
        {"BAD cab", "The letter 'c' of \"cab\" is not in \"$scrabble_font\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mWords);
        Prepare(c.mWords);
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{c.mBox}));
        EXPECT_TRUE(Game().mTiles.empty());
        Step(Game());
        Game().MouseDown(400, 290, 0, 1);
        EXPECT_TRUE(TakePosted().empty());  // an empty puzzle is never done and takes no presses
    }
    // Rows of 24-pixel slots one pixel apart, centred on x 400: 32 letters reach from x 0 to 799; a longer word
    // (125 letters are inside the tile table's limit) would run off both edges and is refused.
    Prepare(std::string(32, 'A'));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
    EXPECT_EQ(Game().mTiles.size(), 32u);
    for (size_t n : {33u, 125u}) {
        Prepare(std::string(n, 'A'));
        const std::vector<std::string> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(StrFormat("(%d letters)", int(n))), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("within the screen, x 0 to 800"), std::string::npos) << boxes[0];
        EXPECT_TRUE(Game().mTiles.empty());
    }
    std::string many = "AB";
    for (int i = 0; i < 128; ++i)
        many += " AB";
    Prepare(many);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"\"$scrabble_words\" holds 129 words; the letter tiles take at most 128"}));
}

} // namespace
} // namespace Vell::Test
