#pragma once
// The base of every on-screen element and of the root: children in drawing order (first = bottom), z-order bands,
// dirty marks that climb to the root and spread sideways there, and the update and draw walks of every tick.
#include "engine/graphics/Rect.h"
#include <climits>
#include <list>

namespace Vell {

class Graphics;
class Widget;
class WidgetManager;

// Widget flags.
enum WidgetFlags : int {
    WIDGETFLAGS_UPDATE = 0x01,
    WIDGETFLAGS_MARK_DIRTY = 0x02,
    WIDGETFLAGS_DRAW = 0x04,
    WIDGETFLAGS_CLIP = 0x08,
    WIDGETFLAGS_ALLOW_MOUSE = 0x10,
    WIDGETFLAGS_ALLOW_FOCUS = 0x20,
};

// Applied to inherited flags: effective = (inherited OR add) AND NOT remove.
struct WidgetFlagsMod {
    int mAddFlags = 0;
    int mRemoveFlags = 0;
    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

// Passed down the update and draw walks: the flags for widgets above the modal widget, those below it, and
// whether the walk has reached the modal widget yet.
struct ModalFlags {
    int mOverFlags = 0;
    int mUnderFlags = 0;
    bool mIsOver = true;
    int GetFlags() const { return mIsOver ? mOverFlags : mUnderFlags; }
};

class WidgetContainer {
public:
    using WidgetList = std::list<Widget*>;

    WidgetList mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    bool mUpdateIteratorModified = false;
    WidgetList::iterator mUpdateIterator = mWidgets.begin();
    int mLastWMUpdateCount = 0;
    int mUpdateCnt = 0;
    bool mDirty = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mHasAlpha = false;
    bool mClip = true;
    WidgetFlagsMod mWidgetFlagsMod;
    int mPriority = 0;
    int mZOrder = 0;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual ~WidgetContainer();
    virtual Rect GetRect() const { return Rect(mX, mY, mWidth, mHeight); }
    virtual bool Intersects(const WidgetContainer* other) const;
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(const Widget* widget) const;
    virtual void ReleaseWidgetRefs(Widget* /*widget*/) {}
    virtual void RemoveAllWidgets(bool doDelete = false, bool recursive = false);
    virtual void SetFocus(Widget* /*widget*/) {}
    virtual bool IsBelow(const Widget* a, const Widget* b) const;
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* child);
    virtual void BringToBack(Widget* child);
    virtual void PutBehind(Widget* child, Widget* reference);
    virtual void PutInFront(Widget* child, Widget* reference);
    virtual Point GetAbsPos() const;
    virtual void MarkChildDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkChildDirtyWithBelow(WidgetContainer* child);
    virtual void MarkDirtyWithBelow();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update() { ++mUpdateCnt; }
    // How many of the coming updates may run late, several at once, without anything seen or heard changing: updates
    // that only count. 0 when the very next one may change something, kQuietForever when none will. A widget whose
    // Update changes what it shows over time (a blink, a fade, a repeat) tells here when it next will; the main loop
    // of an application with nothing to do sleeps until then.
    static constexpr int kQuietForever = INT_MAX;
    virtual int QuietUpdates() const { return kQuietForever; }
    // The least over this node and everything below it.
    int QuietUpdatesAll() const;
    virtual void UpdateAll(ModalFlags& flags);
    virtual void UpdateF(float /*fraction*/) {}
    virtual void UpdateFAll(ModalFlags& flags, float fraction);
    virtual void Draw(Graphics* /*g*/) {}
    virtual void DrawAll(ModalFlags& flags, Graphics* g);
    virtual void DisplayChangedAll();
    virtual void DisplayChanged() {}

protected:
    // Applies this node's flags mod to both masks for the node's subtree and restores them on leaving.
    class FlagsModScope {
    public:
        FlagsModScope(ModalFlags& flags, const WidgetFlagsMod& mod);
        ~FlagsModScope();
        FlagsModScope(const FlagsModScope&) = delete;
        FlagsModScope& operator=(const FlagsModScope&) = delete;

    private:
        ModalFlags& mFlags;
        int mOldOver, mOldUnder;
    };

    // Insertion by z order, from a start position (see AddWidget).
    void InsertAtZOrder(Widget* widget, WidgetList::iterator start);
    // Takes a child out of the list, keeping the update walk valid.
    void EraseChild(WidgetList::iterator it);
    void DetachWidget(Widget* widget);
    enum class MoveTo { Front, Back, Behind, InFront };
    void MoveChild(Widget* child, MoveTo where, Widget* reference);
    bool IsBelowHelper(const WidgetContainer* node, const Widget* a, const Widget* b, bool& found) const;
};

} // namespace Vell
