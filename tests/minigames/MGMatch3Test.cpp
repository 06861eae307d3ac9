// The match-three game on a fixture scene: its start and refusals, selection and swaps, the removal pass as the
// scene sees it, the win, the refill that finds no move, and the hint.
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MGBloppit.h"
#include "tests/minigames/TokenNetFixture.h"

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class Match3 : public ::testing::Test, public TokenNetFixture {
protected:
    MGMatch3& Game() { return *mSet.Get<MGMatch3>(K::Match3); }
    TokenNet& Net() { return Game().mNet; }
    void Step(int count = 1) {
        for (int n = 0; n < count; ++n) Game().UpdateF(mStep);
    }
    float mStep = 1.0f;  // the frame's step: 1 in the tools, 1.667 on a 60 Hz display
    void ClickCell(int i, int j) {
        const auto [x, y] = TokenPoint(Net(), i, j);
        mQuest->MouseDown(x, y, 0, 1);
        mQuest->MouseUp(x, y, 0, 1);
    }
    // A started game on the layout, with the layout's kinds set over the random start.
    void Started(const std::vector<std::string>& rows, int kinds) {
        Scene(rows, kinds);
        mQuest->Execute("start_mg_match3");
        ASSERT_TRUE(Game().IsRunning()) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
        SetKinds(Net(), rows);
        Step(); // idle from here on
        Posted();
    }
};

const std::vector<std::string> kBoard = {"abcd", "bcda", "cdab", "dabc"};

TEST_F(Match3, StartBuildsTheNetWithoutRunsAndWithAMove) {
    Scene({"aaaaa", "aa.aa", "aaaaa", "aaaaa"}, 5);
    Object("MG_net_01_06", Picture(40, 40, 0xFF000000), 100, 300); // a padded form is a cell too
    mQuest->Execute("set_mg_match3_dXY 5 7");
    mQuest->Execute("start_mg_match3");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Game().IsRunning());
    EXPECT_EQ(mQuest->mNotes.count("mg_match3_shown"), 1u);
    EXPECT_GE(mQuest->FindObjectQuiet("MG_MATCH3"), 0);
    ASSERT_EQ(Net().mCells.size(), 20u);
    EXPECT_EQ(Net().CellAt(2, 1), -1);
    EXPECT_GE(Net().CellAt(0, 5), 0);
    EXPECT_EQ(Net().mTokenImageCount, 5);
    EXPECT_FALSE(Net().HasMatch());
    EXPECT_GE(Net().FindMove(), 0);
    const Token& first = Net().mTokens[0];
    EXPECT_EQ(first.mX, 105);
    EXPECT_EQ(first.mY, 67);
}

