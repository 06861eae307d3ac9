// Music library module "b": whole decoded samples played on numbered channels, streams (a song decoded whole and
// played like a sample), and tracker modules rendered as they play. The engine loads it at run time and finds every
// entry point through the table VellModuleExports returns, under its decorated name: an underscore, the function's
// name, '@' and the bytes of its arguments as the calling code counts them ("_VSOUND_Init@12"). All sound leaves
// through "_VSOUND_Mix@12", which the engine's output thread calls with a block of stereo floats to add into.
//
// Values: channel and module volumes are percentages (0..100, higher values play at 100); pans and a sample's
// default volume are 0..255 (pan 128 is the centre); loop modes are 1 (off) and 2 (normal), for channels, sample
// modes and module looping alike. A sample's loop runs from its loop start for its loop length (both in frames).
// Objects handed out (samples, streams, songs) are checked against the library's own lists before any use, so a
// stale or foreign pointer is refused, never followed.
#include "common/MusicDecode.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// kLoopBits masks both modes, which lets SetLoopMode tell a value that names neither.
constexpr unsigned kLoopOff = 1, kLoopNormal = 2, kLoopBits = 3;
// Mode bits. SampleAlloc takes a missing kMono as stereo and a missing k8Bits as 16-bit.
constexpr unsigned k8Bits = 0x08, k16Bits = 0x10, kMono = 0x20, kStereo = 0x40, kLoadMemory = 0x8000;
// Passed as the channel number, this asks StartOn to pick the first channel that is not playing.
constexpr int kFreeChannel = -1;
constexpr int kMaxChannels = 1024;
// The decoders' limit of 57,600,000 samples at two bytes each, 115,200,000 bytes, applied to
// samples the caller allocates.
constexpr uint64_t kMaxSampleBytes = uint64_t(VellMusic::kMaxDecodedSamples) * 2;

// Interleaved PCM kept as raw bytes, so 8-bit and 16-bit samples share one type. Frames() divides
// by FrameBytes(), so mChannels and mBits must never make that zero.
struct Sample {
    std::vector<uint8_t> mBytes;
    int mChannels = 2;
    int mBits = 16;
    int mRate = 44100;
    int mDefaultVolume = 255, mDefaultPan = 128, mDefaultPriority = 0;
    unsigned mMode = k16Bits | kStereo | kLoopOff;
    uint32_t mLoopStart = 0, mLoopLength = 0;
    // 16-bit stereo gives 4 bytes a frame, 8-bit mono gives 1.
    uint32_t FrameBytes() const { return uint32_t(mChannels * mBits / 8); }
    uint32_t Frames() const { return uint32_t(mBytes.size() / FrameBytes()); }
    // Returns one side of a frame as a float from -1 to just under 1. A mono sample gives its
    // single value for both sides. The frame is not checked here: callers must keep it below
    // Frames().
    float Value(uint32_t frame, int side) const {
        const uint32_t index = frame * uint32_t(mChannels) + uint32_t(side < mChannels ? side : 0);
        // 8-bit data is unsigned with silence at 128: 0 gives -1.0 and 255 gives about 0.992.
        if (mBits == 8) return float(int(mBytes[index]) - 128) / 128.0f;
        int16_t v;
        // Copied out because the storage is bytes; reading it through an int16_t pointer would
        // break the aliasing rules.
        std::memcpy(&v, &mBytes[size_t(index) * 2], 2);
        return float(v) / 32768.0f;
    }
};

// A type of its own, so streams live in a separate list and a stream handle is not accepted where
// a sample is expected.
struct Stream {
    Sample mSample;
};

// A playing voice. mSample is borrowed from the library's samples or streams, so StopChannelsOf
// must clear it before its owner is destroyed.
struct Channel {
    const Sample* mSample = nullptr;
    double mPosition = 0; // frames
    // Pausing leaves mPlaying set, so a paused channel keeps its place and is not handed out as
    // free.
    bool mPlaying = false, mPaused = false;
    unsigned mLoopMode = kLoopOff;
    int mVolume = 100;
    int mPan = 128;
};

