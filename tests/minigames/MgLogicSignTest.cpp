// The sign-drawing logic: the judge on synthetic 20 x 20 patterns with hand-counted classes, the configuration
// reader, and the logic on a fixture scene: a drawing zone of 200 x 100 at (100, 100), pattern 1 of 20 x 20 at
// (120, 120) (zone-relative (20, 20)), a one-pixel brush so that the stroke's pixels are the drawn ones, and a
// window whose right half is transparent.
#include "game/minigames/MgLogicSign.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

namespace Vell::Test {
namespace {

constexpr uint32_t kBlack = 0xFF000000, kGrey = 0xFF808080, kWhite = 0xFFFFFFFF, kInk = 0xFF203060;

// A synthetic pattern: black column 10, grey columns 9 and 11, the rest white: B = 20, G = 40, W = 340.
std::unique_ptr<MemoryImage> Pattern() {
    auto image = std::make_unique<MemoryImage>();
    image->Create(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) image->GetPixels()[y * 20 + x] = x == 10 ? kBlack : (x == 9 || x == 11) ? kGrey : kWhite;
    image->MarkPixelsChanged();
    return image;
}

std::unique_ptr<MemoryImage> Drawing(const std::vector<std::pair<int, int>>& columnsRows) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(30, 30);
    std::fill_n(image->GetPixels(), 900, 0u);
    for (auto [x, y] : columnsRows) image->GetPixels()[y * 30 + x] = kInk;
    image->MarkPixelsChanged();
    return image;
}

SignConfig Config(const std::string& text) {
    SignConfig config;
    std::string error;
    EXPECT_TRUE(ParseSignConfig(text, [](const std::string& w) { return std::atoi(w.c_str()); }, config, error)) << error;
    return config;
}

TEST(SignJudge, CountsEachClassAndTestsNineRanges) {
    auto pattern = Pattern();
    // Drawn at offset (5, 5): the whole black column, half of grey column 9, and 10 white pixels of column 0.
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < 20; ++y) drawn.push_back({15, 5 + y});
    for (int y = 0; y < 10; ++y) drawn.push_back({14, 5 + y});
    for (int y = 0; y < 10; ++y) drawn.push_back({5, 5 + y});
    drawn.push_back({29, 29});  // outside the pattern's box: not counted
    auto drawing = Drawing(drawn);
    const SignCounts c = CountSign(pattern.get(), drawing.get(), 5, 5);
    EXPECT_EQ(c.mBlack, 20);
    EXPECT_EQ(c.mGrey, 40);
    EXPECT_EQ(c.mWhite, 340);
    EXPECT_EQ(c.mBlackDrawn, 20);
    EXPECT_EQ(c.mGreyDrawn, 10);
    EXPECT_EQ(c.mWhiteDrawn, 10);
    // b/B = 100, g/G = 25, w/W = 3 (2.94); shares of 40 hits: 50, 25, 25.
    EXPECT_TRUE(SignMatches(c, Config("20:20,10:10,10:10|100:100,25:25,3:3|50:50,25:25,25:25|")));
    struct Row {
        const char* mConfig;
        bool mMatch;
    };
    for (const Row& r : {Row{"0:100,0:100,0:9|0:100,0:100,0:100|0:100,0:100,0:100", false},
                         Row{"0:100,0:100,0:100|0:100,26:100,0:100|0:100,0:100,0:100", false},
                         Row{"0:100,0:100,0:100|0:100,0:100,0:100|0:100,0:100,0:24", false},
                         Row{"0:100,0:100,0:100|0:100,0:100,0:2|0:100,0:100,0:100", false},
                         Row{"0:100,0:100,0:100|0:100,0:100,0:100|0:100,0:100,0:100", true}})
        EXPECT_EQ(SignMatches(c, Config(r.mConfig)), r.mMatch) << r.mConfig;
}

