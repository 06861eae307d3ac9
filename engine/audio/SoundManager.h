#pragma once
// The application's sound effects: 256 sound ids, each holding one loaded sound, played through instances on a pool
// of channels and grouped into volume groups (group 0 the effects, group 1 the ambient sounds).
#include "engine/platform/WindowMessages.h"
#include <string>

namespace Vell {

class SoundInstance;

class SoundManager {
public:
    static constexpr int kMaxSounds = 256;
    static constexpr int kMaxChannels = 100;

    virtual ~SoundManager() = default;
    // A sound device exists (otherwise every load succeeds without storing anything and instances are silent).
    virtual bool Initialized() = 0;
    // The id (0..255) already holding that name, else the highest free id it was loaded into; -1 on failure.
    virtual int LoadSound(const std::string& fileName) = 0;
    // Loads a file path without extension into an id.
    virtual bool LoadSoundInto(int soundId, const std::string& fileName) = 0;
    virtual void ReleaseSound(int soundId) = 0;
    virtual void SetSoundGroup(int soundId, int group) = 0;
    virtual void SetMasterVolume(double volume) = 0; // 0..1, all effects
    virtual void SetGroupVolume(int group, double volume) = 0;
    virtual bool SetBaseVolume(int soundId, double volume) = 0;
    virtual bool SetBasePan(int soundId, int pan) = 0;
    // A new instance of the sound, or null.
    virtual SoundInstance* GetSoundInstance(int soundId) = 0;
    virtual void StopSound(int soundId) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    virtual double GetSystemVolume() = 0;
    virtual void SetSystemVolume(double volume) = 0;
    virtual void Update() = 0;
    // Re-binds to a re-created main window.
    virtual void SetNormalCooperativeLevel(WindowHandle window, bool windowed) = 0;
    virtual void StopAllSounds() = 0;
    // The lowest free id, -1 when all are taken.
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
    virtual int CountFreeChannels() = 0;
    virtual int CountFreeSlots() = 0;
};

// Plays nothing and loads nothing; tests use it where no sound matters. It keeps the volumes so callers read back what
// they set.
class NullSoundManager : public SoundManager {
public:
    bool Initialized() override { return false; }
    int LoadSound(const std::string&) override { return -1; }
    bool LoadSoundInto(int, const std::string&) override { return false; }
    void ReleaseSound(int) override {}
    void SetSoundGroup(int, int) override {}
    void SetMasterVolume(double volume) override { mMasterVolume = volume; }
    void SetGroupVolume(int, double) override {}
    bool SetBaseVolume(int soundId, double) override { return soundId >= 0 && soundId < kMaxSounds; }
    bool SetBasePan(int soundId, int) override { return soundId >= 0 && soundId < kMaxSounds; }
    SoundInstance* GetSoundInstance(int) override { return nullptr; }
    void StopSound(int) override {}
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetSystemVolume() override { return mSystemVolume; }
    void SetSystemVolume(double volume) override { mSystemVolume = volume; }
    void Update() override {}
    void SetNormalCooperativeLevel(WindowHandle window, bool) override { mWindow = window; }
    void StopAllSounds() override { ++mStopAllCount; }
    int GetFreeSoundId() override { return -1; }
    int GetNumSounds() override { return 0; }
    int CountFreeChannels() override { return kMaxChannels; }
    int CountFreeSlots() override { return kMaxSounds; }

    double mMasterVolume = 1.0;
    double mSystemVolume = 1.0;
    WindowHandle mWindow = 0;
    int mStopAllCount = 0;
};

} // namespace Vell