struct Song {
    openmpt_module* mModule = nullptr;
    std::vector<float> mBlock = std::vector<float>(1024 * 2); // made here so mixing never allocates
    bool mPlaying = false, mPaused = false;
    // Must agree with the repeat count given to the module; LoadSongEx starts both as endless.
    bool mLooping = true;
    int mVolume = 100;
    // The song owns its module, so dropping it from the map frees both.
    ~Song() {
        if (mModule) openmpt_module_destroy(mModule);
    }
};

struct Library {
    std::mutex mMutex;
    bool mInitialised = false;
    int mMixRate = 44100;
    int mBufferMs = 200;
    // Empty until Init sizes it, so before that FindChannel refuses every number.
    std::vector<Channel> mChannels;
    // Each map is keyed by the object's own address, which doubles as the handle. The unique_ptr
    // keeps that address fixed for as long as the entry lives.
    std::map<const void*, std::unique_ptr<Sample>> mSamples;
    std::map<const void*, std::unique_ptr<Stream>> mStreams;
    std::map<const void*, std::unique_ptr<Song>> mSongs;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// Compares the handle only as a key and never reads through it. The caller must hold the mutex, as
// for the other helpers that touch the library.
template <typename T> T* Find(std::map<const void*, std::unique_ptr<T>>& objects, const void* handle) {
    const auto it = objects.find(handle);
    return it == objects.end() ? nullptr : it->second.get();
}

Channel* FindChannel(int channel) {
    auto& lib = Lib();
    return channel >= 0 && channel < int(lib.mChannels.size()) ? &lib.mChannels[size_t(channel)] : nullptr;
}

// Resets the channels completely instead of just stopping them, so no pointer to the sample is
// left when the caller erases it.
void StopChannelsOf(const Sample* sample) {
    for (Channel& ch : Lib().mChannels)
        if (ch.mSample == sample) ch = Channel();
}

template <typename T> T* Insert(std::map<const void*, std::unique_ptr<T>>& objects, std::unique_ptr<T> object) {
    // Taken before the move, which leaves the unique_ptr null.
    T* raw = object.get();
    objects.emplace(raw, std::move(object));
    return raw;
}

// A decoded song as a 16-bit sample of its own rate and channel count.
bool DecodeToSample(const void* file, unsigned mode, int length, Sample& sample) {
    // Works only on the caller's own sample and needs no lock, so the slow decode does not hold up
    // mixing. Length 0 with a path reads the whole file.
    std::vector<uint8_t> data;
    VellMusic::Pcm pcm;
    if (length < 0 || !VellMusic::ReadInput((mode & kLoadMemory) != 0, file, 0, uint64_t(length), data) ||
        !VellMusic::DecodeSong(data, pcm) || pcm.mRate < 100 || pcm.mRate > 200000)
        return false;
    sample.mChannels = pcm.mChannels;
    sample.mBits = 16;
    sample.mRate = int(pcm.mRate);
    sample.mBytes.resize(pcm.mSamples.size() * 2);
    std::memcpy(sample.mBytes.data(), pcm.mSamples.data(), sample.mBytes.size());
    // Format bits come from what was decoded, not from the caller's mode; only the loop choice is
    // taken over, with normal winning if both bits are set.
    sample.mMode = k16Bits | (pcm.mChannels == 1 ? kMono : kStereo) | ((mode & kLoopNormal) ? kLoopNormal : kLoopOff);
    sample.mLoopStart = 0;
    // Needs mBytes, mChannels and mBits in place, since Frames() is worked out from them. The loop
    // covers the whole song by default.
    sample.mLoopLength = sample.Frames();
    return true;
}

// Starts a sample on a channel and returns the channel number, or -1. The caller holds the lock
// and has already looked the sample up.
int StartOn(int channel, const Sample* sample) {
    auto& lib = Lib();
    if (!lib.mInitialised) return -1;
    if (channel == kFreeChannel) {
        // The channel < 0 test ends the search at the first match. With none free the number stays
        // -1 and FindChannel refuses it.
        for (size_t i = 0; i < lib.mChannels.size() && channel < 0; ++i)
            if (!lib.mChannels[i].mPlaying) channel = int(i);
    }
    Channel* ch = FindChannel(channel);
    if (!ch) return -1;
    *ch = Channel();
    // The reset just before cleared the earlier sound's position and pause, so only what comes
    // from the sample needs setting.
    ch->mSample = sample;
    ch->mPlaying = true;
    ch->mLoopMode = (sample->mMode & kLoopNormal) ? kLoopNormal : kLoopOff;
    // Converts 0..255 to a percentage, rounding down: 255 gives 100 and 128 gives 50.
    ch->mVolume = sample->mDefaultVolume * 100 / 255;
    ch->mPan = sample->mDefaultPan;
    return channel;
}

// Lowers only the side away from the pan. At 128 both are full, 64 gives right 0.5, and 255 gives
// left 0. The divisors differ because there are 128 steps below the centre and 127 above.
void PanGains(int pan, float gain, float& left, float& right) {
    left = gain * (pan > 128 ? float(255 - pan) / 127.0f : 1.0f);
    right = gain * (pan < 128 ? float(pan) / 128.0f : 1.0f);
}

// Adds one channel's next frames, resampled from the sample's rate; the loop region repeats in normal loop mode.
void MixChannel(Channel& ch, float* out, int frames, unsigned rate) {
    // Mix has checked that the pointer is set, and the lock it holds keeps the sample alive.
    const Sample& s = *ch.mSample;
    const uint32_t total = s.Frames();
    const bool loops = ch.mLoopMode == kLoopNormal && s.mLoopLength > 0;
    // Added as doubles so that two large 32-bit values cannot wrap.
    const double loopEnd = double(s.mLoopStart) + double(s.mLoopLength);
    float left, right;
    PanGains(ch.mPan, float(ch.mVolume) / 100.0f, left, right);
    // Sample frames per output frame: 22050 Hz into 44100 Hz advances by 0.5.
    const double step = double(s.mRate) / double(rate);
    for (int i = 0; i < frames; ++i) {
        // Whatever lies before the loop start plays once. With start 100 and length 50, position
        // 150.5 becomes 100.5; the remainder also copes with a step longer than the whole loop.
        if (loops && ch.mPosition >= loopEnd)
            ch.mPosition = double(s.mLoopStart) + std::fmod(ch.mPosition - double(s.mLoopStart), double(s.mLoopLength));
        // Has to come before total - 1 is used below, which would wrap round for an empty sample.
        if (ch.mPosition >= double(total)) {
            ch.mPlaying = false;
            return;
        }
        const auto a = uint32_t(ch.mPosition);
        // The frame to interpolate towards. From the loop's last frame it is the loop start (149
        // to 100 with start 100 and length 50), which keeps the seam smooth; at the sample's end
        // it is the last frame again.
        const uint32_t b = loops && double(a + 1) >= loopEnd ? s.mLoopStart : std::min(a + 1, total - 1);
        const float t = float(ch.mPosition - double(a));
        const float l0 = s.Value(a, 0), l1 = s.Value(b, 0), r0 = s.Value(a, 1), r1 = s.Value(b, 1);
        out[2 * i] += (l0 + (l1 - l0) * t) * left;
        out[2 * i + 1] += (r0 + (r1 - r0) * t) * right;
        ch.mPosition += step;
    }
}

void MixSong(Song& song, float* out, int frames, unsigned rate) {
    const float gain = float(song.mVolume) / 100.0f;
    // 1024 frames at a time, so a longer request takes several passes through the same block.
    const size_t chunk = song.mBlock.size() / 2;
    for (size_t done = 0; done < size_t(frames);) {
        const size_t want = std::min(chunk, size_t(frames) - done);
        const size_t got =
            openmpt_module_read_interleaved_float_stereo(song.mModule, int32_t(rate), want, song.mBlock.data());
        for (size_t i = 0; i < 2 * got; ++i) out[2 * done + i] += song.mBlock[i] * gain;
        // A short read means the song has ended, which happens once its repeats run out. The
        // frames it did give are already mixed.
        if (got < want) {
            song.mPlaying = false;
            return;
        }
        done += got;
    }
}

// Entry points.

int SetBufferSize(int milliseconds) {
    std::lock_guard lock(Lib().mMutex);
    if (milliseconds < 0) return 0;
    Lib().mBufferMs = milliseconds;
    return 1;
}

int SetHWND(void* /*window*/) { return 1; }

int Init(int mixRate, int maxChannels, unsigned /*flags*/) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    if (mixRate < 4000 || mixRate > 192000 || maxChannels < 0) return 0;
    lib.mMixRate = mixRate;
    // Replaces the whole channel list, so calling Init again cuts off sounds on channels while
    // loaded samples, streams and songs stay. A count of 5000 becomes 1024; 0 is accepted and
    // leaves only songs able to play.
    lib.mChannels.assign(size_t(std::min(maxChannels, kMaxChannels)), Channel());
    lib.mInitialised = true;
    return 1;
}

