// The magnifying lens on a fixture scene: a picture, a round mask of 90 pixels with the hot spot at its middle, and
// objects drawn at three times their size (30 x 30 pictures, 10 x 10 on the screen) spaced 50 pixels apart.
#include "game/minigames/MGLoupe.h"
#include "tests/minigames/PointerGameFixture.h"

namespace Vell::Test {
namespace {

using K = MiniGameKind;

// Drives the lens through quest statements and mouse events. The picture, ring, mask, hot spot and
// objects are placed first; then Start() runs the start statement, after which the targets can be
// read from mTargets. Tests that need special pixels build their own scene instead of calling
// Scene().
class Loupe : public ::testing::Test, public PointerGameFixture {
protected:
    MGLoupe& Game() { return *mSet.Get<MGLoupe>(K::Loupe); }
    void Scene() {
        Object("MG_BG", Picture(800, 600, 0xFF406080), 0, 0);
        Object("MG_loupe_over", Picture(100, 100, 0x80FFFFFF), 0, 0);
        Object("MG_loupe_mask", Disc(90, 0xFF000000), 0, 0);
        Counter("LOUPE_CURSOR_X", 45);
        Counter("LOUPE_CURSOR_Y", 45);
    }
    // Objects 1 .. names.size() with the given name forms ("%d" for the number), object n at (50 n, 100).
    void Objects(const std::vector<std::string>& forms) {
        // Object n covers x from 50 n to 50 n + 9, which leaves 40 free pixels before the next
        // one. Numbers start at 1, so object n is mTargets[n - 1] when all are made here.
        for (size_t k = 0; k < forms.size(); ++k) {
            const int n = int(k) + 1;
            Object(StrFormat(forms[k].c_str(), n), Picture(30, 30, 0xFFE0C020), 50.0 * n, 100);
        }
    }
    // The assertion leaves only this helper when it fails; the calling test still runs on. The
    // first error box is printed with the failure to show why the start was refused.
    void Start() {
        mQuest->Execute("start_mg_loupe");
        ASSERT_TRUE(Game().IsRunning()) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
    }
    // No MouseMove comes first, so the press alone must carry the position to the game.
    void Click(int x, int y) {
        mQuest->MouseDown(x, y, 0, 1);
        mQuest->MouseUp(x, y, 0, 1);
    }
};

TEST_F(Loupe, FadesAtTheFrameAndKeepsItsCentreOnTheScreen) {
    Scene();
    Start();
    struct Case {
        int mX, mY, mAlpha, mCursor, mCentreX, mCentreY;
    };
    // The lens of 90 at scale 3 keeps its centre 15 pixels inside the screen.
    for (const Case& c : {Case{5, 300, 127, 11, 15, 300}, Case{4, 300, 102, 0, 15, 300}, Case{0, 300, 0, 0, 15, 300},
                          Case{400, 300, 255, 11, 400, 300}, Case{795, 300, 127, 11, 784, 300},
                          Case{400, 2, 51, 0, 400, 15}, Case{400, 599, 25, 0, 400, 584}, Case{5, 5, 63, 0, 15, 15}}) {
        // Alpha follows the mouse, not the held centre: x 5 is half way through a band of 10, so
        // 255 * 0.5 gives 127. The two axes multiply, so (5, 5) gives 255 * 0.25, cut to 63.
        // Cursor 11 appears at alpha 127 but not at 102. On the far sides the centre stops at 799
        // - 15 = 784 and 599 - 15 = 584.
        mQuest->MouseMove(c.mX, c.mY);
        EXPECT_EQ(Game().mAlpha, c.mAlpha) << c.mX << "," << c.mY;
        EXPECT_EQ(mSet.mCursorKind, c.mCursor) << c.mX << "," << c.mY;
        EXPECT_EQ(Game().mCentreX, c.mCentreX) << c.mX << "," << c.mY;
        EXPECT_EQ(Game().mCentreY, c.mCentreY) << c.mX << "," << c.mY;
    }
    // A frame of its own.
    mQuest->Execute("set_mg_loupe_margin_left 100 50");
    // With the edge at 100 and a band of 50, x 125 is (125 - 100) / 50 = 0.5 of the way in, which
    // gives 127 again.
    mQuest->MouseMove(125, 300);
    EXPECT_EQ(Game().mAlpha, 127);
}

TEST_F(Loupe, FindsUnderTheSpiralAndPostsPlainAndPaddedNames) {
    Scene();
    Objects(std::vector<std::string>(12, "MG_obj_%d"));
    Start();
    // A number below ten posts both its padded and its plain name; from ten on the two are the
    // same, so object 12 posts one.
    Click(50 * 7 + 5, 105);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_loupe_obj_07_found", "mg_loupe_obj_7_found"}));
    Click(50 * 12 + 5, 105);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_loupe_obj_12_found"}));
    // Inside the lens but beyond the spiral's reach (its last point is 11.5 pixels out): nothing.
    Click(50 * 3 + 25, 105);
    EXPECT_EQ(Posted(), std::vector<std::string>{});
    // Five pixels left of the box: the spiral's point 14 lies inside it.
    Click(50 * 3 - 5, 105);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_loupe_obj_03_found", "mg_loupe_obj_3_found"}));
    EXPECT_TRUE(Game().mTargets[2].mFound);
    // Three of the twelve are found; the press that missed leaves the count alone.
    EXPECT_EQ(Game().mToFind, 9);
}

TEST_F(Loupe, ShownOnlyObjectsAreNeverFoundAndTheLastFindEnds) {
    Scene();
    Objects({"MG_obj_%d", "MG_obj_%d_b", "MG_obj_0%d_s", "MG_obj_0%d"});
    Start();
    ASSERT_EQ(Game().mTargets.size(), 4u);
    // All four become targets, but the forms ending in _b and _s do not count as to be found. The
    // presses at 105 and 155 hit those two and post nothing.
    EXPECT_EQ(Game().mToFind, 2);
    Click(105, 105);
    Click(155, 105);
    EXPECT_EQ(Posted(), std::vector<std::string>{});
    Click(55, 105);
    Click(205, 105);
    // Object 4 is named with a padded number in the scene and still posts both forms, as object 1
    // does. The expected names stand in alphabetical order.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_loupe_done", "mg_loupe_obj_01_found", "mg_loupe_obj_04_found",
                                                  "mg_loupe_obj_1_found", "mg_loupe_obj_4_found"}));
}

