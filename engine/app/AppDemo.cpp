// Demo recording and playback in the application: what each handled input message writes to the demo stream, how
// recorded events are replayed between updates, the fast-forward, the playback keys, and the run's trace hash.
#include "engine/app/VellAppBase.h"
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/ParticleRandom.h"
#include "engine/platform/FileSystem.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vell {

namespace {

bool IsSynchronisedId(int id) {
    switch (id) {
    case DEMO_REGISTRY_READ:
    case DEMO_REGISTRY_WRITE:
    case DEMO_FILE_EXISTS:
    case DEMO_FILE_READ:
    case DEMO_FILE_WRITE:
    case DEMO_SYNC_DATA: return true;
    default: return false;
    }
}

WindowMessage InputMessage(std::uint32_t kind, std::uintptr_t wParam, std::intptr_t lParam = 0) {
    return WindowMessage{0, kind, wParam, lParam};
}

} // namespace

void VellAppBase::StartDemo() {
    if (mPlayingDemo || mRecordingDemo) {
        // Numbered demos live in the application-data folder and nowhere else, so rotation never deletes a file
        // of the current folder that only happens to share the prefix.
        const std::string folder = mAppDataFolder;
        if (mRecordingDemo && mDemoRecordLimit > 0) {
            const int newest = RotateDemoFiles(folder, mDemoPrefix, mDemoRecordLimit, true);
            mDemoFileName = folder + mDemoPrefix + std::to_string(newest + 1) + ".dmo";
        } else if (mPlayingDemo && mDemoPlayIndex >= 0) {
            const int newest = RotateDemoFiles(folder, mDemoPrefix, 0, false);
            mDemoFileName = folder + mDemoPrefix + std::to_string(newest - mDemoPlayIndex) + ".dmo";
        }
        mDemoRecorder = std::make_unique<DemoRecorder>(&mUpdateCount);
        mDemo = mDemoRecorder.get();
        if (mRecordingDemo) {
            mDemoRecorder->StartRecording(mRandSeed, mProductVersion);
        } else {
            DemoHeader header;
            Buffer events;
            std::string error;
            if (!LoadDemoFile(mDemoFileName, mProductVersion, header, events, error)) {
                mPlayingDemo = false;
                mDemo = nullptr;
                PopupError(error);
                RestoreAndExit(0);
            }
            mRandSeed = header.mSeed;
            SeedRandom(mRandSeed);
            mDemoRecorder->StartPlayback(header, events);
        }
    }
    // Whatever still draws from the C library's generator draws the recorded sequence too, and so do the particle
    // effects, whose generator is their own.
    std::srand(mRandSeed);
    SeedParticleRandom(mRandSeed);
}

void VellAppBase::SaveDemoFile() {
    if (!mDemoRecorder || !mDemoRecorder->IsRecording()) return;
    const std::vector<std::uint8_t> bytes = mDemoRecorder->SaveBytes();
    const size_t slash = mDemoFileName.rfind('/');
    // A relative demo name lies in the application-data folder: folders made for it are as private as that one.
    if (slash != std::string::npos && slash > 0) FileSystem::MakeFolderPath(mDemoFileName.substr(0, slash), 0700);
    FileSystem::WriteFileAtomic(mDemoFileName, bytes.data(), bytes.size());
}

VellAppBase::CrashDemoAttachment VellAppBase::FinishDemoForCrash() {
    CrashDemoAttachment attachment;
    if (mDemoRecorder && mDemoRecorder->IsRecording()) {
        // The closing no-op carries the stream up to the update that crashed.
        mDemoRecorder->WriteLong(DEMO_NO_OP);
        SaveDemoFile();
        attachment.mPath = mDemoFileName;
        attachment.mAttach = true;
    }
    const std::string own = GetCrashDemoFilePath();
    if (!own.empty()) {
        attachment.mPath = own;
        attachment.mAttach = true;
    }
    if (mDemoRecorder) mDemoRecorder->Stop();
    mRecordingDemo = false;
    mPlayingDemo = false;
    return attachment;
}

