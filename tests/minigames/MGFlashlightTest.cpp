// The flashlight search on a fixture scene: a dark and a lit picture, a light shape of 60 x 40, a cover strip, and
// hidden objects whose right half is transparent.
#include "game/minigames/MGFlashlight.h"
#include "tests/minigames/PointerGameFixture.h"

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class Flashlight : public ::testing::Test, public PointerGameFixture {
protected:
    MGFlashlight& Game() { return *mSet.Get<MGFlashlight>(K::Flashlight); }
    void Scene(int coverWidth = 400) {
        Object("MG_BG_dark", Picture(800, 600, 0xFF101010), 0, 0);
        Object("MG_BG_light", Picture(800, 600, 0xFFC0A060), 0, 0);
        Object("MG_flashlight", Picture(60, 40, 0xFF000000), 0, 0);
        Object("MG_flashlightover", Picture(coverWidth, 100, 0x80FFFFFF), 0, 0);
    }
    void Start() {
        mQuest->Execute("start_mg_flashlight");
        ASSERT_TRUE(Game().IsRunning()) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
    }
    void Click(int x, int y) {
        mQuest->MouseDown(x, y, 0, 1);
        mQuest->MouseUp(x, y, 0, 1);
    }
};

TEST_F(Flashlight, TheLightStaysInsideTheScreen) {
    Scene();
    Start();
    struct Case {
        int mX, mY, mCentreX, mCentreY;
    };
    for (const Case& c : {Case{0, 0, 30, 20}, Case{799, 599, 769, 579}, Case{400, 300, 400, 300},
                          Case{29, 300, 30, 300}, Case{400, 580, 400, 579}, Case{770, 19, 769, 20}}) {
        Game().MouseMove(c.mX, c.mY);
        EXPECT_EQ(Game().mLightX, c.mCentreX) << c.mX << "," << c.mY;
        EXPECT_EQ(Game().mLightY, c.mCentreY) << c.mX << "," << c.mY;
    }
}

TEST_F(Flashlight, TheSpotShowsTheLitPictureAndHiddenObjectsThroughTheShape) {
    Scene();
    Object("MG_obj_1", Picture(10, 10, 0xFF0000FF), 395, 295);
    Start();
    Game().MouseMove(400, 300);
    const MemoryImage& spot = *Game().mSpot;
    EXPECT_TRUE(Near(spot.mBits[20 * 60 + 30], 0xFF0000FFu));  // the hidden object at the centre
    EXPECT_TRUE(Near(spot.mBits[0], 0xFFC0A060u));             // the lit picture around it
}

TEST_F(Flashlight, FindsOnlyOnAnObjectsOwnPixelsAndEndsWithTheLast) {
    Scene();
    Object("MG_obj_1", HalfClear(20, 20, 0xFF0000FF, 10), 100, 100);
    Object("MG_obj_2", HalfClear(20, 20, 0xFF00FF00, 10), 300, 200);
    Start();
    Click(115, 110);  // the transparent half
    Click(100, 110);  // the box's edge: the test is strict
    EXPECT_EQ(Posted(), std::vector<std::string>{});
    Click(105, 110);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_flashlight_obj_1_found"});
    Click(105, 110);  // found once only
    EXPECT_EQ(Posted(), std::vector<std::string>{});
    EXPECT_EQ(Game().mHidden, 1);
    // The click need not be inside the light; the last find posts its name and the end together.
    Game().MouseMove(700, 500);
    Click(305, 210);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_flashlight_done", "mg_flashlight_obj_2_found"}));
    EXPECT_EQ(Game().mHidden, 0);
}