// Stops everything and frees every sample, stream and song.
void Close() {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    // Channels borrow from the samples and streams freed next. The lock is held throughout, so Mix
    // cannot meet one whose sample is gone.
    lib.mChannels.clear();
    lib.mSamples.clear();
    lib.mStreams.clear();
    lib.mSongs.clear();
    lib.mInitialised = false;
}

// Decodes before taking the lock, so mixing goes on during a slow load. With the load-from-memory
// bit, name points at the bytes themselves.
void* SampleLoad(int /*index*/, const char* name, unsigned mode, int length) {
    auto sample = std::make_unique<Sample>();
    if (!DecodeToSample(name, mode, length, *sample)) return nullptr;
    std::lock_guard lock(Lib().mMutex);
    return Insert(Lib().mSamples, std::move(sample));
}

// Makes a silent sample of length frames for the caller to fill through SampleLock.
void* SampleAlloc(int /*index*/, int length, unsigned mode, int rate, int volume, int pan, int priority) {
    auto sample = std::make_unique<Sample>();
    // Set before the size check, because FrameBytes() depends on both.
    sample->mChannels = (mode & kMono) ? 1 : 2;
    sample->mBits = (mode & k8Bits) ? 8 : 16;
    // Multiplied in 64 bits: 0x40000000 frames of 4 bytes would come out as 0 in 32 bits and pass
    // the limit.
    if (length <= 0 || uint64_t(length) * sample->FrameBytes() > kMaxSampleBytes || rate < 100 || rate > 200000)
        return nullptr;
    sample->mRate = rate;
    sample->mDefaultVolume = std::clamp(volume, 0, 255);
    sample->mDefaultPan = std::clamp(pan, 0, 255);
    sample->mDefaultPriority = priority;
    // Kept as given: SampleGetMode returns it and StartOn takes the loop choice from it.
    sample->mMode = mode;
    // Silence is 0x80 in unsigned 8-bit data and 0 in 16-bit.
    sample->mBytes.assign(size_t(length) * sample->FrameBytes(), sample->mBits == 8 ? 0x80 : 0);
    sample->mLoopLength = uint32_t(length);
    std::lock_guard lock(Lib().mMutex);
    return Insert(Lib().mSamples, std::move(sample));
}

