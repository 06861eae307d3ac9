/*
 * Runs the root of the widget tree: it turns ticks, mouse and key input and application focus
 * changes into calls on the widgets. Update, draw and hit testing share one set of flags, which
 * the modal layer and the loss of application focus both cut down. Drawing goes over the dirty
 * top-level widgets from bottom to top, then over the overlays they queued, and records which
 * parts of the image changed. Mouse routing rests on the hovered widget, the widget holding the
 * press and its held buttons. Widget callbacks may come back into the manager, so a pointer to a
 * widget that loses its role is cleared before that widget is told.
 */
#include "engine/widgets/WidgetManager.h"
#include "engine/app/VellAppBase.h"
#include "engine/display/DDImage.h"
#include "engine/foundation/PerfTimer.h"
#include "engine/graphics/Graphics.h"
#include <algorithm>

namespace Vell {

namespace {

constexpr int kKeyTab = WIDGET_KEY_TAB;
constexpr int kKeyControl = WIDGET_KEY_CONTROL;
// Keys 0 to 254 are recorded in mKeyDown; KeyDown and KeyUp still pass other codes to the focus
// widget, unrecorded.
constexpr int kKeyCount = 255;

} // namespace

// The application may be null; DrawScreen then draws as if there were no 3D acceleration.
WidgetManager::WidgetManager(VellAppBase* app) : mApp(app) {
    mWidgetManager = this;
}

WidgetManager::~WidgetManager() {
    // Widgets outlive the manager only detached, so none of them keeps a pointer to it.
    RemoveAllWidgets(false, false);
}

// The logical size counts the game rect's offset on both sides: a game rect 800 wide at x = 10
// gives mWidth = 820.
void WidgetManager::Resize(const Rect& windowRect, const Rect& gameRect) {
    mWindowRect = windowRect;
    mGameRect = gameRect;
    mWidth = gameRect.mWidth + 2 * gameRect.mX;
    mHeight = gameRect.mHeight + 2 * gameRect.mY;
}

int WidgetManager::GetWidgetFlags() const {
    return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

// The under mask is derived from the over mask, so the lost-focus change reaches both. With a
// modal widget the walk starts in the under state and switches on reaching it; without one
// everything counts as over.
ModalFlags WidgetManager::BuildModalFlags() const {
    ModalFlags flags;
    flags.mOverFlags = GetWidgetFlags();
    flags.mUnderFlags = mBelowModalFlagsMod.Apply(flags.mOverFlags);
    flags.mIsOver = mBaseModalWidget == nullptr;
    return flags;
}

// Returns whether the tree needs drawing after the tick.
bool WidgetManager::UpdateFrame() {
    PerfScope perf("WidgetManager::UpdateFrame");
    ModalFlags flags = BuildModalFlags();
    // The manager's own Update never runs: its last update count always matches.
    ++mUpdateCnt;
    mLastWMUpdateCount = mUpdateCnt;
    UpdateAll(flags);
    return mDirty;
}

bool WidgetManager::UpdateFrameF(float fraction) {
    PerfScope perf("WidgetManager::UpdateFrame");
    ModalFlags flags = BuildModalFlags();
    UpdateFAll(flags, fraction);
    return mDirty;
}

bool WidgetManager::DrawScreen() {
    PerfScope perf("WidgetManager::DrawScreen");
    ModalFlags flags = BuildModalFlags();
    const int dirtyCount = static_cast<int>(
        std::count_if(mWidgets.begin(), mWidgets.end(), [](const Widget* w) { return w->mDirty; }));
    mDeferredOverlayWidgets.clear();
    mMinDeferredOverlayPriority = kNoOverlay;

    // A widget qualifies as the sole one only if exactly one top-level widget is visible; a second
    // one resets the pointer to null.
    mSoleWidget = nullptr;
    int visible = 0;
    for (const Widget* widget : mWidgets)
        if (widget->mVisible && ++visible == 1) mSoleWidget = widget;
    if (visible != 1) mSoleWidget = nullptr;

    mPartsNoted = false;
    // Compared again at the end, to see whether any overlay was queued during this draw.
    const int overlayRequests = mOverlayRequests;
    int widgetsDrawn = 0;

    Graphics screen(mImage);
    // Set only while this method draws; DrawsScreen, NoteDrawnParts and FlushDeferredOverlays take
    // a null mCurG to mean that no screen draw is running.
    mCurG = &screen;
    auto* surface = dynamic_cast<DDImage*>(mImage);
    // Only a DDImage is locked. Drawing goes on if the lock fails, and the unlock is then skipped.
    const bool locked = surface && surface->Lock();

    bool drew = false;
    if (dirtyCount > 0 && mImage) {
        Graphics game(screen);
        game.Translate(-mGameRect.mX, -mGameRect.mY);
        const bool is3D = mApp && mApp->Is3DAccelerated();
        // A copy, since drawing may remove widgets from the list.
        const std::vector<Widget*> widgets(mWidgets.begin(), mWidgets.end());
        for (Widget* widget : widgets) {
            // Switched before the modal widget itself is drawn, so that it and everything above it
            // use the over flags. This must also happen when the modal widget is not dirty.
            if (widget == mBaseModalWidget) flags.mIsOver = true;
            if (widget->mDirty && widget->mVisible) {
                Graphics g(game);
                g.Translate(widget->mX, widget->mY);
                g.SetFastStretch(!is3D);
                g.SetLinearBlend(is3D);
                widget->DrawAll(flags, &g);
                drew = true;
                ++widgetsDrawn;
            }
            // Hidden widgets lose their mark too, though nothing was drawn for them.
            widget->mDirty = false;
        }
    }
    // The bound is the largest priority, so the whole queue is drawn. This has to come before the
    // unlock and before mCurG is cleared, since overlays draw through both.
    FlushDeferredOverlays(kNoOverlay);
    if (locked) surface->Unlock();
    mCurG = nullptr;
    // Without an image nothing reached the screen, so a pending whole-frame mark stays for the
    // next draw.
    if (mImage) {
        mDrawnSoleWidget = mSoleWidget;
        mWholeFrame = false;
    }
    // The noted parts describe the change only if one widget drew and no overlay was queued. Any
    // other drawing makes the area unknown until TakeChangedArea resets it; a call that drew
    // nothing leaves the record as it was.
    if (mPartsNoted && widgetsDrawn == 1 && mOverlayRequests == overlayRequests)
        mChangedArea.insert(mChangedArea.end(), mNotedParts.begin(), mNotedParts.end());
    else if (drew || mOverlayRequests != overlayRequests)
        mChangedAreaKnown = false;
    return drew;
}

void WidgetManager::NoteDrawnParts(const Widget* widget, const std::vector<Rect>& parts) {
    // Children and overlays draw after the widget, wherever they like: only a widget drawing alone can say.
    const bool alone = widget == mSoleWidget &&
                       std::none_of(widget->mWidgets.begin(), widget->mWidgets.end(),
                                    [](const Widget* child) { return child->mVisible; });
    if (!mCurG || !alone) return;
    mPartsNoted = true;
    // A later call within the same draw replaces the earlier parts instead of adding to them.
    mNotedParts.clear();
    // Moves widget coordinates to image coordinates with the same shifts DrawScreen applies: a
    // part at (5, 5) of a widget at (100, 50), with the game rect at (10, 0), lands at (95, 55).
    for (const Rect& part : parts)
        mNotedParts.push_back(Rect(part.mX + widget->mX - mGameRect.mX, part.mY + widget->mY - mGameRect.mY,
                                   part.mWidth, part.mHeight));
}

// Hands over the areas gathered since the last call and starts a new record. On false the list is
// not the full change, and the caller must treat the whole image as changed. mWholeFrame is not
// reset here but by DrawScreen.
bool WidgetManager::TakeChangedArea(std::vector<Rect>& area) {
    const bool known = mChangedAreaKnown && !mWholeFrame;
    area.swap(mChangedArea);
    mChangedArea.clear();
    mChangedAreaKnown = true;
    return known;
}

// Tells drawing to the screen image from a widget drawing into some other image, even in the
// middle of DrawScreen.
bool WidgetManager::DrawsScreen(const Graphics* g) const { return mCurG && g && g->mDestImage == mImage; }

void WidgetManager::MarkAllDirty() {
    mWholeFrame = true;
    WidgetContainer::MarkAllDirty();
}

void WidgetManager::AddDeferredOverlay(Widget* widget, int priority) {
    ++mOverlayRequests;
    mDeferredOverlayWidgets.push_back({widget, priority});
    // The lowest queued priority is where the next flush starts.
    mMinDeferredOverlayPriority = std::min(mMinDeferredOverlayPriority, priority);
}

// Draws one priority per pass, lowest first, and finds the next one on the way. The bound decides
// whether another pass follows: with priorities 0 and 2 queued and a bound of 2, the pass for 0
// runs and 2 stays queued for a later flush.
void WidgetManager::FlushDeferredOverlays(int bound) {
    if (!mCurG) return;
    for (;;) {
        const int current = mMinDeferredOverlayPriority;
        int next = kNoOverlay;
        // By index: an overlay may queue another while it draws.
        for (std::size_t i = 0; i < mDeferredOverlayWidgets.size(); ++i) {
            OverlayRequest& request = mDeferredOverlayWidgets[i];
            if (!request.mWidget) continue;
            if (request.mPriority != current) {
                next = std::min(next, request.mPriority);
                continue;
            }
            Widget* widget = request.mWidget;
            // Emptied before the draw so that no later pass or nested flush draws it again. The
            // reference must not be used after the draw, which may grow the container.
            request.mWidget = nullptr;
            Graphics g(*mCurG);
            g.Translate(-mGameRect.mX, -mGameRect.mY);
            g.Translate(widget->mX, widget->mY);
            g.SetFastStretch(!g.mIs3D);
            g.SetLinearBlend(g.mIs3D);
            widget->DrawOverlayPriority(&g, current);
        }
        // An overlay queued during the pass sits at the end, where the loop still reached it, so
        // next already accounts for it.
        mMinDeferredOverlayPriority = next;
        if (next == kNoOverlay) {
            mDeferredOverlayWidgets.clear();
            return;
        }
        if (next >= bound) return;
    }
}

// ----- mouse

void WidgetManager::RemapMouse(int& x, int& y) const {
    if (mWindowRect.mWidth <= 0 || mWindowRect.mHeight <= 0) return;
    x = (x - mWindowRect.mX) * mGameRect.mWidth / mWindowRect.mWidth + mGameRect.mX;
    y = (y - mWindowRect.mY) * mGameRect.mHeight / mWindowRect.mHeight + mGameRect.mY;
}

// The inverse of RemapMouse: 400 goes back to 400 * 1600 / 800 + 100 = 900. Integer division drops
// remainders, so not every point survives the round trip.
void WidgetManager::UnmapMouse(int& x, int& y) const {
    if (mGameRect.mWidth <= 0 || mGameRect.mHeight <= 0) return;
    x = (x - mGameRect.mX) * mWindowRect.mWidth / mGameRect.mWidth + mWindowRect.mX;
    y = (y - mGameRect.mY) * mWindowRect.mHeight / mGameRect.mHeight + mWindowRect.mY;
}

// Searches from the top down, and a widget's children before the widget itself. Children are tried
// without testing the parent's rect, so they can be hit outside it. A child that is hidden or
// lacks the mouse flag takes its whole subtree out of the search. localX and localY are written
// only on a hit.
Widget* WidgetManager::FindWidgetIn(WidgetContainer* container, int flags, int x, int y, int& localX,
                                    int& localY) {
    bool belowModal = false;
    for (auto it = container->mWidgets.rbegin(); it != container->mWidgets.rend(); ++it) {
        Widget* child = *it;
        int childFlags = child->mWidgetFlagsMod.Apply(flags);
        if (belowModal) childFlags = mBelowModalFlagsMod.Apply(childFlags);
        if ((childFlags & WIDGETFLAGS_ALLOW_MOUSE) && child->mVisible) {
            if (Widget* inside = FindWidgetIn(child, childFlags, x - child->mX, y - child->mY, localX, localY))
                return inside;
            if (child->mMouseVisible && child->GetInsetRect().Contains(x, y) &&
                child->HitTest(x - child->mX, y - child->mY)) {
                localX = x - child->mX;
                localY = y - child->mY;
                return child;
            }
        }
        // Set after the modal child was tried, so only the siblings beneath it get the reduced
        // flags; their subtrees inherit them through childFlags.
        if (child == mBaseModalWidget) belowModal = true;
    }
    return nullptr;
}

Widget* WidgetManager::GetAnyWidgetAt(int x, int y, int* localX, int* localY) {
    int lx = 0, ly = 0;
    Widget* found = FindWidgetIn(this, mWidgetFlagsMod.Apply(GetWidgetFlags()), x, y, lx, ly);
    if (localX) *localX = lx;
    if (localY) *localY = ly;
    return found;
}

// A disabled widget yields null rather than the widget behind it, so it still blocks the mouse.
Widget* WidgetManager::GetWidgetAt(int x, int y, int* localX, int* localY) {
    Widget* found = GetAnyWidgetAt(x, y, localX, localY);
    return found && found->mDisabled ? nullptr : found;
}

void WidgetManager::MouseEnterWidget(Widget* widget) {
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mDoHoverHint) widget->ShowHoverHint(true);
}

void WidgetManager::MouseLeaveWidget(Widget* widget) {
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mDoHoverHint) widget->ShowHoverHint(false);
}

