#pragma once
// The application's sound effects: 256 sound ids, each holding one loaded sound, played through instances and
// grouped into volume groups.
#include "engine/platform/WindowMessages.h"
#include <string>

namespace Vell {

class SoundInstance;

class SoundManager {
public:
    static constexpr int kMaxSounds = 256;

    virtual ~SoundManager() = default;
    // The id (0..255) already holding that file, else the highest free id it was loaded into; -1 on failure.
    virtual int LoadSound(const std::string& fileName) = 0;
    virtual void SetSoundGroup(int soundId, int group) = 0;
    // A new instance of the sound, or null.
    virtual SoundInstance* GetSoundInstance(int soundId) = 0;
    virtual void SetMasterVolume(double volume) = 0;  // 0..1, all effects
    virtual double GetSystemVolume() = 0;
    virtual void SetSystemVolume(double volume) = 0;
    // Re-binds to a re-created main window.
    virtual void SetNormalCooperativeLevel(WindowHandle window, bool windowed) = 0;
    virtual void StopSound(int soundId) = 0;
    virtual void StopAllSounds() = 0;
    virtual int GetNumSounds() = 0;
    // Loading by id, for the resource manager: the lowest free id (-1 when all are taken), a file path without
    // extension loaded into a given id, freeing an id, and the base volume (0..1) and pan kept per id.
    virtual int GetFreeSoundId() { return -1; }
    virtual bool LoadSoundInto(int soundId, const std::string& fileName) { (void)soundId; (void)fileName; return false; }
    virtual void ReleaseSound(int soundId) { (void)soundId; }
    virtual void SetBaseVolume(int soundId, double volume) { (void)soundId; (void)volume; }
    virtual void SetBasePan(int soundId, int pan) { (void)soundId; (void)pan; }
};

// Plays nothing: what a run without a sound device gets. It keeps the volumes so callers read back what they set.
class NullSoundManager : public SoundManager {
public:
    int LoadSound(const std::string&) override { return -1; }
    void SetSoundGroup(int, int) override {}
    SoundInstance* GetSoundInstance(int) override { return nullptr; }
    void SetMasterVolume(double volume) override { mMasterVolume = volume; }
    double GetSystemVolume() override { return mSystemVolume; }
    void SetSystemVolume(double volume) override { mSystemVolume = volume; }
    void SetNormalCooperativeLevel(WindowHandle window, bool) override { mWindow = window; }
    void StopSound(int) override {}
    void StopAllSounds() override { ++mStopAllCount; }
    int GetNumSounds() override { return 0; }

    double mMasterVolume = 1.0;
    double mSystemVolume = 1.0;
    WindowHandle mWindow = 0;
    int mStopAllCount = 0;
};

} // namespace Vell
