// The scene's developer tools: the function-key dumps and reloads read each update, the editor keys, the path
// editor's curves and clipboard text, and the overlay. Every text goes through the host's box, text window, log and
// clipboard, which the probe host records; without the debug mode none of it happens.
#include "engine/graphics/Graphics.h"
#include "engine/platform/WindowMessages.h"
#include "tests/scene/SceneFixture.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Vell::Test {
namespace {

class DevTools : public ::testing::Test, public SceneFixture {
protected:
    DevTools() {
        mHost.mDebugMode = true;
        mHost.mDeveloperKeys = true;
    }
    QuestObject& Box(const std::string& name, double x, double y) { return Object(name, Picture(40, 40, 0xFF808080), x, y); }
    // One update with the keys held, then released.
    void UpdateHolding(std::initializer_list<int> keys) {
        mHost.mKeysDown.insert(keys.begin(), keys.end());
        Update();
        mHost.mKeysDown.clear();
    }
    void Keys(const std::string& keys) {
        for (const char c : keys) mQuest->KeyDown(c);
    }
    std::string LastBox() const { return mHost.mBoxes.empty() ? "" : mHost.mBoxes.back(); }
    std::string LastCaption() const { return mHost.mCaptions.empty() ? "" : mHost.mCaptions.back(); }
    // An object with a path of three knots at times 10, 25 and 45.
    QuestObject& WithPath(const std::string& name, bool closed) {
        QuestObject& o = Box(name, 100, 100);
        o.mPathKnotTimes = {10, 25, 45};
        o.mPathKnotX = {100, 200, closed ? 100.0 : 300.4};
        o.mPathKnotY = {100, 150, closed ? 100.0 : 120.6};
        return o;
    }
};

TEST_F(DevTools, DumpsShowTheSceneStateWhileTheirKeyIsHeld) {
    QuestObject& parent = Box("table", 10, 20);
    QuestObject& child = Box("cup", 50, 60);
    child.mParent = parent.mIndex;
    child.mRotation = -12.7;
    mQuest->mCounters[1].mName = "c";
    mQuest->mCounters[1].SetValue(5);
    mQuest->mCounterCount = 2;
    mQuest->mTimers[1] = {"t", 3.5};
    mQuest->mTimerCount = 2;
    mQuest->mLockX = 1, mQuest->mLockY = 2, mQuest->mLockWidth = 30, mQuest->mLockHeight = 40;
    mQuest->mNotes = {"seen_door"};
    mQuest->mSounds[0].mName = "creak";
    mQuest->mSoundCount = 1;

    UpdateHolding({VK_F5});
    EXPECT_EQ(LastCaption(), "Objects:");
    EXPECT_NE(LastBox().find("  - table X,Y: 10.00,20.00 oX,oY: 10.00,20.00 rot: 0  total_a: 1.00 total_sX: 1.00 "
                             "total_sY: 1.00 v: 1 has_particles: 0 parent: --\r\n"),
              std::string::npos)
        << LastBox();
    EXPECT_NE(LastBox().find("  - cup X,Y: 60.00,80.00 oX,oY: 50.00,60.00 rot: -12  total_a: 1.00 total_sX: 1.00 "
                             "total_sY: 1.00 v: 1 has_particles: 0 parent: table\r\n"),
              std::string::npos)
        << LastBox();
    // The table comes before the cup, as they are drawn.
    EXPECT_LT(LastBox().find("table X,Y"), LastBox().find("cup X,Y"));

    UpdateHolding({VK_F7});
    EXPECT_EQ(LastCaption(), "Counters, Timers, Locks:");
    // The timer has counted down one update by the time the dump runs.
    EXPECT_EQ(LastBox(), "--------------------------\nCounters:\n--------------------------\n  - c val: 5\n"
                         "--------------------------\nTimers:\n--------------------------\n  - t val: 1.50\n"
                         "--------------------------\nLocks:\n--------------------------\n"
                         "  - lock countdown: 0.00\n  - lock to zone: 1 2|30 40");

    UpdateHolding({VK_F6});
    EXPECT_EQ(LastCaption(), "Sounds:");
    EXPECT_EQ(LastBox(), "----------- FREE ---------------\r\nSAMPLES: 256 of 256\r\nCHANELS: 100 of 100\r\n"
                         "-------- SOUNDS -----\r\n  - creak\r\n");

    mHost.mSaveSet = {"finished"};
    UpdateHolding({VK_F9});
    EXPECT_EQ(LastCaption(), "Notes:");
    EXPECT_EQ(LastBox(), "  - seen_door\r\n");
    UpdateHolding({VK_F9, VK_CONTROL});
    EXPECT_EQ(LastCaption(), "Saves:");
    EXPECT_EQ(LastBox(), "  - finished\r\n");

    // Held over several updates, the window opens on each of them.
    const size_t before = mHost.mBoxes.size();
    mHost.mKeysDown = {VK_F5};
    Update(3);
    mHost.mKeysDown.clear();
    Update();
    EXPECT_EQ(mHost.mBoxes.size(), before + 3);
}

TEST_F(DevTools, HintMatrixDumpListsEachRowsBits) {
    UpdateHolding({VK_F4});
    EXPECT_EQ(LastCaption(), "Brief");
    EXPECT_EQ(LastBox(), "Hint matrix is empty");
    mQuest->mHintMatrix.push_back(HintMatrixRow{"door", {true, false, false}, {}, {}});
    mQuest->mHintMatrix.push_back(HintMatrixRow{"key", {false}, {}, {}});
    UpdateHolding({VK_F4});
    EXPECT_EQ(LastBox(), "Hint matrix:\n\ndoor:\t 0 1 1 \nkey:\t 1 ");
}

TEST_F(DevTools, NothingHappensWithoutTheDebugMode) {
    QuestObject& o = WithPath("bird", false);
    mHost.mDebugMode = false;
    for (int key : {VK_F1, VK_F4, VK_F5, VK_F6, VK_F7, VK_F9}) UpdateHolding({key});
    Keys("BLPT");
    EXPECT_TRUE(mHost.mBoxes.empty()) << LastBox();
    EXPECT_EQ(mQuest->mEditorMode, 0);
    EXPECT_FALSE(mQuest->mEditorBoxes);
    EXPECT_FALSE(mQuest->mEditorLocks);

    // Debug mode alone does not open the editor: the engine's developer keys must be on as well.
    mHost.mDebugMode = true;
    mHost.mDeveloperKeys = false;
    Keys("P");
    EXPECT_EQ(mQuest->mEditorMode, 0);

    // An editor left open cannot write the clipboard once the debug mode is off.
    mHost.mDeveloperKeys = true;
    Keys("P");
    mQuest->MouseDown(110, 110, 0, 1);
    Update();
    ASSERT_EQ(mQuest->mEditorObject, &o);
    mHost.mDebugMode = false;
    Keys("45");
    EXPECT_TRUE(mHost.mClipboard.empty());
}

TEST_F(DevTools, PathModePicksAnObjectAndCopiesItsPathAsScript) {
    WithPath("bird", false);
    Keys("P");
    ASSERT_EQ(mQuest->mEditorMode, 2);
    // The click on the object is collected instead of posted; the next update picks it and loads its path.
    mQuest->MouseDown(110, 110, 0, 1);
    EXPECT_EQ(mQuest->mMessages.count("bird_is_clicked"), 0u);
    Update();
    ASSERT_NE(mQuest->mEditorObject, nullptr);
    EXPECT_EQ(mQuest->mEditorObject->mName, "bird");
    const QICurve& curve = mQuest->mEditorCurve;
    ASSERT_EQ(curve.GetPointCount(), 3);
    EXPECT_FALSE(curve.IsClosed());
    EXPECT_EQ(curve.GetPoint(2), (QICurve::Point{300, 121}));
    EXPECT_EQ(curve.GetPointValue(0), 10);
    EXPECT_EQ(curve.GetPointValue(1), 15);
    EXPECT_EQ(curve.GetPointValue(2), 20);

    Keys("4");
    EXPECT_EQ(mHost.mClipboard, "[add_path_dot bird 10|100,100]\r\n[add_path_dot bird 25|200,150]\r\n"
                                "[add_path_dot bird 45|300,121]\r\n");
    Keys("5");  // "it" names the object only on the first line
    EXPECT_EQ(mHost.mClipboard, "[add_path_dot bird 10|100,100]\r\n[add_path_dot it 25|200,150]\r\n"
                                "[add_path_dot it 45|300,121]\r\n");

    // A left click away from every point and sample selects nothing, and the scene never sees it.
    mQuest->mMessages.clear();
    mQuest->MouseDown(700, 500, 0, 1);
    EXPECT_EQ(mQuest->mEditorPoint, -1);
    EXPECT_EQ(mQuest->mEditorSegment, -1);
    EXPECT_TRUE(mQuest->mMessages.empty());
    // A click on a point takes it; dragging with the button down moves it.
    mQuest->MouseDown(201, 149, 0, 1);
    EXPECT_EQ(mQuest->mEditorPoint, 1);
    mQuest->MouseDrag(220, 170);
    EXPECT_EQ(curve.GetPoint(1), (QICurve::Point{220, 170}));
    mQuest->MouseUp(220, 170, 0, 1);

    // '3' stores the curve as the object's path and starts it.
    Keys("3");
    const QuestObject& bird = *mQuest->mEditorObject;
    EXPECT_EQ(bird.mPathKnotTimes, (std::vector<double>{10, 25, 45}));
    EXPECT_EQ(bird.mPathKnotX, (std::vector<double>{100, 220, 300}));
    EXPECT_EQ(bird.mPathKnotY, (std::vector<double>{100, 170, 121}));
    EXPECT_TRUE(bird.mPathActive);
    EXPECT_EQ(bird.mPathTime, 0);
}

TEST_F(DevTools, ClosedPathsAndShortPathsLoadAndStore) {
    QuestObject& ring = WithPath("ring", true);
    QICurve curve;
    LoadObjectPath(ring, curve);
    // The last knot repeats the first: the curve is closed and its default value is the closing time.
    EXPECT_TRUE(curve.IsClosed());
    EXPECT_EQ(curve.GetPointCount(), 2);
    EXPECT_EQ(curve.GetPointValue(-1), 20);
    EXPECT_EQ(PathAsScript(ring, curve, false),
              "[add_path_dot ring 10|100,100]\r\n[add_path_dot ring 25|200,150]\r\n[add_path_dot ring 45|100,100]\r\n");
    const std::vector<double> times = ring.mPathKnotTimes;
    StoreCurveAsPath(ring, curve);
    EXPECT_EQ(ring.mPathKnotTimes, times);
    EXPECT_EQ(ring.mPathKnotX, (std::vector<double>{100, 200, 100}));

    // Fewer than two knots give the open default curve.
    QuestObject& still = Box("still", 0, 0);
    still.mPathKnotTimes = {5};
    still.mPathKnotX = {1};
    still.mPathKnotY = {1};
    LoadObjectPath(still, curve);
    EXPECT_FALSE(curve.IsClosed());
    ASSERT_EQ(curve.GetPointCount(), 2);
    EXPECT_EQ(curve.GetPoint(0), (QICurve::Point{40, 40}));
    EXPECT_EQ(curve.GetPoint(1), (QICurve::Point{500, 400}));
    EXPECT_EQ(curve.GetPointValue(0), 0);
    EXPECT_EQ(curve.GetPointValue(1), 100);
}

TEST_F(DevTools, MoveModeNudgesAndTurnsThePickedObject) {
    QuestObject& o = Box("vase", 100, 100);
    Keys("T");
    ASSERT_EQ(mQuest->mEditorMode, 1);
    mQuest->MouseDown(110, 110, 0, 1);
    Update();
    ASSERT_EQ(mQuest->mEditorObject, &o);
    EXPECT_EQ(mQuest->mHeldObject, o.mIndex);  // taken: it hangs on the pointer
    for (int key : {VK_UP, VK_UP, VK_LEFT, VK_OEM_4, VK_OEM_COMMA, VK_OEM_COMMA, VK_OEM_6}) mQuest->KeyDown(key);
    EXPECT_EQ(o.mX, 99);
    EXPECT_EQ(o.mY, 98);
    EXPECT_EQ(o.mRotation, 20);
    EXPECT_TRUE(o.mRotated);
    Keys("T");
    EXPECT_EQ(mQuest->mEditorMode, 0);
    EXPECT_EQ(mQuest->mEditorObject, nullptr);
    // 'P' does nothing from move mode but leave nothing picked.
    Keys("TP");
    EXPECT_EQ(mQuest->mEditorMode, 1);
    Keys("T");
    // Function and number-pad keys share their codes with lower-case letters; they are no editor keys.
    for (int key : {VK_F1, VK_F5, 0x61 /* number pad 1 */}) mQuest->KeyDown(key);
    EXPECT_EQ(mQuest->mEditorMode, 0);
}

TEST_F(DevTools, ClearingTheImageCountLeavesObjectsTheirPictures) {
    auto picture = std::make_unique<MemoryImage>();
    picture->Create(10, 10);
    QuestImage* entry = mQuest->AddImageEntry(std::move(picture), "scene/lamp.png");
    ASSERT_NE(entry, nullptr);
    Image* image = entry->mImage.get();
    QuestObject& lamp = Object("lamp", image, 0, 0);
    Keys("C");
    EXPECT_EQ(LastCaption(), "Done");
    EXPECT_EQ(LastBox(), "The number of loaded images was set to 0.\nBut there is a memory leak.");
    EXPECT_EQ(mQuest->mImageCount, 0);
    // A new load takes the slot without deleting the picture the lamp still shows.
    auto next = std::make_unique<MemoryImage>();
    next->Create(4, 4);
    mQuest->AddImageEntry(std::move(next), "scene/other.png");
    EXPECT_EQ(lamp.mImage, image);
    EXPECT_EQ(lamp.mImage->GetWidth(), 10);
    delete image;  // the leak is the test's to clean up
    lamp.mImage = nullptr;
}

TEST_F(DevTools, OverlayDrawsBoxesOnlyWhenAskedFor) {
    Box("crate", 100, 100);
    MemoryImage screen;
    screen.Create(800, 600);
    auto frame = [&] {
        std::fill_n(screen.GetPixels(), 800 * 600, 0xFF000000u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        mQuest->Draw(&g);
        return screen.GetPixels()[100 * 800 + 120] | 0xFF000000u;  // on the box's top edge
    };
    EXPECT_NE(frame(), 0xFFFFFFFFu);
    Keys("B");
    EXPECT_EQ(frame(), 0xFFFFFFFFu);
    mHost.mDebugMode = false;
    Keys("B");  // ignored: the boxes stay on
    EXPECT_EQ(frame(), 0xFFFFFFFFu);
}

TEST_F(DevTools, F1ReloadsTheSceneFromItsFolder) {
    VellTest::ScratchFolder folder;
    folder.Write("room/init.scr", "[make_counter visits 1]\n");
    folder.Write("room/game.scr", "[if scene_is_ready]\n[endif]\n");
    ASSERT_TRUE(mQuest->LoadScene(nullptr, folder.Path("room/")));
    const int visits = mQuest->FindCounterQuiet("visits");
    ASSERT_GT(visits, 0);
    mQuest->mCounters[static_cast<size_t>(visits)].SetValue(7);
    UpdateHolding({VK_F1});
    EXPECT_EQ(mQuest->mCounters[static_cast<size_t>(mQuest->FindCounterQuiet("visits"))].mValue, 1);
    EXPECT_TRUE(mHost.mBoxes.empty()) << LastBox();

    mQuest->mCounters[static_cast<size_t>(mQuest->FindCounterQuiet("visits"))].SetValue(7);
    mHost.mDebugMode = false;
    UpdateHolding({VK_F1});
    EXPECT_EQ(mQuest->mCounters[static_cast<size_t>(mQuest->FindCounterQuiet("visits"))].mValue, 7);
}

} // namespace
} // namespace Vell::Test
