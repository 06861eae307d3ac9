/*
 * Mixes playing sound buffers and registered streams into one stereo 16-bit output. Each
 * SoundBuffer owns a slot in the device's table of MixVoice records, and its methods change that
 * slot under the device's mutex. Render takes the same mutex for each block, lets MixVoices
 * resample the voices and the streams add their samples, then converts the sum outside the lock.
 * It also counts silent frames, from which PauseWhenSilent decides to stop the output until Play
 * or Resume restarts it. A buffer uses its device even in its destructor, so the device has to
 * outlive its buffers.
 */
#include "engine/platform/SoundDevice.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Vell {

const char* SoundResultName(SoundResult result) {
    switch (result) {
    case SOUND_OK: return "DS_OK";
    case SOUNDERR_ALLOCATED: return "DSERR_ALLOCATED";
    case SOUNDERR_INVALIDCALL: return "DSERR_INVALIDCALL";
    case SOUNDERR_UNINITIALIZED: return "DSERR_UNINITIALIZED";
    case SOUNDERR_OUTOFMEMORY: return "DSERR_OUTOFMEMORY";
    case SOUNDERR_INVALIDPARAM: return "DSERR_INVALIDPARAM";
    default: return "";
    }
}

// The mixer relies on these limits: it has code for just these four layouts, and BlockAlign, used
// as a divisor elsewhere, cannot be zero.
bool PcmFormat::IsPlayable() const {
    return (mChannels == 1 || mChannels == 2) && (mBits == 8 || mBits == 16) && mRate >= kSoundFrequencyMin &&
           mRate <= kSoundFrequencyMax;
}

