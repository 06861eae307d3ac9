#pragma once
// The game application as the comic-scene player's host: files, pictures and fonts, sounds and music, the fade
// overlay and the current game scene. Its clock is the main loop's update count (10 ms a step), so a comic plays
// the same in a replayed demo and at any speed factor.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/UCD.h"

namespace Vell {

class GameApp;
class SoundInstance;

class GameComicHost : public UCDHost {
public:
    explicit GameComicHost(GameApp& app) : mApp(app) {}
    ~GameComicHost() override;

    uint32_t Now() override;
    bool IsMuted() override;
    bool FileExists(const std::string& name) override;
    bool ReadFileUpTo(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override;
    void ShowMessage(const std::string& caption, const std::string& text) override;
    std::unique_ptr<MemoryImage> LoadImage(const std::string& name) override;
    int MeasureWrappedHeight(const std::string& text, int width) override;
    Font* DefaultFont() override;
    double FadeOverlayLevel() override;
    bool SceneVisible() override;
    void PostToScene(const std::string& message) override;
    void SceneMouseMove(int x, int y, bool drag) override;
    void LoadSound(int id, const std::string& file) override;
    void PlaySoundEffect(int id) override;
    int StartSound(int id) override;
    bool SoundPlaying(int instance) override;
    void StopSound(int instance) override;
    void RestartSound(int instance) override;
    void ReleaseSound(int instance) override;
    void LoadMusic(int id, const std::string& file) override;
    void PlayMusic(int id) override;
    void FadeOutAllMusic() override;

private:
    SoundInstance* Instance(int handle) const;

    GameApp& mApp;
    // Sounds the player started, by the handle it was given; released when it lets go of them.
    std::map<int, SoundInstance*> mInstances;
    int mNextHandle = 1;
};

} // namespace Vell