void VellAppBase::RecordInputMessage(const WindowMessage& message) {
    DemoRecorder* demo = mDemoRecorder.get();
    if (!demo || !demo->IsRecording()) return;
    const std::uint32_t kind = message.mMessage;
    const int key = static_cast<int>(message.mWParam & 0xFF);
    switch (kind) {
    case WM_ACTIVATEAPP: demo->WriteLongValue(DEMO_ACTIVE, message.mWParam != 0); break;
    case WM_SIZE:
        if (!mShutdown) demo->WriteLongValue(DEMO_MINIMISED, message.mWParam == SIZE_MINIMIZED);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: demo->WriteLongValue(DEMO_KEY_DOWN, key); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: demo->WriteLongValue(DEMO_KEY_UP, key); break;
    case WM_CHAR: demo->WriteLongValue(DEMO_CHARACTER, key); break;
    case WM_MOUSEWHEEL:
        demo->WriteLongValue(DEMO_WHEEL,
                             SignedHighWord(static_cast<std::intptr_t>(message.mWParam)) / WHEEL_DELTA);
        break;
    case WM_CLOSE: demo->WriteLong(DEMO_CLOSE); break;
    default:
        if (kind >= WM_MOUSEMOVE && kind <= WM_MBUTTONUP && !mCrashed) {
            demo->WriteMouse(SignedLowWord(message.mLParam), SignedHighWord(message.mLParam));
            bool down = false;
            int clickCode = 0;
            if (ButtonOfMessage(kind, down, clickCode)) demo->WriteButton(down, clickCode);
        }
        break;
    }
}

void VellAppBase::ReplayDemoEvent(const DemoEvent& event) {
    const std::intptr_t position = MakeLParam(event.mX, event.mY);
    if (event.mShort) {
        std::uint32_t kind = WM_MOUSEMOVE;
        if (event.mId == DEMO_MOUSE_BUTTON && !ButtonMessageFor(event.mSuccess, event.mValue, kind)) return;
        HandleInputMessage(InputMessage(kind, 0, position));
        return;
    }
    switch (event.mId) {
    case DEMO_MOUSE_ABSOLUTE: HandleInputMessage(InputMessage(WM_MOUSEMOVE, 0, position)); break;
    case DEMO_ACTIVE:
        mActive = event.mValue != 0;
        if (!mActive && mURLPending) OnURLOpened(mOpenURL);
        HandleInputMessage(InputMessage(WM_ACTIVATEAPP, event.mValue));
        break;
    case DEMO_MINIMISED:
        // The live handling, so the same mute-on-focus-loss condition decides.
        HandleInputMessage(InputMessage(WM_SIZE, event.mValue ? SIZE_MINIMIZED : SIZE_RESTORED));
        break;
    case DEMO_KEY_DOWN: {
        // The recording keeps the key and not whether a held Alt made it a system key: the Alt key's own messages,
        // replayed before it, tell. So an Alt+Enter switches the screen mode where the recording did.
        const bool alt = mWidgetManager->mKeyDown[VK_MENU] && !mWidgetManager->mKeyDown[VK_CONTROL];
        HandleInputMessage(InputMessage(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, event.mValue));
        break;
    }
    case DEMO_KEY_UP: HandleInputMessage(InputMessage(WM_KEYUP, event.mValue)); break;
    case DEMO_CHARACTER: HandleInputMessage(InputMessage(WM_CHAR, event.mValue & 0xFF)); break;
    case DEMO_WHEEL:
        HandleInputMessage(InputMessage(
            WM_MOUSEWHEEL, static_cast<std::uintptr_t>(MakeLParam(0, event.mValue * WHEEL_DELTA) & 0xFFFFFFFF)));
        break;
    case DEMO_CLOSE:
        mDemoRecorder->EndPlayback();
        StopApplication();
        break;
    case DEMO_MOUSE_ENTER: ApplyMouseInside(true); break;
    case DEMO_MOUSE_LEAVE: ApplyMouseInside(false); break;
    case DEMO_WEB_RESULT:
        mDemoWebResults[event.mValue] = {event.mCode, std::string(event.mData.begin(), event.mData.end())};
        break;
    case DEMO_DISPLAY_MODE:
        mIsWindowed = event.mData[0] != 0;
        if (event.mData[1] != 0) mRefreshRate = event.mData[1];
        break;
    default: break;  // no-op and the unused ids
    }
}