float AttenuationToGain(long hundredthsDb) {
    // The formula would still give 0.00001 at -10000. An exact zero lets MixVoices take its cheap
    // path for silent voices.
    if (hundredthsDb <= kSoundVolumeMin) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    // 2000 hundredths are 20 dB, a factor of ten in amplitude: -2000 gives 0.1 and -600 about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// ---- the mixer ------------------------------------------------------------------------------------------------------

namespace {

// One over 2^32, which turns the low half of a position into a fraction: 0x80000000 becomes 0.5.
constexpr float kFractionScale = 1.0f / 4294967296.0f;

template <int Channels, int Bits>
inline void FetchFrame(const uint8_t* data, uint32_t frame, float& left, float& right) {
    if constexpr (Bits == 16) {
        int16_t s[Channels];
        // Copied rather than read through an int16_t pointer, so the sample bytes need no
        // alignment.
        std::memcpy(s, data + size_t(frame) * Channels * 2, sizeof(s));
        left = s[0] * (1.0f / 32768.0f);
        // The index Channels - 1 stays inside the array for mono too, where this expression is
        // still compiled.
        right = Channels == 2 ? s[Channels - 1] * (1.0f / 32768.0f) : left;
    } else {
        const uint8_t* p = data + size_t(frame) * Channels;
        // Unsigned 8-bit samples rest at 128, so 0 becomes -1.0 and 255 about 0.99.
        left = (int(p[0]) - 128) * (1.0f / 128.0f);
        right = Channels == 2 ? (int(p[Channels - 1]) - 128) * (1.0f / 128.0f) : left;
    }
}

// Stores a voice's position after a block: wrapped when it loops, else at most its end, where it stops.
void SettlePosition(MixVoice& voice, uint64_t pos) {
    const uint64_t end = uint64_t(voice.mFrames) << 32;
    if (pos >= end) {
        if (voice.mLooping) {
            // Keeps the overshoot, so a loop stays in time: position 100.25 in a 100-frame voice
            // becomes 0.25.
            pos %= end;
        } else {
            pos = end;
            voice.mPlaying = false;
        }
    }
    voice.mPosition = pos;
}

// Moves a voice on by `frames` output frames without producing sound (a silent voice still plays through).
void SkipVoice(MixVoice& voice, int frames, uint64_t step) {
    SettlePosition(voice, voice.mPosition + step * uint64_t(frames));
}

template <int Channels, int Bits>
void MixVoice1(MixVoice& voice, float* out, int frames, uint64_t step) {
    // The voice must have at least one frame, which MixVoices checks first. With none, `last`
    // would wrap round and the modulo would divide by zero.
    const uint64_t end = uint64_t(voice.mFrames) << 32;
    const uint32_t last = voice.mFrames - 1;
    const float gainLeft = voice.mGainLeft, gainRight = voice.mGainRight;
    uint64_t pos = voice.mPosition;
    for (int f = 0; f < frames; ++f) {
        if (pos >= end) {
            if (!voice.mLooping) break;
            // A modulo rather than one subtraction, since a single step can be longer than a very
            // short loop.
            pos %= end;
        }
        const uint32_t i = uint32_t(pos >> 32);
        const float t = float(uint32_t(pos)) * kFractionScale;
        // The neighbour to blend towards. A looping voice blends its last frame into its first so
        // that the seam does not click, while a one-shot holds its last frame.
        const uint32_t j = i < last ? i + 1 : (voice.mLooping ? 0 : i);
        float l0, r0, l1, r1;
        FetchFrame<Channels, Bits>(voice.mData, i, l0, r0);
        FetchFrame<Channels, Bits>(voice.mData, j, l1, r1);
        // At t = 0.25 the result is three quarters of frame i and one quarter of frame j. It is
        // added, because other voices may already be in the block.
        out[2 * f] += (l0 + (l1 - l0) * t) * gainLeft;
        out[2 * f + 1] += (r0 + (r1 - r0) * t) * gainRight;
        pos += step;
    }
    SettlePosition(voice, pos);
}

} // namespace

void MixVoices(MixVoice* voices, size_t count, float* out, int frames, uint32_t outputRate) {
    if (frames <= 0 || outputRate == 0) return;
    for (size_t n = 0; n < count; ++n) {
        MixVoice& voice = voices[n];
        if (!voice.mPlaying) continue;
        if (voice.mData == nullptr || voice.mFrames == 0) {
            voice.mPlaying = false;
            continue;
        }
        // Source frames per output frame in 32.32 fixed point: 22050 Hz into a 44100 Hz output
        // gives 0x80000000, half a frame.
        const uint64_t step = (uint64_t(voice.mFrequency) << 32) / outputRate;
        if (voice.mGainLeft == 0.0f && voice.mGainRight == 0.0f) {
            SkipVoice(voice, frames, step);
            continue;
        }
        // Picks the layout once per voice, so the inner loop has no format tests: stereo adds 2
        // and 16-bit adds 1.
        const int kind = (voice.mChannels == 2 ? 2 : 0) + (voice.mBits == 16 ? 1 : 0);
        switch (kind) {
        case 0: MixVoice1<1, 8>(voice, out, frames, step); break;
        case 1: MixVoice1<1, 16>(voice, out, frames, step); break;
        case 2: MixVoice1<2, 8>(voice, out, frames, step); break;
        default: MixVoice1<2, 16>(voice, out, frames, step); break;
        }
    }
}

void ConvertToS16(const float* in, int16_t* out, size_t samples, float masterGain) {
    const float scale = masterGain * 32768.0f;
    for (size_t i = 0; i < samples; ++i) {
        const float v = std::nearbyint(in[i] * scale);
        // Clamped while still a float, because converting an out-of-range float to an integer is
        // undefined. A full-scale 1.0 gives 32768 and is cut to 32767.
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// ---- buffers --------------------------------------------------------------------------------------------------------

struct SoundBuffer::Shared {
    // Must not be resized once a buffer exists, since voices hold raw pointers into it.
    std::vector<uint8_t> mBytes;
};

SoundBuffer::SoundBuffer(SoundDevice* device, int voice, std::shared_ptr<Shared> shared, const PcmFormat& format,
                         uint32_t bytes)
    : mDevice(device), mVoice(voice), mShared(std::move(shared)), mFormat(format), mBytes(bytes),
      mFrequency(format.mRate) {}

// The body runs before the members are destroyed, so the mixer has let go of the samples before
// mShared can release them.
SoundBuffer::~SoundBuffer() { mDevice->FreeVoice(mVoice); }

uint8_t* SoundBuffer::Lock() { return mShared->mBytes.data(); }
SoundResult SoundBuffer::Unlock() { return SOUND_OK; }
const uint8_t* SoundBuffer::Data() const { return mShared->mBytes.data(); }

SoundResult SoundBuffer::Play(bool looping) {
    // Time already passed is mixed under the old state first. This has to happen before locking,
    // because catching up may call Render, which takes the same non-recursive mutex.
    mDevice->CatchUp();
    {
        std::lock_guard<std::mutex> lock(mDevice->mMutex);
        MixVoice& voice = mDevice->mVoices[mVoice];
        voice.mLooping = looping;
        voice.mPlaying = voice.mFrames > 0;
        // A buffer that had run off its end starts again from its start, as a finished one-shot does.
        if (voice.mPosition >= (uint64_t(voice.mFrames) << 32)) voice.mPosition = 0;
    }
    // Outside the mixing lock: the back end's pause takes its own, which it holds while it mixes.
    mDevice->Resume();
    return SOUND_OK;
}

SoundResult SoundBuffer::Stop() {
    mDevice->CatchUp();
    std::lock_guard<std::mutex> lock(mDevice->mMutex);
    mDevice->mVoices[mVoice].mPlaying = false;
    return SOUND_OK;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t byteOffset) {
    if (byteOffset > mBytes) return SOUNDERR_INVALIDPARAM;
    mDevice->CatchUp();
    std::lock_guard<std::mutex> lock(mDevice->mMutex);
    // Rounds down to a whole frame: byte 7 with 4-byte frames is frame 1. An offset equal to the
    // buffer's size is allowed and puts the voice at its end.
    mDevice->mVoices[mVoice].mPosition = uint64_t(byteOffset / mFormat.BlockAlign()) << 32;
    return SOUND_OK;
}

uint32_t SoundBuffer::GetCurrentPosition() {
    mDevice->CatchUp();
    std::lock_guard<std::mutex> lock(mDevice->mMutex);
    const uint64_t frames = mDevice->mVoices[mVoice].mPosition >> 32;
    // The result lies on a frame boundary, as the fraction of a frame is dropped.
    return static_cast<uint32_t>(std::min<uint64_t>(frames * mFormat.BlockAlign(), mBytes));
}

SoundResult SoundBuffer::GetStatus(uint32_t& status) {
    mDevice->CatchUp();
    std::lock_guard<std::mutex> lock(mDevice->mMutex);
    const MixVoice& voice = mDevice->mVoices[mVoice];
    // The looping bit is reported only together with the playing bit, so a stopped buffer gives 0
    // even if it last looped.
    status = voice.mPlaying ? kSoundStatusPlaying | (voice.mLooping ? kSoundStatusLooping : 0) : 0;
    return SOUND_OK;
}

void SoundBuffer::UpdateGains() {
    const float gain = AttenuationToGain(mVolume);
    // Pan only ever weakens one side. A pan of 600 leaves the right channel alone and about halves
    // the left, on top of the volume.
    const float left = mPan > 0 ? AttenuationToGain(-mPan) : 1.0f;
    const float right = mPan < 0 ? AttenuationToGain(mPan) : 1.0f;
    std::lock_guard<std::mutex> lock(mDevice->mMutex);
    MixVoice& voice = mDevice->mVoices[mVoice];
    voice.mGainLeft = gain * left;
    voice.mGainRight = gain * right;
}

SoundResult SoundBuffer::SetVolume(long hundredthsDb) {
    if (hundredthsDb < kSoundVolumeMin || hundredthsDb > kSoundVolumeMax) return SOUNDERR_INVALIDPARAM;
    mVolume = hundredthsDb;
    UpdateGains();
    return SOUND_OK;
}

SoundResult SoundBuffer::SetPan(long pan) {
    if (pan < kSoundPanLeft || pan > kSoundPanRight) return SOUNDERR_INVALIDPARAM;
    mPan = pan;
    UpdateGains();
    return SOUND_OK;
}

SoundResult SoundBuffer::SetFrequency(uint32_t hertz) {
    // The zero is replaced before the range check, which would refuse it.
    if (hertz == kSoundFrequencyOriginal) hertz = mFormat.mRate;
    if (hertz < kSoundFrequencyMin || hertz > kSoundFrequencyMax) return SOUNDERR_INVALIDPARAM;
    mFrequency = hertz;
    std::lock_guard<std::mutex> lock(mDevice->mMutex);
    mDevice->mVoices[mVoice].mFrequency = hertz;
    return SOUND_OK;
}

// ---- the device -----------------------------------------------------------------------------------------------------

SoundDevice::SoundDevice(uint32_t outputRate)
    : mOutputRate(outputRate), mVoices(kMaxVoices), mVoiceUsed(kMaxVoices, 0), mMixBlock(2 * kRenderBlock),
      mDiscard(2 * kRenderBlock) {
    // With this room, the first 16 streams are added without allocating while the mutex is held.
    mStreams.reserve(16);
}

SoundDevice::~SoundDevice() = default;

SoundResult SoundDevice::SetCooperativeLevel(WindowHandle /*window*/, int level) {
    return level == kSoundCooperativeNormal || level == kSoundCooperativePriority ? SOUND_OK : SOUNDERR_INVALIDPARAM;
}

int SoundDevice::AllocateVoice(const MixVoice& voice) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = 0; i < kMaxVoices; ++i) {
        if (mVoiceUsed[i]) continue;
        mVoiceUsed[i] = 1;
        mVoices[i] = voice;
        // The mixer scans only up to mVoiceEnd, so taking the lowest free slot keeps that scan
        // short.
        mVoiceEnd = std::max(mVoiceEnd, i + 1);
        return i;
    }
    return -1;
}

void SoundDevice::FreeVoice(int index) {
    std::lock_guard<std::mutex> lock(mMutex);
    mVoiceUsed[index] = 0;
    // Clears the sample pointer too. The end then drops past trailing free slots: with 0, 1 and 5
    // in use, freeing 5 takes it from 6 to 2.
    mVoices[index] = MixVoice();
    while (mVoiceEnd > 0 && !mVoiceUsed[mVoiceEnd - 1]) --mVoiceEnd;
}

int SoundDevice::CountBuffers() {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(std::count(mVoiceUsed.begin(), mVoiceUsed.end(), 1));
}

SoundResult SoundDevice::CreateBuffer(const PcmFormat& format, uint32_t bytes, std::unique_ptr<SoundBuffer>& out) {
    // Destroys a buffer the caller still held here, which frees its voice for the new one.
    out.reset();
    if (!format.IsPlayable() || bytes < kSoundMinBytes || bytes > kSoundMaxBytes) return SOUNDERR_INVALIDPARAM;
    std::shared_ptr<SoundBuffer::Shared> shared;
    try {
        shared = std::make_shared<SoundBuffer::Shared>();
        // Filled with silence, which is the midpoint 0x80 for 8-bit samples and 0 for 16-bit ones.
        shared->mBytes.assign(bytes, format.mBits == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
        return SOUNDERR_OUTOFMEMORY;
    }
    MixVoice voice;
    voice.mData = shared->mBytes.data();
    // Bytes that do not fill a frame are never played: 10 bytes of 16-bit stereo make 2 frames.
    voice.mFrames = bytes / format.BlockAlign();
    voice.mChannels = format.mChannels;
    voice.mBits = format.mBits;
    voice.mFrequency = format.mRate;
    const int index = AllocateVoice(voice);
    if (index < 0) return SOUNDERR_ALLOCATED;
    // Moving the shared pointer does not move the bytes, so the address already in the voice stays
    // valid.
    out.reset(new SoundBuffer(this, index, std::move(shared), format, bytes));
    return SOUND_OK;
}

SoundResult SoundDevice::DuplicateBuffer(const SoundBuffer& source, std::unique_ptr<SoundBuffer>& out) {
    // The source must not be the buffer that `out` holds, as that one is destroyed here before it
    // is read.
    out.reset();
    if (source.mDevice != this) return SOUNDERR_INVALIDPARAM;
    MixVoice voice;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Copied under the lock, because the output thread may be advancing this voice.
        voice = mVoices[source.mVoice];
    }
    voice.mPlaying = false;
    voice.mLooping = false;
    voice.mPosition = 0;
    const int index = AllocateVoice(voice);
    if (index < 0) return SOUNDERR_ALLOCATED;
    out.reset(new SoundBuffer(this, index, source.mShared, source.mFormat, source.mBytes));
    // Set directly, without UpdateGains, since the copied voice already carries the matching gains
    // and frequency.
    out->mVolume = source.mVolume;
    out->mPan = source.mPan;
    out->mFrequency = source.mFrequency;
    return SOUND_OK;
}

void SoundDevice::SetMasterGain(double gain) { mMasterGain.store(std::clamp(gain, 0.0, 1.0)); }

void SoundDevice::AddStream(SoundStream* stream) {
    std::lock_guard<std::mutex> lock(mMutex);
    // A stream added twice would be mixed twice, at double amplitude.
    if (std::find(mStreams.begin(), mStreams.end(), stream) == mStreams.end()) mStreams.push_back(stream);
}

void SoundDevice::RemoveStream(SoundStream* stream) {
    std::lock_guard<std::mutex> lock(mMutex);
    mStreams.erase(std::remove(mStreams.begin(), mStreams.end(), stream), mStreams.end());
}

void SoundDevice::Render(int16_t* out, int frames) {
    const float master = static_cast<float>(mMasterGain.load());
    while (frames > 0) {
        // Longer requests are cut to fit the mix buffer: 1200 frames run as 512, 512 and 176.
        const int block = std::min(frames, kRenderBlock);
        std::fill(mMixBlock.begin(), mMixBlock.begin() + 2 * block, 0.0f);
        bool sounding = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Checked before mixing, because a voice that ends within this block is no longer
            // marked as playing afterwards. A playing voice counts even at zero gain.
            for (int v = 0; v < mVoiceEnd && !sounding; ++v) sounding = mVoices[size_t(v)].mPlaying;
            MixVoices(mVoices.data(), size_t(mVoiceEnd), mMixBlock.data(), block, mOutputRate);
            for (SoundStream* stream : mStreams) stream->MixInto(mMixBlock.data(), block, mOutputRate);
        }
        // Streams have no playing flag here, so their samples are inspected. This happens before
        // the master gain, so a muted device with an audible mix does not count as silent.
        if (!sounding)
            sounding = std::any_of(mMixBlock.begin(), mMixBlock.begin() + 2 * block, [](float s) { return s != 0.0f; });
        if (sounding) mSilentFrames = 0;
        else mSilentFrames += uint64_t(block);
        ConvertToS16(mMixBlock.data(), out, size_t(2 * block), master);
        out += 2 * block;
        frames -= block;
    }
}

