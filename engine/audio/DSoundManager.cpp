/*
 * Loads sounds into numbered slots and plays them through a fixed set of channels. A load fills a
 * slot's source buffer from the WAV cache or a sound file; GetSoundInstance then puts an instance
 * with its own duplicate of that buffer into a free channel and copies the slot's base volume,
 * base pan and group to it. Volume factors are stored apart, so a master or group change can be
 * worked out again for live channels. The manager owns the instances and reclaims released or
 * finished ones when it later looks for a free channel.
 */
#include "engine/audio/DSoundManager.h"
#include "engine/audio/FModMusicInterface.h"
#include "engine/audio/SoundFiles.h"
#include "engine/foundation/Common.h"
#include "engine/platform/Clock.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vell {

namespace {
bool ValidId(int soundId) { return soundId >= 0 && soundId < SoundManager::kMaxSounds; }
} // namespace

// Full volume gives 0, 0.5 gives (log10(5.5) - 1) x 2333 = -605, and 0 gives -2333, which is past
// the cutoff and becomes kSoundVolumeMin. The cutoff lies at a volume of about 0.043. NaN is
// turned into silence first because clamp would pass it on to the integer cast.
long VolumeToAttenuation(double volume) {
    const double v = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    const long a = static_cast<long>((std::log10(9.0 * v + 1.0) - 1.0) * 2333.0);
    return a < -2000 ? kSoundVolumeMin : a;
}

// ---- instances ------------------------------------------------------------------------------------------------------

