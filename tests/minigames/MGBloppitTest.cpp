// The sliding-lines game on a fixture scene: presses, the axis vote, slides that wrap, spring back and refill along
// the last slide's axis.
#include "game/minigames/MGBloppit.h"
#include "tests/minigames/TokenNetFixture.h"

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class Bloppit : public ::testing::Test, public TokenNetFixture {
protected:
    MGBloppit& Game() { return *mSet.Get<MGBloppit>(K::Bloppit); }
    TokenNet& Net() { return Game().mNet; }
    void Step(int count = 1) {
        for (int n = 0; n < count; ++n) Game().UpdateF(1.0f);
    }
    void Started(const std::vector<std::string>& rows, int kinds) {
        Scene(rows, kinds);
        Object("MG_mask", Picture(8, 8, 0x00000000), 0, 0);
        Object("MG_HL", Picture(36, 26, 0x80FFFFFF), 0, 0);
        mQuest->Execute("start_mg_bloppit");
        ASSERT_TRUE(Game().IsRunning()) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
        SetKinds(Net(), rows);
        Step();
        Posted();
    }
    // Presses on the token at cell (i, j), drags by (dx, dy) in `samples` equal moves, releases at the end.
    void Slide(int i, int j, int dx, int dy, int samples) {
        const auto [x, y] = TokenPoint(Net(), i, j);
        mQuest->MouseDown(x, y, 0, 1);
        for (int s = 1; s <= samples; ++s) mQuest->MouseDrag(x + dx * s / samples, y + dy * s / samples);
        mQuest->MouseUp(x + dx, y + dy, 0, 1);
    }
    std::vector<double> Fades() const {
        std::vector<double> fades;
        for (const Token& t : mSet.Get<MGBloppit>(K::Bloppit)->mNet.mTokens) fades.push_back(t.mFade);
        return fades;
    }
};

// Row 1 slid right by one cell wraps its last token to the front and completes a, a, a in the first column.
const std::vector<std::string> kRowSlide = {"abcd", "bcda", "aefg", "hijk"};
// Column 1 slid down by one cell wraps its last token to the top and completes a, a, a in the third row.
const std::vector<std::string> kColumnSlide = {"bceh", "cafi", "adaj", "dbgk"};

TEST_F(Bloppit, StartBindsTheNetAndItsImages) {
    Started(kRowSlide, 11);
    EXPECT_EQ(Net().mCells.size(), 16u);
    EXPECT_NE(Game().mMask, nullptr);
    EXPECT_NE(Game().mHighlight, nullptr);
    EXPECT_EQ(mQuest->mNotes.count("mg_bloppit_shown"), 1u);
    // Too many cells for the net.
    Fresh();
    Scene(std::vector<std::string>(17, std::string(16, 'a')), 3);
    mQuest->Execute("start_mg_bloppit");
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(boxes.back(), "Bloppit mini-game does not start: the net has more than 256 cells");
    EXPECT_FALSE(Game().IsRunning());
}

TEST_F(Bloppit, AShortClickSelectsAndChangesNothing) {
    Started(kRowSlide, 11);
    const auto [x, y] = TokenPoint(Net(), 1, 1);
    mQuest->MouseDown(x, y, 0, 1);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_bloppit_ball"});
    EXPECT_EQ(Game().mSelected, Net().TokenAt(1, 1));
    EXPECT_EQ(Game().mJExtent, 4);
    mQuest->MouseUp(x, y, 0, 1);
    EXPECT_EQ(Game().mSelected, -1);
    EXPECT_EQ(Kinds(Net(), 4, 4), kRowSlide);
    EXPECT_EQ(Fades(), std::vector<double>(16, 0.0));
    mQuest->MouseDown(20, 20, 0, 1);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_bloppit_click"});
    mQuest->MouseUp(20, 20, 0, 1);
}

// The axis: a drag down-right or up-left votes for sliding the token's i-line ('c'), any other, also one exactly
// horizontal or vertical, for its j-line ('r'); five equal votes in a row fix it for the rest of the drag.
TEST_F(Bloppit, TheAxisVote) {
    Started(kRowSlide, 11);
    struct Case {
        int mDx, mDy;
        char mAxis;
    };
    for (const Case& c : {Case{12, 0, 'r'}, Case{0, 12, 'r'}, Case{0, -12, 'r'}, Case{12, 12, 'c'}, Case{-12, -12, 'c'},
                          Case{12, -12, 'r'}}) {
        SCOPED_TRACE(testing::Message() << c.mDx << "," << c.mDy);
        const auto [x, y] = TokenPoint(Net(), 1, 1);
        mQuest->MouseDown(x, y, 0, 1);
        mQuest->MouseDrag(x + c.mDx, y + c.mDy);
        EXPECT_EQ(Game().mAxis, c.mAxis);
        // The line moves only along itself: the drag projected onto the line.
        if (c.mAxis == 'r')
            EXPECT_EQ(Game().mCurrentY, y);
        else
            EXPECT_EQ(Game().mCurrentX, x);
        mQuest->MouseUp(x, y, 0, 1);
        EXPECT_EQ(Game().mAxis, 'n');
    }
    const auto [x, y] = TokenPoint(Net(), 1, 1);
    mQuest->MouseDown(x, y, 0, 1);
    for (int s = 1; s <= 5; ++s) mQuest->MouseDrag(x + 2 * s, y);
    mQuest->MouseDrag(x + 20, y + 20);
    EXPECT_EQ(Game().mAxis, 'r');
    EXPECT_EQ(Game().mRVotes, 5);
}

// A slide that makes no run springs back: after five drag samples or more the line fades back in at its old cells,
// after fewer it snaps back.
TEST_F(Bloppit, ASlideWithoutARunSpringsBack) {
    for (const auto& [samples, fade] : {std::pair{6, 30.0}, std::pair{3, 0.01}}) {
        SCOPED_TRACE(samples);
        Fresh();
        Started(kRowSlide, 11);
        Slide(1, 2, 40, 0, samples);
        EXPECT_EQ(Kinds(Net(), 4, 4, false), kRowSlide);
        for (const Token& t : Net().mTokens) EXPECT_EQ(t.mFade, t.mJ == 2 ? fade : 0.0);
        EXPECT_EQ(Game().mSelected, -1);
    }
}

// A slide along i wraps the line and refills at the end of the j-lines; a slide along j at the start of the
// i-lines.
TEST_F(Bloppit, SlidesWrapAndRefillAlongTheLastAxis) {
    Started(kRowSlide, 11);
    Slide(1, 1, 40, 0, 6);
    EXPECT_EQ(Kinds(Net(), 4, 4, false)[1], "abcd"); // the last one wrapped to the front
    EXPECT_EQ(Game().mLineMode, 'r');
    Step();
    EXPECT_EQ(Kinds(Net(), 4, 4), (std::vector<std::string>{"bcd*", "bcd*", "efg*", "hijk"}));
    std::vector<std::string> posted = Posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "mg_bloppit_match3"), posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), "mg_bloppit_18_percent"), posted.end());
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}})
        EXPECT_EQ(Net().mCells[size_t(Net().CellAt(i, j))].mFlash, 100);

    Fresh();
    Started(kColumnSlide, 11);
    Slide(1, 1, 40, 40, 6);
    EXPECT_EQ(Game().mLineMode, 'l');
    Step();
    EXPECT_EQ(Kinds(Net(), 4, 4), (std::vector<std::string>{"***h", "bbei", "ccfj", "ddgk"}));
}

} // namespace
} // namespace Vell::Test
