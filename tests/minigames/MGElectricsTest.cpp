// The wiring board on a fixture scene: openings, the layout from the row strings, current from both inputs, turns,
// clicks and the script's numbers.
#include "engine/platform/MessageBox.h"
#include "game/minigames/MGElectrics.h"
#include "tests/minigames/MachineFixture.h"

namespace Vell::Test {
namespace {

using E = MGElectrics;

class Electrics : public ::testing::Test, public MachineFixture {
protected:
    Electrics() {
        const char* names[] = {"MG_BG",     "MG_shadows",  "MG_left_input", "MG_low_input",
                               "MG_corner", "MG_straight", "MG_bulb",       "MG_litbulb"};
        for (const char* name : names) Object(name, Picture(20, 20, 0xFF808080), 10, 20);
    }
    E& Game() { return *mSet.Get<E>(MiniGameKind::Electrics); }
    void Lines(const std::vector<std::string>& lines) {
        for (size_t r = 0; r < lines.size(); ++r) mQuest->SetString("$line" + std::to_string(r + 1), lines[r]);
    }
    // Sets the board: per row six "kind k" pairs as characters, kind 'L' 'I' 'O', k '0'..'3'.
    void Board(const std::vector<std::string>& rows) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < 6; ++c) {
                E::Tile& t = Game().mTiles[r][c];
                const char kind = rows[r][2 * c], k = rows[r][2 * c + 1];
                t.mKind = kind == 'L' ? E::Corner : kind == 'I' ? E::Straight : E::Bulb;
                t.mK = k - '0';
                t.mAngle = t.mTarget = 90.0 * t.mK;
                t.mDirection = 0;
            }
    }
    void Step(int count) {
        for (int n = 0; n < count; ++n) Game().UpdateF(1.0f);
    }
    std::pair<int, int> Centre(int row, int column) {
        return {Game().mX0 + column * Game().mColumnPitch, Game().mY0 + row * Game().mRowPitch};
    }
    void Click(int row, int column, int button) {
        const auto [x, y] = Centre(row, column);
        Game().MouseUp(x, y, button, 1);
    }
    int Lit() const {
        int lit = 0;
        for (const auto& row : mSet.Get<E>(MiniGameKind::Electrics)->mTiles)
            for (const E::Tile& t : row) lit += t.mLit;
        return lit;
    }
};

// Input row 2 enters a straight, passes a bulb in column 2, bends down at column 5 and runs down to the output
// column 6 on the bottom row; every other tile is a straight standing across the path.
const std::vector<std::string> kSolved = {
    "I1I1I1I1I1I1",
    "I0I0O1I0I0L1",
    "I1I1I1I1I1I1",
    "I1I1I1I1I1I1",
};

TEST(ElectricsOpenings, TheTableByKindAndRotation) {
    struct Case {
        int kind, k;
        bool left, right, up, down;
    };
    const Case cases[] = {
        {E::Corner, 0, true, false, true, false},    {E::Corner, 1, true, false, false, true},
        {E::Corner, 2, false, true, false, true},    {E::Corner, 3, false, true, true, false},
        {E::Straight, 0, true, true, false, false},  {E::Straight, 1, false, false, true, true},
        {E::Straight, 2, true, true, false, false},  {E::Straight, 3, false, false, true, true},
        {E::Bulb, 0, false, false, true, true},      {E::Bulb, 1, true, true, false, false},
        {E::Bulb, 2, false, false, true, true},      {E::Bulb, 3, true, true, false, false},
        {E::Corner, -1, false, false, false, false}, {E::Straight, -1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " k " + std::to_string(c.k));
        EXPECT_EQ(E::Opens(c.kind, c.k, E::Left), c.left);
        EXPECT_EQ(E::Opens(c.kind, c.k, E::Right), c.right);
        EXPECT_EQ(E::Opens(c.kind, c.k, E::Up), c.up);
        EXPECT_EQ(E::Opens(c.kind, c.k, E::Down), c.down);
    }
}

TEST_F(Electrics, StartLaysOutTheRowsAndAWrongRowAsksThroughTheBoxHook) {
    Lines({"LIO|-Q", "PPPPPP", "||||||", "------"});
    mQuest->Execute("start_mg_electrics");
    ASSERT_TRUE(Game().IsRunning());
    EXPECT_EQ(mSet.mCursorKind, 11);
    const auto& row0 = Game().mTiles[0];
    EXPECT_EQ(row0[0].mKind, E::Corner);
    EXPECT_EQ(row0[1].mKind, E::Straight);
    EXPECT_EQ(row0[2].mKind, E::Bulb);
    EXPECT_EQ(row0[3].mKind, E::Straight);
    EXPECT_EQ(row0[3].mK % 2, 1);
    EXPECT_EQ(row0[4].mK % 2, 0);
    EXPECT_EQ(row0[5].mKind, E::Bulb);
    EXPECT_EQ(row0[5].mK % 2, 1);
    for (const E::Tile& t : Game().mTiles[1]) EXPECT_EQ(t.mK % 2, 0);
    for (const auto& row : Game().mTiles)
        for (const E::Tile& t : row) EXPECT_EQ(t.mAngle, 90.0 * t.mK);
    EXPECT_EQ(Game().mLeftInputX, 10);
    EXPECT_EQ(Game().mLeftInputY, 20);
    mQuest->Execute("stop_mg_electrics");
    EXPECT_EQ(mSet.mCursorKind, 1);

    // Row 3 too short: the box goes through the application's box path, which the hook answers; the row keeps
    // its vertical straights.
    StandaloneQuestHost plain;
    mQuest->mHost = &plain;
    std::vector<MessageBoxRequest> asked;
    const MessageBoxHook before = SetMessageBoxHook([&](const MessageBoxRequest& request) {
        asked.push_back(request);
        return IDOK;
    });
    Lines({"LIO|-Q", "PPPPPP", "LLLLL", "------"});
    mQuest->Execute("start_mg_electrics");
    SetMessageBoxHook(before);
    mQuest->mHost = &mHost;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mText, "lines for elctrics minigame shoud be 6 symbols long");
    EXPECT_EQ(asked[0].mCaption, "Achtung!");
    for (const E::Tile& t : Game().mTiles[2]) {
        EXPECT_EQ(t.mKind, E::Straight);
        EXPECT_EQ(t.mK % 2, 1);
    }
}