void SoundDevice::PauseWhenSilent() {
    // The output rate is the number of frames in one second, so the count is compared with it
    // directly.
    if (mOutputPaused || mSilentFrames.load() < mOutputRate) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The count describes blocks already rendered; a voice started since then shows only in
        // its flag.
        for (int v = 0; v < mVoiceEnd; ++v)
            if (mVoices[size_t(v)].mPlaying) return;
        for (const SoundStream* stream : mStreams)
            if (!stream->ResumesDevice()) return;
    }
    mOutputPaused = true;
    // Called after the mutex is released. A back end that holds its own lock while Render waits
    // for this mutex would otherwise deadlock with it.
    SetOutputPaused(true);
}

void SoundDevice::Resume() {
    // Restarts the count even when the output is running, so a full second of silence has to pass
    // again before a pause.
    mSilentFrames = 0;
    if (!mOutputPaused) return;
    mOutputPaused = false;
    SetOutputPaused(false);
}

void SoundDevice::RenderDiscard(uint64_t frames) {
    while (frames > 0) {
        // The minimum is taken in 64 bits before narrowing, so a very large count cannot overflow
        // the int.
        const int block = static_cast<int>(std::min<uint64_t>(frames, kRenderBlock));
        Render(mDiscard.data(), block);
        frames -= uint64_t(block);
    }
}

} // namespace Vell
