// One scene update, in its fixed order: waits and lock, the cursor clock, pause on mute, the scene clock and
// ambient sounds, the pointer and hover, the inventory, named timers, delayed statements, one script pass,
// particles, transformations, flights, texts, hint and label countdowns, and at the end the message set emptied.
// Time is the update step (1.0 per update) and the application's clock only, so a recorded demo replays the scene.
#include "engine/widgets/FlashWidget.h"
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/platform/Clock.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameConfig.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// Slides an int text coordinate by a per-update speed, stopping on the target once it is reached or passed.
void SlideTextAxis(int& value, int target, double& speed) {
    if (speed == 0)
        return;
    const bool below = value < target;
    value = TruncToInt(value + speed);
    if ((value < target) != below || value == target) {
        value = target;
        speed = 0;
    }
}

} // namespace

const GameConfig& Quest::Config() const {
    static const GameConfig defaults = [] {
        GameConfig config;
        ValidateConfig(config);
        return config;
    }();
    return mConfig ? *mConfig : defaults;
}

void Quest::UpdateF(float step) {
    // A developer window runs the main loop until it closes: the scene must not move under the dump it shows, nor a
    // held key open window after window inside it.
    if (mDevWindowsOpen > 0)
        return;
    ++mUpdateCount;
    mHaltMiniGames = false;
    mLeftScene = false;
    mShutdownRequested = false;
    CountDownWaits(step);
    mCursorFrame += step * Config().mCursorAnimSpeed;
    if (!mVisible)
        return;
    HandleReloadKeys();
    // A scene whose update left it as it was last shown is not drawn again: a still scene then costs the updates
    // alone, and the loop sleeps between them.
    struct MarkIfChanged {
        Quest& q;
        ~MarkIfChanged() {
            const std::uint64_t state = q.DrawnStateDigest();
            q.mLastUpdateStill = state != 0 && q.mShownStateKnown && state == q.mShownState;
            if (!q.mLastUpdateStill)
                q.MarkDirty();
            q.mShownState = state;
            q.mShownStateKnown = state != 0;
        }
    } markIfChanged{*this};
    if (mApp && mApp->mCurrentQuestIndex != mStackIndex)
        return;

    // While the game is muted (the window lost the focus) the scene stands still; the stretch does not count as
    // scene time on the application's clock either.
    if (mApp && mApp->IsMuted()) {
        if (mPauseStartTick == 0)
            mPauseStartTick = ClockMillis() | 1;
        if (!mLoaded)
            return;
        mLoaded = false; // the first update after a load runs even so
    } else {
        if (mPauseStartTick != 0) {
            mSceneStartTick += ClockMillis() - mPauseStartTick;
            mPauseStartTick = 0;
        }
        mLoaded = false;
    }

    mSceneTime += step;
    UpdateAmbients(step);

    if (mWidgetManager) {
        mMouseX = mWidgetManager->mLastMouseX;
        mMouseY = mWidgetManager->mLastMouseY;
    }
    mLastStep = step;
    UpdateHover(mMouseX, mMouseY);

    LayOutInventory();
    UpdateMotion(step);
    CountDownTimers(step);
    RunDelayedStatements(step);
    StepLogic(step);
    RunPassIfIdle();
    if (mShutdownRequested) {
        mHost->RequestStop();
        return;
    }

    for (int i = 0; i < mObjectCount; ++i)
        UpdateObjectParticles(mObjects[static_cast<size_t>(i)], step);
    for (int i = 0; i < mObjectCount; ++i)
        UpdateTransformations(mObjects[static_cast<size_t>(i)], step);
    if (mApp) {
        // A finished first record leaves the table and the next one takes its place: step that one too.
        for (int i = 0; i < mApp->mFlightCount;) {
            const int before = mApp->mFlightCount;
            UpdateFlight(mApp->mFlights[static_cast<size_t>(i)], step);
            if (!(i == 0 && mApp->mFlightCount < before))
                ++i;
        }
    }

    for (int i = 0; i < mStringCount; ++i) {
        QuestString& text = mStrings[static_cast<size_t>(i)];
        if (text.mFadeSpeed > 0) {
            text.mOpacity += step * text.mFadeSpeed;
            if (text.mOpacity >= 1.0) {
                text.mOpacity = 1.0;
                text.mFadeSpeed = 0;
            }
        } else if (text.mFadeSpeed < 0) {
            text.mOpacity += step * text.mFadeSpeed;
            if (text.mOpacity <= 0) {
                text.mOpacity = 0;
                text.mFadeSpeed = 0;
            }
        }
        const double length = static_cast<double>(text.mText.size());
        if (text.mTypingRate > 0 && text.mShownChars != length)
            text.mShownChars = std::min(text.mShownChars + step * text.mTypingRate, length);
        SlideTextAxis(text.mX, text.mTargetX, text.mSpeedX);
        SlideTextAxis(text.mY, text.mTargetY, text.mSpeedY);
        if (text.mParentObject > 0 && text.mParentObject < mObjectCount) {
            const QuestObject& parent = mObjects[static_cast<size_t>(text.mParentObject)];
            text.mX = TruncToInt(parent.mX + text.mParentOffsetX);
            text.mY = TruncToInt(parent.mY + text.mParentOffsetY);
            text.mOpacity = parent.mOpacity;
        }
    }

    if (mHintTimer > 0)
        mHintTimer -= step;
    if (mLabelDelay > 0) {
        mLabelDelay -= step;
        if (mLabelDelay < 0)
            mLabelDelay = mHoverObject >= 0 ? 0.01 : 0;
    }
    if (mLabelTime > 0) {
        mLabelTime -= step;
        if (mLabelTime < 0) {
            mLabelTime = 0;
            mLabelText.clear();
        }
    }

    HandleDumpKeys();
    PickEditorObject();

    if (!mSceneReady) {
        Post("scene_is_ready");
        mCarriedMessages.push_back("scene_is_ready");
        mSceneReady = true;
        mWantedCursorKind = mCursorLetter == 'l' ? 0 : 1;
    }

    // Names posted after this update's pass would otherwise be gone before any pass could see them.
    mMessages.clear();
    for (const std::string& name : mCarriedMessages)
        Post(name);
    mCarriedMessages.clear();
    mButtonPressed = {};

    // Games that move scene objects step last, so that what they write is what this frame draws; the names they
    // post wait for the next update's pass, as those of the games stepped before the scene do.
    if (mMiniGames && !mLeftScene)
        mMiniGames->UpdateAfterScene(step);

    if (mWantedCursorKind != mCursorKind) {
        mCursorKind = mWantedCursorKind;
        if (mApp)
            mApp->SetCursorKind(mCursorKind);
    }

    if (mLeftScene) {
        StopAllSounds(false);
        UnloadScene();
        if (mApp)
            mApp->DeferWidgetDeletion(this);
        if (mWidgetManager)
            mWidgetManager->RemoveWidget(this);
        // The current index names the parent by now; only this scene's own slot may be emptied.
        if (mApp && mStackIndex >= 0 && mStackIndex < GameApp::kMaxQuests &&
            mApp->mQuests[static_cast<size_t>(mStackIndex)] == this)
            mApp->mQuests[static_cast<size_t>(mStackIndex)] = nullptr;
    }
}