int SampleFree(void* handle) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    Sample* sample = Find(lib.mSamples, handle);
    if (!sample) return 0;
    // Must come before the erase, or channels would be left pointing at freed memory.
    StopChannelsOf(sample);
    lib.mSamples.erase(handle);
    return 1;
}

// Offsets and lengths in bytes; the whole range lies in the first region (these samples are never split).
int SampleLock(void* handle, int offset, int length, void** first, void** second, unsigned* firstLength,
               unsigned* secondLength) {
    std::lock_guard lock(Lib().mMutex);
    Sample* sample = Find(Lib().mSamples, handle);
    // Added in 64 bits so a large offset and length cannot wrap past the check. Offset 100 with
    // length 50 needs at least 150 bytes.
    if (!sample || offset < 0 || length <= 0 || uint64_t(offset) + uint64_t(length) > sample->mBytes.size())
        return 0;
    // Points into the sample's own storage, which is not resized once the sample is in the list,
    // so the address holds until the sample is freed.
    if (first) *first = sample->mBytes.data() + offset;
    if (firstLength) *firstLength = unsigned(length);
    if (second) *second = nullptr;
    if (secondLength) *secondLength = 0;
    return 1;
}

// Nothing needs copying back, because SampleLock gave out the sample's own bytes; only the handle
// is checked.
int SampleUnlock(void* handle, void*, void*, unsigned, unsigned) {
    std::lock_guard lock(Lib().mMutex);
    return Find(Lib().mSamples, handle) ? 1 : 0;
}