TEST(SignJudge, AClassWithoutPixelsGivesZero) {
    // All white: B = G = 0; nothing drawn: T = 0. Each such test passes exactly when its range holds 0.
    auto pattern = std::make_unique<MemoryImage>();
    pattern->Create(20, 20);
    std::fill_n(pattern->GetPixels(), 400, kWhite);
    pattern->MarkPixelsChanged();
    auto empty = Drawing({});
    const SignCounts none = CountSign(pattern.get(), empty.get(), 0, 0);
    EXPECT_EQ(SignPercent(0, 0), 0);
    EXPECT_TRUE(SignMatches(none, Config("0:0,0:0,0:0|0:0,0:0,0:0|0:0,0:0,0:0")));
    EXPECT_FALSE(SignMatches(none, Config("0:0,0:0,0:0|1:100,0:0,0:0|0:0,0:0,0:0")));
    EXPECT_FALSE(SignMatches(none, Config("0:0,0:0,0:0|0:0,0:0,0:0|0:0,0:0,1:100")));
    auto some = Drawing({{1, 1}, {2, 1}});
    const SignCounts white = CountSign(pattern.get(), some.get(), 0, 0);
    EXPECT_TRUE(SignMatches(white, Config("0:0,0:0,2:2|0:0,0:0,1:1|0:0,0:0,100:100")));
}

