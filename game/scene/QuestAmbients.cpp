// Ambient sounds: sets of background sounds read from ".ini" files that start after a random delay, play for a
// random time or to their end, rest a random pause and play again, with random volume and pan and a fade-in. They
// share the scene's sound table with the sounds the script loads one by one.
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundFiles.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Common.h"
#include "game/scene/AmbientIni.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// Update steps per second of the times written in the files.
constexpr float kStepsPerSecond = 100;
constexpr float kStopFadeSteps = 40;
constexpr int kAmbientGroup = 1;

float PickVolume(const RangeList& list) { return std::clamp(PickFromRangeList(list), 0.0f, 1.0f); }

// Stops an instance and keeps it for a later Play.
template <typename Instance>
void StopInstance(Instance* instance) {
    if constexpr (requires { instance->Stop(); })
        instance->Stop();
    else
        instance->SetVolume(0); // an interface without Stop: silence it until it plays again
}

void StopAndRelease(QuestSound& sound) {
    if (!sound.mInstance)
        return;
    sound.mInstance->Release();
    sound.mInstance = nullptr;
}

// Plays the record's instance again from the start, with a fresh volume and pan.
void Replay(QuestSound& sound) {
    sound.mVolume = PickVolume(sound.mVolumeList);
    sound.mInstance->SetPan(PanToSoundPan(PickFromRangeList(sound.mPanList)));
    sound.mInstance->SetVolume(sound.mVolume);
    sound.mInstance->Play(false, false);
}

} // namespace

void QuestSound::Clear() {
    const int id = mId;
    std::string name = std::move(mName);
    *this = QuestSound();
    mId = id;
    mName = std::move(name);
    mStartDelay = PickFromRangeList(mDelayList);
    mVolume = PickVolume(mVolumeList);
}

void Quest::LoadAmbients(const std::string& iniName) {
    const bool bare = iniName.find('\\') == std::string::npos && iniName.find('/') == std::string::npos;
    const std::string file = (bare ? "environmental\\" : "") + iniName + ".ini";
    // The file's faults keep the boxes of a load error; the line on the standard error stream names the statement
    // that read the file, as the file has no place of its own among the scripts.
    const std::string statement = RunPlace();
    const auto report = [&](const std::string& message) {
        ReportLoadError(message, statement.empty() ? LoadPlace() : statement);
    };
    const std::vector<std::string> sections = IniListSections(file);
    if (sections.empty()) {
        report(StrFormat("Ambient loading problem - no such file: %s", file.c_str()));
        return;
    }
    SoundManager* manager = mSoundManager ? mSoundManager : (mApp ? mApp->GetSoundManager() : nullptr);
    for (const std::string& section : sections) {
        if (mSoundCount >= kMaxSounds) {
            report(StrFormat("Ambient loading problem - sound table full at [%s] in '%s'", section.c_str(),
                             file.c_str()));
            return;
        }
        QuestSound& sound = mSounds[static_cast<size_t>(mSoundCount++)];
        sound.mId = -1;
        sound.mName = section;
        sound.Clear();
        const std::string soundFile = section.find('\\') == std::string::npos ? "ambients\\" + section : section;
        // Held inside the game's folder as every file a script names; the refusal is told there.
        std::string checked;
        if (!ScriptFilePath(soundFile, FileRoot::Game, checked, kSoundFileEndings)) continue;
        sound.mId = manager ? manager->LoadSound(soundFile) : -1;
        if (sound.mId == -1) {
            report(StrFormat("Error loading sound '%s' found in '%s'.\nPlease check file path.", soundFile.c_str(),
                             file.c_str()));
            continue;
        }
        sound.mGroup = kAmbientGroup;
        sound.mScheduled = true;
        for (const std::string& key : IniListKeys(file, section)) {
            const std::string value = IniReadValue(file, section, key);
            RangeList list;
            if (!ParseRangeList(value, list))
                report(StrFormat("Error. Bad characters found in value '%s' of key '%s' in [%s] in '%s'", value.c_str(),
                                 key.c_str(), section.c_str(), file.c_str()));
            if (key == "volume") {
                sound.mVolumeList = list;
            } else if (key == "pan") {
                sound.mPanList = list;
            } else if (key == "pause") {
                sound.mPauseList = list;
            } else if (key == "playtime") {
                sound.mPlayTimeList = list;
            } else if (key == "delay") {
                sound.mDelayList = list;
                sound.mStartDelay = PickFromRangeList(list) * kStepsPerSecond;
            } else if (key == "fade") {
                sound.mFade = PickFromRangeList(list);
            } else if (key == "loop") {
                sound.mLoop = PickFromRangeList(list);
            } else {
                report(StrFormat("Warning. Unknown key '%s' in [%s] in '%s'.", key.c_str(), section.c_str(),
                                 file.c_str()));
            }
        }
    }
}

