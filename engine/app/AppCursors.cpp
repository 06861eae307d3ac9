// Cursors, screen modes and the display start, the set of software images, and sound and volume forwarding.
#include "engine/app/VellAppBase.h"
#include "engine/audio/DSoundManager.h"
#include "engine/audio/MusicInterface.h"
#include "engine/audio/FModMusicInterface.h"
#include "engine/audio/StreamMusicInterface.h"
#include "engine/platform/MessageBox.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include <algorithm>
#include <cstring>

namespace Vell {

namespace {

// Two-plane 32 x 32 cursors drawn as text: '.' see-through, '#' black, 'o' white, placed at an offset.
struct CursorArt {
    // The hot spot counts from the corner of the 32 x 32 square, not of the drawing: the hand's
    // 11, 4 is column 5 of its first row, the fingertip.
    int mLeft, mTop, mHotX, mHotY;
    const char* const* mRows;
    int mRowCount;
};

constexpr const char* kHandRows[] = {
    "....##............", "...#oo#...........", "...#oo#...........", "...#oo#...........",
    "...#oo#...........", "...#oo###.........", "...#oo#oo###......", "...#oo#oo#oo##....",
    "##.#oo#oo#oo#o#...", "#o##oooooooo#o#...", "#oo#oooooooooo#...", ".#o#oooooooooo#...",
    ".#ooooooooooooo#..", "..#oooooooooooo#..", "..#oooooooooooo#..", "...#oooooooooo#...",
    "...#oooooooooo#...", "....#oooooooo#....", "....#oooooooo#....", "....##########....",
};

constexpr const char* kDraggingRows[] = {
    "......##.##.##....", ".....#oo#oo#oo##..", ".....#oo#oo#oo#o#.", "...###oooooooo#o#.",
    "..#oo#ooooooooooo#", "..#ooooooooooooo#.", "...#oooooooooooo#.", "...#ooooooooooo#..",
    "....#oooooooooo#..", "....#ooooooooo#...", "....###########...",
};

constexpr CursorArt kHandArt{6, 4, 11, 4, kHandRows, static_cast<int>(std::size(kHandRows))};
constexpr CursorArt kDraggingArt{6, 6, 15, 10, kDraggingRows, static_cast<int>(std::size(kDraggingRows))};

// Each plane is 32 rows of 4 bytes. AND 1 with XOR 0 keeps the screen, AND 0 with XOR 0 is black,
// AND 0 with XOR 1 is white, so the planes start out wholly see-through and only drawn pixels are
// changed.
CursorHandle MakeCursor(PlatformWindow& window, const CursorArt& art) {
    std::uint8_t andPlane[128], xorPlane[128];
    std::memset(andPlane, 0xFF, sizeof(andPlane));
    std::memset(xorPlane, 0, sizeof(xorPlane));
    for (int row = 0; row < art.mRowCount; ++row) {
        const int y = art.mTop + row;
        for (int col = 0; art.mRows[row][col] != '\0'; ++col) {
            const int x = art.mLeft + col;
            const char c = art.mRows[row][col];
            if (c == '.' || x >= 32 || y >= 32) continue;
            // The leftmost pixel is the highest bit. The hand's row 1, column 5 lands on x 11, y
            // 5: byte 5 * 4 + 1 = 21, bit 0x80 >> 3 = 0x10.
            const int byte = y * 4 + x / 8;
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            andPlane[byte] &= static_cast<std::uint8_t>(~bit);
            if (c == 'o') xorPlane[byte] |= bit;
        }
    }
    return window.CreateBitmapCursor(andPlane, xorPlane, art.mHotX, art.mHotY);
}

} // namespace

// Cursors are made through the window, so one is created first if needed. Existing handles are
// kept, which makes repeated calls harmless; a handle still 0 is tried again.
void VellAppBase::CreateCursors() {
    if (!mWindow) mWindow = CreatePlatformWindow();
    if (mHandCursor == 0) mHandCursor = MakeCursor(*mWindow, kHandArt);
    if (mDraggingCursor == 0) mDraggingCursor = MakeCursor(*mWindow, kDraggingArt);
}

void VellAppBase::DestroyCursors() {
    if (!mWindow) return;
    mWindow->DestroyCursor(mHandCursor);
    mWindow->DestroyCursor(mDraggingCursor);
    // Zero makes CreateCursors build them anew, and UpdateMouseCursor shows the arrow in their
    // place until then.
    mHandCursor = mDraggingCursor = 0;
}

void VellAppBase::WarpCursor(int x, int y) {
    if (IsPlayingDemo() || !mWindow || !mWidgetManager) return;
    // Turns the widget coordinates into window coordinates in place, which is what the window's
    // WarpCursor takes.
    mWidgetManager->UnmapMouse(x, y);
    mWindow->WarpCursor(x, y);
}

void VellAppBase::SetCursorKind(int kind) {
    mCursorKind = kind;
    UpdateMouseCursor();
}

void VellAppBase::EnableCustomCursors(bool enable) {
    mCustomCursorsEnabled = enable;
    UpdateMouseCursor();
}

// Only the pointer is kept: the image must outlive its use here or be replaced first. Null goes
// back to the system cursor for that kind.
void VellAppBase::SetCursorImage(int kind, Image* image) {
    if (kind < 0 || kind >= NUM_CURSORS) return;
    mCursorImages[kind] = image;
    UpdateMouseCursor();
}

// Picks the cursor by precedence: the arrow after a crash or with the pointer outside, then the
// kind's image, then the override cursor, then the system or drawn cursor. Whatever changes one of
// these inputs has to call this again.
void VellAppBase::UpdateMouseCursor() {
    if (!mDisplay || !mWindow) return;
    // Takes the image off the display as well, or the drawn cursor would stay beside the system
    // one. The changed flag is only ever raised here, so an earlier change is not lost.
    const auto setSystemCursor = [this](CursorHandle cursor) {
        mCurrentCursor = cursor;
        mWindow->SetCursor(cursor);
        if (mDisplay->SetCursorImage(nullptr)) mCursorImageChanged = true;
        mSystemCursorInUse = true;
    };
    if (mCrashed || !mMouseIn) {
        setSystemCursor(mWindow->GetSystemCursor(SystemCursor::Arrow));
        return;
    }
    Image* image = mCursorKind >= 0 && mCursorKind < NUM_CURSORS ? mCursorImages[mCursorKind] : nullptr;
    // A replay uses the image even with custom cursors switched off, as does the custom kind,
    // which has no system cursor to fall back on.
    if (image != nullptr && (DemoPlaying() || mCustomCursorsEnabled || mCursorKind == CURSOR_CUSTOM)) {
        if (mDisplay->SetCursorImage(image)) mCursorImageChanged = true;
        // During playback the real pointer shows that the game is not listening to it.
        mCurrentCursor = DemoPlaying() ? mWindow->GetSystemCursor(SystemCursor::No) : 0;
        mWindow->SetCursor(mCurrentCursor);
        mSystemCursorInUse = false;
        return;
    }
    if (mOverrideCursor != 0) {
        setSystemCursor(mOverrideCursor);
        return;
    }
    // Indexed by mCursorKind, so the order must follow the CURSOR_ constants up to CURSOR_WAIT.
    // The hand and dragging kinds are caught before the lookup.
    static constexpr SystemCursor kSystemCursors[] = {
        SystemCursor::Arrow,    SystemCursor::Arrow,  SystemCursor::Arrow,    SystemCursor::IBeam,
        SystemCursor::No,       SystemCursor::SizeAll, SystemCursor::SizeNESW, SystemCursor::SizeNS,
        SystemCursor::SizeNWSE, SystemCursor::SizeWE, SystemCursor::Wait};
    CursorHandle cursor = 0;
    if (mCursorKind == CURSOR_HAND) cursor = mHandCursor;
    else if (mCursorKind == CURSOR_DRAGGING) cursor = mDraggingCursor;
    else if (mCursorKind == CURSOR_NONE || mCursorKind == CURSOR_CUSTOM) cursor = 0;
    else if (mCursorKind >= 0 && mCursorKind <= CURSOR_WAIT) cursor = mWindow->GetSystemCursor(kSystemCursors[mCursorKind]);
    else cursor = mWindow->GetSystemCursor(SystemCursor::Arrow);
    // Only the "no cursor" kinds hide the pointer: a drawn cursor the window system refused shows the arrow.
    if (cursor == 0 && mCursorKind != CURSOR_NONE && mCursorKind != CURSOR_CUSTOM)
        cursor = mWindow->GetSystemCursor(SystemCursor::Arrow);
    setSystemCursor(cursor);
}

// With the mode unchanged, only a new 3-D wish restarts the display. Otherwise the wish is merely
// stored before the window is rebuilt, so the display is not started for a window about to be
// replaced.
void VellAppBase::SwitchScreenMode(bool windowed, bool want3D, bool force) {
    // Comes before the comparison, so asking for a window while forced to full screen counts as no
    // change.
    if (mForceFullscreen) windowed = false;
    if (windowed == mIsWindowed && !force) {
        Set3DAcceleration(want3D, true);
        return;
    }
    Set3DAcceleration(want3D, false);
    mIsWindowed = windowed;
    CreateMainWindow();
    mWindow->Show(true);
    mWindow->Raise();
    // Needs the new window's handle, so it has to follow CreateMainWindow.
    if (mSoundManager) mSoundManager->SetNormalCooperativeLevel(mWindow->GetHandle(), windowed);
    mLastRedrawTime = ClockMillis();
}

void VellAppBase::SetWindowedMode(bool windowed) { SwitchScreenMode(windowed, Is3DAccelerated(), false); }

void VellAppBase::ReapplyScreenMode() { SwitchScreenMode(mIsWindowed, Is3DAccelerated(), true); }

// A failed start with 3-D calls itself once with 3-D off. The wish is true by then, so the early
// return does not stop the second try; if that fails too, the user is told and the application
// exits.
void VellAppBase::Set3DAcceleration(bool want3D, bool reinitialise) {
    if (!mDisplay || mDisplay->m3DWish == want3D) return;
    mDisplay->m3DWish = want3D;
    if (!reinitialise) return;
    if (const int result = InitDisplay(); result != RESULT_OK) {
        if (want3D) {
            Set3DAcceleration(false, reinitialise);
            return;
        }
        PopupError(LookupText("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                   DDInterface::ResultToString(result) + " " + mDisplay->mErrorText);
        RestoreAndExit(1);
    }
    // InitDisplay released the images' native data, so they are rebuilt first. The widget manager
    // then needs the new screen image before everything is redrawn on it.
    ReinitialiseImages();
    mWidgetManager->SetScreenImage(mDisplay->GetScreenImage());
    mWidgetManager->MarkAllDirty();
}

void VellAppBase::SetDrawToSecondary(bool on) {
    if (on == mDrawToSecondary) return;
    mDrawToSecondary = on;
    if (!mDisplay) return;
    mDisplay->SetVideoOnlyDraw(on);
    // The switch may change which image is the screen, so the manager is given it again and
    // redraws it all.
    mWidgetManager->SetScreenImage(mDisplay->GetScreenImage());
    mWidgetManager->MarkAllDirty();
}

// A capability test that ran now (not answered from the settings) outdates the stored 3-D choice. A replay leaves
// this machine's settings alone: its answer is the recorded machine's.
void VellAppBase::On3DTestRan() {
    m3DTestRanNow = true;
    if (!IsPlayingDemo()) RegistryErase("Is3D");
}

// On failure the native image data is already released, but the widgets keep their old size; the
// caller must retry or give up.
int VellAppBase::InitDisplay() {
    PreDisplayInitHook();
    ReleaseNativeImageData();
    const int result = mDisplay->Init(mWindow.get(), mIsPhysWindowed);
    if (result != RESULT_OK) return result;
    mRefreshRate = mDisplay->mRefreshRate;
    // Must follow the line above: a recording stores the rate the display really got, and a replay
    // overwrites it with the recorded one.
    SyncDisplayModeWithDemo();
    const int width = mDisplay->GetWidth();
    const int height = mDisplay->GetHeight();
    // Centres the display's area in the game's size: 800 x 500 within 800 x 600 gives a top of 50
    // and a left of 0.
    mLetterboxRect = Rect((mWidth - width) / 2, (mHeight - height) / 2, width, height);
    mWidgetManager->Resize(Rect(0, 0, width, height), mLetterboxRect);
    PostDisplayInitHook();
    return RESULT_OK;
}

// Images register from the loading thread while the main thread draws: the set lives under the display's lock.
CriticalSection& VellAppBase::ImageLock() { return mDisplay ? mDisplay->GetLock() : mImageLockWithoutDisplay; }

void VellAppBase::AddMemoryImage(MemoryImage* image) {
    std::lock_guard<CriticalSection> lock(ImageLock());
    mMemoryImages.insert(image);
}

// Both steps run under one lock, so no other holder of it sees an image out of the set that still
// has its 3-D data.
void VellAppBase::RemoveMemoryImage(MemoryImage* image) {
    std::lock_guard<CriticalSection> lock(ImageLock());
    mMemoryImages.erase(image);
    Remove3DData(image);
}

void VellAppBase::Remove3DData(MemoryImage* image) {
    if (mDisplay) mDisplay->Remove3DData(image);
}

bool VellAppBase::ReadTexturePieces(MemoryImage* image) { return mDisplay && mDisplay->ReadTexturePieces(image); }

size_t VellAppBase::GetMemoryImageCount() {
    std::lock_guard<CriticalSection> lock(ImageLock());
    return mMemoryImages.size();
}

void VellAppBase::PlaySoundEffect(int soundId) {
    if (!mSoundManager) return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(soundId)) instance->Play(false, true);
}

void VellAppBase::PlaySoundEffectPanned(int soundId, int pan) {
    if (!mSoundManager) return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(soundId)) {
        // Set before Play so that the sound starts at its place.
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

// Muting and the silent fast-forward send 0 but leave the stored volumes alone, so the old levels
// return when both end. Changes to either have to be followed by this call.
void VellAppBase::ApplyVolumes() {
    const bool silent = IsMuted() || mDemoFastForwardSilent;
    if (mMusicInterface) mMusicInterface->SetVolume(silent ? 0.0 : mMusicVolume);
    if (mSoundManager) mSoundManager->SetMasterVolume(silent ? 0.0 : mSfxVolume);
}

void VellAppBase::SetMusicVolume(double volume) {
    mMusicVolume = volume;
    ApplyVolumes();
}

void VellAppBase::SetSfxVolume(double volume) {
    mSfxVolume = volume;
    ApplyVolumes();
}

// Mutes nest: after two calls, one Unmute still leaves the sound off. The automatic count records
// how many of them were automatic.
void VellAppBase::Mute(bool automatic) {
    ++mMuteCount;
    if (automatic) ++mAutoMuteCount;
    ApplyVolumes();
}

void VellAppBase::Unmute(bool automatic) {
    // A surplus Unmute is ignored; a negative count would swallow the next Mute.
    if (mMuteCount > 0) {
        --mMuteCount;
        if (automatic && mAutoMuteCount > 0) --mAutoMuteCount;
    }
    ApplyVolumes();
}

// This pair works on the system volume, unlike the sound manager's own SetMasterVolume, which
// ApplyVolumes uses for the effects.
double VellAppBase::GetMasterVolume() { return mSoundManager ? mSoundManager->GetSystemVolume() : 0.0; }

void VellAppBase::SetMasterVolume(double volume) {
    if (mSoundManager) mSoundManager->SetSystemVolume(volume);
}

// Never returns null, so callers always get an object to talk to.
std::unique_ptr<MusicInterface> VellAppBase::CreateMusicInterface() {
    // Sound switched off, or no device to play on: the silent back end.
    auto* sound = dynamic_cast<DSoundManager*>(mSoundManager.get());
    // A sound manager of another kind fails the cast and counts as having no device.
    SoundDevice* device = sound ? sound->GetDevice() : nullptr;
    if (mNoMusic || !device) return std::make_unique<MusicInterface>();
    // The library option's back end ends the process itself when its library is missing.
    if (mUseFMod) return std::make_unique<FModMusicInterface>();
    std::string error;
    if (auto music = StreamMusicInterface::Create(device, error)) return music;
    // A missing music library costs the music, not the game.
    ShowMessageBox(nullptr, error, "Error", MB_ICONERROR);
    return std::make_unique<MusicInterface>();
}

} // namespace Vell
