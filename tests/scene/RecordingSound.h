/*
 * Stands in for the audio engine with plain state that tests read directly. The manager numbers
 * the sounds and creates an instance per request, which it keeps until it is destroyed. No time
 * passes here: a started sound goes on playing until it is stopped, released or finished by the
 * test.
 */
#pragma once
// A sound manager that plays nothing and writes down what it is asked: loads, groups, instances and every call made
// on them, so tests can follow the ambient scheduler one update at a time.
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Vell::Test {

class RecordingSound;

class RecordingInstance : public SoundInstance {
public:
    RecordingInstance(RecordingSound* owner, int id) : mOwner(owner), mId(id) {}
    void SetPan(int pan) override { mPan = pan; mPans.push_back(pan); }
    void SetVolume(double volume) override { mVolume = volume; mVolumes.push_back(volume); }
    // Starting always succeeds. The release flag is only noted: Finish doesn't act on it, so
    // mReleased stays false after a sound ends by itself.
    bool Play(bool looping, bool releaseWhenDone) override {
        mPlaying = true;
        mLooping = looping;
        mAutoRelease = releaseWhenDone;
        ++mPlays;
        return true;
    }
    bool IsPlaying() override { return mPlaying; }
    // The object isn't deleted, so a test can still inspect it, and mStops doesn't count a
    // release.
    void Release() override { mReleased = true; mPlaying = false; }
    // The test ends the sound, as if it had played to its end.
    void Finish() { mPlaying = false; }
    void Stop() override { mPlaying = false; ++mStops; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void SetGroup(int group) override { mGroup = group; }
    int GetGroup() override { return mGroup; }
    void AdjustPitch(double) override {}
    bool IsReleased() override { return mReleased; }
    double GetVolume() override { return mVolume; }

    RecordingSound* mOwner;
    int mId;
    int mPan = 0;
    double mVolume = 1;
    bool mPlaying = false;
    bool mLooping = false;
    bool mAutoRelease = false;
    bool mReleased = false;
    int mPlays = 0;
    int mStops = 0;
    int mGroup = 0;
    std::vector<int> mPans;
    std::vector<double> mVolumes;
};

class RecordingSound : public NullSoundManager {
public:
    int LoadSound(const std::string& fileName) override {
        // The name is noted before the check, so failed loads are listed too. A failure uses up no
        // id: good, missing, good gives 0, -1, 1.
        mLoaded.push_back(fileName);
        for (const std::string& missing : mMissing)
            if (fileName == missing)
                return -1;
        return mNextId++;
    }
    void SetSoundGroup(int soundId, int group) override { mGroups.push_back({soundId, group}); }
    // A refused request leaves no trace in mInstances.
    SoundInstance* GetSoundInstance(int soundId) override {
        if (mRefuseInstances)
            return nullptr;
        mInstances.push_back(std::make_unique<RecordingInstance>(this, soundId));
        return mInstances.back().get();
    }
    void ReleaseSound(int soundId) override { mReleasedIds.push_back(soundId); }

    RecordingInstance* Last() { return mInstances.empty() ? nullptr : mInstances.back().get(); }

    struct Group {
        int mId;
        int mGroup;
    };
    std::vector<std::string> mLoaded;
    std::vector<std::string> mMissing;
    std::vector<Group> mGroups;
    std::vector<int> mReleasedIds;
    // Held by pointer, so instances already handed out keep their address when the vector grows.
    std::vector<std::unique_ptr<RecordingInstance>> mInstances;
    bool mRefuseInstances = false;
    int mNextId = 0;
};

} // namespace Vell::Test
