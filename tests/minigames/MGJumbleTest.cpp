// The word search on a fixture scene: every placed word reads in the field (sizes and seeds), the sizes prepare
// takes from its words, finding a word from either end, presses outside the field, the two list lines, and the
// lists that cannot be placed or are outside the limits, which end with a script error instead of a hang.
#include "game/minigames/MGJumble.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/minigames/WordGameTestSupport.h"

#include <algorithm>
#include <array>

namespace Vell::Test {
namespace {

class Jumble : public WordGameTest {
protected:
    Jumble() {
        Object("MG_Jumble_strike", Strip(3, 6, 30), 0, 0);
        mQuest->SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz\xE9");
        mQuest->SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC9");
        Run("set_mg_jumble_field_params 100 100 20 20");
    }
    MGJumble& Game() { return *mSet.Get<MGJumble>(MiniGameKind::Jumble); }
    void Prepare(const std::string& words, int width, int height) {
        mQuest->SetString("$jumble_words", words);
        Run("prepare_mg_jumble MG_Jumble_strike 0 0 " + std::to_string(width) + " " + std::to_string(height));
        Run("start_mg_jumble");
    }
    // A drag from one cell to another, as the scene hands it on.
    void DragCells(int r0, int c0, int r1, int c1) {
        MGJumble& g = Game();
        g.MouseDown(g.CentreX(c0), g.CentreY(r0), 0, 1);
        g.MouseDrag(g.CentreX(c1), g.CentreY(r1));
        g.MouseUp(g.CentreX(c1), g.CentreY(r1), 0, 1);
    }
};

TEST_F(Jumble, EveryPlacedWordReadsInTheFieldAlongARowAColumnOrADiagonal) {
    const struct {
        const char* mWords;
        int mWidth, mHeight;
    } kCases[] = {
        {"caf\xE9 tea milk juice water cocoa soda wine", 10, 9},
        {"a b c", 2, 2},
        {"longword ab", 9, 3},
        {"one two three four five six seven eight nine ten", 12, 12},
        {"xy", 3, 1},
    };
    for (const auto& c : kCases) {
        for (uint32_t seed : {1u, 77u, 4242u}) {
            SCOPED_TRACE(std::string(c.mWords) + " seed " + std::to_string(seed));
            SeedRandom(seed);
            Prepare(c.mWords, c.mWidth, c.mHeight);
            ASSERT_TRUE(TakeBoxes().empty());
            const MGJumble& g = Game();
            ASSERT_EQ(g.mFieldWidth, c.mWidth);
            ASSERT_EQ(g.mFieldHeight, c.mHeight);
            std::set<std::pair<int, int>> cells;
            for (const MGJumble::Word& word : g.mWords) {
                const int length = static_cast<int>(word.mText.size());
                const int dr = length > 1 ? (word.mEndRow - word.mStartRow) / (length - 1) : 0;
                const int dc = length > 1 ? (word.mEndColumn - word.mStartColumn) / (length - 1) : 0;
                EXPECT_TRUE(length == 1 || (dr == 0 && dc == 1) || (dr == 1 && dc == 0) || (dr == 1 && dc == 1));
                for (int k = 0; k < length; ++k) {
                    const int r = word.mStartRow + k * dr, col = word.mStartColumn + k * dc;
                    const int letter = LetterIndex(g.mLower, word.mText[static_cast<size_t>(k)]);
                    EXPECT_EQ(g.mField[static_cast<size_t>(r)][static_cast<size_t>(col)],
                              g.mUpper[static_cast<size_t>(letter)]);
                    EXPECT_TRUE(cells.insert({r, col}).second) << "two words share a cell";
                }
                // The end point one cell beyond the last letter lies in the field: a word along a row never reaches
                // the last column, one down a column never the last row.
                if (length == 1) {
                    EXPECT_TRUE(word.mEndColumn <= c.mWidth - 2 || word.mEndRow <= c.mHeight - 2);
                } else {
                    if (dc) {
                        EXPECT_LE(word.mEndColumn, c.mWidth - 2);
                    }
                    if (dr) {
                        EXPECT_LE(word.mEndRow, c.mHeight - 2);
                    }
                }
            }
        }
    }
}

TEST_F(Jumble, PrepareWithoutASizeTakesTenByNineAndWithoutArgumentsOneByOne) {
    mQuest->SetString("$jumble_words", "tea milk juice soda");
    Run("prepare_mg_jumble MG_Jumble_strike 0 0");
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Jumble field requires its width and height in chars to get started"}));
    EXPECT_EQ(Game().mFieldWidth, 10);
    EXPECT_EQ(Game().mFieldHeight, 9);
    // One by one holds no word: the generation gives up with the script's error, and the field stays empty.
    Run("prepare_mg_jumble");
    EXPECT_EQ(TakeBoxes(),
              (std::vector<std::string>{"The words of \"$jumble_words\" do not fit together in a field of 1 x 1"}));
    EXPECT_TRUE(Game().mField.empty());
    EXPECT_TRUE(Game().mWords.empty());
}

TEST_F(Jumble, AWordIsFoundFromEitherEndAndThePuzzleIsDoneOnce) {
    Prepare("tea milk", 6, 6);
    const MGJumble::Word tea = Game().mWords[0].mText == "tea" ? Game().mWords[0] : Game().mWords[1];
    const MGJumble::Word milk = Game().mWords[0].mText == "milk" ? Game().mWords[0] : Game().mWords[1];
    // A press outside the field starts nothing, so its release finds nothing.
    Game().MouseDown(20, 20, 0, 1);
    EXPECT_EQ(Game().mSelX, -1);
    Game().MouseUp(Game().CentreX(tea.mEndColumn), Game().CentreY(tea.mEndRow), 0, 1);
    // A drag that ends off the field compares the cell there, which no word has.
    Game().MouseDown(Game().CentreX(tea.mStartColumn), Game().CentreY(tea.mStartRow), 0, 1);
    Game().MouseUp(700, 580, 0, 1);
    Step(Game());
    for (const MGJumble::Word& word : Game().mWords)
        EXPECT_FALSE(word.mFound);

    DragCells(milk.mEndRow, milk.mEndColumn, milk.mStartRow, milk.mStartColumn);  // last letter to first
    DragCells(tea.mStartRow, tea.mStartColumn, tea.mEndRow, tea.mEndColumn);
    for (const MGJumble::Word& word : Game().mWords)
        EXPECT_TRUE(word.mFound) << word.mText;
    Step(Game());
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_jumble_done"}));
    Step(Game());
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(Jumble, TheListSplitsIntoTwoLinesTheSecondLongerForAnOddCount) {
    Prepare("ab cd ef gh ij", 8, 8);
    EXPECT_EQ(Game().mLineA.size(), std::string("ab, cd").size());
    EXPECT_EQ(Game().mLineB.size(), std::string("ef, gh, ij").size());
    // Offsets are pixel spans in the default font (6 px a letter here), each line measured on its own.
    const MGJumble::Word& third = Game().mWords[2];
    EXPECT_EQ(third.mStartOffset, 0);
    EXPECT_EQ(third.mEndOffset, 12);
    EXPECT_EQ(Game().mWords[4].mStartOffset, 6 * 8);
}

TEST_F(Jumble, ListsOutsideTheLimitsAreRefusedAtPrepare) {
    std::string many = "ab";
    for (int i = 0; i < 32; ++i)
        many += " ab";
    const struct {
        std::string mWords;
        int mWidth, mHeight;
        const char* mBox;
    } kCases[] = {
        {many, 60, 30, "\"$jumble_words\" holds 33 words; the word search takes at most 32"},
        {"tea", 10, 33, "The word search's field is 10 x 33; it takes 1 to 128 letters by 1 to 32 rows"},
        {"tea", 0, 5, "The word search's field is 0 x 5; it takes 1 to 128 letters by 1 to 32 rows"},
        {"tea  milk", 10, 9, "\"$jumble_words\" holds an empty word (two spaces in a row, or one at an end)"},
        {"tea Milk", 10, 9, "The letter 'M' of \"Milk\" is not in \"$jumble_lowercase\""},
        // Each fits alone and the letters are no more than the cells, but the pairs take every cell the one-letter
        // word could have; and a word longer than the field.
        {"ab cd ef gh i", 3, 3, "The words of \"$jumble_words\" do not fit together in a field of 3 x 3"},
        {"abcdefghijk", 10, 9, "The words of \"$jumble_words\" do not fit together in a field of 10 x 9"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mWords);
        Prepare(c.mWords, c.mWidth, c.mHeight);
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{c.mBox}));
        EXPECT_TRUE(Game().mWords.empty());
        Step(Game());
        EXPECT_TRUE(TakePosted().empty());  // an empty puzzle is never done
    }
    mQuest->SetString("$jumble_uppercase", "ABC");
    Prepare("tea", 10, 9);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{
                               "\"$jumble_uppercase\" must hold a capital for every letter of \"$jumble_lowercase\""}));
}