int Quest::QuietUpdates() const {
    if (!mVisible)
        return kQuietForever;
    // Whatever moves on screen changes the frame on every update; what is left are the count-downs that end in
    // something new: a timer's or delayed statement's due time, the end of a wait, an ambient sound's next turn.
    // Over an object the hover label waits, then types; fully typed, its delay rests at the hundredth it is reset to.
    if (!mLastUpdateStill || !mSceneReady || !mMessages.empty() || !mCarriedMessages.empty() ||
        (mHoverObject > 0 && mLabelDelay > 0.01) || mLabelTime > 0 || mDraggedObject > 0 || mClockRead)
        return 0;
    double due = kQuietForever;
    const auto until = [&due](double countdown) {
        if (countdown > 0)
            due = std::min(due, countdown);
    };
    for (int i = 1; i < mTimerCount; ++i)
        until(mTimers[static_cast<size_t>(i)].mTime);
    for (const DelayedStatement& entry : mDelayed)
        until(entry.mTime);
    until(mLabelTimer);
    until(mPauseTimer);
    until(mLockTime);
    until(mHintTimer);
    for (int i = 0; i < mSoundCount; ++i) {
        const QuestSound& sound = mSounds[static_cast<size_t>(i)];
        if (!sound.mScheduled)
            continue;
        if (sound.mStartDelay >= 0)
            until(std::max(sound.mStartDelay, 0.5f));
        else if (sound.mLimitPlayTime)
            until(std::max(sound.mPlayTime, 0.5f));
        else if (sound.mPauseCountdown >= 0)
            until(std::max(sound.mPauseCountdown, 0.5f));
        else if (sound.mInstance && !mSoundsPaused)
            return 0; // its end is found by asking on every update
    }
    // The update that reaches zero is the first that may change something.
    return due >= kQuietForever ? kQuietForever : std::max(0, static_cast<int>(std::ceil(due)) - 1);
}

