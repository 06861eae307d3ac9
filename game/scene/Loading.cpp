#include "game/scene/Loading.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <algorithm>

namespace Vell {

Loading::Loading(GameApp* app) : mApp(app) {
    if (mApp) mSplash = mApp->LoadImageFile("images/splash", true);
}

Loading::~Loading() = default;

void Loading::BeginFade() {
    if (mProgress != kReady) return;
    mProgress = kFading;
    mFadeRemaining = mFadeDuration;
    // Without a fade there is nothing to wait for: a duration of 0 or below would otherwise never count down.
    if (mFadeRemaining <= 0) Finish();
}

void Loading::Finish() {
    mFadeRemaining = 0;
    StartGame();
    SetVisible(false);
    // Never shown again: the picture's memory goes back.
    mSplash.reset();
}

void Loading::UpdateF(float step) {
    if (!mVisible) return;
    // The splash stands still until it fades: it is drawn once, then on every step of the fade.
    if (!mShown || mProgress == kFading) MarkDirty();
    if (mFadeRemaining > 0) {
        mFadeRemaining -= step;
        if (mFadeRemaining <= 0) {
            Finish();
            return;
        }
    }
    mElapsed += step;
    if (mProgress == kReady && mElapsed > mMinimumTime) BeginFade();
}

int Loading::QuietUpdates() const {
    if (!mVisible) return kQuietForever;
    if (!mShown || mProgress != kReady) return 0;
    // Ready and shown: nothing changes until the minimum time is up and the fade begins.
    return std::max(0, static_cast<int>(mMinimumTime - mElapsed));
}

void Loading::MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) { BeginFade(); }

void Loading::Draw(Graphics* g) {
    mShown = true;
    if (!mSplash) return;
    g->DrawImage(mSplash.get(), 0, 0);
    if (mProgress == kFading && mFadeDuration > 0) {
        const int alpha = static_cast<int>((1.0 - mFadeRemaining / mFadeDuration) * 255);
        g->SetColor(Color(0, 0, 0, alpha));
        g->SetColorizeImages(true);
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColorizeImages(false);
    }
}

void Loading::StartGame() {
    if (mStarted || !mApp) return;
    mStarted = true;
    mApp->mAllowScreenModeKey = true;
    Quest* first = mApp->mQuests[0];
    if (first) {
        first->ResetScene();
        first->SetVisible(false);
        first->mSceneName = mApp->mConfig.mEntry;
        // As for a scene that "switch" cannot open, the failure is said; with no scene to stay in, the game stops.
        if (!first->LoadScene(nullptr, mApp->mConfig.mEntry)) {
            mApp->MsgBox(StrFormat("Quest was not loaded. Check paths\n\n%s", mApp->mConfig.mEntry.c_str()), "Error",
                         MB_OK | MB_ICONERROR);
            mApp->mShutdown = true;
            mApp->mStartFailed = true;
            return;
        }
    }
    mApp->ResetUpdateTimer();
    if (first) {
        first->SetVisible(true);
        if (WidgetManager* manager = mApp->GetWidgetManager()) manager->SetFocus(first);
    }
}

} // namespace Vell