void WidgetManager::MouseMoveOrDrag(int x, int y) {
    if (mHeldButtons != 0) {
        MouseDrag(x, y);
    } else {
        mMouseIn = true;
        MouseMove(x, y);
    }
}

// Leave comes before enter, and a newly entered widget gets a move at once. With the same widget
// and the same point nothing is sent, so the call can be repeated to recheck the hover.
void WidgetManager::MouseMove(int x, int y) {
    const bool moved = x != mLastMouseX || y != mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int lx = 0, ly = 0;
    Widget* widget = GetWidgetAt(x, y, &lx, &ly);
    if (widget != mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        if (old) MouseLeaveWidget(old);
        mOverWidget = widget;
        if (widget) {
            MouseEnterWidget(widget);
            widget->MouseMove(lx, ly);
        }
    } else if (moved && widget) {
        widget->MouseMove(lx, ly);
    }
}

void WidgetManager::MouseDrag(int x, int y) {
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    // While a button is held, only the holder may count as hovered.
    if (mOverWidget && mOverWidget != mLastDownWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        MouseLeaveWidget(old);
    }
    Widget* holder = mLastDownWidget;
    if (!holder) return;
    // The holder gets the drag wherever the pointer is, so its local point can be negative or
    // beyond its size.
    const Point abs = holder->GetAbsPos();
    holder->MouseDrag(x - abs.mX, y - abs.mY);
    if (GetWidgetAt(x, y) == holder) {
        if (!mOverWidget) {
            mOverWidget = holder;
            MouseEnterWidget(holder);
        }
    } else if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        MouseLeaveWidget(old);
    }
}

