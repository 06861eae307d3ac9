// Mouse routing and capture, focus and keys, modal layers, and drawing of dirty widgets onto the screen image.
#include "tests/widgets/WidgetTestSupport.h"

namespace VellTest {
namespace {

using Log = std::vector<std::string>;

// The tests feed input to the manager and compare the log the widgets write. A mouse line holds
// the point, the button (b0 left, b1 right, b2 the third) and the click count, so "a:down 10,10 b0
// c1" is a single left click. TakeLog hands over the lines so far and starts afresh, which is why
// it is also called just to drop set-up noise.
class WidgetManagerTest : public WidgetFixture {};

TEST_F(WidgetManagerTest, TheWidgetPressedKeepsTheMouseUntilRelease) {
    RecordingWidget* a = AddTop("a", 0, 0, 100, 100);
    AddTop("b", 200, 0, 100, 100);
    mManager->MouseMoveOrDrag(10, 10);
    mManager->MouseDown(10, 10, 1);
    // The pointer is now over "b", but "a" holds the mouse: it gets the drags and a leave, while
    // "b" hears nothing.
    mManager->MouseMoveOrDrag(250, 20);
    mManager->MouseMoveOrDrag(260, 30);
    // The release goes to "a" first; only then is "b" entered, with the point in its own
    // coordinates: 260 - 200 = 60.
    mManager->MouseUp(260, 30, 1);
    EXPECT_EQ(TakeLog(), (Log{"a:enter", "a:move 10,10", "a:down 10,10 b0 c1", "a:drag 250,20", "a:leave",
                              "a:drag 260,30", "a:up 260,30 b0 c1", "b:enter", "b:move 60,30"}));
    EXPECT_FALSE(a->mIsDown);
    EXPECT_EQ(mManager->mHeldButtons, 0);
}

TEST_F(WidgetManagerTest, ASecondButtonGoesToTheHolderWhicheverWidgetIsUnderThePointer) {
    AddTop("a", 0, 0, 100, 100);
    AddTop("b", 200, 0, 100, 100);
    mManager->MouseDown(10, 10, 1);
    mManager->MouseMoveOrDrag(250, 10);
    // Pressed while the pointer is over "b", after "a" took the mouse with the left button.
    mManager->MouseDown(250, 10, -1);
    mManager->MouseUp(250, 10, 1);
    // mOwned[0] is "a", the first widget made. Letting go of one button doesn't end the hold.
    EXPECT_EQ(mManager->mLastDownWidget, mOwned[0].get());  // the right button is still held
    mManager->MouseUp(250, 10, -1);
    EXPECT_EQ(mManager->mLastDownWidget, nullptr);
    const Log log = TakeLog();
    // The right press reaches "a" with the point local to the widget under the pointer.
    EXPECT_NE(std::find(log.begin(), log.end(), "a:down 50,10 b1 c1"), log.end());
    // The release, unlike the press, uses coordinates of "a" itself, so x stays 250.
    EXPECT_NE(std::find(log.begin(), log.end(), "a:up 250,10 b1 c1"), log.end());
    // rfind with position 0 matches at the start of the string only, so this counts log lines that
    // begin with "b:down".
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("b:down", 0) == 0; }),
              0);
}

TEST_F(WidgetManagerTest, AWidgetRemovedOrDisabledWhileHeldGetsItsMouseUpsFirst) {
    RecordingWidget* a = AddTop("a", 0, 0, 100, 100);
    mManager->MouseDown(10, 10, 1);
    // A second button, so that the removal has two presses to finish.
    mManager->MouseDown(10, 10, 3);
    TakeLog();
    mManager->RemoveWidget(a);
    // The widget sees its presses ended before it goes: first the leave, then one release per held
    // button at the last pointer position.
    EXPECT_EQ(TakeLog(), (Log{"a:leave", "a:up 10,10 b0 c1", "a:up 10,10 b2 c1"}));
    EXPECT_EQ(mManager->mLastDownWidget, nullptr);

    RecordingWidget* b = AddTop("b", 0, 0, 100, 100);
    // The real releases come only after "a" is gone. They are sent now so that the right button is
    // the only one held in the next part.
    mManager->MouseUp(10, 10, 1);
    mManager->MouseUp(10, 10, 3);
    mManager->MouseDown(10, 10, -1);
    TakeLog();
    b->SetDisabled(true);
    EXPECT_EQ(TakeLog(), (Log{"b:leave", "b:up 10,10 b1 c1"}));
    // Disabled widgets are skipped here, while GetAnyWidgetAt still finds them.
    EXPECT_EQ(mManager->GetWidgetAt(10, 10), nullptr);
    EXPECT_EQ(mManager->GetAnyWidgetAt(10, 10), b);
    mManager->MouseUp(10, 10, -1);
    b->SetDisabled(false);  // entered at once, the pointer being over it
    EXPECT_TRUE(b->mIsOver);
}