void Quest::UpdateObjectParticles(QuestObject& o, double step) {
    if (!o.mParticles)
        return;
    o.mParticles->SetPosition(static_cast<float>(o.mWorldX + o.mParticleOffsetX),
                              static_cast<float>(o.mWorldY + o.mParticleOffsetY));
    o.mParticles->Update(static_cast<float>(step));
    if (o.mEmissionCountdown > -1) {
        o.mEmissionCountdown -= step;
        if (o.mEmissionCountdown <= 0) {
            o.mParticles->SetEmitting(false);
            o.mEmissionCountdown = -1;
        }
    }
}

void Quest::ResetHoverState() {
    mHintTimer = -1.0;
    mHint = -1;
    mHintChosen = -1;
    mLabelTime = 0;
    mLabelDelay = Config().mLabelDelay;
    mLabelText.clear();
    mHoverObject = -1;
    mHoveredInvObject = -1;
    mHoveredSlot = mLeftNeighbourSlot = mRightNeighbourSlot = -2;
}

void Quest::ReturnedTo(const Quest& child) {
    mMouseX = child.mMouseX;
    mMouseY = child.mMouseY;
    SetVisible(true);
    ResumeAllSounds();
    ResetHoverState();
    mCursorKind = -1;
}

void Quest::ResetRuntimeState() {
    mUpdateCount = 0;
    mLabelOnRight = true;
    mDraggedObject = mPickedObject = -1;
    mSceneStartTick = ClockMillis();
    mPauseStartTick = 0;
    mSceneReady = false;
    mTimerCount = 1;
    mTimerMap.clear();
    for (int i = 0; i < mSoundCount; ++i) {
        QuestSound& sound = mSounds[static_cast<size_t>(i)];
        if (sound.mInstance) {
            sound.mInstance->Release();
            sound.mInstance = nullptr;
        }
    }
    mSoundCount = 0;
    mSoundsStopping = mSoundsPaused = false;
    if (mMusicTrack != -1) {
        if (mApp && mApp->GetMusicInterface())
            mApp->GetMusicInterface()->UnloadMusic(mMusicTrack);
        mMusicTrack = -1;
    }
    mDefaultColor = Color(0, 0, 0, 255);
    if (mApp) {
        for (int k = 0; k < kInvSlots; ++k)
            mInvSlots[static_cast<size_t>(k)] = {mApp->mInvSlots[static_cast<size_t>(k)].first,
                                                 mApp->mInvSlots[static_cast<size_t>(k)].second};
    } else {
        for (int k = 0; k < kInvSlots; ++k)
            mInvSlots[static_cast<size_t>(k)] = {Config().mInvSlots[static_cast<size_t>(k)].mX,
                                                 Config().mInvSlots[static_cast<size_t>(k)].mY};
    }
    if (mApp) {
        mApp->GetMousePosition(mMouseX, mMouseY);
    } else if (mWidgetManager) {
        mMouseX = mWidgetManager->mLastMouseX;
        mMouseY = mWidgetManager->mLastMouseY;
    }
    ResetHoverState();
    DeleteEditorList();
    ResetEditor();
    mPauseTimer = 0;
    mLockTime = 0;
    mCursorKind = mWantedCursorKind = -1;
    mSceneTime = 0;
    mScreenshotMode = false;
    mHideCursor = false;
    mFirstDraw = true;
    mCursorAnimating = false;
    mCursorLetter = ' ';
    mLockX = -10000;
    mDelayed.clear();
    mCarriedMessages.clear();
    mHintMatrix.clear();
    mHaltTimers = false;
    mHaltMiniGames = false;
}

