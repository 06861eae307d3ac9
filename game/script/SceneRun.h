#pragma once
// A scene run without window or application, the way the game runs it: the game's configuration from the current
// folder, the scene's pictures and sounds from their files (sounds onto a device that plays nowhere), particle
// effects, and each update the scene's own UpdateF, so that waits, timers, delayed statements, motion, flights,
// hover and texts happen in the game's order. The scriptrun tool prints what the script did, update by update
// (RunSceneTranscript); scene_render draws the frame after the last update.
#include "engine/display/DisplayHost.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "game/scene/GameConfig.h"
#include "game/script/QuestHost.h"
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Vell {

class DDInterface;
class MemoryImage;
class Quest;
class SoundManager;
class SysFont;

// The standalone host with the game's readers behind it: pictures decoded as the game decodes them, the particle
// adapter, and one system font for every text.
class SceneFolderHost : public StandaloneQuestHost, public ParticleHost {
public:
    SceneFolderHost();
    ~SceneFolderHost() override;

    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override;
    ParticleKestrunAPI* ParticleApi() override { return &mParticles; }
    Font* GetFont(int index) override;

    bool FileExists(const std::string& path) override { return SceneFileExists(path); }
    std::unique_ptr<Image> LoadImageFile(const std::string& path) override;
    std::vector<uint32_t> LoadImagePixels(const std::string& path, int& width, int& height) override;
    void ShowMessage(const std::string& text, const std::string& caption) override { ShowBox(text, caption, 0); }

    // A new image of the kind the scene's pictures are.
    std::unique_ptr<MemoryImage> MakeImage() const;

    ParticleKestrunAPI mParticles{this};
    DDInterface* mDisplay = nullptr;  // the display the pictures draw through; null: plain images in memory

private:
    std::unique_ptr<SysFont> mFont;  // made when a text first asks for it
};

// One scene folder, loaded and updated as the game does it. Scene paths in scripts are relative to the game's data
// folder, which must be the current folder.
class HeadlessScene {
public:
    HeadlessScene();
    ~HeadlessScene();
    HeadlessScene(const HeadlessScene&) = delete;
    HeadlessScene& operator=(const HeadlessScene&) = delete;

    // Reads the configuration; false, with the reason, when a configuration file is there but broken.
    bool ReadConfig(std::string& problem);
    // Loads the folder (ending with a separator) as the entry scene; false when it has no game script.
    bool Load(const std::string& folder);
    // One update of the game's loop: the scene's UpdateF with a step of 1.
    void Update();
    // The scene as the game draws it, on black, in a frame of the scene's size; null when it cannot be made.
    std::unique_ptr<MemoryImage> DrawFrame();

    SceneFolderHost mHost;
    DisplayHost mDisplayHost;
    std::unique_ptr<DDInterface> mDisplay;
    GameConfig mConfig;
    std::unique_ptr<SoundManager> mSounds;
    std::unique_ptr<Quest> mQuest;  // last, so it goes first: it releases its sounds and effects through the others
};

// Arguments: SCENE_FOLDER --updates N [--post U:NAME]... [--seed S]. Prints, per update, the message set the
// script's pass read, the notes and the save set, and each box the update raised as an "error:" line. Returns the
// process exit code: 0 after a run without boxes, 1 when the scene did not load or raised a box, 2 for bad arguments.
int RunSceneTranscript(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace Vell