TEST_F(WidgetManagerTest, HitTestsRespectInsetsChildrenAndMouseFlags) {
    RecordingWidget* panel = AddTop("panel", 100, 100, 200, 200);
    RecordingWidget* child = Make("child", 10, 10, 50, 50);
    panel->AddWidget(child);
    int lx = 0, ly = 0;
    // The local point takes off both offsets: 115 - 100 - 10 = 5 and 120 - 100 - 10 = 10.
    EXPECT_EQ(mManager->GetWidgetAt(115, 120, &lx, &ly), child);
    EXPECT_EQ(lx, 5);
    EXPECT_EQ(ly, 10);
    EXPECT_EQ(mManager->GetWidgetAt(250, 250), panel);
    // An inset of 60 leaves 140 of the 200 pixels along that side. The point 250 is 150 in, so it
    // now misses the panel.
    panel->mMouseInsets = Insets{0, 0, 60, 0};
    EXPECT_EQ(mManager->GetWidgetAt(250, 250), nullptr);
    // The insets narrow the panel only for itself; its child is still found.
    EXPECT_EQ(mManager->GetWidgetAt(115, 120), child);
    panel->mMouseVisible = false;  // the panel itself is see-through to the mouse, its children are not
    // This point is inside the insets and off the child, so only mMouseVisible can make it miss.
    EXPECT_EQ(mManager->GetWidgetAt(200, 200), nullptr);
    EXPECT_EQ(mManager->GetWidgetAt(115, 120), child);
    panel->mWidgetFlagsMod.mRemoveFlags = WIDGETFLAGS_ALLOW_MOUSE;  // hides the whole subtree
    EXPECT_EQ(mManager->GetWidgetAt(115, 120), nullptr);
}

TEST_F(WidgetManagerTest, ModalLayersCutOffAndGiveBackMouseAndFocus) {
    RecordingWidget* field = AddTop("field", 0, 0, 100, 100);
    field->mWantsFocus = true;
    // mWantsFocus is set, so the press also gives "field" the focus.
    mManager->MouseDown(10, 10, 1);
    mManager->MouseUp(10, 10, 1);
    EXPECT_EQ(mManager->mFocusWidget, field);
    RecordingWidget* dialog = AddTop("dialog", 300, 300, 100, 100);
    TakeLog();
    mManager->PushModalLayer(dialog);
    // The pointer still rests on "field", so the new layer takes away first the mouse, then the
    // focus.
    EXPECT_EQ(TakeLog(), (Log{"field:leave", "field:unfocus"}));
    EXPECT_EQ(mManager->mFocusWidget, nullptr);
    mManager->MouseDown(10, 10, 1);
    // A press on a widget under the modal layer is dropped: nobody becomes the holder.
    EXPECT_EQ(mManager->mLastDownWidget, nullptr);
    mManager->MouseUp(10, 10, 1);
    EXPECT_EQ(mManager->GetWidgetAt(310, 310), dialog);
    mManager->PopModalLayer(dialog);
    // The focus held before the push comes back without another click.
    EXPECT_EQ(mManager->mFocusWidget, field);
    EXPECT_TRUE(field->mHasFocus);
    EXPECT_EQ(mManager->GetWidgetAt(10, 10), field);
}

