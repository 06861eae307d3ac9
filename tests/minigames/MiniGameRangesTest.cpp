// The set-up commands whose numbers a game can only be played within a range of: a word that is no number.
#include "engine/foundation/Common.h"
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MGMemento.h"
#include "game/minigames/MGPuzzle.h"
#include "game/minigames/MGSplitWords.h"
#include "tests/minigames/MiniGameTestSupport.h"

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class RangedWords : public ::testing::Test, public BuiltInGamesFixture {
public:
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes) out.push_back(BoxText(box));
        mHost.mBoxes.clear();
        return out;
    }
    MGPuzzle& Puzzle() { return *mSet.Get<MGPuzzle>(K::Puzzle); }
    MGMemento& Memento() { return *mSet.Get<MGMemento>(K::Memento); }
    MGSplitWords& Split() { return *mSet.Get<MGSplitWords>(K::SplitWords); }
};

// A word that is no number gets the shared conversion's box alone and stands for 0, which every range that holds 0
// takes; a width or a distance of 0 would leave a layout nobody can play, so that layout keeps its last values (the
// one box has already told the author).
TEST_F(RangedWords, AWordThatIsNoNumberGivesOneBoxAndStandsForZero) {
    using Value = double (*)(RangedWords&);
    const struct {
        const char* mSetup;
        const char* mStatement;
        const char* mKind; // of the number the conversion wanted
        Value mValue;
        double mExpected;
    } rows[] = {
        {"set_mg_puzzle_margin 20", "set_mg_puzzle_margin abc", "integer",
         [](RangedWords& f) { return double(f.Puzzle().mMargin); }, 0},
        {"set_mg_match3_win_cond 0.5", "set_mg_match3_win_cond abc", "double",
         [](RangedWords& f) { return f.mSet.Get<MGMatch3>(K::Match3)->mWinCondition; }, 0},
        {"set_mg_bloppit_win_cond 0.5", "set_mg_bloppit_win_cond abc", "double",
         [](RangedWords& f) { return f.mSet.Get<MGBloppit>(K::Bloppit)->mWinCondition; }, 0},
        {"set_mg_memento_dxy 200 100", "set_mg_memento_dxy abc 100", "integer",
         [](RangedWords& f) { return double(f.Memento().mPositionX); }, 0},
        {"set_mg_memento_dxy 200 100", "set_mg_memento_dxy 200 abc", "integer",
         [](RangedWords& f) { return double(f.Memento().mPositionY); }, 0},
        {"set_mg_split_field_params 240 330 340 10 36", "set_mg_split_field_params abc 330 340 10 36", "integer",
         [](RangedWords& f) { return double(f.Split().mGridX); }, 0},
        {"set_mg_split_field_params 240 330 340 10 36", "set_mg_split_field_params 240 abc 340 10 36", "integer",
         [](RangedWords& f) { return double(f.Split().mGridY); }, 0},
        {"set_mg_split_words_params 240 230 320 22", "set_mg_split_words_params abc 230 320 22", "integer",
         [](RangedWords& f) { return double(f.Split().mTextX); }, 0},
        {"set_mg_split_words_params 240 230 320 22", "set_mg_split_words_params 240 abc 320 22", "integer",
         [](RangedWords& f) { return double(f.Split().mTextY); }, 0},
        // No width and no distance between lines: the layout is kept whole.
        {"set_mg_split_field_params 240 330 340 10 36", "set_mg_split_field_params 0 0 abc 10 36", "integer",
         [](RangedWords& f) { return double(f.Split().mGridWidth + f.Split().mGridX); }, 340 + 240},
        {"set_mg_split_field_params 240 330 340 10 36", "set_mg_split_field_params 0 0 340 10 abc", "integer",
         [](RangedWords& f) { return double(f.Split().mRowDistance + f.Split().mGridX); }, 36 + 240},
        {"set_mg_split_words_params 240 230 320 22", "set_mg_split_words_params 0 0 abc 22", "integer",
         [](RangedWords& f) { return double(f.Split().mTextWidth + f.Split().mTextX); }, 320 + 240},
        {"set_mg_split_words_params 240 230 320 22", "set_mg_split_words_params 0 0 320 abc", "integer",
         [](RangedWords& f) { return double(f.Split().mTextLine + f.Split().mTextX); }, 22 + 240},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mStatement);
        mQuest->Execute(row.mSetup);
        ASSERT_EQ(Boxes(), std::vector<std::string>{});
        mQuest->Execute(row.mStatement);
        EXPECT_EQ(Boxes(), std::vector<std::string>{StrFormat("Parameter 'abc' should be %s", row.mKind)});
        EXPECT_EQ(row.mValue(*this), row.mExpected);
    }
}

} // namespace
} // namespace Vell::Test
