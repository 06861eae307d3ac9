// The game application's construction and what it answers the scenes (QuestHost).
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/scene/Scramble.h"
#include <vector>

namespace Vell {

// Sets the values the game starts with, then answers scene requests by passing them to the sound
// manager, the widget manager and the file readers. The volumes, window mode and vertical sync set
// here hold until LoadSettings replaces them from the options file, and LoadConfig may turn the
// debug keys off. Queries that need the widget manager give zero or false while there is none.
GameApp::GameApp() {
    mTitle = kWindowTitle;
    mProductName = kProductTitle;
    mCompanyName = kCompany;
    mProductVersion = kProductVersion;
    mRegKey = kSettingsKey;
    mWidth = 800;
    mHeight = 600;
    mIsWindowed = false;
    mSmoothUpdateMode = true;
    mWaitForVSync = true;
    mDebugKeysEnabled = true;
    mMusicVolume = 0.5;
    mSfxVolume = 0.5;
    mAmbientVolume = 0.85;
    LogLine("Creating widgets");
}

void GameApp::SetAmbientVolume(double volume) {
    mAmbientVolume = volume;
    // Muting silences only the group: mAmbientVolume keeps the chosen level, which is what
    // SaveSettings writes.
    if (SoundManager* sound = GetSoundManager()) sound->SetGroupVolume(1, IsMuted() ? 0 : volume);
}

void GameApp::GetMousePosition(int& x, int& y) const {
    const WidgetManager* manager = GetWidgetManager();
    x = manager ? manager->mLastMouseX : 0;
    y = manager ? manager->mLastMouseY : 0;
}

bool GameApp::SceneFileExists(const std::string& path) { return FileExists(path); }

bool GameApp::ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) {
    Buffer buffer;
    if (!ReadBufferFromFile(path, buffer, false, limit)) return false;
    // The explicit length keeps zero bytes inside the file; on a failed read out is left
    // untouched.
    out.assign(reinterpret_cast<const char*>(buffer.GetData()), static_cast<size_t>(buffer.GetByteSize()));
    return true;
}

bool GameApp::ReadScrambledSceneFile(const std::string& path, std::string& out, size_t limit) {
    std::vector<uint8_t> bytes;
    const bool ok = ReadDescrambledFile(path, bytes, this, kScrambleKey, limit);
    // Unlike the plain read, this replaces out even on failure, so callers must check the result.
    out.assign(bytes.begin(), bytes.end());
    return ok;
}

std::unique_ptr<MemoryImage> GameApp::LoadSceneImage(const std::string& path) { return LoadImageFile(path, true); }

int GameApp::ShowBox(const std::string& text, const std::string& caption, unsigned flags) {
    return MsgBox(text, caption, flags);
}

void GameApp::StopApplication() {
    // A blocked request is dropped here, not kept for later.
    if (mShutdownBlocked) return;
    VellAppBase::StopApplication();
}

void GameApp::LogLine(const std::string& text) {
    // Logging happens only while log.txt already exists; this check never creates it.
    if (FileExists("log.txt")) AppendLogLine("log.txt", text);
}

double GameApp::CoverLevel() { return mCover ? mCover->mLevel : 0; }

bool GameApp::IsMouseButtonDown(int button) {
    const WidgetManager* manager = GetWidgetManager();
    // The range check comes before the shift, since a negative shift is undefined; button 1 tests
    // mask 2.
    return manager && button >= 0 && button < 2 && (manager->mButtonsDown & (1 << button)) != 0;
}

Font* GameApp::GetFont(int index) {
    return index >= 0 && index < NUM_GAME_FONTS ? mFonts[static_cast<size_t>(index)] : nullptr;
}

} // namespace Vell