TEST(SignJudge, ReadsOnlyThreeEntriesOfThreeRanges) {
    const auto toInt = [](const std::string& w) { return std::atoi(w.c_str()); };
    SignConfig config;
    std::string error;
    EXPECT_TRUE(ParseSignConfig("1:2,3:4,5:6|7:8,9:10,11:12|13:14,15:16,17:18", toInt, config, error));
    EXPECT_EQ(config[2][1].mMin, 15);
    EXPECT_EQ(config[1][2].mMax, 12);
    for (const char* bad : {"", "|", "1:2,3:4,5:6|7:8,9:10,11:12", "1:2,3:4,5:6|7:8,9:10,11:12|13:14,15:16,17:18|1:1",
                            "1:2,3:4|7:8,9:10,11:12|13:14,15:16,17:18", "1:2,3:4,5|7:8,9:10,11:12|13:14,15:16,17:18",
                            "1:2:3,3:4,5:6|7:8,9:10,11:12|13:14,15:16,17:18"}) {
        error.clear();
        EXPECT_FALSE(ParseSignConfig(bad, toInt, config, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

class SignGame : public ::testing::Test, public SceneFixture {
protected:
    SignGame() {
        for (const char* name : {"CURSOR_PEN_SPOT_X", "CURSOR_PEN_SPOT_Y", "N_MOUSE_PNTS_TO_CREATE_PATH",
                                 "L_BETWEEN_2_POINTS_TO_SAVE_EM", "CURVE_PNT_RAND_ZONE_X", "CURVE_PNT_RAND_ZONE_Y",
                                 "MOUSE_CURVE_MOVE_SPEED", "BIG_DOT_RESETS_PATH_ON_FAIL"})
            mQuest->Execute(std::string("make_counter ") + name + " 2");
        mQuest->SetString("$MOUSE_CURVE_TYPE", "OFF");
        Object("CURSOR_PEN", Picture(8, 8, kInk), 0, 0);
        MemoryImage* window = Picture(400, 200, 0xFFE0E0E0);
        for (int y = 0; y < 200; ++y)
            for (int x = 200; x < 400; ++x) window->GetPixels()[y * 400 + x] = 0;
        window->MarkPixelsChanged();
        Object("window_sign", window, 50, 50).mPixelTest = true;
        mZoneImage = Picture(200, 100, 0xFFFFFFF0);
        Object("DRAW_ZONE", mZoneImage, 100, 100);
        mPattern = Pattern();
        Object("SIGN_PAT_01", mPattern.get(), 120, 120);
        Object("SIGN_BRUSH", Picture(1, 1, kInk), 0, 0);
        Object("SIGN_DOT_BIG", Picture(4, 4, kInk), 0, 0);
        // Pattern 1 asks for the whole black line and nothing on white.
        mQuest->SetString("$PAT_01_CFG", "20:20,0:40,0:0|100:100,0:100,0:0|0:100,0:100,0:0");
    }
    c_MgLogicSign& Start() {
        mQuest->Execute("mg_logic_init sign");
        auto* logic = dynamic_cast<c_MgLogicSign*>(mQuest->mLogicGame);
        EXPECT_NE(logic, nullptr) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
        return *logic;
    }
    // One step of the logic with the pointer at (x, y) and the left button as given.
    void Step(c_MgLogicSign& logic, int x, int y, bool down, bool pressed = false) {
        mQuest->mMouseX = x;
        mQuest->mMouseY = y;
        mQuest->mButtonDown[0] = down;
        mQuest->mButtonPressed[0] = pressed;
        logic.Update(1.0f);
    }
    std::vector<std::string> Signals() {
        std::vector<std::string> out;
        for (const std::string& name : mQuest->mMessages)
            if (name.rfind("SIGN_", 0) == 0) out.push_back(name);
        mQuest->mMessages.clear();
        return out;
    }
    bool Drawn(c_MgLogicSign& logic, int zx, int zy) const {
        return (logic.mSurface->GetPixels()[zy * 200 + zx] >> 24) != 0;
    }
    int DrawnCount(c_MgLogicSign& logic) const {
        int n = 0;
        for (int i = 0; i < 200 * 100; ++i) n += (logic.mSurface->GetPixels()[i] >> 24) != 0;
        return n;
    }
    MemoryImage* mZoneImage = nullptr;
    std::unique_ptr<MemoryImage> mPattern;
};

TEST_F(SignGame, AnnouncesTheFirstPatternOnItsFirstStepAndTakesOverTheZone) {
    c_MgLogicSign& logic = Start();
    EXPECT_EQ(mQuest->mObjects[size_t(logic.mZone)].mImage, logic.mSurface);
    EXPECT_EQ(logic.mSurface->mWidth, 200);
    Step(logic, 0, 0, false);
    EXPECT_EQ(Signals(), std::vector<std::string>{"SIGN_PREPARE_FOR_01"});
    EXPECT_EQ(logic.mState, c_MgLogicSign::kWaitPress);
}

TEST_F(SignGame, AStrokeDrawsOnlyWhileBothPointsAreInsideThePattern) {
    c_MgLogicSign& logic = Start();
    Step(logic, 125, 125, false);
    Step(logic, 125, 125, true, true);
    ASSERT_EQ(logic.mState, c_MgLogicSign::kDrawing);
    Step(logic, 135, 125, true);  // inside: zone-relative (25, 25) to (35, 25)
    Step(logic, 150, 125, true);  // out of the box (right edge 40 is outside)
    Step(logic, 138, 130, true);  // back in, but the previous point was out
    Step(logic, 138, 135, true);  // both in again
    for (int x = 25; x <= 35; ++x) EXPECT_TRUE(Drawn(logic, x, 25)) << x;
    EXPECT_FALSE(Drawn(logic, 45, 25));
    EXPECT_FALSE(Drawn(logic, 38, 28));
    for (int y = 30; y <= 35; ++y) EXPECT_TRUE(Drawn(logic, 38, y)) << y;
    EXPECT_EQ(DrawnCount(logic), 11 + 6);
}

TEST_F(SignGame, AReleaseWithoutDrawingKeepsTheAttemptOpen) {
    c_MgLogicSign& logic = Start();
    Step(logic, 125, 125, false);
    Signals();
    Step(logic, 125, 125, true, true);
    Step(logic, 125, 125, false);  // released where it was pressed: nothing drawn
    EXPECT_EQ(logic.mState, c_MgLogicSign::kDrawing);
    EXPECT_EQ(Signals(), std::vector<std::string>{});
    Step(logic, 125, 125, true, true);
    Step(logic, 125, 130, true);
    Step(logic, 125, 130, false);
    EXPECT_EQ(Signals(), std::vector<std::string>{"SIGN_PATH_FAIL_cpp"});  // white drawn: wiped, again
    EXPECT_EQ(logic.mState, c_MgLogicSign::kWaitPress);
    EXPECT_EQ(DrawnCount(logic), 0);
}

TEST_F(SignGame, AGoodSignEndsThePatternsThatHaveAConfiguration) {
    // A second pattern without a configuration is not played.
    Object("SIGN_PAT_02", mPattern.get(), 200, 120);
    c_MgLogicSign& logic = Start();
    EXPECT_EQ(logic.PatternCount(), 1);
    Step(logic, 130, 120, false);
    Signals();
    Step(logic, 130, 120, true, true);
    Step(logic, 130, 139, true);  // the black column 10 of the pattern, top to bottom
    Step(logic, 130, 139, false);
    EXPECT_EQ(Signals(), (std::vector<std::string>{"SIGN_PATH_01_DONE_cpp", "SIGN_PATH_DONE_ALL_cpp"}));
    EXPECT_EQ(logic.mState, c_MgLogicSign::kIdle);
    EXPECT_EQ(DrawnCount(logic), 0);
    // The init signal restarts; with nothing left there is nothing to announce.
    mQuest->mNotes.insert("SIGN_LOGIC_INIT_to_cpp");
    Step(logic, 0, 0, false);
    EXPECT_EQ(logic.mState, c_MgLogicSign::kIdle);
}

TEST_F(SignGame, ThePenShowsOnlyOverTheWindowsOwnPixels) {
    c_MgLogicSign& logic = Start();
    QuestObject& pen = mQuest->mObjects[size_t(logic.mPen)];
    Step(logic, 100, 100, false);  // the first step starts drawing and forgets the pointer
    EXPECT_EQ(pen.mOpacity, 0.0);
    Step(logic, 100, 100, false);
    EXPECT_EQ(pen.mOpacity, 1.0);
    EXPECT_EQ(pen.mX, 98);
    EXPECT_EQ(mQuest->mWantedCursorKind, 11);
    Step(logic, 300, 100, false);  // over the transparent half
    EXPECT_EQ(pen.mOpacity, 0.0);
    Step(logic, 10, 10, false);  // outside the window
    EXPECT_EQ(pen.mOpacity, 0.0);
}

TEST_F(SignGame, TheZoneGetsItsOwnPictureBackWhenTheLogicGoes) {
    Start();
    Start();  // a second logic replaces the first, which is retired
    const int zone = mQuest->FindObjectQuiet("DRAW_ZONE");
    EXPECT_NE(mQuest->mObjects[size_t(zone)].mImage, mZoneImage);
    mQuest->SetLogic(nullptr);
    EXPECT_EQ(mQuest->mObjects[size_t(zone)].mImage, mZoneImage);
}

TEST_F(SignGame, ABadConfigurationIsReportedAndEndsTheList) {
    mQuest->SetString("$PAT_01_CFG", "1:2,3:4|5:6");
    c_MgLogicSign& logic = Start();
    EXPECT_EQ(logic.PatternCount(), 0);
    ASSERT_FALSE(mHost.mBoxes.empty());
    EXPECT_NE(mHost.mBoxes[0].find("$PAT_01_CFG"), std::string::npos);
    Step(logic, 0, 0, false);
    EXPECT_EQ(Signals(), std::vector<std::string>{});
}

TEST_F(SignGame, GoldenStrokeOverItsPattern) {
    // A round brush of 5 drawn along a curve over the pattern, as the player sees it just before the release.
    MemoryImage* brush = Picture(5, 5, kInk);
    for (int corner : {0, 4, 20, 24}) brush->GetPixels()[corner] = 0;
    brush->MarkPixelsChanged();
    mQuest->mObjects[size_t(mQuest->FindObjectQuiet("SIGN_BRUSH"))].mImage = brush;
    c_MgLogicSign& logic = Start();
    Step(logic, 130, 120, false);
    Signals();
    Step(logic, 130, 120, true, true);
    for (int y = 121; y < 140; y += 3) Step(logic, 130 + (y - 130) * (y - 130) / 30, y, true);
    MemoryImage screen;
    ASSERT_TRUE(screen.Create(200, 100));
    std::fill_n(screen.GetPixels(), 200 * 100, 0xFFF4EEDCu);
    screen.MarkPixelsChanged();
    {
        Graphics g(&screen);
        g.DrawImage(mPattern.get(), 20, 20);
        g.DrawImage(logic.mSurface, 0, 0);
    }
    VellTest::ExpectGoldenImage(screen.GetPixels(), 200, 100,
                                std::string(VELL_TEST_DATA_DIR "/../minigames/golden/sign_stroke.png"), "sign_stroke",
                                {8, 20, true});
    Step(logic, 130, 139, false);
    EXPECT_EQ(Signals(), std::vector<std::string>{"SIGN_PATH_FAIL_cpp"});  // wider than the tolerance band
}

} // namespace
} // namespace Vell::Test