int SampleSetLoopPoints(void* handle, int start, int length) {
    std::lock_guard lock(Lib().mMutex);
    Sample* sample = Find(Lib().mSamples, handle);
    if (!sample || start < 0 || uint32_t(start) >= sample->Frames() || length <= 0) return 0;
    sample->mLoopStart = uint32_t(start);
    // Cut to what follows the start: in 1000 frames, start 900 with length 500 gives 100.
    // MixChannel relies on the loop ending inside the sample. It reads these fields for each
    // block, so a sounding channel follows the change.
    sample->mLoopLength = std::min(uint32_t(length), sample->Frames() - uint32_t(start));
    return 1;
}

unsigned SampleGetLength(void* handle) {
    std::lock_guard lock(Lib().mMutex);
    Sample* sample = Find(Lib().mSamples, handle);
    // Counted in frames, not bytes; an unknown handle gives 0.
    return sample ? sample->Frames() : 0;
}

int SampleGetDefaults(void* handle, int* rate, int* volume, int* pan, int* priority) {
    std::lock_guard lock(Lib().mMutex);
    Sample* sample = Find(Lib().mSamples, handle);
    if (!sample) return 0;
    // Each output pointer may be null when the caller does not want that value.
    if (rate) *rate = sample->mRate;
    if (volume) *volume = sample->mDefaultVolume;
    if (pan) *pan = sample->mDefaultPan;
    if (priority) *priority = sample->mDefaultPriority;
    return 1;
}

unsigned SampleGetMode(void* handle) {
    std::lock_guard lock(Lib().mMutex);
    Sample* sample = Find(Lib().mSamples, handle);
    return sample ? sample->mMode : 0;
}

int PlaySound(int channel, void* handle) {
    std::lock_guard lock(Lib().mMutex);
    Sample* sample = Find(Lib().mSamples, handle);
    return sample ? StartOn(channel, sample) : -1;
}

int StopSound(int channel) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = FindChannel(channel);
    if (!ch) return 0;
    // The channel counts as free from here on and may be handed to the next sound.
    ch->mPlaying = false;
    return 1;
}

int SetVolume(int channel, int volume) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = FindChannel(channel);
    if (!ch) return 0;
    // Lasts only until the next start on this channel, which puts back the sample's default, so
    // set the volume after playing.
    ch->mVolume = std::clamp(volume, 0, 100);
    return 1;
}

int SetPaused(int channel, signed char paused) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = FindChannel(channel);
    if (!ch) return 0;
    // Position and playing state stay as they are, so unpausing goes on from the same frame.
    // Starting a new sound clears the pause.
    ch->mPaused = paused != 0;
    return 1;
}

int SetLoopMode(int channel, unsigned mode) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = FindChannel(channel);
    // A mode with neither loop bit is refused instead of being read as off.
    if (!ch || (mode & kLoopBits) == 0) return 0;
    // Changes this channel alone; the sample's own mode still decides how later starts loop.
    ch->mLoopMode = (mode & kLoopNormal) ? kLoopNormal : kLoopOff;
    return 1;
}

// A paused channel counts as not playing.
int IsPlaying(int channel) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = FindChannel(channel);
    return ch && ch->mPlaying && !ch->mPaused ? 1 : 0;
}

void* StreamOpenFile(const char* name, unsigned mode, int length) {
    auto stream = std::make_unique<Stream>();
    if (!DecodeToSample(name, mode, length, stream->mSample)) return nullptr;
    std::lock_guard lock(Lib().mMutex);
    return Insert(Lib().mStreams, std::move(stream));
}

int StreamClose(void* handle) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    Stream* stream = Find(lib.mStreams, handle);
    if (!stream) return 0;
    // Channels hold the address of the sample inside the stream, not of the stream, so that is
    // what must be matched, and before the erase.
    StopChannelsOf(&stream->mSample);
    lib.mStreams.erase(handle);
    return 1;
}