TEST_F(Electrics, NoCurrentUntilTheInputsAreSetAndOutOfRangeNumbersAreRefused) {
    Game().Start();
    Boxes();
    Board(kSolved);
    Game().Recompute();
    EXPECT_EQ(Lit(), 0);
    for (const char* line : {"set_mg_electrics_in_row 0", "set_mg_electrics_in_row 5", "set_mg_electrics_in_col 7",
                             "set_mg_electrics_in_col 0 is_on"})
        mQuest->Execute(line);
    EXPECT_EQ(Boxes().size(), 4u);
    EXPECT_EQ(Game().mInputRow, -1);
    EXPECT_EQ(Game().mOutputColumn, -1);
    EXPECT_FALSE(Game().mLowerInput);
    mQuest->Execute("set_mg_electrics_in_row 2");
    mQuest->Execute("set_mg_electrics_in_col 6 maybe");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Lower input shoud be either 'is_on' or 'is_off'"});
    EXPECT_EQ(Game().mOutputColumn, 5);
    Posted();
    Game().Recompute();
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_electrics_bulb_on", "mg_electrics_done"}));
    EXPECT_EQ(Lit(), 8);
    // Done again at every recompute while the board stays solved.
    Game().Recompute();
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_electrics_done"});
}

TEST_F(Electrics, TheLowerInputLightsButDoesNotSolve) {
    Game().Start();
    mQuest->Execute("set_mg_electrics_in_row 2");
    mQuest->Execute("set_mg_electrics_in_col 6 is_on");
    ASSERT_TRUE(Game().mLowerInput);
    std::vector<std::string> broken = kSolved;
    broken[1][1] = '1';  // the first straight across the path: nothing enters from the left
    Board(broken);
    Posted();
    Game().Recompute();
    // From below: up the output column, round the bend and back along the row past the bulb.
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_electrics_bulb_on"});
    EXPECT_TRUE(Game().mTiles[1][2].mLit);
    EXPECT_FALSE(Game().mTiles[1][0].mLit);
    EXPECT_EQ(Lit(), 7);
}

TEST_F(Electrics, QuarterTurnsWrapAndATurningTileConductsNothing) {
    Game().Start();
    Board(kSolved);
    mQuest->Execute("set_mg_electrics_in_row 2");
    mQuest->Execute("set_mg_electrics_in_col 6");
    Game().Recompute();
    Posted();
    // Left from 0 ends at 270, right from 270 ends at 0.
    Game().mTiles[0][0].mK = 0, Game().mTiles[0][0].mAngle = Game().mTiles[0][0].mTarget = 0;
    Click(0, 0, 0);
    EXPECT_EQ(Game().mTiles[0][0].mK, -1);
    Step(18);
    EXPECT_EQ(Game().mTiles[0][0].mAngle, 270);
    EXPECT_EQ(Game().mTiles[0][0].mK, 3);
    Click(0, 0, 1);
    Step(18);
    EXPECT_EQ(Game().mTiles[0][0].mAngle, 0);
    EXPECT_EQ(Game().mTiles[0][0].mK, 0);
    EXPECT_TRUE(Has(Posted(), "mg_electrics_found"));

    // The straight before the bulb turns half round in two clicks (the second while it turns): the bulb goes out
    // at once and comes back when the straight rests across the path again.
    Game().Recompute();
    Posted();
    Click(1, 1, 1);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_electrics_bulb_off", "mg_electrics_found"}));
    Step(5);
    Click(1, 1, 1);
    Step(30);
    EXPECT_EQ(Lit(), 1);
    Step(1);
    EXPECT_EQ(Game().mTiles[1][1].mK, 2);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_electrics_bulb_on", "mg_electrics_done",
                                                  "mg_electrics_found"}));
}

// The turning speed counts the step: at a 60 Hz display's step of 1.667 a quarter turn takes the same 18 updates,
// in 11 passes.
TEST_F(Electrics, AQuarterTurnTakesTheSameUpdatesAtAnyStep) {
    Game().Start();
    Board(kSolved);
    Game().mTiles[0][0].mK = 0, Game().mTiles[0][0].mAngle = Game().mTiles[0][0].mTarget = 0;
    Click(0, 0, 0);
    for (int pass = 0; pass < 10; ++pass) Game().UpdateF(1000.0f / 600.0f);
    EXPECT_EQ(Game().mTiles[0][0].mK, -1);
    Game().UpdateF(1000.0f / 600.0f);
    EXPECT_EQ(Game().mTiles[0][0].mAngle, 270);
    EXPECT_EQ(Game().mTiles[0][0].mK, 3);
}

TEST_F(Electrics, AClickBetweenTilesTurnsNothing) {
    Game().Start();
    Board(kSolved);
    Posted();
    const auto [x, y] = Centre(1, 1);
    Game().MouseUp(x + Game().mColumnPitch / 2, y, 1, 1);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_electrics_click"});
    for (const auto& row : Game().mTiles)
        for (const E::Tile& t : row) EXPECT_NE(t.mK, -1);
}

} // namespace
} // namespace Vell::Test