void VellAppBase::ReplayDueDemoEvents() {
    DemoRecorder* demo = mDemoRecorder.get();
    if (!demo || !demo->IsPlaying()) return;
    DemoEvent event;
    while (!mShutdown && !demo->PlaybackEnded() && demo->NextDue()) {
        const DemoEvent& next = demo->Peek();
        if (!next.mShort && next.mId == DEMO_LOADING_COMPLETED) {
            // The hook runs exactly where the recording ran it; until the loading thread is done, updates wait.
            if (!mLoadingThreadCompleted) return;
            demo->TakeDue(event);
            mDemoLoadingReplayed = true;
            if (!mLoadingCompletedHookRan) RunLoadingHook();
            continue;
        }
        if (!next.mShort && IsSynchronisedId(next.mId)) {
            FailDemo("Demo playback out of step at update " + std::to_string(mUpdateCount) + ": the recording has " +
                     DemoEventName(false, next.mId) + " that the run did not ask for");
            return;
        }
        demo->TakeDue(event);
        // A button message moved the pointer as part of its own handling: a move written just before its button
        // is replayed by that button, or the widgets would see the move twice.
        const bool isMove = (event.mShort && event.mId == DEMO_MOUSE_RELATIVE) ||
                            (!event.mShort && event.mId == DEMO_MOUSE_ABSOLUTE);
        if (isMove && demo->NextDue() && demo->Peek().mShort && demo->Peek().mId == DEMO_MOUSE_BUTTON) continue;
        ReplayDemoEvent(event);
    }
    if (!demo->Failure().empty()) FailDemo(demo->Failure());
}

void VellAppBase::FailDemo(const std::string& message) {
    if (mDemoRecorder) mDemoRecorder->EndPlayback(message);
    if (mDemoFailureShown) return;
    mDemoFailureShown = true;
    PopupError(GetDemoFailure());
    // Nothing more of the recording can be shown, and the run must not wait for input it ignores.
    StopApplication();
}

std::string VellAppBase::GetDemoFailure() const { return mDemoRecorder ? mDemoRecorder->Failure() : std::string(); }

bool VellAppBase::FastForwardDemo() {
    if (!mDemoFastForwardSilent && !mDemoSingleStep) {
        mDemoFastForwardSilent = true;
        ApplyVolumes();
    }
    ResetUpdateTimer();
    const int before = mUpdateCount;
    DoUpdateFrames();
    if (mUpdateCount == before) return true;
    RunCatchUpUpdates(UpdateStepFraction(), false);
    const std::uint32_t now = ClockMillis();
    if (static_cast<std::int32_t>(now - mDemoLastFastDraw) >= 1000 || mDemoSingleStep) {
        mDemoSingleStep = false;
        mDemoLastFastDraw = now;
        DrawDirtyStuff();
    }
    return true;
}

bool VellAppBase::DemoFastForwardStep(bool maySleep, bool& handled) {
    handled = false;
    const bool playing = mDemoRecorder && DemoPlaying() && !mDemoRecorder->PlaybackEnded();
    const bool takesOver = mDemoDialog || (playing && (mDemoPaused || mUpdateCount < mDemoTarget || mDemoUnlimited));
    if (takesOver && mLoopState == 2) {
        // A playback key pressed during an update: that update's catch-up and fractional updates still belong to
        // it, as they did in the recording.
        mLoopState = 3;
        RunCatchUpUpdates(UpdateStepFraction(), true);
    }
    if (mDemoDialog) {
        handled = true;
        return DemoDialogStep(maySleep);
    }
    if (playing && mDemoPaused) {
        handled = true;
        mLoopState = 3;
        ProcessDeferredDeletes();
        if (!maySleep) return false;
        SleepMillis(static_cast<std::uint32_t>(std::max(1, mFrameTime)));
        return true;
    }
    if (playing && (mUpdateCount < mDemoTarget || mDemoUnlimited)) {
        handled = true;
        return FastForwardDemo();
    }
    if (mDemoFastForwardSilent) {
        if (mSoundManager) mSoundManager->StopAllSounds();
        mDemoFastForwardSilent = false;
        ApplyVolumes();
    }
    return false;
}

void VellAppBase::OpenDemoDialog(std::unique_ptr<DemoDialog> dialog) {
    if (!dialog || mDemoDialog) return;
    WidgetManager& manager = dialog->Manager();
    manager.Resize(mWidgetManager->mWindowRect, mWidgetManager->mGameRect);
    manager.SetScreenImage(mWidgetManager->mImage);
    mDemoDialog = std::move(dialog);
    mDemoDialogDrawn = false;
}

bool VellAppBase::DemoDialogStep(bool maySleep) {
    mLoopState = 3;
    if (mDemoDialog->IsClosed() || !IsPlayingDemo()) {
        mDemoDialog.reset();
        // The run goes on from where it stood, without catching up on the time the dialog was open.
        mWidgetManager->MarkAllDirty();
        ResetUpdateTimer();
        mDemoLastFastDraw = ClockMillis();
        return true;
    }
    WidgetManager& manager = mDemoDialog->Manager();
    manager.UpdateFrame();
    const bool dirty = std::any_of(manager.mWidgets.begin(), manager.mWidgets.end(),
                                   [](const Widget* widget) { return widget->mDirty; });
    if ((dirty || !mDemoDialogDrawn) && manager.mImage) {
        // The frame under the dialog first, since the dialog may have moved or shrunk on it.
        mWidgetManager->MarkAllDirty();
        mWidgetManager->DrawScreen();
        manager.MarkAllDirty();
        manager.DrawScreen();
        Redraw();
        mDemoDialogDrawn = true;
    }
    ProcessDeferredDeletes();
    if (!maySleep) return false;
    SleepMillis(static_cast<std::uint32_t>(std::max(1, mFrameTime)));
    return true;
}