TEST_F(WidgetManagerTest, ClosingAModalWhosePreviousModalWentFirstPopsBoth) {
    AddTop("base", 0, 0, 10, 10);
    RecordingWidget* first = AddTop("first", 0, 0, 10, 10);
    RecordingWidget* second = AddTop("second", 0, 0, 10, 10);
    mManager->PushModalLayer(first);
    mManager->PushModalLayer(second);
    // "first" leaves the tree, but its layer stays on the list beneath that of "second".
    mManager->RemoveWidget(first);
    mManager->PopModalLayer(first);  // not the top layer: nothing
    EXPECT_EQ(mManager->mPreModalInfoList.size(), 2u);
    // The layer below belongs to a widget that is gone, so it is popped in the same call and the
    // list goes from 2 to 0. Left in place, it would keep "base" cut off with no dialog to close.
    mManager->PopModalLayer(second);
    EXPECT_TRUE(mManager->mPreModalInfoList.empty());
    EXPECT_EQ(mManager->mBaseModalWidget, nullptr);
    EXPECT_EQ(mManager->mBelowModalFlagsMod.mRemoveFlags, 0);
}

TEST_F(WidgetManagerTest, KeysGoToTheFocusAndLosingTheAppReleasesThemInOrder) {
    RecordingWidget* field = AddTop("field", 0, 0, 100, 100);
    RecordingWidget* tabTarget = AddTop("tabTarget", 0, 200, 10, 10);
    mManager->SetFocus(field);
    mManager->mDefaultTab = tabTarget;
    // Of the keys pressed here, 65, 17 and 16 are never released, so they are still held when the
    // app loses the focus.
    mManager->KeyDown(65);
    mManager->KeyDown(17);
    mManager->KeyChar('\t');
    mManager->KeyUp(9);
    mManager->KeyDown(16);
    TakeLog();
    mManager->AppLostFocus();
    // The releases go by rising key code, not by the order of pressing (65, 17, 16), and come
    // before the unfocus.
    EXPECT_EQ(TakeLog(), (Log{"field:keyup 16", "field:keyup 17", "field:keyup 65", "field:unfocus"}));
    // The manager still remembers "field" while the app is inactive, so a character arriving then
    // reaches it.
    mManager->KeyChar('x');
    mManager->AppGotFocus();
    EXPECT_EQ(TakeLog(), (Log{"field:char x", "field:focus"}));

    // Ctrl+Tab's character went to the default tab widget, its key-up to nobody.
    mManager->KeyDown(17);
    mManager->KeyChar('\t');
    mManager->KeyUp(9);
    // The log ends here: the character was taken by tabTarget, and key-up 9 left no line for
    // "field" either.
    EXPECT_EQ(TakeLog(), (Log{"field:keydown 17", "tabTarget:char \t"}));
}

TEST_F(WidgetManagerTest, TabFollowsTheTabLinks) {
    RecordingWidget* a = AddTop("a", 0, 0, 10, 10);
    RecordingWidget* b = AddTop("b", 0, 0, 10, 10);
    mManager->SetFocus(a);
    mManager->KeyDown(9);
    EXPECT_EQ(mManager->mFocusWidget, a);  // no link: the focus stays
    // Each direction has its own link: mTabNext serves plain Tab, mTabPrev serves Tab with Shift.
    a->mTabNext = b;
    b->mTabPrev = a;
    mManager->KeyDown(9);
    EXPECT_EQ(mManager->mFocusWidget, b);
    // Key 16 is Shift; it stays down, so the next Tab goes backwards.
    mManager->KeyDown(16);
    mManager->KeyDown(9);
    EXPECT_EQ(mManager->mFocusWidget, a);
    // A widget outside the tree can't take the focus, and "a" loses it all the same.
    mManager->SetFocus(Make("detached", 0, 0, 1, 1));
    EXPECT_EQ(mManager->mFocusWidget, nullptr);
}

TEST_F(WidgetManagerTest, MouseCodesTranslateToButtonAndClickCount) {
    AddTop("a", 0, 0, 100, 100);
    // The sign selects left or right and the size is the click count; 3 is the exception, a single
    // click of the third button and not a triple click.
    const std::pair<int, const char*> cases[] = {
        {1, "a:down 5,5 b0 c1"}, {2, "a:down 5,5 b0 c2"}, {-1, "a:down 5,5 b1 c1"},
        {-2, "a:down 5,5 b1 c2"}, {3, "a:down 5,5 b2 c1"},
    };
    // Enters the widget beforehand, so the enter is out of the way before the first press.
    mManager->MouseMove(5, 5);
    for (const auto& [code, expected] : cases) {
        TakeLog();
        mManager->MouseDown(5, 5, code);
        EXPECT_EQ(TakeLog().back(), expected) << code;
        mManager->MouseUp(5, 5, code);
    }
}