// Nets the game cannot be played on are refused with a script error, and the game does not run.
TEST_F(Match3, StartRefusesNetsThatCannotBePlayed) {
    struct Case {
        std::vector<std::string> mRows;
        int mKinds;
        const char* mError;
    };
    const Case cases[] = {
        {{}, 3, "the net has no cells (objects MG_net_1_1 and so on)"},
        {{"abc"}, 0, "the net has no tokens (objects MG_token_1 and so on)"},
        {{"abc"}, 17, "the net has more than 16 token kinds"},
        {{"aaa", "aaa", "aaa"}, 1,
         "the net has 1 token kind (MG_token_1) and three cells in a line, which always make a run; "
         "'start_mg_match3' needs 2 to 16 kinds"},
        {{"aa", "aa"}, 1, "the net has 1 token kind (MG_token_1); 'start_mg_match3' needs 2 to 16, or no swap ever "
                          "makes a run"},
        {{"aa"}, 2, "no swap can ever make a run: 'start_mg_match3' needs three cells in a line (MG_net_<i>_<j>) and "
                    "a fourth cell next to one of them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mError);
        Fresh();
        mQuest->mNotes.clear();
        Scene(c.mRows, c.mKinds);
        mQuest->Execute("start_mg_match3");
        EXPECT_EQ(Boxes(), std::vector<std::string>{std::string("Match3 mini-game does not start: ") + c.mError});
        EXPECT_FALSE(Game().IsRunning());
        EXPECT_EQ(mQuest->mNotes.count("mg_match3_shown"), 0u);
        Game().UpdateF(1.0f);
        EXPECT_TRUE(Posted().empty());
    }
}

// A set-up that no fill can make playable is refused from its shape and kind count, before any random draw; a
// playable one, however close, still draws its start.
TEST_F(Match3, SetUpsThatCanNeverBePlayedAreRefusedWithoutDrawing) {
    struct Case {
        const char* mCommand;
        std::vector<std::string> mRows;
        int mKinds;
        bool mRefused;
    };
    const Case cases[] = {
        {"start_mg_match3", {"aaa"}, 16, true},             // three in a line, no fourth cell beside them
        {"start_mg_match3", {"a.a", ".a.", "a.a"}, 3, true}, // no three in a line
        {"start_mg_match3", {"aaa", "aaa"}, 1, true},
        {"start_mg_match3", {"aaaa"}, 2, false}, // a b a a -> swap the b: a move
        {"start_mg_match3", {"aaa", "..a"}, 2, false},
        {"start_mg_bloppit", {"aaa"}, 1, true},
        {"start_mg_bloppit", {"aa", "aa"}, 1, false}, // no line: one kind never makes a run
        {"start_mg_bloppit", {"aaa"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mCommand << " " << c.mRows[0] << " kinds " << c.mKinds);
        Fresh();
        Scene(c.mRows, c.mKinds);
        SeedRandom(7);
        const int first = RandomInt(1 << 30);
        SeedRandom(7);
        mQuest->Execute(c.mCommand);
        // The sliding-lines game also names its missing mask and highlight here; only the net's refusal counts.
        const std::vector<std::string> boxes = Boxes();
        const bool refused = !boxes.empty() && boxes.back().find("does not start") != std::string::npos;
        EXPECT_EQ(refused, c.mRefused) << (boxes.empty() ? "" : boxes.back());
        if (c.mRefused && refused) {
            EXPECT_NE(boxes.back().find(std::string("'") + c.mCommand + "' needs"), std::string::npos);
            EXPECT_EQ(RandomInt(1 << 30), first);
        }
    }
}

TEST_F(Match3, ClickingTheSelectedTokenAgainRestartsItsWobble) {
    Started(kBoard, 4);
    ClickCell(1, 1);
    EXPECT_EQ(Game().mSelected, Net().TokenAt(1, 1));
    Step(5);
    EXPECT_GT(Game().mPhase, 0.9);
    ClickCell(1, 1);
    EXPECT_EQ(Game().mSelected, Net().TokenAt(1, 1));
    EXPECT_EQ(Game().mPhase, 0);
    // A token that is no neighbour is selected in its place.
    ClickCell(3, 3);
    EXPECT_EQ(Game().mSelected, Net().TokenAt(3, 3));
}

TEST_F(Match3, ASwapWithoutARunShowsNoMovementAndSelectsTheClickedToken) {
    Started(kBoard, 4);
    const std::vector<std::string> before = Kinds(Net(), 4, 4);
    const int first = Net().TokenAt(0, 0), second = Net().TokenAt(1, 0);
    ClickCell(0, 0);
    ClickCell(1, 0);
    EXPECT_EQ(Kinds(Net(), 4, 4), before);
    EXPECT_EQ(Game().mSelected, second);
    Step(3);
    EXPECT_EQ(Net().mTokens[size_t(first)].mX, 103);
    EXPECT_TRUE(Game().mIdle);
    EXPECT_TRUE(Posted().empty());
}

// A swap that makes a run stays: the tokens glide to their new cells, and once they rest the pass removes the run.
// Dragging from the selected token onto its neighbour swaps the same way. The glide is as many pixels a pass at a 60 Hz
// display's step.
TEST_F(Match3, ASwapThatMakesARunGlidesAndIsRemoved) {
    const struct {
        bool drag;
        float step;
    } ways[] = {{false, 1.0f}, {true, 1.0f}, {false, 1000.0f / 600.0f}};
    for (const auto& way : ways) {
        const bool drag = way.drag;
        SCOPED_TRACE(drag ? "drag" : "clicks");
        SCOPED_TRACE(way.step);
        mStep = way.step;
        Fresh();
        Started({"abcd", "bcaa", "aabc", "dcab"}, 4); // (2,1) moved down completes a, a, a in the third row
        const int moving = Net().TokenAt(2, 1);
        ClickCell(2, 1);
        const auto [x, y] = TokenPoint(Net(), 2, 2);
        if (drag)
            mQuest->MouseDrag(x, y);
        else
            mQuest->MouseDown(x, y, 0, 1);
        EXPECT_EQ(Game().mSelected, -1);
        EXPECT_EQ(Net().mTokens[size_t(moving)].mJ, 2);
        Step();
        EXPECT_FALSE(Game().mIdle);
        EXPECT_EQ(Net().mTokens[size_t(moving)].mY, 60 + 40 + 16 + 10);
        EXPECT_TRUE(Posted().empty());
        Step(4); // 40 pixels at 10 a step take four steps; the next finds them resting and runs the pass
        const std::vector<std::string> posted = Posted();
        EXPECT_NE(std::find(posted.begin(), posted.end(), "mg_match3_tokens01_03"), posted.end());
        EXPECT_NE(std::find(posted.begin(), posted.end(), "mg_match3_match3"), posted.end());
        EXPECT_NE(std::find(posted.begin(), posted.end(), "mg_match3_18_percent"), posted.end());
        EXPECT_EQ(std::find(posted.begin(), posted.end(), "mg_match3_19_percent"), posted.end());
        EXPECT_FALSE(Net().HasMatch() && Net().FindMove() < 0);
    }
}

// A winning share outside 0 <= share <= 1 is refused with a box naming the command and the range, and the default
// stays, so neither game counts an untouched tray as won. A share inside the range is taken, and a share of 0 wins
// at the first resting update, as does a word that is no number, which the conversion's own box reports as 0.
TEST_F(Match3, WinShareOutsideTheRangeIsRefusedAndZeroWinsAtOnce) {
    Scene(kBoard, 4);
    Object("MG_mask", Picture(8, 8, 0x00000000), 0, 0);
    Object("MG_HL", Picture(36, 26, 0x80FFFFFF), 0, 0);
    MGBloppit& bloppit = *mSet.Get<MGBloppit>(K::Bloppit);
    for (const char* game : {"match3", "bloppit"}) {
        for (const char* word : {"-5", "-0.0001", "2", "1.0001"}) {
            SCOPED_TRACE(std::string(game) + " " + word);
            mQuest->Execute(StrFormat("set_mg_%s_win_cond %s", game, word));
            const std::vector<std::string> boxes = Boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes.back().find(StrFormat("'set_mg_%s_win_cond'", game)), std::string::npos) << boxes.back();
            EXPECT_NE(boxes.back().find("at least 0 and at most 1"), std::string::npos) << boxes.back();
        }
    }
    EXPECT_EQ(Game().mWinCondition, 1.0);
    EXPECT_EQ(bloppit.mWinCondition, 1.0);
    mQuest->Execute("start_mg_match3");
    mQuest->Execute("start_mg_bloppit");
    Game().UpdateF(1.0f);
    bloppit.UpdateF(1.0f);
    EXPECT_EQ(Posted(), std::vector<std::string>{});

    mQuest->Execute("set_mg_match3_win_cond 0.25");
    mQuest->Execute("set_mg_bloppit_win_cond 1");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(Game().mWinCondition, 0.25);
    EXPECT_EQ(bloppit.mWinCondition, 1.0);

    mQuest->Execute("set_mg_match3_win_cond abc");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Parameter 'abc' should be double"});
    mQuest->Execute("set_mg_bloppit_win_cond 0");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    mQuest->Execute("start_mg_match3");
    mQuest->Execute("start_mg_bloppit");
    Game().UpdateF(1.0f);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_match3_done"});
    bloppit.UpdateF(1.0f);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_bloppit_done"});
}

// Tokens may stand beside their cells, and a cell without a picture takes the default offset without a word: only
// an offset that puts every token off the screen is reported, naming the command, and the default is used instead.
TEST_F(Match3, OnlyAnOffsetThatPutsEveryTokenOffTheScreenIsReplaced) {
    Scene(kBoard, 4);
    Object("MG_net_5_1", nullptr, 260, 60); // a cell without a picture has no width
    mQuest->Execute("start_mg_match3");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_TRUE(Game().IsRunning());

    mQuest->Execute("set_mg_match3_dXY 1000 1000");
    mQuest->Execute("start_mg_match3");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"'set_mg_match3_dXY 1000 1000' puts every token off the screen; the "
                                                "default 3 16 is used"});
    ASSERT_TRUE(Game().IsRunning());
    EXPECT_EQ(Net().mTokens[0].mX, 100 + 3);
    EXPECT_EQ(Net().mTokens[0].mY, 60 + 16);

    // Beside the cells, still on the screen: taken, and a press on a token's own rectangle selects it.
    mQuest->Execute("set_mg_match3_dXY 45 -50");
    mQuest->Execute("start_mg_match3");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_TRUE(Game().IsRunning());
    EXPECT_EQ(Net().mTokens[0].mX, 100 + 45);
    EXPECT_EQ(Net().mTokens[0].mY, 60 - 50);
    Step();
    ClickCell(1, 1);
    EXPECT_EQ(Game().mSelected, Net().TokenAt(1, 1));
}