TEST_F(Jumble, AStrikeRunsFromItsFirstPointPastItsSecond) {
    Prepare("tea", 6, 6);
    MemoryImage screen;
    ASSERT_TRUE(screen.Create(800, 600));
    const struct {
        int mDx, mDy;
    } kDirections[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, -1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const auto& d : kDirections) {
        SCOPED_TRACE(std::to_string(d.mDx) + "," + std::to_string(d.mDy));
        std::fill_n(screen.GetPixels(), 800 * 600, 0u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        const int x2 = 400 + 80 * d.mDx, y2 = 300 + 80 * d.mDy;
        Game().DrawStrike(&g, 400, 300, x2, y2);
        // The painted pixels lie along the segment, their middle near its middle.
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (screen.GetPixels()[y * 800 + x] >> 24) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
        ASSERT_GT(count, 0);
        EXPECT_NEAR(static_cast<double>(sumX) / count, (400 + x2) / 2.0, 8);
        EXPECT_NEAR(static_cast<double>(sumY) / count, (300 + y2) / 2.0, 8);
    }
    // The strip (30 by 6) starts half its height before the first point and ends as far past the second: a word's
    // last letter is struck as its first is.
    for (const auto& [x1, x2, wantLeft, wantRight] : {std::array{400, 480, 400 - 3, 480 + 3 - 1},
                                                      std::array{480, 400, 400 - 3, 480 + 3 - 1}}) {
        SCOPED_TRACE(x1);
        std::fill_n(screen.GetPixels(), 800 * 600, 0u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        Game().DrawStrike(&g, x1, 300, x2, 300);
        int left = 800, right = -1;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (screen.GetPixels()[y * 800 + x] >> 24) left = std::min(left, x), right = std::max(right, x);
        EXPECT_NEAR(left, wantLeft, 1);
        EXPECT_NEAR(right, wantRight, 1);
    }
    // Shorter than the strip (30 px): nothing.
    std::fill_n(screen.GetPixels(), 800 * 600, 0u);
    Graphics g(&screen);
    Game().DrawStrike(&g, 400, 300, 420, 310);
    EXPECT_TRUE(std::all_of(screen.GetPixels(), screen.GetPixels() + 800 * 600, [](uint32_t p) { return p == 0; }));
}

} // namespace
} // namespace Vell::Test