void VellAppBase::HandleDemoDialogInput(const WindowMessage& message) {
    WidgetManager& manager = mDemoDialog->Manager();
    const std::uint32_t kind = message.mMessage;
    const int key = static_cast<int>(message.mWParam & 0xFF);
    switch (kind) {
    case WM_KEYDOWN: mDemoDialog->KeyDown(key); return;
    case WM_KEYUP: manager.KeyUp(key); return;
    case WM_CHAR:
        // Enter and Escape were taken as keys.
        if (key != '\r' && key != 27) manager.KeyChar(static_cast<char>(key));
        return;
    case WM_MOUSEWHEEL:
        manager.MouseWheel(SignedHighWord(static_cast<std::intptr_t>(message.mWParam)) / WHEEL_DELTA);
        return;
    default: break;
    }
    if (kind < WM_MOUSEMOVE || kind > WM_MBUTTONUP) return;
    int x = SignedLowWord(message.mLParam);
    int y = SignedHighWord(message.mLParam);
    manager.RemapMouse(x, y);
    manager.MouseMoveOrDrag(x, y);
    bool down = false;
    int clickCode = 0;
    if (!ButtonOfMessage(kind, down, clickCode)) return;
    if (down) manager.MouseDown(x, y, clickCode);
    else manager.MouseUp(x, y, clickCode);
}

std::string VellAppBase::ReadDemoJumpTime() {
    std::string text;
    if (OpenSettings() && mSettings->ReadString("", "DemoJumpTime", text) && text.size() > 1000) text.resize(1000);
    return text;
}

void VellAppBase::WriteDemoJumpTime(const std::string& text) {
    if (OpenSettings()) mSettings->WriteString("", "DemoJumpTime", text);
}

bool VellAppBase::DemoPlaybackKey(int ch) {
    if (!mDemoRecorder || !DemoPlaying()) return false;
    const int total = mDemoRecorder->Header().mTotalUpdates;
    const int frame = std::max(1, mFrameTime);
    static constexpr int kBeforeEnd[] = {120000, 90000, 60000, 30000, 10000, 5000};
    switch (ch) {
    case '+': mSpeedFactor *= 1.5; break;
    case '-': mSpeedFactor /= 1.5; break;
    case '=': mSpeedFactor = 1.0; break;
    case '0': mDemoTarget = total; break;
    case '4': case '5': case '6': case '7': case '8': case '9': mDemoTarget = total - kBeforeEnd[ch - '4'] / frame; break;
    case 'J': case 'j': ShowJumpToTimeDialog(*this); break;
    case 'L': case 'l': ShowMarkerListDialog(*this); break;
    case 'M': case 'm': mDemoUnlimited = true; break;
    case 'N': case 'n':
        mDemoTarget = mUpdateCount + 1;
        mDemoSingleStep = true;
        break;
    case 'P': case 'p':
        mDemoPaused = !mDemoPaused;
        ResetUpdateTimer();
        break;
    case 'S': case 's': ToggleDemoSound(); break;
    default: return false;
    }
    return true;
}

bool VellAppBase::DemoJumpToTime(const std::string& text) {
    if (!mDemoRecorder || !DemoPlaying()) return false;
    long long t = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        t = t * 60 + std::atoll(text.substr(start, colon - start).c_str());
        if (colon == std::string::npos || t > 100000000) break;
        start = colon + 1;
    }
    mDemoTarget = mDemoRecorder->Header().mTotalUpdates -
                  static_cast<int>((t + 1) * 1000 / std::max(1, mFrameTime));
    return true;
}

std::vector<std::pair<std::string, int>> VellAppBase::GetDemoMarkersAhead() const {
    std::vector<std::pair<std::string, int>> ahead;
    if (!mDemoRecorder) return ahead;
    for (const DemoMarker& marker : mDemoRecorder->Header().mMarkers)
        if (marker.mUpdate > mUpdateCount) ahead.emplace_back(marker.mName, marker.mUpdate);
    return ahead;
}