// The objects count from 1 and end at the first number missing: one numbered 0 or past the gap is drawn in the dark
// but never found, and a gap ends the game early. The game goes on without a word; the tools hear of it.
TEST_F(Flashlight, ObjectsNumberedZeroOrPastAGapAreNeverFound) {
    const std::string said = "Warning: 'start_mg_flashlight': ";
    const std::string zero =
        said + "the objects count from MG_obj_1, so MG_obj_0 is no object of the game and it is never found";
    const struct {
        std::vector<int> numbers;
        int hidden;
        std::vector<std::string> warnings;
    } cases[] = {
        {{0, 2, 3}, 0,
         {zero, said + "the objects end before the first number missing, MG_obj_1, so MG_obj_2 is no object of the "
                       "game and it is never found: the game has no object to find and is never won"}},
        {{0, 1, 2}, 2, {zero}},
        {{1, 2, 20}, 2,
         {said + "the objects end before the first number missing, MG_obj_3, so MG_obj_20 is no object of the game "
                 "and it is never found: the game is won with the objects before it"}},
        {{1, 2}, 2, {}},
        {{1, 3, 4}, 1,
         {said + "the objects end before the first number missing, MG_obj_2, so MG_obj_3 is no object of the game "
                 "and it is never found: the game is won with the objects before it"}},
    };
    for (const auto& c : cases) {
        const std::string what = ::testing::PrintToString(c.numbers);
        Fresh();
        mQuest->mTold.Forget();
        mHost.mWarnings.clear();
        Scene();
        for (int n : c.numbers) Object("MG_obj_" + std::to_string(n), Picture(10, 10, 0xFF0000FF), 40 * n + 20, 100);
        Object("MG_obj_07", Picture(10, 10, 0xFF0000FF), 500, 100);  // no plain number: another name
        Start();
        EXPECT_EQ(Game().mHidden, c.hidden) << what;
        EXPECT_EQ(mHost.mWarnings, c.warnings) << what;
    }
    // With 1, 3 and 4 the first find ends the game.
    Click(65, 105);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_flashlight_done", "mg_flashlight_obj_1_found"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Flashlight, AnObjectUnderAFoundOneCanStillBeFound) {
    Scene();
    // The second lies wholly on the first: a find of the first must leave its pixels in the picture.
    Object("MG_obj_1", Picture(40, 40, 0xFF0000FF), 100, 100);
    Object("MG_obj_2", Picture(10, 10, 0xFF00FF00), 110, 110);
    Start();
    Click(115, 115);
    EXPECT_EQ(Posted(), std::vector<std::string>{"mg_flashlight_obj_1_found"});  // one find per click, lowest first
    EXPECT_TRUE(Near(Game().mPicture->mBits[115 * 800 + 115], 0xFF00FF00u));
    EXPECT_EQ(Game().mPicture->mBits[130 * 800 + 130], 0u);
    Click(115, 115);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"mg_flashlight_done", "mg_flashlight_obj_2_found"}));
}

TEST_F(Flashlight, ACoverStripPlaysItsCelsTenStepsEach) {
    Scene(400);
    Start();
    EXPECT_EQ(Game().CelCount(), 4);
    std::vector<int> cels;
    for (int n = 0; n < 80; ++n) {
        cels.push_back(Game().Cel());
        Game().UpdateF(1.0f);
    }
    for (int n = 0; n < 80; ++n) EXPECT_EQ(cels[size_t(n)], (n / 10) % 4) << "step " << n;
    // The cels change by passes, whatever the frame's step (1.667 on a 60 Hz display).
    Start();
    cels.clear();
    for (int n = 0; n < 40; ++n) {
        cels.push_back(Game().Cel());
        Game().UpdateF(1000.0f / 600.0f);
    }
    for (int n = 0; n < 40; ++n) EXPECT_EQ(cels[size_t(n)], (n / 10) % 4) << "pass " << n;
    // Another cover, and another speed.
    Object("OTHER_COVER", Picture(300, 100, 0), 0, 0);
    mQuest->Execute("reload_mg_flashlight_cover OTHER_COVER");
    mQuest->Execute("set_mg_flashlight_anim 0.5");
    EXPECT_EQ(Game().CelCount(), 3);
    EXPECT_EQ(Game().mSpeed, 0.5);
}

TEST_F(Flashlight, StopClicksTheSceneAtTheOriginAndFreesItsPictures) {
    Scene();
    Start();
    EXPECT_EQ(mSet.mCursorKind, 11);
    mQuest->mButtonPressed = {};
    mQuest->Execute("stop_mg_flashlight");
    EXPECT_FALSE(Game().IsRunning());
    EXPECT_TRUE(mQuest->mButtonPressed[0]);  // the synthetic click reached the scene's own handling
    EXPECT_FALSE(mQuest->mButtonDown[0]);
    EXPECT_EQ(mSet.mCursorKind, 1);
    EXPECT_EQ(Game().mSpot, nullptr);
    EXPECT_EQ(Game().mPicture, nullptr);
}

TEST_F(Flashlight, CommandsReportMissingWordsAndPictures) {
    Scene();
    mQuest->Execute("reload_mg_flashlight_cover");
    mQuest->Execute("set_mg_flashlight_anim");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"No object set for reloading cover in a flashlight game",
                                                 "No animation speed set in a flashlight game"}));
    Fresh();
    mQuest->Execute("start_mg_flashlight");
    EXPECT_FALSE(Game().IsRunning());
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Flashlight mini-game does not start"), std::string::npos);
}

TEST_F(Flashlight, GoldenSpotOverTheDarkPicture) {
    Object("MG_BG_dark", Picture(800, 600, 0xFF141820), 0, 0);
    MemoryImage* lit = Picture(800, 600, 0xFFB09050);
    for (int y = 0; y < 600; y += 20)
        for (int x = 0; x < 800; ++x) lit->GetPixels()[y * 800 + x] = 0xFF705830;  // floorboards
    lit->MarkPixelsChanged();
    Object("MG_BG_light", lit, 0, 0);
    Object("MG_flashlight", Disc(120, 0xFFFFFFFF), 0, 0);
    Object("MG_flashlightover", Picture(400, 100, 0x00000000), 0, 0);
    Object("MG_obj_1", Disc(24, 0xFFD02020), 300, 260);
    Start();
    Game().MouseMove(320, 280);
    CheckFrame("flashlight_spot");
}

} // namespace
} // namespace Vell::Test