void Quest::UnloadScene() {
    DeleteEditorList();
    if (mApp)
        mApp->SetCursorKind(1);
    RetireLogic();
    StopAllSounds(false);
    ClearAmbients();
    SoundManager* sounds = mSoundManager ? mSoundManager : (mApp ? mApp->GetSoundManager() : nullptr);
    for (int i = 0; i < mStringCount; ++i) {
        QuestString& text = mStrings[static_cast<size_t>(i)];
        if (text.mSoundId != -1 && sounds)
            sounds->ReleaseSound(text.mSoundId);
        text.mSoundId = -1;
        text.mPadImage = nullptr;
    }
    // The objects stay but their pictures go with the table: no record may keep pointing at a deleted image.
    for (int i = 0; i < mObjectCount; ++i) {
        QuestObject& o = mObjects[static_cast<size_t>(i)];
        o.mImage = o.mHoverImage = o.mPressedImage = o.mClickMask = nullptr;
        o.mParticles.reset();
        o.mHasParticles = false;
        o.mFlash.reset();
        o.mFlashShown = false;
    }
    for (int i = 0; i < mImageCount; ++i) {
        mImages[static_cast<size_t>(i)].mImage.reset();
        mImages[static_cast<size_t>(i)].mName.clear();
    }
    mImageCount = 0;
    mBackground = 0;
    mDelayed.clear();
}

void Quest::PostGroupStates(int group) {
    if (group <= 0 || group >= mObjectCount)
        return;
    const QuestObject& g = mObjects[static_cast<size_t>(group)];
    int visible = 0, ready = 0, members = 0;
    for (int i = 0; i < g.mMemberCount && i < QuestObject::kMaxMembers; ++i) {
        const QuestObject* m = g.mMembers[i];
        if (!m)
            continue;
        ++members;
        visible += m->mVisible;
        ready += m->IsReady();
    }
    if (members == 0)
        return;
    if (visible > 0)
        Post(g.mName + "_is_visible_any");
    if (visible == members)
        Post(g.mName + "_is_visible_all");
    if (ready > 0)
        Post(g.mName + "_is_ready_any");
    if (ready == members)
        Post(g.mName + "_is_ready_all");
}

void Quest::RemoveTimer(int index) {
    if (index < 1 || index >= mTimerCount)
        return;
    for (int i = index; i + 1 < mTimerCount; ++i)
        mTimers[static_cast<size_t>(i)] = mTimers[static_cast<size_t>(i + 1)];
    --mTimerCount;
    mTimers[static_cast<size_t>(mTimerCount)] = QuestTimer();
    mTimerMap.clear();
    for (int i = 1; i < mTimerCount; ++i)
        mTimerMap[mTimers[static_cast<size_t>(i)].mName] = i;
}

} // namespace Vell