// The move comes first, so a widget is entered before it is pressed. The popup is closed before
// the second lookup, so the press goes to what lies beneath it.
void WidgetManager::MouseDown(int x, int y, int clickCode) {
    const int bit = ButtonFlag(clickCode);
    mButtonsDown |= bit;
    MouseMove(x, y);
    if (mPopup && !mPopup->Contains(x, y)) RemovePopup();
    int lx = 0, ly = 0;
    Widget* widget = GetWidgetAt(x, y, &lx, &ly);
    if (mLastDownWidget) {
        // The holder keeps every event; with nothing under the pointer the point is relative to the holder.
        if (!widget) {
            const Point abs = mLastDownWidget->GetAbsPos();
            lx = x - abs.mX;
            ly = y - abs.mY;
        }
        widget = mLastDownWidget;
    }
    // mButtonsDown follows the buttons themselves; mHeldButtons holds the presses whose release is
    // still owed to the holder. The bit is set even when no widget was hit, which makes the
    // following moves count as drags.
    mHeldButtons |= bit;
    mLastDownWidget = widget;
    if (!widget) return;
    if (widget->WantsFocus()) SetFocus(widget);
    widget->mIsDown = true;
    widget->MouseDownCode(lx, ly, clickCode);
}

void WidgetManager::MouseUp(int x, int y, int clickCode) {
    const int bit = ButtonFlag(clickCode);
    mButtonsDown &= ~bit;
    if (mLastDownWidget && (mHeldButtons & bit)) {
        Widget* widget = mLastDownWidget;
        mHeldButtons &= ~bit;
        // The holder stays until its last button is up: with two held, the first release leaves
        // one bit set.
        if (mHeldButtons == 0) mLastDownWidget = nullptr;
        widget->mIsDown = false;
        widget->MouseUpCode(x - widget->mX, y - widget->mY, clickCode);
    } else {
        mHeldButtons &= ~bit;
    }
    // With the holder gone, this enters whatever is now under the pointer.
    MouseMove(x, y);
}