TEST_F(WidgetManagerTest, WindowPixelsMapToGameCoordinates) {
    // The window is twice the size of the game area, so 801 becomes 400 and 3 becomes 1, both
    // rounded down.
    mManager->Resize(Rect(0, 0, 1600, 1200), Rect(0, 0, 800, 600));
    int x = 801, y = 3;
    mManager->RemapMouse(x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 1);
    // The scale divides by the window size, which is 0 here, so the point has to stay as it is.
    mManager->Resize(Rect(0, 0, 0, 0), Rect(0, 0, 800, 600));  // no window yet: left alone
    x = 7;
    mManager->RemapMouse(x, y);
    EXPECT_EQ(x, 7);
}

TEST_F(WidgetManagerTest, OnlyDirtyTopLevelWidgetsAreDrawn) {
    RecordingWidget* red = AddTop("red", 0, 0, 50, 50);
    RecordingWidget* green = AddTop("green", 100, 0, 50, 50);
    green->mFill = Color(0, 255, 0);
    RecordingWidget* child = Make("child", 10, 10, 10, 10);
    child->mFill = Color(0, 0, 255);
    red->AddWidget(child);
    EXPECT_TRUE(mManager->DrawScreen());
    EXPECT_EQ(Pixel(5, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(15, 15), 0x0000FFu);
    EXPECT_EQ(Pixel(105, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(60, 5), 0u);

    // Wiping the image marks no widget, so nothing is drawn. Pixels that show up later must come
    // from the later call.
    mScreen->ClearRect(Rect(0, 0, 800, 600));
    EXPECT_FALSE(mManager->DrawScreen());
    child->MarkDirty();  // the parent draws, and with it every child
    EXPECT_TRUE(mManager->DrawScreen());
    EXPECT_EQ(Pixel(5, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(15, 15), 0x0000FFu);
    // "green" was not marked, so its area stays wiped and its draw count stays at 1.
    EXPECT_EQ(Pixel(105, 5), 0u);
    EXPECT_EQ(green->mDraws, 1);

    // Clipped to the widget's own rectangle.
    SettleAndClear();
    // The child now reaches from 40 to 69 inside a parent 50 pixels wide: x = 45 is drawn, x = 55
    // is cut off.
    child->Resize(40, 40, 30, 30);
    mManager->DrawScreen();
    EXPECT_EQ(Pixel(45, 45), 0x0000FFu);
    EXPECT_EQ(Pixel(55, 45), 0u);
}

// Logs its own draw and overlay calls and, while drawing, hands its queued overlays to the
// manager. A queue entry may name another widget, so one widget can ask for overlays on behalf of
// several.
class OverlayWidget : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    void DrawOverlayPriority(Graphics* g, int priority) override {
        Add("overlay " + std::to_string(priority));
        RecordingWidget::DrawOverlayPriority(g, priority);
    }
    void Draw(Graphics* g) override {
        Add("draw");
        for (auto& [widget, priority] : mQueue) mWidgetManager->AddDeferredOverlay(widget, priority);
        // Emptied after use, so a queued overlay is asked for in one frame only.
        mQueue.clear();
        RecordingWidget::Draw(g);
    }
    std::vector<std::pair<Widget*, int>> mQueue;
};

TEST_F(WidgetManagerTest, OverlaysDrawInPriorityOrderBeforeHigherWidgets) {
    auto low = std::make_unique<OverlayWidget>(&mLog, "low");
    auto high = std::make_unique<OverlayWidget>(&mLog, "high");
    low->Resize(0, 0, 10, 10);
    high->Resize(0, 0, 10, 10);
    high->mPriority = 5;
    mManager->AddWidget(low.get());
    mManager->AddWidget(high.get());
    // Queued with the later one first, so the expected order can come only from the priorities.
    low->mQueue = {{low.get(), 7}, {high.get(), 2}};
    TakeLog();
    mManager->DrawScreen();
    // Priority 2 is below the 5 of "high", so that overlay comes before "high" draws; priority 7
    // has to wait until after it.
    EXPECT_EQ(TakeLog(), (Log{"low:draw", "high:overlay 2", "high:draw", "low:overlay 7"}));
    // Both widgets are locals and die before TearDown, so the manager must let go of them here.
    mManager->RemoveAllWidgets();
}

// A widget that says it drew only some parts of itself, or draws whole.
class PartsWidget : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    // Relative to the widget's own corner; the manager turns them into screen coordinates.
    std::vector<Rect> mParts;
    bool mByParts = true;
    // In parts mode it only reports the rectangles and paints nothing, as the test looks at the
    // reported area and not at pixels.
    void Draw(Graphics* g) override {
        if (!mByParts) RecordingWidget::Draw(g);
        else if (mWidgetManager) mWidgetManager->NoteDrawnParts(this, mParts);
    }
};

// What the widget drawn alone says it drew counts, in screen coordinates and over frames drawn but not yet taken;
// anything the manager cannot account for leaves the changed area unknown until the next take.
TEST_F(WidgetManagerTest, TheChangedAreaHoldsOnlyThePartsOfAWidgetDrawnAlone) {
    auto owned = std::make_unique<PartsWidget>(&mLog, "scene");
    PartsWidget* scene = owned.get();
    // The fixture takes over ownership and keeps the widget alive past the end of the test body;
    // the plain pointer stays valid.
    mOwned.push_back(std::move(owned));
    scene->Resize(10, 20, 400, 300);
    mManager->AddWidget(scene);
    std::vector<Rect> area;
    auto frame = [&](std::vector<Rect> parts) {
        scene->mParts = std::move(parts);
        scene->MarkDirty();
        mManager->DrawScreen();
    };
    frame({});
    EXPECT_FALSE(mManager->TakeChangedArea(area)) << "nothing is known before the first take";
    frame({Rect(0, 0, 5, 5)});
    frame({Rect(100, 50, 8, 8)});
    ASSERT_TRUE(mManager->TakeChangedArea(area));
    // Two frames were drawn since the last take, and both parts are there, moved by the widget's
    // position: 0 + 10 and 0 + 20, then 100 + 10 and 50 + 20.
    EXPECT_EQ(area, (std::vector<Rect>{Rect(10, 20, 5, 5), Rect(110, 70, 8, 8)}));
    // True with an empty list means that nothing changed, while false means that the change is
    // unknown.
    EXPECT_TRUE(mManager->TakeChangedArea(area));
    EXPECT_TRUE(area.empty()) << "nothing drawn since the last take";

    RecordingWidget* other = Make("other", 500, 0, 50, 50);
    RecordingWidget* child = Make("child", 5, 5, 10, 10);
    // spoil makes the next frame one whose area can't be known, and mend undoes it. drawnOver
    // marks the case that must act after the frame is drawn, too late for spoil.
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
        bool drawnOver = false;
    };
    const std::vector<Case> cases = {
        {"a frame drawn whole", [&] { scene->mByParts = false; }, [&] { scene->mByParts = true; }},
        {"another widget shown", [&] { mManager->AddWidget(other); }, [&] { mManager->RemoveWidget(other); }},
        {"a child shown", [&] { scene->AddWidget(child); }, [&] { scene->RemoveWidget(child); }},
        {"a drawing over the frame", [] {}, [] {}, true},
    };
    for (const Case& c : cases) {
        c.spoil();
        frame({Rect(1, 1, 2, 2)});
        if (c.drawnOver) mManager->mWholeFrame = true;
        EXPECT_FALSE(mManager->TakeChangedArea(area)) << c.what;
        c.mend();
        // The failed take started the count again, so only this part is expected, at (3 + 10, 3 +
        // 20), and nothing from the spoiled frame.
        frame({Rect(3, 3, 2, 2)});
        EXPECT_TRUE(mManager->TakeChangedArea(area)) << c.what;
        EXPECT_EQ(area, std::vector<Rect>{Rect(13, 23, 2, 2)}) << c.what;
    }
}

} // namespace
} // namespace VellTest