int StreamPlay(int channel, void* handle) {
    std::lock_guard lock(Lib().mMutex);
    Stream* stream = Find(Lib().mStreams, handle);
    return stream ? StartOn(channel, &stream->mSample) : -1;
}

// The song in the bytes at `file` + offset (with the load-from-memory mode bit), or in the file `file` from offset.
void* LoadSongEx(const char* file, int offset, int length, unsigned mode, int* /*sampleList*/, int /*sampleCount*/) {
    std::vector<uint8_t> data;
    // Negative values are refused before the casts, which would turn them into enormous sizes.
    if (offset < 0 || length < 0 ||
        !VellMusic::ReadInput((mode & kLoadMemory) != 0, file, uint64_t(offset), uint64_t(length), data))
        return nullptr;
    auto song = std::make_unique<Song>();
    song->mModule = VellMusic::OpenTrackerModule(data);
    if (!song->mModule) return nullptr;
    // Songs repeat without end until SetLooping says otherwise, in step with mLooping's initial
    // value.
    openmpt_module_set_repeat_count(song->mModule, -1);
    std::lock_guard lock(Lib().mMutex);
    return Insert(Lib().mSongs, std::move(song));
}

// Without the memory bit the name is a path, and offset and length 0 read the whole file.
void* LoadSong(const char* name) { return LoadSongEx(name, 0, 0, 0, nullptr, 0); }

int FreeSong(void* handle) {
    std::lock_guard lock(Lib().mMutex);
    // No channel ever points at a song, so there is nothing to stop first.
    return Lib().mSongs.erase(handle) ? 1 : 0;
}

// From the first order.
int PlaySong(void* handle) {
    std::lock_guard lock(Lib().mMutex);
    Song* song = Find(Lib().mSongs, handle);
    if (!song) return 0;
    // Rewinds every time, so a song that was stopped or has run out starts afresh; to carry on
    // from the middle, use SetSongPaused.
    openmpt_module_set_position_order_row(song->mModule, 0, 0);
    song->mPlaying = true;
    song->mPaused = false;
    return 1;
}

int StopSong(void* handle) {
    std::lock_guard lock(Lib().mMutex);
    Song* song = Find(Lib().mSongs, handle);
    if (!song) return 0;
    song->mPlaying = false;
    return 1;
}

// 2 (normal) loops; 1 (off) plays the song once.
int SetLooping(void* handle, unsigned char mode) {
    std::lock_guard lock(Lib().mMutex);
    Song* song = Find(Lib().mSongs, handle);
    if (!song) return 0;
    // Compared for equality, unlike the bit tests elsewhere: any value but 2, including 0, means
    // play once.
    song->mLooping = mode == kLoopNormal;
    openmpt_module_set_repeat_count(song->mModule, song->mLooping ? -1 : 0);
    return 1;
}

int SetOrder(void* handle, int order) {
    std::lock_guard lock(Lib().mMutex);
    Song* song = Find(Lib().mSongs, handle);
    // Only moves the position, to the first row of that order. Whether the song is playing or
    // paused does not change.
    if (!song || order < 0 || order >= openmpt_module_get_num_orders(song->mModule)) return 0;
    openmpt_module_set_position_order_row(song->mModule, order, 0);
    return 1;
}

int SetSongPaused(void* handle, unsigned char paused) {
    std::lock_guard lock(Lib().mMutex);
    Song* song = Find(Lib().mSongs, handle);
    if (!song) return 0;
    song->mPaused = paused != 0;
    return 1;
}

int SetMasterVolume(void* handle, int volume) {
    std::lock_guard lock(Lib().mMutex);
    Song* song = Find(Lib().mSongs, handle);
    if (!song) return 0;
    // Applies to this one song; other songs and the sample channels are not affected.
    song->mVolume = std::clamp(volume, 0, 100);
    return 1;
}

// A paused song, and no song at all, count as not playing.
int IsSongPlaying(void* handle) {
    std::lock_guard lock(Lib().mMutex);
    Song* song = Find(Lib().mSongs, handle);
    return song && song->mPlaying && !song->mPaused ? 1 : 0;
}