void WidgetManager::MouseExit() {
    // Keeps RecheckMouseOver from entering a widget again at the last known point.
    mMouseIn = false;
    Widget* old = mOverWidget;
    mOverWidget = nullptr;
    if (old) MouseLeaveWidget(old);
}

void WidgetManager::MouseWheel(int delta) {
    if (mFocusWidget) mFocusWidget->MouseWheel(delta);
}

// Sends one release per bit in the mask, at the last mouse position: mask 5 gives codes 1 and 3.
// Callers clear mLastDownWidget and mHeldButtons first, so a handler that comes back here finds
// nothing held.
void WidgetManager::ReleaseButtonsOf(Widget* widget, int mask) {
    static constexpr int kBits[] = {1, 2, 4};
    static constexpr int kCodes[] = {1, -1, 3};
    for (int i = 0; i < 3; ++i) {
        if (!(mask & kBits[i])) continue;
        widget->mIsDown = false;
        widget->MouseUpCode(mLastMouseX - widget->mX, mLastMouseY - widget->mY, kCodes[i]);
    }
}

void WidgetManager::ReleaseHeldButtons() {
    Widget* widget = mLastDownWidget;
    const int held = mHeldButtons;
    mLastDownWidget = nullptr;
    mHeldButtons = 0;
    if (widget) ReleaseButtonsOf(widget, held);
}