TEST_F(Loupe, TheLensShowsThePictureEnlargedWithObjectsUntilFound) {
    MemoryImage* picture = Picture(800, 600, 0xFF406080);
    picture->GetPixels()[300 * 800 + 400] = 0xFFFF0000;  // one red pixel under the centre
    picture->MarkPixelsChanged();
    Object("MG_BG", picture, 0, 0);
    Object("MG_loupe_over", Picture(100, 100, 0x80FFFFFF), 0, 0);
    // A full square mask here, unlike the disc in Scene().
    Object("MG_loupe_mask", Picture(90, 90, 0xFF000000), 0, 0);
    Counter("LOUPE_CURSOR_X", 45);
    Counter("LOUPE_CURSOR_Y", 45);
    Object("MG_obj_1", Picture(30, 30, 0xFF00FF00), 405, 300);
    Start();
    mQuest->MouseMove(400, 300);
    // Lens x is 45 + 3 * (screen x - 400), and y likewise from 300. The object at 405 to 414
    // therefore fills lens columns 60 to 89, and rows 45 to 74.
    const MemoryImage& lens = *Game().mLens;
    // The red pixel covers lens pixels 45 .. 47; the object, 5 screen pixels right of the centre, starts at lens x 60.
    EXPECT_TRUE(Near(lens.mBits[46 * 90 + 46], 0xFFFF0000u));
    EXPECT_TRUE(Near(lens.mBits[46 * 90 + 20], 0xFF406080u));
    EXPECT_TRUE(Near(lens.mBits[50 * 90 + 70], 0xFF00FF00u));
    Click(410, 305);
    EXPECT_TRUE(Game().mTargets[0].mFound);
    EXPECT_TRUE(Near(Game().mLens->mBits[50 * 90 + 70], 0xFF406080u));
}

TEST_F(Loupe, ASceneChangeKeepsItRunningAndADiscardedSceneIsLetGo) {
    Scene();
    Objects({"MG_obj_%d"});
    Start();
    mQuest->HideMiniGames();
    EXPECT_TRUE(Game().IsRunning());
    mQuest->ResetScene();
    EXPECT_TRUE(Game().IsRunning());
    // Resetting the scene drops the picture and the targets while the game stays running, so the
    // mouse events below must cope with a null picture and an empty list. The press lands where
    // object 1 stood.
    EXPECT_EQ(Game().mPicture, nullptr);
    EXPECT_TRUE(Game().mTargets.empty());
    mQuest->MouseMove(55, 105);
    Click(55, 105);
    EXPECT_EQ(Posted(), std::vector<std::string>{});
    mQuest->Execute("stop_mg_loupe");
    EXPECT_FALSE(Game().IsRunning());
    EXPECT_EQ(mSet.mCursorKind, 1);
}

