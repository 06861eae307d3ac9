// Music library module "a": streams (Ogg, MP3, WAV) decoded whole, tracker modules rendered as they play. The
// engine loads it at run time and calls the C entry points below; all its sound leaves through VMA_Render, which the
// engine's output thread calls with a block of stereo floats to add into.
#include "common/MusicDecode.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// C linkage keeps the plain function names, so a run-time lookup by name finds them, and default
// visibility exports them even when the build hides symbols by default.
#define VMA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kActiveStopped = 0, kActivePlaying = 1, kActivePaused = 3;
constexpr uint32_t kFlagLoop = 4;
// Marker bit that a module position must carry in VMA_ChannelSetPosition: 0x80000003 means order
// 3.
constexpr uint64_t kOrderPosition = 0x80000000u;
constexpr uint32_t kConfigStreamVolume = 5, kConfigMusicVolume = 6;
constexpr uint32_t kAttribAmplify = 0;

// One playable sound, either a decoded stream (mPcm, mChannels, mRate, mPosition) or a tracker
// module (mModule, mModuleBlock). mIsModule and a non-null mModule go together: VMA_MusicLoad sets
// both and inserts nothing when the module fails to open.
struct Channel {
    bool mIsModule = false;
    // Stream: interleaved 16-bit PCM at its own rate.
    std::vector<int16_t> mPcm;
    int mChannels = 2;
    uint32_t mRate = 44100;
    // Fractional, because a stream's rate seldom matches the output rate and MixChannel
    // interpolates between two frames.
    double mPosition = 0; // frames
    // Module.
    openmpt_module* mModule = nullptr;
    std::vector<float> mModuleBlock;
    uint32_t mState = kActiveStopped;
    uint32_t mFlags = 0;
    int mVolume = 100; // 0..100
    int mPan = 0;      // -100..100
    int mAmplify = 50;
    // The channel owns its module, so erasing it from the library's map is all that freeing takes.
    // A copy would destroy the module twice, so keep channels behind their unique_ptr.
    ~Channel() {
        if (mModule) openmpt_module_destroy(mModule);
    }
};

struct Library {
    // Guards the channels and settings. Control calls wait for it, while VMA_Render only tries it.
    std::mutex mMutex;
    std::map<uint32_t, std::unique_ptr<Channel>> mChannels;
    uint32_t mNextHandle = 1;
    uint32_t mOutputRate = 44100;
    int mStreamVolume = 100, mMusicVolume = 100;
    bool mStarted = false;
    int mError = 0;
};

// Built on the first call, which C++ makes thread-safe for a local static.
Library& Lib() {
    static Library lib;
    return lib;
}

// Takes the lock itself, so it must not be called with the mutex held: std::mutex is not
// recursive.
uint32_t Insert(std::unique_ptr<Channel> ch) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    const uint32_t handle = lib.mNextHandle++;
    // Handle 0 is what the load calls return on failure, so the counter skips it when it wraps.
    if (lib.mNextHandle == 0) lib.mNextHandle = 1;
    lib.mChannels[handle] = std::move(ch);
    return handle;
}

// The caller must hold the mutex, and the pointer is good only while it does, since a free call
// may destroy the channel afterwards.
Channel* Find(uint32_t handle) {
    auto& lib = Lib();
    const auto it = lib.mChannels.find(handle);
    if (it == lib.mChannels.end()) {
        lib.mError = 5; // invalid handle
        return nullptr;
    }
    return it->second.get();
}

// A repeat count of -1 repeats forever and 0 plays once. Streams need nothing here because
// MixChannel reads their loop flag directly.
void ApplyModuleLooping(Channel& ch) {
    if (ch.mModule) openmpt_module_set_repeat_count(ch.mModule, (ch.mFlags & kFlagLoop) ? -1 : 0);
}

