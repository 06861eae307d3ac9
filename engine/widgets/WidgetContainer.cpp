/*
 * Keeps the tree of widgets: each container holds its children by ascending z-order, back to
 * front, and the update and draw walks follow that list. Adding, removing and moving a child go
 * through InsertAtZOrder and EraseChild, which keep the order and a running update walk intact.
 * Dirty marks climb to the root, and the root alone spreads them to overlapping siblings. Joining
 * or leaving the manager is passed down the subtree, and ModalFlags travel along the walks,
 * adjusted by each container for its own subtree.
 */
#include "engine/widgets/WidgetContainer.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"
#include <algorithm>
#include <iterator>
#include <vector>

namespace Vell {

// Applies the container's modification to both flag sets while the scope lives, so siblings walked
// later see the old flags. mIsOver is not saved: once a walk sets it, it holds for the rest of
// that walk.
WidgetContainer::FlagsModScope::FlagsModScope(ModalFlags& flags, const WidgetFlagsMod& mod)
    : mFlags(flags), mOldOver(flags.mOverFlags), mOldUnder(flags.mUnderFlags) {
    flags.mOverFlags = mod.Apply(flags.mOverFlags);
    flags.mUnderFlags = mod.Apply(flags.mUnderFlags);
}

WidgetContainer::FlagsModScope::~FlagsModScope() {
    mFlags.mOverFlags = mOldOver;
    mFlags.mUnderFlags = mOldUnder;
}

// Children are not deleted here; an owner such as ScrollbarWidget calls RemoveAllWidgets with
// doDelete first.
WidgetContainer::~WidgetContainer() { mWidgets.clear(); }

bool WidgetContainer::Intersects(const WidgetContainer* other) const {
    return other->mX + other->mWidth > mX && other->mY + other->mHeight > mY && other->mX < mX + mWidth &&
           other->mY < mY + mHeight;
}

// Z-order decides the place, and start only chooses among equals. In a list with orders 0, 0, 1, a
// new 0 becomes the first entry when started from begin, and lands between the second 0 and the 1
// when started from end.
void WidgetContainer::InsertAtZOrder(Widget* widget, WidgetList::iterator start) {
    auto it = start;
    while (it != mWidgets.end() && (*it)->mZOrder < widget->mZOrder) ++it;
    if (it != mWidgets.end() && ((*it)->mZOrder == widget->mZOrder || it == mWidgets.begin())) {
        mWidgets.insert(it, widget);
        return;
    }
    while (it != mWidgets.begin() && (*std::prev(it))->mZOrder > widget->mZOrder) --it;
    mWidgets.insert(it, widget);
}

// Moves a running update walk off the entry before it is erased. The flag then tells the walk not
// to advance again, which would skip a sibling.
void WidgetContainer::EraseChild(WidgetList::iterator it) {
    if (it == mUpdateIterator) {
        ++mUpdateIterator;
        mUpdateIteratorModified = true;
    }
    mWidgets.erase(it);
}

// A widget already here is ignored. It is not taken out of another parent's list, so the caller
// has to do that first. Without a manager the notification waits until this container joins one
// and AddedToManager hands it down.
void WidgetContainer::AddWidget(Widget* widget) {
    if (HasWidget(widget)) return;
    InsertAtZOrder(widget, mWidgets.end());
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager) {
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyWithBelow();
        mWidgetManager->RecheckMouseOver();
    }
    MarkDirty();
}

