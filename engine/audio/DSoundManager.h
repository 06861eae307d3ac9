#pragma once
// The sound manager on the platform's sound device: 256 sound slots filled by the sound-file readers (through the WAV
// cache), 100 channels of playing instances, per-sound base volume and pan, volume groups and the master volume.
// Without a device the manager is silent: loads store nothing and report success, instances play nothing.
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/platform/SoundDevice.h"
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Vell {

class DSoundManager;
struct DecodedSound;
struct FmodLibrary;

class DSoundInstance : public SoundInstance {
public:
    // Plays a duplicate of the source buffer; a null source (or a failed duplication) makes a silent instance.
    DSoundInstance(DSoundManager* manager, SoundBuffer* source);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void SetGroup(int group) override { mGroup = group; }
    int GetGroup() override { return mGroup; }
    void AdjustPitch(double steps) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool releaseWhenDone) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override { return mVolume; }

    SoundBuffer* GetSource() const { return mSource; }
    // The sound's buffer went away (its data lives on in this instance's duplicate).
    void ForgetSource() { mSource = nullptr; }
    SoundBuffer* GetBuffer() const { return mBuffer.get(); }
    uint32_t GetBaseFrequency() const { return mBaseFrequency; }
    // Stops without touching the auto-release flag (how the manager stops sounds).
    void StopKeepingAutoRelease();
    void RehearVolume();

private:
    SoundBuffer* mSource;
    DSoundManager* mManager;
    std::unique_ptr<SoundBuffer> mBuffer;
    bool mAutoRelease = false;
    bool mStarted = false;
    bool mReleased = false;
    int mGroup = 0;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mBaseFrequency = 44100;
};

// The attenuation (hundredths of a decibel) of a volume 0..1: (log10(9 v + 1) - 1) x 2333 truncated, and silence
// below -2000. Volumes outside 0..1 are clamped first.
long VolumeToAttenuation(double volume);

class DSoundManager : public SoundManager {
public:
    // Takes the device (null: a silent manager). With useFmod and a device the shared music library is started and
    // mixed onto the device (a missing library ends the process, see FModMusicInterface.h), and the MP3 reader is used.
    DSoundManager(std::unique_ptr<SoundDevice> device, WindowHandle window, bool useFmod);
    ~DSoundManager() override;

    bool Initialized() override { return mDevice != nullptr; }
    int LoadSound(const std::string& fileName) override;
    bool LoadSoundInto(int soundId, const std::string& fileName) override;
    void ReleaseSound(int soundId) override;
    void SetSoundGroup(int soundId, int group) override;
    void SetMasterVolume(double volume) override;
    void SetGroupVolume(int group, double volume) override;
    bool SetBaseVolume(int soundId, double volume) override;
    bool SetBasePan(int soundId, int pan) override;
    SoundInstance* GetSoundInstance(int soundId) override;
    void StopSound(int soundId) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetSystemVolume() override;
    void SetSystemVolume(double volume) override;
    // A device that has sounded nothing for a while stops mixing silence.
    void Update() override {
        if (mDevice) mDevice->PauseWhenSilent();
    }
    void SetNormalCooperativeLevel(WindowHandle window, bool windowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;
    int CountFreeChannels() override;
    int CountFreeSlots() override;

    double GetMasterVolume() const { return mMasterVolume; }
    SoundDevice* GetDevice() const { return mDevice.get(); }
    SoundBuffer* GetSourceBuffer(int soundId) const;
    const std::string& GetSoundName(int soundId) const;
    double GetBaseVolume(int soundId) const;
    // Where decoded copies of compressed sounds go: the application-data folder's "cached" folder unless set; ""
    // keeps no cache.
    void SetCacheFolder(const std::string& folder) { mCacheFolder = folder; }
    const std::string& GetCacheFolder() const { return mCacheFolder; }

private:
    int FindFreeChannel();
    void ReleaseFinishedChannels();
    void DropSource(int soundId);
    bool LoadFromFiles(int soundId, const std::string& name);
    bool StoreSound(int soundId, const DecodedSound& sound);

    std::array<std::unique_ptr<SoundBuffer>, kMaxSounds> mSourceBuffers;
    std::array<std::string, kMaxSounds> mNames;
    std::array<uint32_t, kMaxSounds> mLengths{};
    std::array<double, kMaxSounds> mBaseVolumes;
    std::array<int, kMaxSounds> mGroups{};
    std::array<int, kMaxSounds> mBasePans{};
    std::array<std::unique_ptr<DSoundInstance>, kMaxChannels> mChannels;
    double mMasterVolume = 1.0;
    uint32_t mLastReleaseTime = 0;
    std::map<int, double> mGroupVolumes;
    std::unique_ptr<SoundDevice> mDevice;
    bool mUseFmod;
    FmodLibrary* mFmod = nullptr; // the shared music library, with the library option and a device
    uint16_t mSystemLevel = 0xFFFF;
    std::string mCacheFolder;
};

} // namespace Vell