// Adds every playing channel and song into `out` (interleaved stereo floats at `rate`). Called on the output
// thread: when a control call holds the library this block goes out without music instead of waiting.
void Mix(float* out, int frames, unsigned rate) {
    auto& lib = Lib();
    std::unique_lock lock(lib.mMutex, std::try_to_lock);
    // A block left out is not touched, and mixing only adds, so the caller provides the starting
    // contents. The rate comes with each call, not from Init, and the lower limit keeps the steps'
    // divisor away from zero.
    if (!lock.owns_lock() || !lib.mInitialised || frames <= 0 || rate < 4000) return;
    for (Channel& ch : lib.mChannels)
        if (ch.mPlaying && !ch.mPaused && ch.mSample) MixChannel(ch, out, frames, rate);
    for (auto& [handle, song] : lib.mSongs)
        if (song->mPlaying && !song->mPaused) MixSong(*song, out, frames, rate);
}

struct Export {
    const char* mName;
    void* mEntry;
};

// Drops the function's type, so the caller must cast back to the exact signature before calling.
template <typename Fn> void* Entry(Fn* fn) { return reinterpret_cast<void*>(fn); }

// The number after '@' counts 4 bytes for each parameter, pointers and chars included: Init has
// three and ends in @12. New entries go before the null pair that ends the table.
const Export kExports[] = {
    {"_VSOUND_SetBufferSize@4", Entry(&SetBufferSize)},
    {"_VSOUND_SetHWND@4", Entry(&SetHWND)},
    {"_VSOUND_Init@12", Entry(&Init)},
    {"_VSOUND_Close@0", Entry(&Close)},
    {"_VSOUND_Sample_Load@16", Entry(&SampleLoad)},
    {"_VSOUND_Sample_Alloc@28", Entry(&SampleAlloc)},
    {"_VSOUND_Sample_Free@4", Entry(&SampleFree)},
    {"_VSOUND_Sample_Lock@28", Entry(&SampleLock)},
    {"_VSOUND_Sample_Unlock@20", Entry(&SampleUnlock)},
    {"_VSOUND_Sample_SetLoopPoints@12", Entry(&SampleSetLoopPoints)},
    {"_VSOUND_Sample_GetLength@4", Entry(&SampleGetLength)},
    {"_VSOUND_Sample_GetDefaults@20", Entry(&SampleGetDefaults)},
    {"_VSOUND_Sample_GetMode@4", Entry(&SampleGetMode)},
    {"_VSOUND_PlaySound@8", Entry(&PlaySound)},
    {"_VSOUND_StopSound@4", Entry(&StopSound)},
    {"_VSOUND_SetVolume@8", Entry(&SetVolume)},
    {"_VSOUND_SetPaused@8", Entry(&SetPaused)},
    {"_VSOUND_SetLoopMode@8", Entry(&SetLoopMode)},
    {"_VSOUND_IsPlaying@4", Entry(&IsPlaying)},
    {"_VSOUND_Stream_OpenFile@12", Entry(&StreamOpenFile)},
    {"_VSOUND_Stream_Close@4", Entry(&StreamClose)},
    {"_VSOUND_Stream_Play@8", Entry(&StreamPlay)},
    {"_VSOUND_Mix@12", Entry(&Mix)},
    {"_VMUSIC_LoadSong@4", Entry(&LoadSong)},
    {"_VMUSIC_LoadSongEx@24", Entry(&LoadSongEx)},
    {"_VMUSIC_FreeSong@4", Entry(&FreeSong)},
    {"_VMUSIC_PlaySong@4", Entry(&PlaySong)},
    {"_VMUSIC_StopSong@4", Entry(&StopSong)},
    {"_VMUSIC_SetLooping@8", Entry(&SetLooping)},
    {"_VMUSIC_SetOrder@8", Entry(&SetOrder)},
    {"_VMUSIC_SetPaused@8", Entry(&SetSongPaused)},
    {"_VMUSIC_SetMasterVolume@8", Entry(&SetMasterVolume)},
    {"_VMUSIC_IsPlaying@4", Entry(&IsSongPlaying)},
    {nullptr, nullptr},
};

} // namespace

// The table of entry points by decorated name, ended by a null name.
extern "C" __attribute__((visibility("default"))) const Export* VellModuleExports() { return kExports; }