// Meant for when widgets changed under a resting pointer. During a press it can only take the
// hover away; otherwise it replays the last move.
void WidgetManager::RecheckMouseOver() {
    if (mLastDownWidget) {
        if (mOverWidget && GetWidgetAt(mLastMouseX, mLastMouseY) != mOverWidget) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            MouseLeaveWidget(old);
        }
    } else if (mMouseIn) {
        MouseMove(mLastMouseX, mLastMouseY);
    }
}

// ----- keyboard and focus

void WidgetManager::KeyDown(int key) {
    if (key >= 0 && key < kKeyCount) mKeyDown[key] = true;
    if (mFocusWidget) mFocusWidget->KeyDown(key);
}

void WidgetManager::KeyUp(int key) {
    if (key >= 0 && key < kKeyCount) mKeyDown[key] = false;
    // Ctrl+Tab belongs to the default tab widget, so the focus widget never sees its Tab.
    if (key == kKeyTab && mKeyDown[kKeyControl]) return;
    if (mFocusWidget) mFocusWidget->KeyUp(key);
}

void WidgetManager::KeyChar(char c) {
    if (c == kKeyTab && mKeyDown[kKeyControl]) {
        if (mDefaultTab) mDefaultTab->KeyChar(c);
        return;
    }
    if (mFocusWidget) mFocusWidget->KeyChar(c);
}

// A widget that is null or belongs to another manager just clears the focus. Without application
// focus the widget is remembered, and AppGotFocus tells it later.
void WidgetManager::SetFocus(Widget* widget) {
    if (widget == mFocusWidget) return;
    Widget* old = mFocusWidget;
    mFocusWidget = nullptr;
    if (old) old->LostFocus();
    if (widget && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        if (mHasFocus) widget->GotFocus();
    }
}