// Adds one channel's next frames; a stream that runs off its end loops or stops.
void MixChannel(Library& lib, Channel& ch, float* out, int frames) {
    // Channel and global volume multiply: 50 and 50 give a gain of 0.25. Pan only lowers the
    // opposite side, so pan 40 gives left 0.6 and right 1.0 of that gain.
    const float global = float(ch.mIsModule ? lib.mMusicVolume : lib.mStreamVolume) / 100.0f;
    const float gain = float(ch.mVolume) / 100.0f * global;
    const float left = gain * (ch.mPan > 0 ? float(100 - ch.mPan) / 100.0f : 1.0f);
    const float right = gain * (ch.mPan < 0 ? float(100 + ch.mPan) / 100.0f : 1.0f);
    if (ch.mIsModule) {
        // 1024 frames, so a request for 2500 is rendered as 1024, 1024 and 452. The block must
        // never be empty: want would stay 0 and the loop would not end.
        const size_t chunk = ch.mModuleBlock.size() / 2; // sized at load: nothing is allocated here
        for (size_t done = 0; done < size_t(frames);) {
            const size_t want = std::min(chunk, size_t(frames) - done);
            const size_t got = openmpt_module_read_interleaved_float_stereo(ch.mModule, int32_t(lib.mOutputRate),
                                                                             want, ch.mModuleBlock.data());
            for (size_t i = 0; i < got; ++i) {
                out[2 * (done + i)] += ch.mModuleBlock[2 * i] * left;
                out[2 * (done + i) + 1] += ch.mModuleBlock[2 * i + 1] * right;
            }
            // Fewer frames than asked for means the module has ended; those it did deliver are
            // already mixed.
            if (got < want) {
                ch.mState = kActiveStopped;
                return;
            }
            done += got;
        }
        return;
    }
    const size_t total = ch.mPcm.size() / size_t(ch.mChannels);
    // Source frames per output frame: a 22050 Hz stream at 44100 Hz output advances by 0.5.
    const double step = double(ch.mRate) / double(lib.mOutputRate);
    for (int i = 0; i < frames; ++i) {
        if (ch.mPosition >= double(total)) {
            if (!(ch.mFlags & kFlagLoop)) {
                ch.mState = kActiveStopped;
                // Parked at the end, so playing again without a restart stops at the next render
                // unless looping has been switched on.
                ch.mPosition = double(total);
                return;
            }
            // Subtracting the length instead of resetting to 0 keeps the fraction, so the loop
            // stays in time: 1000.4 in a 1000-frame stream becomes 0.4.
            ch.mPosition -= double(total);
        }
        const size_t a = size_t(ch.mPosition);
        // The frame to interpolate towards. After the last frame that is frame 0 when looping,
        // otherwise the last frame again, so the read stays inside the PCM.
        const size_t b = a + 1 < total ? a + 1 : ((ch.mFlags & kFlagLoop) ? 0 : a);
        const float t = float(ch.mPosition - double(a));
        const int c = ch.mChannels;
        const float l0 = ch.mPcm[a * c], l1 = ch.mPcm[b * c];
        // In mono c - 1 is 0, so both sides read the same value; in stereo it picks the right one.
        const float r0 = ch.mPcm[a * c + c - 1], r1 = ch.mPcm[b * c + c - 1];
        out[2 * i] += (l0 + (l1 - l0) * t) / 32768.0f * left;
        out[2 * i + 1] += (r0 + (r1 - r0) * t) / 32768.0f * right;
        ch.mPosition += step;
    }
}

} // namespace

VMA_EXPORT uint32_t VMA_GetVersion() { return 0x02040000; }

// Only stores the rate and resets the volumes; nothing sounds until VMA_Start. The range check
// also keeps the rate that MixChannel divides by away from zero.
VMA_EXPORT int VMA_Init(int /*device*/, uint32_t freq, uint32_t /*flags*/, void* /*window*/, void* /*clsid*/) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    if (freq < 8000 || freq > 192000) return 0;
    lib.mOutputRate = freq;
    lib.mStreamVolume = lib.mMusicVolume = 100; // a fresh start does not inherit an earlier user's volumes
    return 1;
}

// Destroys the channels but lets the handle counter run on, so an old handle does not at once name
// a new channel.
VMA_EXPORT int VMA_Free() {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    lib.mChannels.clear();
    lib.mStarted = false;
    return 1;
}

VMA_EXPORT int VMA_Start() {
    std::lock_guard lock(Lib().mMutex);
    Lib().mStarted = true;
    return 1;
}

// Silences the whole output while channels keep their state and position, so VMA_Start carries on
// from the same place.
VMA_EXPORT int VMA_Stop() {
    std::lock_guard lock(Lib().mMutex);
    Lib().mStarted = false;
    return 1;
}