DSoundInstance::DSoundInstance(DSoundManager* manager, SoundBuffer* source) : mSource(source), mManager(manager) {
    SoundDevice* device = manager->GetDevice();
    if (source != nullptr && device != nullptr) {
        const SoundResult result = device->DuplicateBuffer(*source, mBuffer);
        if (result == SOUND_OK) {
            mBaseFrequency = mBuffer->GetFrequency();
        } else {
            // The sound is skipped; the game goes on.
            const char* name = SoundResultName(result);
            DebugPrintf("Sound buffer duplication failed: %s (0x%08X)\n", *name ? name : "unknown error",
                        static_cast<unsigned>(result));
            mBuffer.reset();
        }
    }
    RehearVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::RehearVolume() {
    if (!mBuffer) return;
    mBuffer->SetVolume(VolumeToAttenuation(mVolume * mBaseVolume * mManager->GetMasterVolume()));
}

void DSoundInstance::Release() {
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume) {
    mBaseVolume = volume;
    RehearVolume();
}

void DSoundInstance::SetVolume(double volume) {
    mVolume = volume;
    RehearVolume();
}

void DSoundInstance::SetBasePan(int pan) {
    mBasePan = pan;
    // The device refuses a sum outside -10000..10000 and keeps the pan it had.
    if (mBuffer) mBuffer->SetPan(long(mPan) + mBasePan);
}

void DSoundInstance::SetPan(int pan) {
    mPan = pan;
    if (mBuffer) mBuffer->SetPan(long(mPan) + mBasePan);
}

// Shifts by semitones from the base frequency, not the present one, so calls do not add up. From
// 44100 Hz, 12 steps give about 88200 Hz, while 24 would give about 176400 and are held at 100000.
void DSoundInstance::AdjustPitch(double steps) {
    if (!mBuffer || std::isnan(steps)) return;
    const double frequency = std::clamp(mBaseFrequency * std::pow(1.0594630943592953, steps), 100.0, 100000.0);
    mBuffer->SetFrequency(static_cast<uint32_t>(frequency));
}

bool DSoundInstance::Play(bool looping, bool releaseWhenDone) {
    // Stop clears mAutoRelease, so the flag must be set after it. mStarted is set even without a
    // buffer, which lets IsReleased reclaim a silent instance.
    Stop();
    mStarted = true;
    mAutoRelease = releaseWhenDone;
    if (!mBuffer) return false;
    return mBuffer->Play(looping) == SOUND_OK;
}

// Rewinds too, so the next Play starts from the beginning. An auto-release sound stopped this way
// counts as finished and gives up its channel; after Stop it would hold the channel until Release.
void DSoundInstance::StopKeepingAutoRelease() {
    if (!mBuffer) return;
    mBuffer->Stop();
    mBuffer->SetCurrentPosition(0);
}

void DSoundInstance::Stop() {
    if (!mBuffer) return;
    StopKeepingAutoRelease();
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() {
    if (!mStarted || !mBuffer) return false;
    uint32_t status = 0;
    return mBuffer->GetStatus(status) == SOUND_OK && (status & kSoundStatusPlaying) != 0;
}

// This query changes state: it releases an auto-release instance whose sound has ended. The
// manager's channel scans depend on that, as nothing tells them when a sound ends.
bool DSoundInstance::IsReleased() {
    if (!mReleased && mAutoRelease && mStarted && !IsPlaying()) Release();
    return mReleased;
}

// ---- the manager ----------------------------------------------------------------------------------------------------

DSoundManager::DSoundManager(std::unique_ptr<SoundDevice> device, WindowHandle window, bool useFmod)
    : mUseFmod(useFmod) {
    mBaseVolumes.fill(1.0);
    const std::string appData = GetAppDataFolder();
    if (!appData.empty()) mCacheFolder = AddTrailingSlash(appData) + "cached/";
    if (window == 0 || !device) return;
    mDevice = std::move(device);
    if (mUseFmod) {
        // The music library is started here and mixes onto this device; the music back end only borrows it.
        mFmod = AcquireFmodInstance();
        mFmod->SetHWND(reinterpret_cast<void*>(window));
        mFmod->SetBufferSize(200);
        mFmod->Init(44100, 64, 2);
        mDevice->AddStream(mFmod->mOutput.get());
    }
    if (mDevice->SetCooperativeLevel(window, kSoundCooperativePriority) != SOUND_OK)
        mDevice->SetCooperativeLevel(window, kSoundCooperativeNormal);
}

DSoundManager::~DSoundManager() {
    // Instances and source buffers go while the device still exists, and the music stream leaves
    // the device before the library closes. The library is given back last because it owns
    // mOutput. mFmod is set only when there is a device, so mDevice needs no test inside these
    // branches.
    ReleaseChannels();
    ReleaseSounds();
    if (mFmod) {
        mDevice->RemoveStream(mFmod->mOutput.get());
        mFmod->Close();
    }
    mDevice.reset();
    if (mFmod) ReleaseFmodInstance();
}

SoundBuffer* DSoundManager::GetSourceBuffer(int soundId) const {
    return ValidId(soundId) ? mSourceBuffers[soundId].get() : nullptr;
}

const std::string& DSoundManager::GetSoundName(int soundId) const {
    static const std::string kNone;
    return ValidId(soundId) ? mNames[soundId] : kNone;
}

double DSoundManager::GetBaseVolume(int soundId) const { return ValidId(soundId) ? mBaseVolumes[soundId] : 0.0; }

int DSoundManager::LoadSound(const std::string& fileName) {
    for (int id = 0; id < kMaxSounds; ++id)
        if (mNames[id] == fileName) return id;
    // Slots are taken from the top down, while GetFreeSoundId offers them from the bottom up,
    // which keeps the two from competing for the same ids until few are left.
    for (int id = kMaxSounds - 1; id >= 0; --id) {
        if (mSourceBuffers[id]) continue;
        return LoadSoundInto(id, fileName) ? id : -1;
    }
    return -1;
}

bool DSoundManager::LoadSoundInto(int soundId, const std::string& fileName) {
    if (!ValidId(soundId)) return false;
    // The old sound goes first, so a failed load leaves the slot without a buffer. Group and base
    // pan belong to the slot and outlast the change of sound.
    ReleaseSound(soundId);
    mNames[soundId] = fileName;
    mBaseVolumes[soundId] = mGroupVolumes[mGroups[soundId]];
    if (!mDevice) return true;
    return LoadFromFiles(soundId, fileName);
}

// Needs a device, which LoadSoundInto has checked. The slot is written after the last step that
// can fail, so LoadFromFiles can try another file after a false result.
bool DSoundManager::StoreSound(int soundId, const DecodedSound& sound) {
    const auto bytes = static_cast<uint32_t>(sound.mBytes.size());
    std::unique_ptr<SoundBuffer> buffer;
    if (mDevice->CreateBuffer(sound.mFormat, bytes, buffer) != SOUND_OK) return false;
    uint8_t* data = buffer->Lock();
    std::copy(sound.mBytes.begin(), sound.mBytes.end(), data);
    if (buffer->Unlock() != SOUND_OK) return false;
    mLengths[soundId] = bytes;
    mSourceBuffers[soundId] = std::move(buffer);
    return true;
}

// A cached wave that cannot be read or stored is no error: the sound files are then tried in the
// order of kSoundFileEndings, and the first that both decodes and stores wins.
bool DSoundManager::LoadFromFiles(int soundId, const std::string& name) {
    DecodedSound sound;
    const std::string cachePath = SoundCachePath(mCacheFolder, name);
    if (!cachePath.empty()) {
        if (ReadWaveFile(cachePath, sound) && StoreSound(soundId, sound)) return true;
        // Inside the application-data folder, private as that is (and made again as such when it went).
        MakeFolderPath(GetPathFolder(cachePath), 0700);
    }
    for (const char* ending : kSoundFileEndings) {
        const std::string source = name + ending;
        const bool wave = std::strcmp(ending, ".wav") == 0;
        if ((std::strcmp(ending, ".mp3") == 0 && !mUseFmod) || !ReadSoundFile(source, sound) ||
            !StoreSound(soundId, sound))
            continue;
        // Only what was decoded is kept in the cache; a failed cache write only means the next load decodes again.
        if (!wave) WriteCachedWave(cachePath, sound.mFormat, sound.mBytes.data(), mLengths[soundId], source);
        return true;
    }
    return false;
}

void DSoundManager::DropSource(int soundId) {
    SoundBuffer* source = mSourceBuffers[soundId].get();
    if (source == nullptr) return;
    // Playing instances keep their duplicates; only their link to this id's buffer goes, so that a buffer made
    // later at the same address is never taken for it.
    for (auto& channel : mChannels)
        if (channel && channel->GetSource() == source) channel->ForgetSource();
    mSourceBuffers[soundId].reset();
    mLengths[soundId] = 0;
}

void DSoundManager::ReleaseSound(int soundId) {
    if (!ValidId(soundId)) return;
    DropSource(soundId);
    mNames[soundId].clear();
}

void DSoundManager::SetSoundGroup(int soundId, int group) {
    if (!ValidId(soundId)) return;
    mGroups[soundId] = group;
    mBaseVolumes[soundId] = mGroupVolumes[group];
}

void DSoundManager::SetMasterVolume(double volume) {
    mMasterVolume = volume;
    for (auto& channel : mChannels)
        if (channel) channel->RehearVolume();
}

// Loaded slots and live channels change at once, overriding a volume set through SetBaseVolume; a
// slot without a buffer picks the value up from mGroupVolumes in LoadSoundInto.
void DSoundManager::SetGroupVolume(int group, double volume) {
    for (int id = 0; id < kMaxSounds; ++id)
        if (mSourceBuffers[id] && mGroups[id] == group) mBaseVolumes[id] = volume;
    for (auto& channel : mChannels)
        if (channel && channel->GetGroup() == group) channel->SetBaseVolume(volume);
    mGroupVolumes[group] = volume;
}

bool DSoundManager::SetBaseVolume(int soundId, double volume) {
    if (!ValidId(soundId)) return false;
    mBaseVolumes[soundId] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int soundId, int pan) {
    if (!ValidId(soundId)) return false;
    mBasePans[soundId] = pan;
    return true;
}

void DSoundManager::ReleaseFinishedChannels() {
    for (auto& channel : mChannels)
        if (channel && channel->IsReleased()) channel.reset();
}

int DSoundManager::FindFreeChannel() {
    const uint32_t now = ClockMillis();
    // Unsigned subtraction survives a wrap of the clock: from 4294966796 to 600 it gives 1100, so
    // a sweep is due. The sweep frees finished instances that the search below, ending at the
    // first free channel, would not reach.
    if (now - mLastReleaseTime > 1000) {
        ReleaseFinishedChannels();
        mLastReleaseTime = now;
    }
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!mChannels[i]) return i;
        if (mChannels[i]->IsReleased()) {
            mChannels[i].reset();
            return i;
        }
    }
    return -1;
}