TEST_F(Loupe, ABadLensIsAScriptErrorAtStart) {
    for (const char* setting : {"set_mg_loupe_scale 0", "set_mg_loupe_scale -2", "set_mg_loupe_width 0",
                                "set_mg_loupe_height 0"}) {
        // Each case starts afresh with three valid values, and the bad setting comes last to
        // override one of them, so it alone can stop the start.
        Fresh();
        Scene();
        mQuest->Execute("set_mg_loupe_scale 3");
        mQuest->Execute("set_mg_loupe_width 90");
        mQuest->Execute("set_mg_loupe_height 90");
        mQuest->Execute(setting);
        mQuest->Execute("start_mg_loupe");
        EXPECT_FALSE(Game().IsRunning()) << setting;
        // Boxes() empties the list as it reads, so the result is kept for the checks that follow.
        // Only the last box is compared, which allows for others before it.
        const std::vector<std::string> boxes = Boxes();
        ASSERT_FALSE(boxes.empty()) << setting;
        EXPECT_NE(boxes.back().find("Loupe mini-game does not start"), std::string::npos) << setting;
    }
}

TEST_F(Loupe, CommandsSetTheirFieldsOrReportMissingWords) {
    // A margin takes two words, its position and the width of its band, so one word is too few.
    // The other settings take a single word and are given none.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"set_mg_loupe_margin_top 1", "Not enough data set for loupe top margin"},
        {"set_mg_loupe_margin_bottom 1", "Not enough data set for loupe bottom margin"},
        {"set_mg_loupe_margin_left 1", "Not enough data set for loupe left margin"},
        {"set_mg_loupe_margin_right 1", "Not enough data set for loupe right margin"},
        {"set_mg_loupe_width", "Not data set for loupe width"},
        {"set_mg_loupe_height", "Not data set for loupe height"},
        {"set_mg_loupe_scale", "Not data set for loupe scale"},
        {"set_mg_loupe_spiral_a", "Not data set for spiral A param"},
        {"set_mg_loupe_spiral_b", "Not data set for spiral B param"},
        {"set_mg_loupe_spiral_n", "Not data set for spiral N param"}};
    for (const auto& [statement, message] : rows) {
        mQuest->Execute(statement);
        EXPECT_EQ(Boxes(), std::vector<std::string>{message}) << statement;
    }
    mQuest->Execute("set_mg_loupe_margin_bottom 550 20");
    mQuest->Execute("set_mg_loupe_spiral_a 0.25");
    mQuest->Execute("set_mg_loupe_spiral_n 7");
    EXPECT_EQ(Game().mBottom.mAt, 550);
    EXPECT_EQ(Game().mBottom.mBand, 20);
    // 0.25 has an exact binary form, so comparing with plain equality is sound.
    EXPECT_EQ(Game().mSpiralA, 0.25);
    EXPECT_EQ(Game().mSpiralN, 7);
}

TEST_F(Loupe, GoldenLensFadingAtAnEdge) {
    MemoryImage* picture = Picture(800, 600, 0xFFD8C8A0);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (x % 8 == 0 || y % 8 == 0) picture->GetPixels()[y * 800 + x] = 0xFF806040;  // a map's grid
    picture->MarkPixelsChanged();
    Object("MG_BG", picture, 0, 0);
    // The 90 pixel disc is cut out of the 100 pixel one at an offset of (100 - 90) / 2 = 5,
    // leaving a ring with a clear middle. The disc's black is 0xFF000000, non-zero through its
    // alpha, so the test for non-zero picks out its pixels.
    MemoryImage* ring = Disc(100, 0xFF503018);
    MemoryImage* hole = Disc(90, 0xFF000000);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 90; ++x)
            if (hole->GetPixels()[y * 90 + x]) ring->GetPixels()[(y + 5) * 100 + x + 5] = 0;
    ring->MarkPixelsChanged();
    Object("MG_loupe_over", ring, 0, 0);
    Object("MG_loupe_mask", hole, 0, 0);
    // The hot spot is the middle of the 100 pixel ring, not of the 90 pixel mask as in Scene().
    Counter("LOUPE_CURSOR_X", 50);
    Counter("LOUPE_CURSOR_Y", 50);
    Object("MG_obj_1", Disc(30, 0xFFC02020), 40, 300);
    Start();
    // x 7 lies inside the left band of 10, so the lens is drawn at 0.7 of full alpha, with its
    // centre held at 15 rather than under the mouse.
    mQuest->MouseMove(7, 300);
    CheckFrame("loupe_edge");
}

} // namespace
} // namespace Vell::Test
