#pragma once
// The sound device: static PCM sound buffers mixed in software into one stereo output.
//
// A SoundBuffer holds PCM sample bytes (8-bit unsigned or 16-bit signed, mono or stereo, 100..100000 Hz) and has its
// own play position, volume (hundredths of a decibel, -10000..0, gain 10^(v/2000), -10000 is silence), pan
// (-10000..10000: a negative pan attenuates the right channel by |pan| hundredths of a decibel, a positive one the
// left) and playback frequency (the mixer resamples to the output rate). DuplicateBuffer makes a new buffer over the
// same sample bytes, so any number of playbacks of one sound share its data. Values outside the ranges are refused
// with SOUNDERR_INVALIDPARAM and leave the buffer unchanged. The device's master gain (0..1) scales the whole output;
// it stands in for the system's wave-out volume and never leaves the process.
//
// Mixing is MixVoices, a pure function over plain MixVoice records; SoundDevice keeps a fixed table of them (made
// once, never grown) under one mutex. The output back end's thread calls SoundDevice::Render, which holds that mutex
// only while it mixes one block of at most kRenderBlock frames into a buffer made at construction: it never
// allocates, and the main thread only holds the mutex to change a few fields of one voice.
//
// Streams (music). A decoder that produces sound continuously (tracker modules, Ogg or MP3 songs) derives from
// SoundStream and registers with AddStream. On the output thread, under the device's mutex and after the buffers
// have been mixed, Render calls SoundStream::MixInto with a block of interleaved stereo floats at OutputRate()
// (full scale is +-1.0); the stream adds its own samples, already scaled by its own volume and pan, and must not
// block, lock, allocate, call back into the device or decode more than that block (decode ahead on another thread
// into a ring buffer, or decode in small steps, if one block's decode is expensive). A stream whose PCM has another
// rate can resample it with MixVoices over a MixVoice pointing into its own decoded samples. The master gain is
// applied afterwards. RemoveStream returns only once the stream will not be called again, so the stream may be
// destroyed right after it. The application's device is the sound manager's (DSoundManager::GetDevice).
//
// Back ends: CreateSdlSoundDevice plays through the SDL audio device (null when no audio device opens);
// CreateNullSoundDevice plays nowhere but keeps time: each query first mixes, into nothing, the output frames the
// current tick source says have passed, so buffers start, end and loop as they would on a speaker. Tests that want
// exact control construct the base SoundDevice, which moves only when Render is called.
#include "engine/platform/WindowMessages.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Vell {

// Results keep the numbering of the sound API the manager was written against, so error names stay familiar.
using SoundResult = int32_t;
inline constexpr SoundResult SOUND_OK = 0;
inline constexpr SoundResult SOUNDERR_ALLOCATED = int32_t(0x8878000Au);
inline constexpr SoundResult SOUNDERR_INVALIDCALL = int32_t(0x88780032u);
inline constexpr SoundResult SOUNDERR_UNINITIALIZED = int32_t(0x887800AAu);
inline constexpr SoundResult SOUNDERR_OUTOFMEMORY = int32_t(0x8007000Eu);
inline constexpr SoundResult SOUNDERR_INVALIDPARAM = int32_t(0x80070057u);

// "DSERR_INVALIDPARAM" and the other four named results, "DS_OK", or "" for a result without a name.
const char* SoundResultName(SoundResult result);

inline constexpr long kSoundVolumeMin = -10000, kSoundVolumeMax = 0;
inline constexpr long kSoundPanLeft = -10000, kSoundPanRight = 10000;
inline constexpr uint32_t kSoundFrequencyMin = 100, kSoundFrequencyMax = 100000;
inline constexpr uint32_t kSoundFrequencyOriginal = 0; // SetFrequency(0): back to the buffer's own rate
inline constexpr uint32_t kSoundMinBytes = 4, kSoundMaxBytes = 0x0FFFFFFF;
inline constexpr uint32_t kSoundStatusPlaying = 1, kSoundStatusLooping = 4;
inline constexpr int kSoundCooperativeNormal = 1, kSoundCooperativePriority = 2;

struct PcmFormat {
    uint16_t mChannels = 1;
    uint32_t mRate = 22050;
    uint16_t mBits = 16;
    uint32_t BlockAlign() const { return uint32_t(mChannels) * mBits / 8; }
    uint32_t BytesPerSecond() const { return BlockAlign() * mRate; }
    // What a buffer accepts: 1 or 2 channels, 8 or 16 bits, a rate the mixer can play.
    bool IsPlayable() const;
};

// Gain factor of an attenuation in hundredths of a decibel; -10000 and below is silence.
float AttenuationToGain(long hundredthsDb);

// One playback as the mixer sees it. Positions are output-independent: whole frames in the top 32 bits and the
// fraction of a frame in the low 32 bits.
struct MixVoice {
    const uint8_t* mData = nullptr;
    uint32_t mFrames = 0;
    uint16_t mChannels = 1;
    uint16_t mBits = 16;
    uint32_t mFrequency = 22050;
    uint64_t mPosition = 0;
    float mGainLeft = 1.0f;
    float mGainRight = 1.0f;
    bool mPlaying = false;
    bool mLooping = false;
};