// The pointer stays valid until the channel is reclaimed, which can happen in a later call once
// the instance is released or its auto-release sound has ended. Null means a bad id, no free
// channel or, with a device, an empty slot.
SoundInstance* DSoundManager::GetSoundInstance(int soundId) {
    if (!ValidId(soundId)) return nullptr;
    const int channel = FindFreeChannel();
    if (channel < 0) return nullptr;
    SoundBuffer* source = nullptr;
    if (mDevice) {
        source = mSourceBuffers[soundId].get();
        if (source == nullptr) return nullptr;
    }
    mChannels[channel] = std::make_unique<DSoundInstance>(this, source);
    DSoundInstance* instance = mChannels[channel].get();
    instance->SetBasePan(mBasePans[soundId]);
    instance->SetBaseVolume(mBaseVolumes[soundId]);
    instance->SetGroup(mGroups[soundId]);
    return instance;
}

// Channels are matched by source address, so an instance whose source was forgotten in DropSource
// plays on.
void DSoundManager::StopSound(int soundId) {
    if (!ValidId(soundId)) return;
    SoundBuffer* source = mSourceBuffers[soundId].get();
    for (auto& channel : mChannels)
        if (channel && source != nullptr && channel->GetSource() == source) channel->StopKeepingAutoRelease();
}

