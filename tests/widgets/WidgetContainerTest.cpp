// The widget tree: z-order bands, the update walk under removals, dirty marks and the modal flags of both walks.
#include "tests/widgets/WidgetTestSupport.h"

namespace VellTest {
namespace {

// Checks the tree mostly by looking straight at the manager's child list and the dirty marks. The
// list runs in drawing order, the widget at the back first, and the update walk follows the same
// order.
class WidgetContainerTest : public WidgetFixture {
protected:
    // The cast is unchecked, so this may be used only while every top-level widget is a
    // RecordingWidget.
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (Widget* w : mManager->mWidgets) names.push_back(static_cast<RecordingWidget*>(w)->mName);
        return names;
    }
    // Clears the manager and its direct children only; marks on deeper widgets stay and must be
    // cleared by the test.
    void ClearDirty() {
        mManager->mDirty = false;
        for (Widget* w : mManager->mWidgets) w->mDirty = false;
    }
};

TEST_F(WidgetContainerTest, ChildrenTakeTheirPlaceByZOrderBand) {
    // The last argument is the z-order, repeated as the digit in the name.
    AddTop("a0", 0, 0, 1, 1, 0);
    RecordingWidget* b = AddTop("b5", 0, 0, 1, 1, 5);
    RecordingWidget* c = AddTop("c5", 0, 0, 1, 1, 5);
    AddTop("d5", 0, 0, 1, 1, 5);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a0", "b5", "c5", "d5"}));
    // Added last, but its band puts it after 0 and before 5. Widgets of equal z-order keep the
    // order in which they were added.
    AddTop("e3", 0, 0, 1, 1, 3);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a0", "e3", "b5", "c5", "d5"}));
    // The back means the back of its own band: "d5" passes the other fives but stays in front of
    // "e3".
    mManager->BringToBack(static_cast<Widget*>(mManager->mWidgets.back()));
    EXPECT_EQ(Order(), (std::vector<std::string>{"a0", "e3", "d5", "b5", "c5"}));
    mManager->PutInFront(b, c);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a0", "e3", "d5", "c5", "b5"}));
    // "c5" is asked to go behind "a0" and gets only as far as the first place among the fives.
    mManager->PutBehind(c, static_cast<Widget*>(mManager->mWidgets.front()));  // the band wins over the reference
    EXPECT_EQ(Order(), (std::vector<std::string>{"a0", "e3", "c5", "d5", "b5"}));
    AddTop("low", 0, 0, 1, 1, -1);
    EXPECT_EQ(Order().front(), "low");

    // Twice added stays once; removing a stranger does nothing.
    mManager->AddWidget(b);
    // Six are the five from before plus "low"; adding "b5" again must not make it seven.
    EXPECT_EQ(mManager->mWidgets.size(), 6u);
    mManager->RemoveWidget(Make("stranger", 0, 0, 1, 1));
    EXPECT_EQ(mManager->mWidgets.size(), 6u);
}

TEST_F(WidgetContainerTest, UpdateWalkSurvivesRemovalsDuringIt) {
    RecordingWidget* a = AddTop("a", 0, 0, 1, 1);
    RecordingWidget* b = AddTop("b", 0, 0, 1, 1);
    RecordingWidget* c = AddTop("c", 0, 0, 1, 1);
    RecordingWidget* d = AddTop("d", 0, 0, 1, 1);
    // "b" leaves before its turn and so gets no update, even in this frame. "c" leaves during its
    // own turn, and "d" after it must be neither skipped nor updated twice.
    a->mOnUpdate = [&] { mManager->RemoveWidget(b); };      // a later sibling
    c->mOnUpdate = [&] { mManager->RemoveWidget(c); };      // itself
    TakeLog();
    mManager->UpdateFrame();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:update", "c:update", "d:update"}));
    mManager->UpdateFrame();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:update", "d:update"}));
    EXPECT_EQ(d->mUpdates, 2);
}

TEST_F(WidgetContainerTest, DirtyMarksSpreadToOverlappingWidgetsAboveOnly) {
    RecordingWidget* bottom = AddTop("bottom", 0, 0, 100, 100);
    RecordingWidget* middle = AddTop("middle", 50, 50, 100, 100);
    // "middle" reaches to pixel 149 and "top" starts at 140, so they share 10 by 10 pixels;
    // "bottom" ends at 99 and is linked to "top" only through "middle".
    RecordingWidget* top = AddTop("top", 140, 140, 20, 20);  // overlaps middle only
    // It starts at x = 100, right after the last column of "bottom"; edges that only touch are no
    // overlap.
    RecordingWidget* apart = AddTop("apart", 100, 0, 10, 10);  // touches bottom's edge only
    ClearDirty();
    bottom->MarkDirty();
    EXPECT_TRUE(bottom->mDirty);
    EXPECT_TRUE(middle->mDirty);
    EXPECT_TRUE(top->mDirty);  // transitively
    EXPECT_FALSE(apart->mDirty);
    EXPECT_TRUE(mManager->mDirty);

    // Nested: the parent climbs, siblings stay clean.
    RecordingWidget* child1 = Make("child1", 0, 0, 10, 10);
    RecordingWidget* child2 = Make("child2", 0, 0, 10, 10);
    apart->AddWidget(child1);
    apart->AddWidget(child2);
    ClearDirty();
    // ClearDirty doesn't reach these nested widgets.
    child1->mDirty = child2->mDirty = false;
    child1->MarkDirty();
    EXPECT_TRUE(child1->mDirty);
    EXPECT_TRUE(apart->mDirty);
    // Both children have the same rectangle, yet the mark doesn't pass between them. The marked
    // parent draws its children along with itself.
    EXPECT_FALSE(child2->mDirty);
    EXPECT_FALSE(bottom->mDirty);
}

TEST_F(WidgetContainerTest, HidingRedrawsBelowDownToTheFirstOpaqueCover) {
    RecordingWidget* deepest = AddTop("deepest", 0, 0, 200, 200);
    RecordingWidget* cover = AddTop("cover", 0, 0, 200, 200);
    RecordingWidget* seeThrough = AddTop("seeThrough", 0, 0, 200, 200);
    // Something that shows through can't end the walk downwards, so "cover" has to be redrawn as
    // well. "cover" is opaque and hides what lies beneath, so "deepest" stays clean.
    seeThrough->mHasTransparencies = true;
    RecordingWidget* popup = AddTop("popup", 20, 20, 50, 50);
    ClearDirty();
    popup->SetVisible(false);
    EXPECT_TRUE(seeThrough->mDirty);
    EXPECT_TRUE(cover->mDirty);
    EXPECT_FALSE(deepest->mDirty);

    ClearDirty();
    cover->Resize(0, 0, 200, 200);  // the same rectangle marks nothing
    EXPECT_FALSE(cover->mDirty);
    EXPECT_FALSE(mManager->mDirty);
}

TEST_F(WidgetContainerTest, WidgetsDrawnBeforeTheModalWidgetGetTheUnderFlags) {
    RecordingWidget* below = AddTop("below", 0, 0, 10, 10);
    RecordingWidget* below2 = AddTop("below2", 0, 0, 10, 10);
    RecordingWidget* modal = AddTop("modal", 0, 0, 10, 10);
    RecordingWidget* above = AddTop("above", 0, 0, 10, 10);
    // Takes the update flag away from what is drawn before "modal"; "modal" itself and "above"
    // keep it.
    mManager->PushModalLayerFlags(modal, WidgetFlagsMod{0, WIDGETFLAGS_UPDATE});
    mManager->UpdateFrame();
    EXPECT_EQ(below->mUpdates, 0);
    EXPECT_EQ(below2->mUpdates, 0);
    EXPECT_EQ(modal->mUpdates, 1);
    EXPECT_EQ(above->mUpdates, 1);

    // A node's own flags mod reaches its subtree only.
    RecordingWidget* child = Make("child", 0, 0, 5, 5);
    modal->AddWidget(child);
    modal->mWidgetFlagsMod.mRemoveFlags = WIDGETFLAGS_UPDATE;
    mManager->UpdateFrame();
    EXPECT_EQ(child->mUpdates, 0);
    // "above" is a sibling of "modal", so the flags removed inside "modal" don't touch it.
    EXPECT_EQ(above->mUpdates, 2);
    mManager->PopModalLayer(modal);
    mManager->UpdateFrame();
    // The first update "below" gets: popping the layer gives the flag back.
    EXPECT_EQ(below->mUpdates, 1);
}

TEST_F(WidgetContainerTest, IsBelowWalksDepthFirstInDrawingOrder) {
    RecordingWidget* a = AddTop("a", 0, 0, 1, 1);
    RecordingWidget* b = AddTop("b", 0, 0, 1, 1);
    RecordingWidget* aChild = Make("aChild", 0, 0, 1, 1);
    a->AddWidget(aChild);
    // "aChild" counts as below "b" because its parent's whole subtree is drawn before "b".
    EXPECT_TRUE(mManager->IsBelow(aChild, b));
    EXPECT_FALSE(mManager->IsBelow(b, aChild));
    // For widgets that are not in the tree the answer is false.
    EXPECT_FALSE(mManager->IsBelow(Make("x", 0, 0, 1, 1), Make("y", 0, 0, 1, 1)));
}

TEST_F(WidgetContainerTest, DetachingSurvivesChildrenLeavingDuringIt) {
    RecordingWidget* parent = AddTop("parent", 0, 0, 100, 100);
    RecordingWidget* a = Make("a", 0, 0, 1, 1);
    RecordingWidget* b = Make("b", 0, 0, 1, 1);
    // Made with plain new, not Make, because a callback below deletes it; the fixture must not own
    // it too.
    auto* c = new RecordingWidget(&mLog, "c");
    RecordingWidget* d = Make("d", 0, 0, 1, 1);
    for (Widget* child : {static_cast<Widget*>(a), static_cast<Widget*>(b), static_cast<Widget*>(c),
                          static_cast<Widget*>(d)})
        parent->AddWidget(child);
    // Told of the removal, one child deletes a sibling still waiting its turn and another takes itself out.
    a->mOnRemoved = [&] {
        // A further removal notice finds c already null and can't delete it twice.
        if (!c) return;
        parent->RemoveWidget(c);
        delete std::exchange(c, nullptr);
    };
    b->mOnRemoved = [&] { parent->RemoveWidget(b); };
    mManager->RemoveWidget(parent);
    EXPECT_EQ(parent->mWidgetManager, nullptr);
    for (Widget* left : parent->mWidgets) EXPECT_EQ(left->mWidgetManager, nullptr);
    // "c" and "b" took themselves out of the list; being detached from the manager doesn't empty
    // the parent or change the order of those left.
    EXPECT_EQ(parent->mWidgets, (WidgetContainer::WidgetList{a, d}));  // the others stay with their parent
}

TEST_F(WidgetContainerTest, RemoveAllWidgetsCanDeleteTheWholeTree) {
    // Not owned by the fixture, since the call under test deletes them.
    auto* parent = new RecordingWidget(&mLog, "parent");
    auto* child = new RecordingWidget(&mLog, "child");
    parent->AddWidget(child);
    mManager->AddWidget(parent);
    // The child was added first, so it learns of the manager only when its parent joins.
    EXPECT_EQ(child->mWidgetManager, mManager.get());
    // With both arguments true the child is deleted along with its parent. Called without
    // arguments, as in other tests, it leaves the widgets to their owners.
    mManager->RemoveAllWidgets(true, true);  // ASan reports a leak or double delete
    EXPECT_TRUE(mManager->mWidgets.empty());
}

} // namespace
} // namespace VellTest