// Adds the next `frames` output frames of every playing voice into `out` (interleaved left/right floats, full scale
// +-1.0) at `outputRate`, resampling each voice from its frequency by linear interpolation, and advances the voices.
// A voice that runs off its end stops (its position stays at the end) unless it loops, in which case it wraps.
void MixVoices(MixVoice* voices, size_t count, float* out, int frames, uint32_t outputRate);
// Scales by the master gain and converts to signed 16-bit samples with clipping.
void ConvertToS16(const float* in, int16_t* out, size_t samples, float masterGain);

class SoundStream {
public:
    virtual ~SoundStream() = default;
    // Adds `frames` stereo frames at `outputRate` into out; called on the output thread (see the file comment).
    virtual void MixInto(float* out, int frames, uint32_t outputRate) = 0;
    // True when whoever starts this stream's sound calls SoundDevice::Resume first, so that a silent stream lets the
    // output pause; a stream that cannot say keeps the output running.
    virtual bool ResumesDevice() const { return false; }
};

class SoundDevice;

class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const PcmFormat& GetFormat() const { return mFormat; }
    uint32_t GetBytes() const { return mBytes; }
    // The whole buffer, writable; the bytes are shared with every duplicate.
    uint8_t* Lock();
    SoundResult Unlock();
    // Read-only view of the bytes (for writing them elsewhere).
    const uint8_t* Data() const;

    SoundResult Play(bool looping); // from the current position
    SoundResult Stop();             // keeps the position
    SoundResult SetCurrentPosition(uint32_t byteOffset);
    uint32_t GetCurrentPosition();
    SoundResult GetStatus(uint32_t& status);
    SoundResult SetVolume(long hundredthsDb);
    long GetVolume() const { return mVolume; }
    SoundResult SetPan(long pan);
    long GetPan() const { return mPan; }
    SoundResult SetFrequency(uint32_t hertz);
    uint32_t GetFrequency() const { return mFrequency; }

private:
    friend class SoundDevice;
    struct Shared; // the sample bytes
    SoundBuffer(SoundDevice* device, int voice, std::shared_ptr<Shared> shared, const PcmFormat& format,
                uint32_t bytes);
    void UpdateGains();

    SoundDevice* mDevice;
    int mVoice;
    std::shared_ptr<Shared> mShared;
    PcmFormat mFormat;
    uint32_t mBytes;
    long mVolume = 0;
    long mPan = 0;
    uint32_t mFrequency;
};

class SoundDevice {
public:
    static constexpr int kMaxVoices = 1024;
    static constexpr int kRenderBlock = 512;

    explicit SoundDevice(uint32_t outputRate = 44100);
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // True when the output reaches a speaker (or the sound driver's file).
    virtual bool IsAudible() const { return false; }
    // Accepted for any window; sound keeps playing whichever window has the focus.
    virtual SoundResult SetCooperativeLevel(WindowHandle window, int level);
    uint32_t OutputRate() const { return mOutputRate; }

    SoundResult CreateBuffer(const PcmFormat& format, uint32_t bytes, std::unique_ptr<SoundBuffer>& out);
    SoundResult DuplicateBuffer(const SoundBuffer& source, std::unique_ptr<SoundBuffer>& out);
    int CountBuffers();

    void SetMasterGain(double gain); // clamped to 0..1
    double GetMasterGain() const { return mMasterGain.load(); }

    void AddStream(SoundStream* stream);
    void RemoveStream(SoundStream* stream);

    // Mixes the next frames into interleaved stereo 16-bit output; the back end's thread calls it, tests may too.
    void Render(int16_t* out, int frames);

    // Main thread. After a second of silent output with no voice playing, and no stream that could start without
    // saying so, the output stops pulling the mix; a voice's Play and Resume start it again.
    void PauseWhenSilent();
    void Resume();
    bool IsOutputPaused() const { return mOutputPaused; }

protected:
    // The back end stops or restarts pulling the mix.
    virtual void SetOutputPaused(bool /*paused*/) {}
    // Called before every query of a buffer's play state; the null back end catches up with the clock here.
    virtual void CatchUp() {}
    // Mixes frames into the discard buffer (the null back end's way of letting time pass).
    void RenderDiscard(uint64_t frames);

private:
    friend class SoundBuffer;
    int AllocateVoice(const MixVoice& voice);
    void FreeVoice(int index);

    uint32_t mOutputRate;
    std::mutex mMutex;
    std::vector<MixVoice> mVoices;   // kMaxVoices entries, made once
    std::vector<uint8_t> mVoiceUsed; // kMaxVoices entries
    int mVoiceEnd = 0;               // one past the highest used entry
    std::vector<SoundStream*> mStreams;
    std::vector<float> mMixBlock;    // kRenderBlock stereo frames
    std::vector<int16_t> mDiscard;   // kRenderBlock stereo frames
    std::atomic<double> mMasterGain{1.0};
    std::atomic<uint64_t> mSilentFrames{0}; // output frames since anything sounded
    bool mOutputPaused = false;
};

std::unique_ptr<SoundDevice> CreateSdlSoundDevice();
std::unique_ptr<SoundDevice> CreateNullSoundDevice();

} // namespace Vell