void DSoundManager::StopAllSounds() {
    for (auto& channel : mChannels)
        if (channel) channel->StopKeepingAutoRelease();
}

void DSoundManager::ReleaseSounds() {
    for (int id = 0; id < kMaxSounds; ++id) DropSource(id);
}

void DSoundManager::ReleaseChannels() {
    for (auto& channel : mChannels) channel.reset();
}

double DSoundManager::GetSystemVolume() { return mSystemLevel / 65535.0; }

void DSoundManager::SetSystemVolume(double volume) {
    const double v = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    // The level is truncated to 16 bits: 0.5 is kept as 32767, so GetSystemVolume then returns
    // slightly less than 0.5.
    mSystemLevel = static_cast<uint16_t>(v * 65535.0);
    if (mDevice) mDevice->SetMasterGain(mSystemLevel / 65535.0);
}

void DSoundManager::SetNormalCooperativeLevel(WindowHandle window, bool /*windowed*/) {
    if (mDevice) mDevice->SetCooperativeLevel(window, kSoundCooperativeNormal);
}

// The id is not reserved: until a buffer is stored in that slot, the next call returns the same
// one.
int DSoundManager::GetFreeSoundId() {
    for (int id = 0; id < kMaxSounds; ++id)
        if (!mSourceBuffers[id]) return id;
    return -1;
}

int DSoundManager::GetNumSounds() {
    return static_cast<int>(std::count_if(mSourceBuffers.begin(), mSourceBuffers.end(),
                                          [](const auto& buffer) { return buffer != nullptr; }));
}

int DSoundManager::CountFreeSlots() { return kMaxSounds - GetNumSounds(); }

int DSoundManager::CountFreeChannels() {
    int count = 0;
    for (auto& channel : mChannels)
        if (!channel || channel->IsReleased()) ++count;
    return count;
}

} // namespace Vell
