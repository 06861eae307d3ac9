/*
 * Drives a windowless movie control and shows what it renders. The control reports invalid areas
 * through its site, which only records them. Update then marks the widget dirty, and the next Draw
 * renders into the off-screen image and copies that to the screen. The end of a movie is found by
 * polling in Update, not by a call from the control. Pauses are counted, and loss of the
 * application's focus takes one of those counts for itself. No image exists until the first
 * Resize, and until then Draw does nothing.
 */
#include "engine/widgets/FlashWidget.h"
#include "engine/app/VellAppBase.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include <algorithm>

namespace Vell {

namespace {

// Right and bottom are edges, not sizes: a rectangle at (10, 20) of 30 by 40 becomes 10, 20, 40,
// 60.
FlashBounds ToBounds(const Rect& r) { return FlashBounds{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; }

// The result also covers the gap between the two: 10 by 10 at (0, 0) and 10 by 10 at (20, 5) give
// 30 by 15 at (0, 0).
Rect BoundingUnion(const Rect& a, const Rect& b) {
    const int left = std::min(a.mX, b.mX), top = std::min(a.mY, b.mY);
    const int right = std::max(a.mX + a.mWidth, b.mX + b.mWidth);
    const int bottom = std::max(a.mY + a.mHeight, b.mY + b.mHeight);
    return Rect(left, top, right - left, bottom - top);
}

} // namespace

FlashWidget::FlashWidget(int id, FlashListener* listener) : mId(id), mFlashListener(listener) {
    // Made while the application is in the background: the movie starts paused, and the first update with the
    // focus back resumes it. The pause is a real one, so the counts stay balanced.
    if (VellAppBase* app = App(); app && !app->mHasFocus) {
        // Set directly because no control exists yet to stop, and the play state already starts as
        // stopped.
        mPausedWhileInactive = true;
        mPauseCount = 1;
    }
    mControl = CreateFlashControl();
    if (!mControl) return;
    mControl->SetClientSite(&mSite);
    mControl->SetWMode("Transparent");
    if (!mControl->ActivateInPlace()) {
        // A control that cannot run in place is as good as none.
        mControl->SetClientSite(nullptr);
        mControl.reset();
    }
}

FlashWidget::~FlashWidget() {
    // The site is a member of this widget, so the control is detached from it before being
    // released and cannot call back into a widget that is half destroyed.
    mOffscreen.reset();
    if (mControl) mControl->SetClientSite(nullptr);
    mControl.reset();
}

VellAppBase* FlashWidget::App() const {
    return mWidgetManager && mWidgetManager->mApp ? mWidgetManager->mApp : gAppBase;
}

WidgetManager* FlashWidget::Manager() const {
    if (mWidgetManager) return mWidgetManager;
    VellAppBase* app = App();
    return app ? app->GetWidgetManager() : nullptr;
}

// ----- movie control

bool FlashWidget::LoadMovie(const std::string& path) {
    // Without a control both checks are skipped and the state still becomes playing. The next
    // focused Update finds nothing playing and reports the end.
    if (mControl && !mControl->SetMovie(MakeAbsolutePath(path))) return false;
    if (mPauseCount == 0 && mControl && !mControl->Play()) return false;
    // The pointer may already rest on the widget, so its last position is replayed. The new movie
    // then knows where it is without waiting for a real move.
    if (mIsOver) {
        if (WidgetManager* manager = Manager()) {
            const Point abs = GetAbsPos();
            MouseMove(manager->mLastMouseX - abs.mX, manager->mLastMouseY - abs.mY);
        }
    }
    // Paused, the movie waits for the last resume to start.
    mPlayState = mPauseCount == 0 ? STATE_PLAYING : STATE_STOPPED;
    return true;
}

void FlashWidget::PauseMovie() {
    ++mPauseCount;
    // The pause is counted even after the end, so that its matching resume balances it, but an
    // ended movie stays ended.
    if (mPlayState == STATE_ENDED) return;
    mPlayState = STATE_STOPPED;
    if (mPauseCount == 1 && mControl) mControl->StopPlay();
}

void FlashWidget::ResumeMovie() {
    // A resume without a pause would leave the count below zero, and the next pause would not stop the movie.
    if (mPauseCount <= 0) return;
    // The count drops before either test. After two pauses the first resume goes from 2 to 1 and
    // returns, and the second reaches 0 and plays.
    if (--mPauseCount > 0 || mPlayState == STATE_ENDED) return;
    mPlayState = STATE_PLAYING;
    if (mControl) mControl->Play();
}

void FlashWidget::RestartMovie() {
    if (!mControl) return;
    mControl->GotoFrame(0);
    mControl->Play();
}

// ----- tree operations

void FlashWidget::Update() {
    Widget::Update();
    VellAppBase* app = App();
    // With no application to ask, the widget behaves as if it had the focus.
    const bool hasFocus = app == nullptr || app->mHasFocus;
    if (mPauseWhileInactive) {
        if (!hasFocus) {
            // The flag limits a loss of focus to one pause, however many updates pass before the
            // focus returns.
            if (!mPausedWhileInactive) {
                PauseMovie();
                mPausedWhileInactive = true;
            }
            // Neither the end check nor the repaint below runs in the background; a pending render
            // waits for the focus.
            return;
        }
        if (mPausedWhileInactive) {
            mPausedWhileInactive = false;
            ResumeMovie();
        }
    }
    if (mPlayState == STATE_PLAYING && !(mControl && mControl->IsPlaying())) {
        // The state changes before the listener is called, so the end is reported once, and a
        // listener that loads another movie from the call keeps the playing state it sets.
        mPlayState = STATE_ENDED;
        if (mFlashListener && mPauseCount == 0) mFlashListener->OnFlashMovieEnd(mId);
    }
    if (mNeedsRender) MarkDirty();
}

void FlashWidget::Draw(Graphics* g) {
    if (!mOffscreen) return;
    if (mNeedsRender) {
        Graphics background(mOffscreen.get());
        DrawBackground(&background);
        if (mControl) {
            std::uint32_t* pixels = mOffscreen->GetPixels();
            if (!pixels) return;  // nothing to render into this time; the render stays pending
            const Point abs = GetAbsPos();
            FlashCanvas canvas;
            canvas.mPixels = pixels;
            canvas.mPitch = canvas.mWidth = mOffscreen->mWidth;
            canvas.mHeight = mOffscreen->mHeight;
            const Rect clip = Rect(mDirtyRect.mX - abs.mX, mDirtyRect.mY - abs.mY, mDirtyRect.mWidth,
                                   mDirtyRect.mHeight)
                                  .Intersection(Rect(0, 0, canvas.mWidth, canvas.mHeight));
            canvas.mClip = ToBounds(clip);
            mControl->Draw(canvas);
            // The control wrote straight through the pixel pointer, so the image has to be told
            // that its contents changed.
            mOffscreen->MarkPixelsChanged();
        }
        mNeedsRender = false;
    }
    g->DrawImage(mOffscreen.get(), 0, 0);
}

void FlashWidget::DrawBackground(Graphics* g) {
    if (!mOffscreen) return;
    const int width = mOffscreen->mWidth, height = mOffscreen->mHeight;
    // A colour with alpha 0 and a red other than 254, the default included, fills nothing, and the
    // earlier pixels stay beneath the image and the movie.
    if (mBackgroundColor.mAlpha != 0) {
        g->SetColor(mBackgroundColor);
        g->FillRect(0, 0, width, height);
    } else if (mBackgroundColor.mRed == 254) {
        g->ClearRect(0, 0, width, height);
        mOffscreen->SetAlphaFlags(true, false);
    }
    if (mBackgroundImage) {
        if (mBackgroundSrcRect.mWidth > 0 && mBackgroundSrcRect.mHeight > 0)
            g->DrawImageSrc(mBackgroundImage, 0, 0, mBackgroundSrcRect);
        else
            g->DrawImage(mBackgroundImage, 0, 0);
    }
}

void FlashWidget::DisplayChanged() {
    mNeedsRender = true;
    mDirtyRect = GetRect();
    MarkDirty();
}

void FlashWidget::Resize(int x, int y, int width, int height) {
    // The base class goes first because the lines below read the new rectangle and size.
    Widget::Resize(x, y, width, height);
    mDirtyRect = GetRect();
    mNeedsRender = true;
    CreateOffscreen();
    if (mControl) mControl->SetObjectRects(ToBounds(GetRect()), ToBounds(GetRect()));
}

void FlashWidget::CreateOffscreen() {
    mOffscreen.reset();
    VellAppBase* app = App();
    if (app && app->GetDisplay()) mOffscreen = app->GetDisplay()->CreateImage();
    if (!mOffscreen) mOffscreen = std::make_unique<MemoryImage>();
    // With an empty size the image object exists but is given no pixels.
    if (mWidth > 0 && mHeight > 0) mOffscreen->Create(mWidth, mHeight);
    mOffscreen->SetAlphaFlags(false, false);
}

// ----- mouse

void FlashWidget::SendMouse(std::uint32_t message, std::uintptr_t keys, int x, int y) {
    if (!mControl) return;
    // The control has no window of its own and expects absolute positions: (5, 7) in a widget at
    // (100, 50) is sent as (105, 57).
    const Point abs = GetAbsPos();
    mControl->OnWindowMessage(message, keys, MakeLParam(abs.mX + x, abs.mY + y));
}

void FlashWidget::MouseMove(int x, int y) {
    SendMouse(WM_MOUSEMOVE, 0, x, y);
    if (mIsOver) UpdateCursor();
}

void FlashWidget::MouseDown(int x, int y, int button, int /*clickCount*/) {
    if (button != 0) return;
    SendMouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    UpdateCursor();
}

void FlashWidget::MouseUp(int x, int y, int button, int /*clickCount*/) {
    if (button != 0) return;
    SendMouse(WM_LBUTTONUP, 0, x, y);
    UpdateCursor();
}

void FlashWidget::MouseDrag(int x, int y) {
    WidgetManager* manager = Manager();
    // A drag is passed on only with the left button held, and the message carries that button,
    // unlike a plain move.
    if (!manager || !manager->IsLeftButtonDown()) return;
    SendMouse(WM_MOUSEMOVE, MK_LBUTTON, x, y);
    UpdateCursor();
}

void FlashWidget::MouseLeave() {
    // One pixel outside the top left corner, which tells the control that the pointer has left.
    SendMouse(WM_MOUSEMOVE, 0, -1, -1);
    if (VellAppBase* app = App()) {
        app->mOverrideCursor = 0;
        app->SetCursorKind(CURSOR_POINTER);
    }
}

void FlashWidget::UpdateCursor() {
    SystemCursor cursor = SystemCursor::Arrow;
    VellAppBase* app = App();
    // When the control names no cursor, the current one stays.
    if (!mControl || !app || !mControl->GetCursor(cursor)) return;
    if (cursor == SystemCursor::Arrow) {
        mControlCursorShown = false;
        app->mOverrideCursor = 0;
        app->SetCursorKind(CURSOR_POINTER);
        return;
    }
    PlatformWindow* window = app->GetMainWindow();
    app->mOverrideCursor = window ? window->GetSystemCursor(cursor) : 0;
    mControlCursorShown = true;
    app->SetCursorKind(CURSOR_HAND);
}

// ----- the control's calls

void FlashWidget::Invalidate(const Rect& area) {
    // Areas add up while a render is pending. Once Draw has rendered, the old area is done with
    // and the new one replaces it.
    mDirtyRect = mNeedsRender ? BoundingUnion(mDirtyRect, area) : area;
    mNeedsRender = true;
}

void FlashWidget::ControlSite::InvalidateRect(const FlashBounds* area) {
    // A null area stands for the whole widget.
    if (!area) {
        mOwner->Invalidate(mOwner->GetRect());
        return;
    }
    mOwner->Invalidate(Rect(area->mLeft, area->mTop, area->mRight - area->mLeft, area->mBottom - area->mTop));
}

void FlashWidget::ControlSite::InvalidateRgn() {
    mOwner->mDirtyRect = mOwner->GetRect();
    mOwner->mNeedsRender = true;
}

void FlashWidget::ControlSite::OnFSCommand(const std::string& command, const std::string& arguments) {
    if (mOwner->mFlashListener) mOwner->mFlashListener->OnFlashCommand(mOwner->mId, command, arguments);
}

} // namespace Vell