bool WidgetContainer::HasWidget(const Widget* widget) const {
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

namespace {

// Calls op for each child of node. The calls reach listeners, which may take children out of the list (the child
// itself, or a sibling they delete): the walk goes over a copy and skips, without touching it, every entry that has
// left the list meanwhile.
template <typename Op>
void ForEachChildStillThere(WidgetContainer* node, Op op) {
    const std::vector<Widget*> children(node->mWidgets.begin(), node->mWidgets.end());
    for (Widget* child : children)
        if (std::find(node->mWidgets.begin(), node->mWidgets.end(), child) != node->mWidgets.end()) op(child);
}

// The widgets whose detaching is under way: a listener that removes one of them again while it is told of the
// removal must not start the detaching over. Widgets live on the main thread only.
std::vector<Widget*> gDetaching;

} // namespace

// Takes the widget and its subtree out of the manager's care. The manager pointer is cleared last,
// so that RemovedFromManager overrides can still use it. The widget stays in its parent's list;
// RemoveWidget takes it out.
void WidgetContainer::DetachWidget(Widget* widget) {
    WidgetManager* manager = widget->mWidgetManager;
    if (!manager) return;
    if (std::find(gDetaching.begin(), gDetaching.end(), widget) != gDetaching.end()) return;
    gDetaching.push_back(widget);
    // The subtree stays together; it only leaves the manager, deepest first.
    ForEachChildStillThere(widget, [widget](Widget* child) { widget->DetachWidget(child); });
    manager->ReleaseWidgetRefs(widget);
    // These layers hold raw pointers, which would dangle once the widget is deleted.
    for (ModalLayer& layer : manager->mPreModalInfoList) {
        if (layer.mPrevModalWidget == widget) layer.mPrevModalWidget = nullptr;
        if (layer.mPrevFocusWidget == widget) layer.mPrevFocusWidget = nullptr;
    }
    widget->RemovedFromManager(manager);
    // While it is still in the list, so that what lay below it is drawn again.
    if (widget->mParent) widget->MarkDirtyWithBelow();
    widget->mWidgetManager = nullptr;
    gDetaching.erase(std::find(gDetaching.begin(), gDetaching.end(), widget));
}

// Ownership stays with the caller. If a handler removes the widget again during DetachWidget, that
// inner call finds the detaching under way, erases the entry and clears mParent; this call then
// finds nothing and returns.
void WidgetContainer::RemoveWidget(Widget* widget) {
    const auto it = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (it == mWidgets.end()) return;
    DetachWidget(widget);
    // A handler above may have moved or removed it meanwhile.
    const auto again = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (again == mWidgets.end()) return;
    EraseChild(again);
    widget->mParent = nullptr;
}

void WidgetContainer::RemoveAllWidgets(bool doDelete, bool recursive) {
    while (!mWidgets.empty()) {
        Widget* child = mWidgets.front();
        RemoveWidget(child);
        // A child that refused to leave would otherwise keep this loop going.
        if (!mWidgets.empty() && mWidgets.front() == child) EraseChild(mWidgets.begin());
        if (recursive) child->RemoveAllWidgets(doDelete, recursive);
        if (doDelete) delete child;
    }
}

// Walks in list order, parents before their children; whichever of a and b turns up first is the
// lower one, so a parent lies below its descendants. The found flag tells a real false from not
// having met either yet.
bool WidgetContainer::IsBelowHelper(const WidgetContainer* node, const Widget* a, const Widget* b,
                                    bool& found) const {
    for (const Widget* child : node->mWidgets) {
        if (child == a) {
            found = true;
            return true;
        }
        if (child == b) {
            found = true;
            return false;
        }
        const bool result = IsBelowHelper(child, a, b, found);
        if (found) return result;
    }
    return false;
}

bool WidgetContainer::IsBelow(const Widget* a, const Widget* b) const {
    bool found = false;
    return IsBelowHelper(this, a, b, found);
}

void WidgetContainer::MarkAllDirty() {
    MarkDirty();
    for (Widget* child : mWidgets) {
        // Set first, so that the MarkDirty inside the child's MarkAllDirty returns at once instead
        // of climbing to the root again.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

// The child keeps its parent and manager; only its place changes, and z-order still limits how far
// it can go. A reference that is not in the list has the same effect as Front.
void WidgetContainer::MoveChild(Widget* child, MoveTo where, Widget* reference) {
    const auto it = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (it == mWidgets.end()) return;
    EraseChild(it);
    auto start = mWidgets.end();
    if (where == MoveTo::Back) {
        start = mWidgets.begin();
    } else if (where == MoveTo::Behind || where == MoveTo::InFront) {
        start = std::find(mWidgets.begin(), mWidgets.end(), reference);
        if (where == MoveTo::InFront && start != mWidgets.end()) ++start;
    }
    InsertAtZOrder(child, start);
    child->ZOrderChanged();
}

void WidgetContainer::BringToFront(Widget* child) { MoveChild(child, MoveTo::Front, nullptr); }
void WidgetContainer::BringToBack(Widget* child) { MoveChild(child, MoveTo::Back, nullptr); }
void WidgetContainer::PutBehind(Widget* child, Widget* reference) { MoveChild(child, MoveTo::Behind, reference); }
void WidgetContainer::PutInFront(Widget* child, Widget* reference) { MoveChild(child, MoveTo::InFront, reference); }

Point WidgetContainer::GetAbsPos() const {
    Point p{mX, mY};
    if (mParent) {
        const Point parent = mParent->GetAbsPos();
        p.mX += parent.mX;
        p.mY += parent.mY;
    }
    return p;
}

void WidgetContainer::MarkDirty() {
    if (mParent) mParent->MarkChildDirty(this);
    else mDirty = true;
}

void WidgetContainer::MarkDirtyWithBelow() {
    if (mParent) mParent->MarkChildDirtyWithBelow(this);
    else mDirty = true;
}

void WidgetContainer::MarkChildDirty(WidgetContainer* child) {
    // A child already marked ends the recursion; otherwise overlapping siblings could mark each
    // other without end. For the same reason mDirty is set below before any sibling is visited.
    if (child->mDirty) return;
    MarkDirty();
    child->mDirty = true;
    if (mParent) return;
    // Only the root spreads marks sideways: what is drawn over the child must be drawn again.
    const auto it = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (it == mWidgets.end()) return;
    if (child->mHasAlpha) {
        MarkChildDirtyWithBelow(child);
        return;
    }
    for (auto above = std::next(it); above != mWidgets.end(); ++above)
        if ((*above)->mVisible && (*above)->Intersects(child)) MarkChildDirty(*above);
}

void WidgetContainer::MarkChildDirtyWithBelow(WidgetContainer* child) {
    MarkDirtyWithBelow();
    child->mDirty = true;
    if (mParent) return;
    const auto it = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (it == mWidgets.end()) return;
    // Only the part inside the root matters. The search downward ends at the first opaque sibling
    // that holds two opposite corners of it, since nothing behind that one shows through. A child
    // 20 wide at x 790 in a root 800 wide is cut to 10, so the corners lie at x 790 and 799.
    const Rect area = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    for (auto below = it; below != mWidgets.begin();) {
        Widget* sibling = *--below;
        if (!sibling->mVisible) continue;
        const bool opaque = !sibling->mHasAlpha && !sibling->mHasTransparencies;
        if (opaque && sibling->Contains(area.mX, area.mY) &&
            sibling->Contains(area.mX + area.mWidth - 1, area.mY + area.mHeight - 1)) {
            sibling->MarkDirty();
            break;
        }
        if (sibling->Intersects(child)) MarkChildDirty(sibling);
    }
    for (auto above = it; above != mWidgets.end(); ++above)
        if ((*above)->mVisible && (*above)->Intersects(child)) MarkChildDirty(*above);
}

void WidgetContainer::AddedToManager(WidgetManager* manager) {
    for (Widget* child : mWidgets) {
        // Set before the call, so that the child's override already finds its manager. An override
        // has to call this version for its own children to be reached.
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
    }
    MarkDirty();
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager) {
    ForEachChildStillThere(this, [manager](Widget* child) {
        manager->ReleaseWidgetRefs(child);
        child->RemovedFromManager(manager);
        child->mWidgetManager = nullptr;
    });
    if (manager->mPopup == this) manager->mPopup = nullptr;
}

void WidgetContainer::UpdateAll(ModalFlags& flags) {
    FlagsModScope scope(flags, mWidgetFlagsMod);
    const int effective = flags.GetFlags();
    if (effective & WIDGETFLAGS_MARK_DIRTY) MarkDirty();
    WidgetManager* manager = mWidgetManager;
    if (!manager) return;
    // The stored count lets Update run once per manager tick, even if a walk reaches this
    // container again.
    if ((effective & WIDGETFLAGS_UPDATE) && mLastWMUpdateCount != manager->mUpdateCnt) {
        mLastWMUpdateCount = manager->mUpdateCnt;
        Update();
    }
    // The walk position is a member so that a removal or z-order move during a child's update keeps it valid.
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        if (child == manager->mBaseModalWidget) flags.mIsOver = true;
        child->UpdateAll(flags);
        if (!mUpdateIteratorModified && mUpdateIterator != mWidgets.end()) ++mUpdateIterator;
    }
    mUpdateIteratorModified = true;
}

int WidgetContainer::QuietUpdatesAll() const {
    // The smallest count in the subtree wins: one scroll bar that is paging gives 0, which makes
    // the whole tree give 0 and ends the search.
    int quiet = QuietUpdates();
    for (const WidgetContainer* child : mWidgets) {
        if (quiet <= 0) break;
        quiet = std::min(quiet, child->QuietUpdatesAll());
    }
    return quiet;
}

void WidgetContainer::UpdateFAll(ModalFlags& flags, float fraction) {
    FlagsModScope scope(flags, mWidgetFlagsMod);
    WidgetManager* manager = mWidgetManager;
    // Unlike Update, this has no once-per-tick guard and also runs without a manager.
    if (flags.GetFlags() & WIDGETFLAGS_UPDATE) UpdateF(fraction);
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        if (manager && child == manager->mBaseModalWidget) flags.mIsOver = true;
        child->UpdateFAll(flags, fraction);
        if (!mUpdateIteratorModified && mUpdateIterator != mWidgets.end()) ++mUpdateIterator;
    }
    mUpdateIteratorModified = true;
}

void WidgetContainer::DrawAll(ModalFlags& flags, Graphics* g) {
    WidgetManager* manager = mWidgetManager;
    if (manager && mPriority > manager->mMinDeferredOverlayPriority) manager->FlushDeferredOverlays(mPriority);
    FlagsModScope scope(flags, mWidgetFlagsMod);
    const int effective = flags.GetFlags();
    if (mClip && (effective & WIDGETFLAGS_CLIP)) g->ClipRect(0, 0, mWidth, mHeight);
    if (mWidgets.empty()) {
        if (effective & WIDGETFLAGS_DRAW) Draw(g);
        return;
    }
    if (effective & WIDGETFLAGS_DRAW) {
        g->PushState();
        Draw(g);
        g->PopState();
    }
    for (Widget* child : mWidgets) {
        if (!child->mVisible) continue;
        if (manager && child == manager->mBaseModalWidget) flags.mIsOver = true;
        // A copy for each child, so that its translation and clip do not reach the next sibling.
        Graphics childG(*g);
        childG.Translate(child->mX, child->mY);
        child->DrawAll(flags, &childG);
        // Hidden children are skipped above and keep their mark.
        child->mDirty = false;
    }
}

// The list is iterated directly, so DisplayChanged must not add or remove children of a container
// that is being walked.
void WidgetContainer::DisplayChangedAll() {
    DisplayChanged();
    for (Widget* child : mWidgets) child->DisplayChangedAll();
}

} // namespace Vell