void Quest::UpdateAmbients(double step) {
    SoundManager* manager = mSoundManager ? mSoundManager : (mApp ? mApp->GetSoundManager() : nullptr);
    const float s = static_cast<float>(step);
    for (int i = 0; i < mSoundCount; ++i) {
        QuestSound& sound = mSounds[static_cast<size_t>(i)];
        if (!sound.mScheduled)
            continue;
        if (sound.mStartDelay >= 0) {
            sound.mStartDelay -= s;
            if (sound.mStartDelay <= 0) {
                if (manager)
                    manager->SetSoundGroup(sound.mId, sound.mGroup);
                if (!sound.mInstance && manager)
                    sound.mInstance = manager->GetSoundInstance(sound.mId);
                if (!sound.mInstance)
                    continue; // tried again next update
                sound.mStartDelay = -1;
                sound.mInstance->SetPan(PanToSoundPan(PickFromRangeList(sound.mPanList)));
                sound.mInstance->Play(sound.mLoop == 1.0f, false);
                // Any negative pick plays the sound to its end.
                const float playTime = PickFromRangeList(sound.mPlayTimeList);
                sound.mLimitPlayTime = playTime >= 0;
                sound.mPlayTime = playTime >= 0 ? playTime * kStepsPerSecond : -1;
                if (sound.mFade != 0) {
                    sound.mTargetVolume = PickVolume(sound.mVolumeList);
                    sound.mVolume = 0;
                    sound.mFadeStep = sound.mTargetVolume / (sound.mFade * kStepsPerSecond);
                } else {
                    sound.mFadeStep = 0;
                    sound.mVolume = PickVolume(sound.mVolumeList);
                }
                sound.mInstance->SetVolume(sound.mVolume);
            }
        } else if (sound.mInstance && !mSoundsPaused) {
            if (sound.mLimitPlayTime) {
                sound.mPlayTime -= s;
                if (sound.mPlayTime <= 0) {
                    StopAndRelease(sound);
                    sound.mLimitPlayTime = false;
                }
            } else if (!sound.mInstance->IsPlaying()) {
                if (sound.mPauseCountdown >= 0) {
                    sound.mPauseCountdown -= s;
                    if (sound.mPauseCountdown <= 0) {
                        sound.mPauseCountdown = -1;
                        sound.mPauseRunning = false;
                        Replay(sound);
                    }
                } else {
                    const float pause = PickFromRangeList(sound.mPauseList);
                    if (pause < 0) {
                        StopAndRelease(sound);
                    } else {
                        sound.mPauseCountdown = pause * kStepsPerSecond;
                        sound.mPauseRunning = true;
                    }
                }
            }
        }
        if (sound.mInstance && sound.mFadeStep != 0) {
            sound.mVolume += sound.mFadeStep * s;
            // Within a thousandth of a step counts as there: float steps summed over a fade fall just short.
            const float remaining = sound.mFadeStep > 0 ? sound.mTargetVolume - sound.mVolume
                                                        : sound.mVolume - sound.mTargetVolume;
            const bool done = remaining <= std::fabs(sound.mFadeStep) * s * 1e-3f;
            if (done) {
                sound.mVolume = sound.mTargetVolume;
                sound.mFadeStep = 0;
            }
            sound.mInstance->SetVolume(sound.mVolume);
            if (done && mSoundsStopping)
                StopAndRelease(sound);
            else if (done && mSoundsPaused)
                StopInstance(sound.mInstance);
        }
    }
}

void Quest::StopAllSounds(bool fade) {
    mSoundsStopping = true;
    for (int i = 0; i < mSoundCount; ++i) {
        QuestSound& sound = mSounds[static_cast<size_t>(i)];
        if (!sound.mScheduled || !sound.mInstance)
            continue;
        if (fade && sound.mInstance->IsPlaying()) {
            sound.mTargetVolume = 0;
            sound.mFadeStep = -sound.mVolume / kStopFadeSteps;
        } else {
            StopAndRelease(sound);
        }
    }
}

void Quest::PauseAllSounds() {
    mSoundsPaused = true;
    for (int i = 0; i < mSoundCount; ++i) {
        QuestSound& sound = mSounds[static_cast<size_t>(i)];
        if (sound.mScheduled && sound.mInstance)
            StopInstance(sound.mInstance);
    }
}

void Quest::ResumeAllSounds() {
    mSoundsPaused = false;
    for (int i = 0; i < mSoundCount; ++i) {
        QuestSound& sound = mSounds[static_cast<size_t>(i)];
        if (!sound.mScheduled || !sound.mInstance)
            continue;
        sound.mInstance->Play(sound.mLoop == 1.0f, false);
    }
}

void Quest::ClearAmbients() {
    SoundManager* manager = mSoundManager ? mSoundManager : (mApp ? mApp->GetSoundManager() : nullptr);
    for (int i = 0; i < mSoundCount; ++i) {
        QuestSound& sound = mSounds[static_cast<size_t>(i)];
        if (sound.mId == -1)
            continue;
        StopAndRelease(sound);
        if (manager)
            manager->ReleaseSound(sound.mId);
        sound.mId = -1;
        sound.Clear();
    }
    mSoundCount = 0;
}

} // namespace Vell