VMA_EXPORT int VMA_SetConfig(uint32_t option, uint32_t value) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    // Clamped while still unsigned: 0xFFFFFFFF becomes 100, not -1. An unknown option changes
    // nothing yet still reports success.
    const int v = int(std::min<uint32_t>(value, 100));
    if (option == kConfigStreamVolume) lib.mStreamVolume = v;
    else if (option == kConfigMusicVolume) lib.mMusicVolume = v;
    return 1;
}

VMA_EXPORT uint32_t VMA_GetConfig(uint32_t option) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    if (option == kConfigStreamVolume) return uint32_t(lib.mStreamVolume);
    if (option == kConfigMusicVolume) return uint32_t(lib.mMusicVolume);
    return 0;
}

VMA_EXPORT int VMA_ErrorGetCode() { return Lib().mError; }

// `file` is a path, or with `mem` set the bytes themselves; streams are told apart by their contents.
VMA_EXPORT uint32_t VMA_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags) {
    // Reading and decoding run before Insert takes the lock, so a long decode does not silence
    // what is already playing.
    std::vector<uint8_t> data;
    if (!VellMusic::ReadInput(mem != 0, file, offset, length, data)) return 0;
    VellMusic::Pcm pcm;
    if (!VellMusic::DecodeSong(data, pcm)) return 0;
    auto ch = std::make_unique<Channel>();
    ch->mPcm = std::move(pcm.mSamples);
    ch->mChannels = pcm.mChannels;
    ch->mRate = pcm.mRate;
    ch->mFlags = flags;
    return Insert(std::move(ch));
}

VMA_EXPORT uint32_t VMA_MusicLoad(int mem, const void* file, uint64_t offset, uint32_t length, uint32_t flags,
                                  uint32_t /*freq*/) {
    std::vector<uint8_t> data;
    if (!VellMusic::ReadInput(mem != 0, file, offset, length, data)) return 0;
    auto ch = std::make_unique<Channel>();
    ch->mIsModule = true;
    ch->mModule = VellMusic::OpenTrackerModule(data);
    if (!ch->mModule) return 0;
    ch->mFlags = flags;
    ch->mModuleBlock.resize(1024 * 2);
    // Has to follow the assignment of mFlags, which it reads.
    ApplyModuleLooping(*ch);
    return Insert(std::move(ch));
}

// Erasing under the lock means a channel cannot vanish while VMA_Render is mixing it.
VMA_EXPORT int VMA_MusicFree(uint32_t handle) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    return lib.mChannels.erase(handle) ? 1 : 0;
}

// Streams and modules share one map and one handle range, so one function frees both.
VMA_EXPORT int VMA_StreamFree(uint32_t handle) { return VMA_MusicFree(handle); }

// Without restart the channel goes on from where it stands, which is also how a pause ends.
VMA_EXPORT int VMA_ChannelPlay(uint32_t handle, int restart) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch) return 0;
    if (restart) {
        ch->mPosition = 0;
        if (ch->mModule) openmpt_module_set_position_order_row(ch->mModule, 0, 0);
    }
    ch->mState = kActivePlaying;
    return 1;
}

VMA_EXPORT int VMA_ChannelStop(uint32_t handle) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch) return 0;
    ch->mState = kActiveStopped;
    return 1;
}

// Refuses a channel that is not playing, so a stopped one cannot turn into a paused one.
VMA_EXPORT int VMA_ChannelPause(uint32_t handle) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch || ch->mState != kActivePlaying) return 0;
    ch->mState = kActivePaused;
    return 1;
}

VMA_EXPORT uint32_t VMA_ChannelIsActive(uint32_t handle) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    return ch ? ch->mState : kActiveStopped;
}

// freq -1 and pan -101 leave those values as they are; volume is 0..100 and pan -100..100.
VMA_EXPORT int VMA_ChannelSetAttributes(uint32_t handle, int /*freq*/, int volume, int pan) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch) return 0;
    // Too high a volume is clamped and a negative one ignored, while a pan out of range is ignored
    // altogether: volume 150 sets 100, pan 150 changes nothing.
    if (volume >= 0) ch->mVolume = std::min(volume, 100);
    if (pan >= -100 && pan <= 100) ch->mPan = pan;
    return 1;
}