void WidgetManager::AppGotFocus() {
    if (mHasFocus) return;
    mHasFocus = true;
    if (mFocusWidget) mFocusWidget->GotFocus();
}

void WidgetManager::AppLostFocus() {
    if (!mHasFocus) return;
    mButtonsDown = 0;
    // Keys are released while the focus widget is still set, so it sees them go up before
    // LostFocus. The widget stays remembered for AppGotFocus.
    for (int key = 0; key < kKeyCount; ++key)
        if (mKeyDown[key]) KeyUp(key);
    mHasFocus = false;
    if (mFocusWidget) mFocusWidget->LostFocus();
}

// ----- modal layers

void WidgetManager::PushModalLayerFlags(Widget* widget, const WidgetFlagsMod& flagsMod) {
    // Saved before ApplyModalFlags, which overwrites the modal widget and flags and may drop the
    // focus.
    mPreModalInfoList.push_back({widget, mBaseModalWidget, mFocusWidget, mBelowModalFlagsMod});
    ApplyModalFlags(flagsMod, widget);
}

// Besides setting the layer, takes hover, held buttons and focus from widgets below it if the new
// flags deny them, so none is left waiting for a release or leave.
void WidgetManager::ApplyModalFlags(const WidgetFlagsMod& flagsMod, Widget* widget) {
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = flagsMod;
    if (flagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_MOUSE) {
        if (mOverWidget && IsBelow(mOverWidget, widget)) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            MouseLeaveWidget(old);
        }
        if (mLastDownWidget && IsBelow(mLastDownWidget, widget)) {
            Widget* holder = mLastDownWidget;
            const int held = mHeldButtons;
            mLastDownWidget = nullptr;
            mHeldButtons = 0;
            ReleaseButtonsOf(holder, held);
        }
    }
    if ((flagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_FOCUS) && mFocusWidget && IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::PopModalLayer(Widget* widget) {
    // Only the top layer can be popped; a call for any other widget does nothing.
    if (mPreModalInfoList.empty() || mPreModalInfoList.back().mModalWidget != widget) return;
    for (;;) {
        // A copy, because pop_back destroys the entry.
        const ModalLayer layer = mPreModalInfoList.back();
        mPreModalInfoList.pop_back();
        ApplyModalFlags(layer.mPrevBelowModalFlagsMod, layer.mPrevModalWidget);
        // Focus goes back only if no widget holds it now; one focused meanwhile keeps it.
        if (!mFocusWidget && layer.mPrevFocusWidget) {
            mFocusWidget = layer.mPrevFocusWidget;
            mFocusWidget->GotFocus();
        }
        // A previous modal widget removed meanwhile left its own layer behind: pop that too.
        if (layer.mPrevModalWidget || mPreModalInfoList.empty()) return;
    }
}

// ----- other

void WidgetManager::ReleaseWidgetRefs(Widget* widget) {
    if (mOverWidget == widget) {
        mOverWidget = nullptr;
        MouseLeaveWidget(widget);
    }
    if (mLastDownWidget == widget) {
        const int held = mHeldButtons;
        mLastDownWidget = nullptr;
        mHeldButtons = 0;
        ReleaseButtonsOf(widget, held);
    }
    if (mFocusWidget == widget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    // Its entry in mPreModalInfoList stays; PopModalLayer clears it later.
    if (mBaseModalWidget == widget) mBaseModalWidget = nullptr;
}

void WidgetManager::RemovePopup() {
    Widget* popup = mPopup;
    if (!popup) return;
    // Cleared first, so a nested call during the removal finds no popup. The popup is detached,
    // not deleted.
    mPopup = nullptr;
    if (popup->mParent) popup->mParent->RemoveWidget(popup);
}

// Takes ownership. The widget is detached first, so its parent never lists a deleted child; null
// is accepted.
void WidgetManager::DeleteWidget(Widget* widget) {
    if (widget && widget->mParent) widget->mParent->RemoveWidget(widget);
    delete widget;
}

} // namespace Vell
