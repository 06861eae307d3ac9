// The word-pieces game on a fixture scene: a word begun from any piece, a wrong click clearing the word's picks,
// the grid's rows of four, clicks on empty space, the found words in lower case through the alphabets, and the
// lists prepare refuses.
#include "game/minigames/MGSplitWords.h"
#include "tests/minigames/WordGameTestSupport.h"

#include <map>

namespace Vell::Test {
namespace {

class Split : public WordGameTest {
protected:
    Split() {
        mQuest->SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz\xE9");
        mQuest->SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC9");
    }
    MGSplitWords& Game() { return *mSet.Get<MGSplitWords>(MiniGameKind::SplitWords); }
    void Prepare(const std::string& words) {
        mQuest->SetString("$split_words", words);
        Run("prepare_mg_split");
        Run("start_mg_split");
    }
    int PieceOf(const std::string& text) {
        for (int k = 0; k < static_cast<int>(Game().mPieces.size()); ++k)
            if (Game().mPieces[static_cast<size_t>(k)].mText == text)
                return k;
        ADD_FAILURE() << "no piece " << text;
        return 0;
    }
    // A click in the middle of a piece's text.
    std::set<std::string> Click(const std::string& text) {
        const MGSplitWords::Piece& p = Game().mPieces[static_cast<size_t>(PieceOf(text))];
        Game().MouseUp(p.mX + p.mWidth / 2, p.mY - 2, 0, 1);
        return TakePosted();
    }
};

TEST_F(Split, AWordMayBeBegunFromAnyPieceAndEndsWithItsLast) {
    Prepare("BA-NA-NA, CAF-\xC9");
    const std::set<std::string> right = {"mg_split_second_right"};
    EXPECT_EQ(Click("CAF"), (std::set<std::string>{"mg_split_first"}));
    EXPECT_EQ(Click("\xC9"), right);
    EXPECT_EQ(Game().mFoundText, "caf\xE9 ");
    EXPECT_EQ(Game().mSelected, -1);
    // The second piece first: the third completes the word, and all three turn done.
    const int second = [&] {
        for (int k = 0; k < static_cast<int>(Game().mPieces.size()); ++k)
            if (Game().mPieces[static_cast<size_t>(k)].mWord == 0 && Game().mPieces[static_cast<size_t>(k)].mPlace == 2)
                return k;
        return -1;
    }();
    const MGSplitWords::Piece& p2 = Game().mPieces[static_cast<size_t>(second)];
    Game().MouseUp(p2.mX + 1, p2.mY - 1, 0, 1);
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_split_first"}));
    for (const MGSplitWords::Piece& p : Game().mPieces)
        if (p.mWord == 0 && p.mPlace == 3) {
            Game().MouseUp(p.mX + 1, p.mY - 1, 0, 1);
            break;
        }
    EXPECT_EQ(TakePosted(), right);
    for (const MGSplitWords::Piece& p : Game().mPieces)
        EXPECT_EQ(p.mDone, p.mWord == 0 || p.mWord == 1) << p.mText;
    EXPECT_EQ(Game().mFoundText, "caf\xE9 banana ");
    Step(Game());
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_split_done"}));
}

TEST_F(Split, AWrongClickClearsEveryPickOfTheWord) {
    Prepare("WA-TER-FALL MOON");
    Click("WA");
    EXPECT_EQ(Click("TER"), (std::set<std::string>{"mg_split_second_right"}));
    EXPECT_EQ(Click("MOON"), (std::set<std::string>{"mg_split_second_wrong"}));
    for (const MGSplitWords::Piece& p : Game().mPieces)
        EXPECT_FALSE(p.mSelected) << p.mText;
    // A click on empty space: "first" with nothing picked, "wrong" while a piece is picked.
    Game().MouseUp(5, 5, 0, 1);
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_split_first"}));
    EXPECT_EQ(Game().mSelected, -1);
    Click("WA");
    Game().MouseUp(5, 5, 0, 1);
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_split_second_wrong"}));
}

TEST_F(Split, NinePiecesStandInRowsOfFourFourAndOne) {
    Prepare("A-B-C D-E-F G-H-I");
    std::map<int, std::vector<int>> rows;
    for (const MGSplitWords::Piece& p : Game().mPieces)
        rows[p.mY].push_back(p.mX);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[280], (std::vector<int>{290, 340, 390, 440}));
    EXPECT_EQ(rows[300], (std::vector<int>{290, 340, 390, 440}));
    EXPECT_EQ(rows[320], (std::vector<int>{290}));
}

TEST_F(Split, ListsOutsideTheLimitsAreRefusedAtPrepare) {
    const struct {
        const char* mWords;
        const char* mBox;
    } kCases[] = {
        {"MOON", "\"$split_words\" makes 1 pieces; the word pieces take 2 to 128"},
        {"MO-ON SUN7", "The letter '7' of \"SUN7\" has no place in \"$jumble_uppercase\" and \"$jumble_lowercase\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mWords);
        Prepare(c.mWords);
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{c.mBox}));
        EXPECT_TRUE(Game().mPieces.empty());
        Step(Game());
        EXPECT_TRUE(TakePosted().empty());
    }
    std::string many = "A-B";
    for (int i = 0; i < 32; ++i)
        many += " A-B";
    Prepare(many);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"\"$split_words\" holds 33 words; the word pieces take at most 32"}));
}

// A grid without width or row distance piles every piece on one place, and a found-words area without width or line
// distance shows no text: such layouts are refused whole, with the command and the range, and the last layout stays.
TEST_F(Split, LayoutsThatHideThePiecesAreRefusedAndTheLastOneKept) {
    Run("set_mg_split_field_params 240 330 340 10 36");
    Run("set_mg_split_words_params 240 230 320 22");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
    for (const char* statement : {"set_mg_split_field_params 0 0 0 0 0", "set_mg_split_field_params 240 330 340 10 0",
                                  "set_mg_split_field_params 240 900 340 10 36", "set_mg_split_words_params 0 0 0 0",
                                  "set_mg_split_words_params 240 230 320 -4"}) {
        SCOPED_TRACE(statement);
        Run(statement);
        const std::vector<std::string> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string command = std::string(statement).substr(0, std::string(statement).find(' '));
        EXPECT_EQ(boxes[0].rfind("'" + command + "': ", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("must be at least"), std::string::npos) << boxes[0];
    }
    EXPECT_EQ(Game().mGridX, 240);
    EXPECT_EQ(Game().mGridY, 330);
    EXPECT_EQ(Game().mGridWidth, 340);
    EXPECT_EQ(Game().mRowDistance, 36);
    EXPECT_EQ(Game().mTextWidth, 320);
    EXPECT_EQ(Game().mTextLine, 22);
}

} // namespace
} // namespace Vell::Test