VMA_EXPORT int VMA_ChannelGetAttributes(uint32_t handle, uint32_t* freq, uint32_t* volume, int* pan) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch) return 0;
    // A module has no rate of its own here, being rendered straight at the output rate.
    if (freq) *freq = ch->mIsModule ? Lib().mOutputRate : ch->mRate;
    if (volume) *volume = uint32_t(ch->mVolume);
    if (pan) *pan = ch->mPan;
    return 1;
}

// Streams: a byte position in the decoded 16-bit PCM. Modules: 0x80000000 with the order in the low 16 bits.
VMA_EXPORT int VMA_ChannelSetPosition(uint32_t handle, uint64_t position) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch) return 0;
    if (ch->mModule) {
        if (!(position & kOrderPosition)) return 0;
        const int order = int(position & 0xFFFF);
        if (order >= openmpt_module_get_num_orders(ch->mModule)) return 0;
        openmpt_module_set_position_order_row(ch->mModule, order, 0);
        return 1;
    }
    // Rounds down to a whole frame so the channels cannot swap: in stereo, byte 4002 gives frame
    // 1000. A position at or past the end is refused.
    const uint64_t frame = position / (2u * uint64_t(ch->mChannels));
    if (frame >= ch->mPcm.size() / size_t(ch->mChannels)) return 0;
    ch->mPosition = double(frame);
    return 1;
}

VMA_EXPORT uint64_t VMA_ChannelGetPosition(uint32_t handle) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch) return uint64_t(-1);
    // Order in the low 16 bits, row above them: order 3, row 16 gives 0x100003. Streams report
    // bytes without the fraction, so stereo frame 1000 gives 4000.
    if (ch->mModule)
        return uint64_t(openmpt_module_get_current_order(ch->mModule)) |
               uint64_t(openmpt_module_get_current_row(ch->mModule)) << 16;
    return uint64_t(ch->mPosition) * 2u * uint64_t(ch->mChannels);
}

VMA_EXPORT int VMA_ChannelSetFlags(uint32_t handle, uint32_t flags) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch) return 0;
    // Replaces the whole set of flags, so a caller that wants to keep looping must pass the loop
    // bit again.
    ch->mFlags = flags;
    ApplyModuleLooping(*ch);
    return 1;
}

VMA_EXPORT int VMA_MusicSetAttribute(uint32_t handle, uint32_t attrib, uint32_t value) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    if (!ch || !ch->mModule || attrib != kAttribAmplify) return 0;
    // The gain set below is 2000 * log10(value / 50): 100 gives about +602 millibels, 25 about
    // -602. Zero takes a fixed -10000 because its logarithm is minus infinity.
    ch->mAmplify = int(std::min<uint32_t>(value, 100));
    // Amplification 50 is the module's own level; the renderer takes millibels.
    openmpt_module_set_render_param(ch->mModule, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    ch->mAmplify <= 0 ? -10000 : int32_t(2000.0 * std::log10(ch->mAmplify / 50.0)));
    return 1;
}

VMA_EXPORT uint32_t VMA_MusicGetOrders(uint32_t handle) {
    std::lock_guard lock(Lib().mMutex);
    Channel* ch = Find(handle);
    return ch && ch->mModule ? uint32_t(openmpt_module_get_num_orders(ch->mModule)) : uint32_t(-1);
}

// Adds every playing channel into `out` (interleaved stereo floats at the rate given to VMA_Init). Called on the
// output thread: when a control call holds the library this block goes out without music instead of waiting.
VMA_EXPORT void VMA_Render(float* out, int frames) {
    auto& lib = Lib();
    // Leaving early does not touch the buffer, and mixing only adds to it, so the caller must have
    // filled or cleared it beforehand.
    std::unique_lock lock(lib.mMutex, std::try_to_lock);
    if (!lock.owns_lock() || !lib.mStarted || frames <= 0) return;
    for (auto& [handle, ch] : lib.mChannels)
        if (ch->mState == kActivePlaying) MixChannel(lib, *ch, out, frames);
}

// The library's overall output volume, 0..100 (both global volumes at once).
VMA_EXPORT int VMA_SetVolume(uint32_t volume) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mMutex);
    lib.mStreamVolume = lib.mMusicVolume = int(std::min<uint32_t>(volume, 100));
    return 1;
}