void VellAppBase::ToggleDemoSound() {
    if (GetMusicVolume() != 0) {
        mDemoSavedMusic = GetMusicVolume();
        SetMusicVolume(0);
    } else {
        SetMusicVolume(mDemoSavedMusic);
    }
    if (GetSfxVolume() != 0) {
        mDemoSavedSfx = GetSfxVolume();
        SetSfxVolume(0);
    } else {
        SetSfxVolume(mDemoSavedSfx);
    }
    mDemoSoundSaved = GetMusicVolume() == 0 || GetSfxVolume() == 0;
}

void VellAppBase::SyncBufferWithDemo(Buffer& buffer) {
    if (!mDemo) return;
    if (DemoRecording()) {
        const std::uint8_t* data = buffer.GetData();
        mDemo->Record(DEMO_SYNC_DATA, true,
                      data ? std::vector<std::uint8_t>(data, data + buffer.GetByteSize()) : std::vector<std::uint8_t>());
    } else if (DemoPlaying() && !mDemo->PlaybackEnded()) {
        bool ok = false;
        std::vector<std::uint8_t> recorded;
        if (mDemo->Replay(DEMO_SYNC_DATA, ok, recorded)) {
            buffer.Clear();
            buffer.SetData(recorded.data(), static_cast<int>(recorded.size()));
        }
    }
}

void VellAppBase::SyncStringWithDemo(std::string& text) {
    // A 32-bit length, so long texts (a pasted document) replay whole.
    Buffer buffer;
    buffer.WriteInt32(static_cast<std::int32_t>(text.size()));
    buffer.WriteBytes(text.data(), static_cast<int>(text.size()));
    SyncBufferWithDemo(buffer);
    buffer.RewindRead();
    const std::int32_t length = buffer.ReadInt32();
    if (length < 0 || static_cast<std::int64_t>(length) + 4 > buffer.GetByteSize()) return;
    text.assign(reinterpret_cast<const char*>(buffer.GetData()) + 4, static_cast<std::size_t>(length));
}

void VellAppBase::SyncFlagWithDemo(bool& flag) {
    Buffer buffer;
    buffer.WriteBool(flag);
    SyncBufferWithDemo(buffer);
    buffer.RewindRead();
    if (buffer.GetByteSize() >= 1) flag = buffer.ReadBool();
}

void VellAppBase::SyncDisplayModeWithDemo() {
    if (!mDemo) return;
    if (DemoRecording()) {
        mDemo->Record(DEMO_DISPLAY_MODE, true,
                      {static_cast<std::uint8_t>(mIsWindowed ? 1 : 0), static_cast<std::uint8_t>(mRefreshRate & 0xFF)});
    } else if (DemoPlaying() && !mDemo->PlaybackEnded() && (!mDemoDisplaySynced || DisplayEventIsNext())) {
        // The first display start reads its event here; later ones are replayed between updates, since a replay
        // need not lose its display where the recording did. A later start that the run makes itself where the
        // recording made it (a screen-mode change inside the loading hook, say) reads its event here too: it sits
        // between synchronised operations, which would otherwise find it in their way.
        mDemoDisplaySynced = true;
        bool ok = false;
        std::vector<std::uint8_t> data;
        if (mDemo->Replay(DEMO_DISPLAY_MODE, ok, data) && data.size() == 2) {
            mIsWindowed = data[0] != 0;
            if (data[1] != 0) mRefreshRate = data[1];
        }
    }
}

bool VellAppBase::DisplayEventIsNext() {
    return mDemoRecorder && mDemoRecorder->NextDue() && !mDemoRecorder->Peek().mShort &&
           mDemoRecorder->Peek().mId == DEMO_DISPLAY_MODE;
}

void VellAppBase::RecordWebResult(int transferId, int code, const std::string& body) {
    if (mDemoRecorder && DemoRecording()) mDemoRecorder->WriteWebResult(transferId, code, body);
}

bool VellAppBase::ReplayWebResult(int transferId, int& code, std::string& body) {
    const auto found = mDemoWebResults.find(transferId);
    if (found == mDemoWebResults.end()) return false;
    code = found->second.first;
    body = std::move(found->second.second);
    mDemoWebResults.erase(found);
    return true;
}

void VellAppBase::AddToDemoTrace(const void* data, std::size_t size) {
    if (!mDemoTraceOn) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) mDemoTraceHash = (mDemoTraceHash ^ bytes[i]) * 0x100000001b3ull;
}

void VellAppBase::FoldDemoTrace() {
    AddToDemoTrace(mUpdateCount);
    AddToDemoTrace(mWidgetManager->mLastMouseX);
    AddToDemoTrace(mWidgetManager->mLastMouseY);
    mDemoTrace.push_back(mDemoTraceHash);
}

} // namespace Vell