// A refill that finds no move in its tries ends the game with a script error instead of drawing for ever.
TEST_F(Match3, ARefillWithoutAMoveEndsTheGameWithAnError) {
    Scene({"aaa", "bcd"}, 16);
    mQuest->Execute("start_mg_match3");
    ASSERT_TRUE(Game().IsRunning());
    SetKinds(Net(), {"aaa", "bcd"});
    Net().mMaxTries = 1;
    SeedRandom(1);
    Game().UpdateF(1.0f);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Match3 mini-game ends: no refill with a move found"});
    EXPECT_FALSE(Game().IsRunning());
    EXPECT_EQ(mQuest->mNotes.count("mg_match3_shown"), 0u);
}

// The hint prefers a swap whose run lies on an uncleared cell; through show_hint the hint object goes to the token's
// centre and the token is selected. On this board only two tokens make a run of their own kind: (0,1) moved down
// (the third row b, b, b) and, later in token order, (3,0) moved left (the first row a, a, a).
TEST_F(Match3, HintPrefersASwapThatClearsACell) {
    struct Case {
        const char* mWhat;
        std::vector<std::pair<int, int>> mCleared;
        int mI, mJ; // the token hinted
    };
    const Case cases[] = {
        {"all uncleared: the first", {}, 0, 1},
        {"the first one's run on cleared cells: the other", {{0, 2}, {1, 2}, {2, 2}}, 3, 0},
        {"both on cleared cells: the first", {{0, 2}, {1, 2}, {2, 2}, {0, 0}, {1, 0}, {2, 0}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        Fresh();
        Started({"aaca", "bdef", "gbbh", "ijkl"}, 12);
        for (const auto& [i, j] : c.mCleared) Net().mCells[size_t(Net().CellAt(i, j))].mUncleared = 0;
        Object("MG_MATCH3_HINT", Picture(10, 10, 0xFFFFFFFF), 0, 0);
        mQuest->Execute("hint MG_MATCH3_HINT");
        mQuest->Execute("show_hint");
        EXPECT_TRUE(Boxes().empty());
        ASSERT_EQ(Game().mSelected, Net().TokenAt(c.mI, c.mJ));
        const QuestObject& hint = mQuest->mObjects[size_t(mQuest->FindObjectQuiet("MG_MATCH3_HINT"))];
        EXPECT_EQ(hint.mX, 100 + 40 * c.mI + 3 + 15);
        EXPECT_EQ(hint.mY, 60 + 40 * c.mJ + 16 + 10);
        EXPECT_EQ(hint.mCorners[0].mY, hint.mY);
    }
    // A board without such a swap leaves the hint where it is.
    Fresh();
    Started({"aaca", "bdef", "gbbh", "ijkl"}, 12);
    SetKinds(Net(), {"abcd", "efgh", "ijkl", "abcd"});
    Object("MG_MATCH3_HINT", Picture(10, 10, 0xFFFFFFFF), 7, 9);
    Game().PlaceHint(mQuest->FindObjectQuiet("MG_MATCH3_HINT"));
    EXPECT_EQ(Game().mSelected, -1);
    EXPECT_EQ(mQuest->mObjects[size_t(mQuest->FindObjectQuiet("MG_MATCH3_HINT"))].mX, 7);
}

} // namespace
} // namespace Vell::Test
