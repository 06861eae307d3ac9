// The jigsaw on fixture pieces: the scatter (and its fast overlap test against the plain one), lifting and putting
// down, joining, the inner area, the refused set-ups, and the positions handed back at stop.
#include "game/minigames/MGPuzzle.h"
#include "game/minigames/PieceScatter.h"
#include "game/scene/QuestObject.h"
#include "tests/minigames/MovingPiecesFixture.h"

#include <algorithm>

namespace Vell::Test {
namespace {

class Puzzle : public ::testing::Test, public MovingPiecesFixture {
protected:
    MGPuzzle& Game() { return *mSet.Get<MGPuzzle>(MiniGameKind::Puzzle); }
    MGPuzzle::Piece& P(int n) { return Game().mPieces[size_t(n)]; }
    // `count` pieces of 50 x 50 in rows of `columns`, 40 apart in the solved picture, so that neighbours overlap
    // by 10 pixels as the tabs of jigsaw pieces do.
    void Pieces(int count, int columns, int size = 50) {
        for (int n = 0; n < count; ++n)
            Object(StrFormat("MG_p_%d", n + 1), Picture(size, size, 0xFF000000u | uint32_t(0x203040 + 0x101010 * (n % 8))),
                   300 + 40 * (n % columns), 200 + 40 * (n / columns));
    }
    void Started(const char* command = "start_mg_puzzle") {
        mQuest->Execute(command);
        ASSERT_TRUE(Game().IsRunning()) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
        Posted();
    }
    void Step(int count = 1) {
        for (int n = 0; n < count; ++n) Game().UpdateF(1.0f);
    }
    // Lifts the piece with a click, carries it so that its top-left lands on (x, y), and puts it down.
    void Carry(int piece, int x, int y) {
        const int grabX = P(piece).mX + 20, grabY = P(piece).mY + 20;
        Click(grabX, grabY);
        Step(12);
        mQuest->MouseMove(x + 20, y + 20);
        Click(x + 20, y + 20);
        Step(12);
    }
    bool AnyOverlap() {
        for (int a = 0; a < int(Game().mPieces.size()); ++a)
            for (int b = 0; b < int(Game().mPieces.size()); ++b)
                if (a != b && Game().Overlap(a, b)) return true;
        return false;
    }
};

TEST_F(Puzzle, TheScatterKeepsPiecesApartUnlessOverlapIsAsked) {
    mConfig.mMiniGameY = 200;
    Pieces(10, 5);
    Started();
    EXPECT_GE(mQuest->FindObjectQuiet("MG_PUZZLE"), 0);
    EXPECT_FALSE(AnyOverlap());
    for (const MGPuzzle::Piece& p : Game().mPieces) {
        EXPECT_TRUE(p.mX >= 0 && p.mX < 750) << p.mX;
        EXPECT_TRUE(p.mY >= 0 && p.mY < 150) << p.mY;
    }
    mQuest->Execute("stop_mg_puzzle");
    SeedRandom(4357);
    Started("start_mg_puzzle overlap");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(AnyOverlap());
    // Any other option word is reported, and the piles are allowed all the same.
    mQuest->Execute("stop_mg_puzzle");
    SeedRandom(4357);
    Started("start_mg_puzzle pile");
    EXPECT_EQ(Boxes(), std::vector<std::string>(1, "Parameter for 'start_mg_puzzle' may be 'overlap' only"));
    EXPECT_TRUE(AnyOverlap());
}

// The product form of the 121-point test gives its answer for every pair, including touching and empty rectangles.
TEST(PieceScatter, TheFastOverlapTestAnswersAsThePointTest) {
    SeedRandom(99);
    for (int n = 0; n < 20000; ++n) {
        const ScatterRect a{RandomInt(60), RandomInt(60), RandomInt(40), RandomInt(40)};
        const ScatterRect b{RandomInt(60), RandomInt(60), RandomInt(40), RandomInt(40)};
        ASSERT_EQ(PiecesOverlap(a, b), GridPointsOverlap(a, b))
            << a.mX << "," << a.mY << " " << a.mWidth << "x" << a.mHeight << " / " << b.mX << "," << b.mY << " "
            << b.mWidth << "x" << b.mHeight;
    }
}

// The grid of placed pieces makes the same decisions as the plain scan: the same seed lays out the same picture,
// also when crowding uses up the budget and the pieces end on one another.
TEST(PieceScatter, TheGridLaysOutAsThePlainScan) {
    struct Case {
        int mCount, mSize, mWidth, mHeight, mMargin;
    };
    const Case cases[] = {{40, 30, 800, 560, 0}, {20, 60, 800, 300, 20}, {12, 100, 300, 300, 0}, {1, 10, 50, 50, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mCount);
        std::vector<ScatterRect> fast(size_t(c.mCount), ScatterRect{0, 0, c.mSize, c.mSize - 5});
        std::vector<ScatterRect> plain = fast;
        ScatterArea area;
        area.mWidth = c.mWidth;
        area.mHeight = c.mHeight;
        area.mMargin = c.mMargin;
        SeedRandom(7);
        ScatterPieces(fast, area, true);
        SeedRandom(7);
        ScatterPieces(plain, area, false);
        for (size_t p = 0; p < fast.size(); ++p) {
            ASSERT_EQ(fast[p].mX, plain[p].mX) << p;
            ASSERT_EQ(fast[p].mY, plain[p].mY) << p;
        }
    }
}

TEST_F(Puzzle, SetUpsTheScatterCannotUseAreRefused) {
    struct Case {
        int mCount, mSize;
        const char* mSetup;
        const char* mError;
    };
    const Case cases[] = {
        {129, 10, "", "the scene has more than 128 pieces"},
        {2, 800, "", "piece 1 does not fit the scatter area (800 by 560 less the margin 0)"},
        {2, 50, "set_mg_puzzle_margin 300", "piece 1 does not fit the scatter area (800 by 560 less the margin 300)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mError);
        Fresh();
        for (int n = 0; n < c.mCount; ++n)
            Object(StrFormat("MG_p_%d", n + 1), Picture(c.mSize, 10, 0xFF000000), 0, 0);
        if (*c.mSetup) mQuest->Execute(c.mSetup);
        mQuest->Execute("start_mg_puzzle");
        EXPECT_EQ(Boxes(), std::vector<std::string>(1, std::string("Puzzle mini-game does not start: ") + c.mError));
        EXPECT_FALSE(Game().IsRunning());
        mQuest->Execute("set_mg_puzzle_margin 0");
    }
}

// A negative margin would deal the pieces off the screen; it is refused with the command and the range, and the
// pieces are dealt on the screen with the margin kept.
TEST_F(Puzzle, ANegativeMarginIsRefusedAndThePiecesStayOnTheScreen) {
    Fresh();
    for (int n = 0; n < 4; ++n)
        Object(StrFormat("MG_p_%d", n + 1), Picture(60, 40, 0xFF000000), 0, 0);
    mQuest->Execute("set_mg_puzzle_margin 20");
    for (const char* word : {"-100000", "-1", "301"}) {
        mQuest->Execute(std::string("set_mg_puzzle_margin ") + word);
        EXPECT_EQ(Boxes(), std::vector<std::string>{StrFormat("'set_mg_puzzle_margin': the margin kept free at the "
                                                              "screen's edges must be at least 0 and at most 300; "
                                                              "found '%s', not taken",
                                                              word)});
    }
    EXPECT_EQ(Game().mMargin, 20);
    mQuest->Execute("start_mg_puzzle");
    ASSERT_TRUE(Game().IsRunning());
    for (const auto& piece : Game().mPieces) {
        EXPECT_GE(piece.mX, 20);
        EXPECT_GE(piece.mY, 20);
        EXPECT_LE(piece.mX + 60, 780);
    }
}

TEST_F(Puzzle, AClickLiftsThePieceAndTheNextClickPutsItDown) {
    Pieces(2, 2);
    Started();
    const int x = P(0).mX, y = P(0).mY;
    Click(x + 20, y + 20);
    EXPECT_EQ(Posted(), std::vector<std::string>(1, "mg_puzzle_click"));
    EXPECT_EQ(Game().mHeld, 0);
    EXPECT_EQ(Game().mOrder.back(), 0);
    Step(12);
    EXPECT_EQ(P(0).mLift, 1);
    mQuest->MouseMove(400, 300);
    EXPECT_EQ(P(0).mX, 380);
    EXPECT_EQ(P(0).mY, 280);
    Click(400, 300);
    EXPECT_LT(P(0).mLiftRate, 0);
    Step(12);
    EXPECT_EQ(P(0).mLift, 0);
    EXPECT_EQ(Game().mHeld, -1);
}

// The lift counts the step: at a 60 Hz display's step of 1.667 a piece rises in the same 10 updates, some 6 passes
// (not the 10 passes of a step of 1).
TEST_F(Puzzle, ThePieceRisesInTheSameUpdatesAtAnyStep) {
    Pieces(2, 2);
    Started();
    Click(P(0).mX + 20, P(0).mY + 20);
    for (int pass = 0; pass < 5; ++pass) Game().UpdateF(1000.0f / 600.0f);
    EXPECT_NEAR(P(0).mLift, 5 * 1000.0 / 600.0 * 0.1, 1e-5);
    Game().UpdateF(1000.0f / 600.0f);
    Game().UpdateF(1000.0f / 600.0f);
    EXPECT_EQ(P(0).mLift, 1);
}

TEST_F(Puzzle, AReleaseWhileThePieceRisesDoesNotPutItDown) {
    Pieces(2, 2);
    Started();
    const int x = P(0).mX + 20, y = P(0).mY + 20;
    mQuest->MouseDown(x, y, 0, 1);
    for (int n = 1; n <= 5; ++n) mQuest->MouseDrag(x + n, y); // more moves than a click allows
    mQuest->MouseUp(x + 5, y, 0, 1);
    Step(3);
    EXPECT_EQ(Game().mHeld, 0);
    EXPECT_GT(P(0).mLiftRate, 0);
    Step(10);
    EXPECT_EQ(P(0).mLift, 1);
    EXPECT_EQ(Game().mHeld, 0);
}

// Piece 2 belongs 40 to the right of piece 1. It is put down near that place: the groups join when the error is
// under the tolerance on both axes and the two rectangles overlap.
TEST_F(Puzzle, AJoinNeedsTheToleranceAndTheOverlap) {
    struct Case {
        int mErrorX, mErrorY;
        const char* mTolerance;
        bool mJoins;
    };
    const Case cases[] = {
        {0, 0, "", true},          {9, -9, "", true},           {10, 0, "", false}, {0, -10, "", false},
        {30, 0, "set_mg_puzzle_tolerance 100", false}, // within the tolerance, but 2 no longer reaches into 1
        {-15, 5, "set_mg_puzzle_tolerance 20", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StrFormat("%d,%d %s", c.mErrorX, c.mErrorY, c.mTolerance));
        Fresh();
        SeedRandom(4357);
        mQuest->Execute("set_mg_puzzle_tolerance 10");
        if (*c.mTolerance) mQuest->Execute(c.mTolerance);
        Pieces(2, 2);
        Object("MG_ready", Picture(10, 10, 0xFFFFFFFF), 0, 0);
        Started();
        P(0).mX = 100, P(0).mY = 100;
        P(1).mX = 500, P(1).mY = 300;
        Carry(1, 140 + c.mErrorX, 100 + c.mErrorY);
        const std::vector<std::string> names = Posted();
        EXPECT_EQ(std::count(names.begin(), names.end(), "mg_puzzle_done") == 1, c.mJoins);
        EXPECT_EQ(Game().mDone, c.mJoins);
        if (!c.mJoins) continue;
        EXPECT_EQ(std::count(names.begin(), names.end(), "mg_puzzle_merged"), 1);
        // The carried piece snaps to its place beside the other; the ready object marks the picture's corner.
        EXPECT_EQ(P(1).mX, 140);
        EXPECT_EQ(P(1).mY, 100);
        const QuestObject& ready = mQuest->mObjects[size_t(mQuest->FindObjectQuiet("MG_ready"))];
        EXPECT_EQ(ready.mX, 100);
        EXPECT_EQ(ready.mY, 100);
        // Done: presses are no longer taken.
        Click(120, 120);
        EXPECT_TRUE(Posted().empty());
        EXPECT_EQ(Game().mHeld, -1);
    }
}

// A joined group moves as one; it can go to the screen's edge, but not wholly off the area 50 pixels inside it.
TEST_F(Puzzle, TheGroupStaysOnTheInnerArea) {
    Pieces(3, 3);
    Started();
    P(0).mX = 100, P(0).mY = 100;
    P(1).mX = 500, P(1).mY = 300;
    P(2).mX = 600, P(2).mY = 400;
    Carry(1, 140, 100);
    ASSERT_EQ(Game().mGroups[size_t(P(0).mGroup)].size(), 2u);
    // Piece 2 of the group is held 45 from its left; the pointer goes to the left edge.
    Click(185, 120);
    Step(12);
    mQuest->MouseMove(100, 120);
    EXPECT_EQ(P(1).mX, 55);
    EXPECT_EQ(P(0).mX, 15);
    mQuest->MouseMove(0, 300); // the group would lie wholly left of 50: x stays, y follows
    EXPECT_EQ(P(1).mX, 55);
    EXPECT_EQ(P(1).mY, 280);
    EXPECT_EQ(P(0).mY, 280);
    mQuest->MouseMove(300, 590); // below the bottom strip: not taken at all
    EXPECT_EQ(P(0).mY, 280);
}

TEST_F(Puzzle, StopHandsThePositionsBackToTheScene) {
    Pieces(3, 3);
    QuestObject& first = mQuest->mObjects[size_t(mQuest->FindObjectQuiet("MG_p_1"))];
    first.mVisible = false;
    Started();
    mQuest->Execute("stop_mg_puzzle");
    for (int n = 0; n < 3; ++n) {
        const QuestObject& o = mQuest->mObjects[size_t(mQuest->FindObjectQuiet(StrFormat("MG_p_%d", n + 1)))];
        EXPECT_EQ(o.mX, P(n).mX);
        EXPECT_EQ(o.mCorners[0].mY, P(n).mY);
        EXPECT_TRUE(o.mVisible);
    }
    EXPECT_NE(P(0).mX, 300); // scattered, not where the scene laid it
    EXPECT_EQ(mQuest->mNotes.count("mg_puzzle_shown"), 0u);
}

} // namespace
} // namespace Vell::Test
