/*
 * Answers the comic player's requests by passing them to the application, its current scene, its
 * sound manager and its music. Started sounds need state of their own: StartSound files each
 * instance under a number, the calls that take a handle look it up through Instance, and it stays
 * held until ReleaseSound or the destructor. Where the scene, font, cover or audio part asked for
 * is absent, the request does nothing or returns a neutral value.
 */
#include "game/scene/GameAppComic.h"

#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Buffer.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

namespace Vell {

// Gives back the instances that were started but never passed to ReleaseSound.
GameComicHost::~GameComicHost() {
    for (auto& [handle, instance] : mInstances)
        instance->Release();
}

// Time advances with the application's updates, not with a real clock: 300 updates at a frame time
// of 10 read 3000. The product wraps at 32 bits, so times are best compared by unsigned
// subtraction.
uint32_t GameComicHost::Now() {
    return static_cast<uint32_t>(mApp.mUpdateCount) * static_cast<uint32_t>(mApp.mFrameTime);
}

bool GameComicHost::IsMuted() { return mApp.IsMuted(); }

bool GameComicHost::FileExists(const std::string& name) { return mApp.FileExists(name); }

bool GameComicHost::ReadFileUpTo(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) {
    Buffer buffer;
    if (!mApp.ReadBufferFromFile(name, buffer, false, limit))
        return false;
    // Without a data pointer the length is taken as 0 and the vector is emptied; after a failed
    // read it keeps its old content.
    const uint8_t* data = buffer.GetData();
    bytes.assign(data, data + (data ? static_cast<size_t>(buffer.GetByteSize()) : 0));
    return true;
}

void GameComicHost::ShowMessage(const std::string& caption, const std::string& text) {
    mApp.MsgBox(text, caption, 0);
}

std::unique_ptr<MemoryImage> GameComicHost::LoadImage(const std::string& name) {
    mApp.LogLine("   Loading " + name);
    std::unique_ptr<MemoryImage> image = mApp.LoadImageFile(name, true);
    if (image)
        image->ConvertToPalette();
    return image;
}

int GameComicHost::MeasureWrappedHeight(const std::string& text, int width) {
    Font* font = DefaultFont();
    if (!font)
        return 0;
    // This Graphics is given nothing but a font, as it only measures and draws nothing.
    Graphics g;
    g.SetFont(font);
    return g.MeasureWrappedHeight(width, text, -1);
}

Font* GameComicHost::DefaultFont() { return mApp.GetFont(FONT_DEFAULT); }

double GameComicHost::FadeOverlayLevel() { return mApp.mCover ? mApp.mCover->mLevel : 0; }

bool GameComicHost::SceneVisible() { return mApp.mCurrentQuest && mApp.mCurrentQuest->mVisible; }

void GameComicHost::PostToScene(const std::string& message) {
    if (mApp.mCurrentQuest)
        mApp.mCurrentQuest->Post(message);
}

void GameComicHost::SceneMouseMove(int x, int y, bool drag) {
    if (!SceneVisible())
        return;
    // SceneVisible has also ruled out a null scene, which both calls rely on.
    if (drag)
        mApp.mCurrentQuest->MouseDrag(x, y);
    else
        mApp.mCurrentQuest->MouseMove(x, y);
}

void GameComicHost::LoadSound(int id, const std::string& file) {
    if (SoundManager* sound = mApp.GetSoundManager())
        sound->LoadSoundInto(id, file);
}

void GameComicHost::PlaySoundEffect(int id) { mApp.PlaySoundEffect(id); }

// Returns 0 when no instance can be had. A started sound keeps its entry after it ends or is
// stopped, so RestartSound can play the same instance again.
int GameComicHost::StartSound(int id) {
    SoundManager* sound = mApp.GetSoundManager();
    SoundInstance* instance = sound ? sound->GetSoundInstance(id) : nullptr;
    if (!instance)
        return 0;
    instance->Play(false, false);
    mInstances[mNextHandle] = instance;
    return mNextHandle++;
}

// An unknown or released handle gives null, which the callers treat as nothing to do or as not
// playing.
SoundInstance* GameComicHost::Instance(int handle) const {
    const auto it = mInstances.find(handle);
    return it == mInstances.end() ? nullptr : it->second;
}

bool GameComicHost::SoundPlaying(int handle) {
    SoundInstance* instance = Instance(handle);
    return instance && instance->IsPlaying();
}

void GameComicHost::StopSound(int handle) {
    if (SoundInstance* instance = Instance(handle))
        instance->Stop();
}

void GameComicHost::RestartSound(int handle) {
    if (SoundInstance* instance = Instance(handle))
        instance->Play(false, false);
}

void GameComicHost::ReleaseSound(int handle) {
    if (SoundInstance* instance = Instance(handle)) {
        instance->Release();
        // Without this the destructor would release the instance a second time.
        mInstances.erase(handle);
    }
}

void GameComicHost::LoadMusic(int id, const std::string& file) {
    if (MusicInterface* music = mApp.GetMusicInterface())
        music->LoadMusic(id, file);
}

void GameComicHost::PlayMusic(int id) {
    if (MusicInterface* music = mApp.GetMusicInterface())
        music->PlayMusic(id, 0, false);
}

void GameComicHost::FadeOutAllMusic() {
    if (MusicInterface* music = mApp.GetMusicInterface())
        music->FadeOutAll(true, 0.004);
}

void GameApp::PlayComicScene(const std::string& name) {
    if (mUCD)
        mUCD->PlayScene(name);
}

} // namespace Vell
