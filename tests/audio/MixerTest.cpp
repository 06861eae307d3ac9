// The mixer's arithmetic through the device's buffers: gain, pan, resampling, looping, shared data, refused values.
#include "engine/platform/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Vell {
namespace {

// Each test gets its own device at 44100 Hz, so a buffer made at the default rate advances exactly
// one frame per output frame. Everything playing on the device adds into the next Render, which is
// why tests stop a buffer before listening to another.
class MixerTest : public ::testing::Test {
protected:
    // A buffer of 16-bit samples (interleaved when stereo) at a rate.
    std::unique_ptr<SoundBuffer> Make16(const std::vector<int16_t>& samples, uint16_t channels = 1,
                                        uint32_t rate = 44100) {
        std::unique_ptr<SoundBuffer> buffer;
        PcmFormat format{channels, rate, 16};
        EXPECT_EQ(mDevice.CreateBuffer(format, uint32_t(samples.size() * 2), buffer), SOUND_OK);
        std::memcpy(buffer->Lock(), samples.data(), samples.size() * 2);
        EXPECT_EQ(buffer->Unlock(), SOUND_OK);
        return buffer;
    }
    std::vector<int16_t> Render(int frames) {
        // Prefilled with a nonzero value, so that silence in a result proves the device wrote
        // zeros instead of leaving the output untouched.
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        mDevice.Render(out.data(), frames);
        return out;
    }
    static std::vector<int16_t> Left(const std::vector<int16_t>& out) {
        std::vector<int16_t> left;
        for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
        return left;
    }

    SoundDevice mDevice{44100};
};

TEST_F(MixerTest, VolumeIsHundredthsOfADecibelAndPanAttenuatesTheOtherSide) {
    struct Case {
        long volume, pan;
        int left, right;
    };
    // Volume and pan are hundredths of a decibel: -600 is a factor of 10^-0.3, so 16000 becomes
    // 8019, and -2000 is a factor of 0.1. A negative pan lowers the right side, a positive one the
    // left. Both apply together, as the last row shows: the left is muted by the pan and the right
    // drops to 1600 by the volume.
    const Case cases[] = {
        {0, 0, 16000, 16000},
        {-600, 0, int(std::lround(16000 * std::pow(10.0, -0.3))), int(std::lround(16000 * std::pow(10.0, -0.3)))},
        {-2000, 0, 1600, 1600},
        {-10000, 0, 0, 0},
        {0, -2000, 16000, 1600},
        {0, 2000, 1600, 16000},
        {0, -10000, 16000, 0},
        {-2000, 10000, 0, 1600},
    };
    for (const Case& c : cases) {
        // The buffer lives for one row, so its sound does not add into the next row's render, and
        // its 64 frames outlast the 4 rendered.
        auto buffer = Make16(std::vector<int16_t>(64, 16000));
        ASSERT_EQ(buffer->SetVolume(c.volume), SOUND_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), SOUND_OK);
        ASSERT_EQ(buffer->Play(false), SOUND_OK);
        const auto out = Render(4);
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
    }
}

TEST_F(MixerTest, FormatsKeepTheirChannelsAndScale) {
    // Stereo keeps left and right apart.
    auto stereo = Make16({1000, -2000, 3000, -4000}, 2);
    stereo->Play(false);
    auto out = Render(3);
    // Four samples make two stereo frames; the third frame rendered is past the end and silent.
    EXPECT_EQ(out, (std::vector<int16_t>{1000, -2000, 3000, -4000, 0, 0}));

    // 8-bit samples are unsigned around 128.
    std::unique_ptr<SoundBuffer> eight;
    ASSERT_EQ(mDevice.CreateBuffer({1, 44100, 8}, 4, eight), SOUND_OK);
    const uint8_t bytes[] = {0xC0, 0x40, 0x80, 0xFF};
    std::memcpy(eight->Lock(), bytes, 4);
    eight->Play(false);
    // Each byte becomes (value - 128) * 256: 0xC0 is 64 * 256 = 16384, and 0xFF reaches 127 * 256
    // = 32512.
    EXPECT_EQ(Left(Render(4)), (std::vector<int16_t>{16384, -16384, 0, 32512}));
}

TEST_F(MixerTest, FrequencyResamplesLinearly) {
    auto buffer = Make16({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000});
    buffer->SetFrequency(22050);
    buffer->Play(false);
    // At half the device rate the position moves 0.5 frame per output frame, so every second value
    // is the midpoint of its neighbours, such as 500 between 0 and 1000.
    EXPECT_EQ(Left(Render(6)), (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500}));

    auto fast = Make16({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000});
    fast->SetFrequency(88200);
    // Six outputs used up just three of the eight source frames, so this buffer is still playing
    // and would add into the next render.
    buffer->Stop();
    fast->Play(false);
    // At double rate every second frame is taken; after four outputs all eight frames are consumed
    // and the fifth is silent.
    EXPECT_EQ(Left(Render(5)), (std::vector<int16_t>{0, 2000, 4000, 6000, 0}));
    // Starts nonzero so that the zero checked below must come from GetStatus.
    uint32_t status = 1;
    fast->GetStatus(status);
    EXPECT_EQ(status, 0u);
}

TEST_F(MixerTest, LoopingWrapsAndOneShotsStopAtTheirEnd) {
    auto loop = Make16({100, 200, 300});
    loop->Play(true);
    uint32_t status = 0;
    loop->GetStatus(status);
    EXPECT_EQ(status, kSoundStatusPlaying | kSoundStatusLooping);
    EXPECT_EQ(Left(Render(7)), (std::vector<int16_t>{100, 200, 300, 100, 200, 300, 100}));
    // A looping buffer does not end by itself and would mix into the one-shot below.
    loop->Stop();

    auto once = Make16({100, 200, 300});
    once->Play(false);
    EXPECT_EQ(Left(Render(3)), (std::vector<int16_t>{100, 200, 300}));
    // Ending exactly at the end of a block still reports the end at once.
    once->GetStatus(status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Left(Render(2)), (std::vector<int16_t>{0, 0}));
    // Stop keeps the position; setting it replays from there.
    ASSERT_EQ(once->SetCurrentPosition(2), SOUND_OK);
    once->Play(false);
    EXPECT_EQ(Left(Render(3)), (std::vector<int16_t>{200, 300, 0}));
}

TEST_F(MixerTest, DuplicatesShareDataButNotPlayState) {
    auto source = Make16({1000, 1000, 1000, 1000});
    std::unique_ptr<SoundBuffer> a, b;
    ASSERT_EQ(mDevice.DuplicateBuffer(*source, a), SOUND_OK);
    ASSERT_EQ(mDevice.DuplicateBuffer(*source, b), SOUND_OK);
    EXPECT_EQ(a->Data(), source->Data());
    a->SetVolume(-2000);
    a->Play(false);
    b->Play(false);
    // The two duplicates add up: 1000 * 0.1 from the quieter one plus 1000 from the other.
    EXPECT_EQ(Left(Render(1)), (std::vector<int16_t>{1100}));
    // A change to the shared bytes reaches every duplicate; the source itself never played.
    const int16_t louder[] = {2000, 2000, 2000, 2000};
    std::memcpy(source->Lock(), louder, sizeof(louder));
    // Both duplicates are in mid-play and read the new bytes on their next frame: 2000 * 0.1 +
    // 2000 = 2200.
    EXPECT_EQ(Left(Render(1)), (std::vector<int16_t>{2200}));
    // Data outlives the buffer it was made for.
    source.reset();
    EXPECT_EQ(Left(Render(1)), (std::vector<int16_t>{2200}));
    // The destroyed source is no longer counted, although its data still plays through the two
    // duplicates.
    EXPECT_EQ(mDevice.CountBuffers(), 2);
}

TEST_F(MixerTest, OutOfRangeValuesAreRefusedAndChangeNothing) {
    auto buffer = Make16({1, 2, 3, 4});
    // Values other than the defaults, so a refused call that reset or clamped a setting would show
    // up below.
    buffer->SetVolume(-100);
    buffer->SetPan(300);
    buffer->SetFrequency(30000);
    // These calls go just past the limits: volume runs from -10000 to 0, pan from -10000 to 10000,
    // and frequency from 100 to 100000. Position 9 lies beyond the buffer's 8 bytes.
    EXPECT_EQ(buffer->SetVolume(1), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(-10001), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(100001), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetCurrentPosition(9), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(buffer->GetVolume(), -100);
    EXPECT_EQ(buffer->GetPan(), 300);
    EXPECT_EQ(buffer->GetFrequency(), 30000u);
    // This special value is accepted and brings back the rate the buffer was created with.
    EXPECT_EQ(buffer->SetFrequency(kSoundFrequencyOriginal), SOUND_OK);
    EXPECT_EQ(buffer->GetFrequency(), 44100u);

    std::unique_ptr<SoundBuffer> refused;
    // One fault per format: three channels, 24 bits, a rate below 100, and no channels.
    const PcmFormat bad[] = {{3, 44100, 16}, {1, 44100, 24}, {1, 99, 16}, {0, 44100, 8}};
    for (const PcmFormat& format : bad) EXPECT_EQ(mDevice.CreateBuffer(format, 64, refused), SOUNDERR_INVALIDPARAM);
    // The format is valid here, but 2 bytes hold a single frame, which is too short for a buffer.
    EXPECT_EQ(mDevice.CreateBuffer({1, 44100, 16}, 2, refused), SOUNDERR_INVALIDPARAM);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(MixerTest, MasterGainScalesAndTheSumClips) {
    auto a = Make16({30000, -30000});
    auto b = Make16({30000, -30000});
    a->Play(false);
    b->Play(false);
    // The sums of 60000 and -60000 are held at the 16-bit limits instead of wrapping round.
    EXPECT_EQ(Render(2), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
    // Both buffers have run out, so rewinding and playing one alone gives 30000 * 0.5 = 15000.
    a->SetCurrentPosition(0);
    a->Play(false);
    mDevice.SetMasterGain(0.5);
    EXPECT_EQ(Left(Render(1)), (std::vector<int16_t>{15000}));
    mDevice.SetMasterGain(7.0);
    // Unlike the buffer setters, which refuse, the master gain clamps a value above 1.
    EXPECT_EQ(mDevice.GetMasterGain(), 1.0);
}

TEST_F(MixerTest, StreamsAddIntoTheMixUntilRemoved) {
    // A stream adds to interleaved stereo floats in which 1.0 is full scale, so 0.25 comes out as
    // 0.25 * 32768 = 8192. Overwriting instead of adding would erase what is already mixed.
    struct Constant : SoundStream {
        void MixInto(float* out, int frames, uint32_t rate) override {
            EXPECT_EQ(rate, 44100u);
            for (int i = 0; i < 2 * frames; ++i) out[i] += 0.25f;
            calls++;
        }
        int calls = 0;
    } stream;
    auto buffer = Make16({1000, 1000});
    buffer->Play(false);
    mDevice.AddStream(&stream);
    // Adding the same stream again has no effect; a double entry would give two calls and twice
    // the level.
    mDevice.AddStream(&stream);
    // The buffer's 1000 rides on the stream for two frames, then the stream is alone.
    EXPECT_EQ(Left(Render(3)), (std::vector<int16_t>{9192, 9192, 8192}));
    EXPECT_EQ(stream.calls, 1);
    mDevice.RemoveStream(&stream);
    EXPECT_EQ(Left(Render(1)), (std::vector<int16_t>{0}));
    // More frames than one block go through in several blocks.
    mDevice.AddStream(&stream);
    Render(SoundDevice::kRenderBlock * 2 + 1);
    // Two full blocks and one leftover frame take three calls, on top of the one counted earlier.
    EXPECT_EQ(stream.calls, 4);
    mDevice.RemoveStream(&stream);
}

TEST(MixVoicesTest, IsAPureFunctionOverPlainVoices) {
    const int16_t samples[] = {1000, 2000};
    MixVoice voice;
    voice.mData = reinterpret_cast<const uint8_t*>(samples);
    voice.mFrames = 2;
    voice.mFrequency = 22050;
    voice.mPlaying = true;
    voice.mLooping = true;
    voice.mGainRight = 0.5f;
    float out[8] = {};
    MixVoices(&voice, 1, out, 4, 44100);
    // The voice moves 0.5 frame per output frame. The fourth left value, 1500, lies between the
    // last sample, 2000, and the first, 1000, because interpolation wraps round in a loop. The
    // right side is halved by its gain.
    const float expected[8] = {1000, 500, 1500, 750, 2000, 1000, 1500, 750};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i] * 32768.0f, expected[i]) << i;
    EXPECT_TRUE(voice.mPlaying);
    // Four steps of 0.5 cover both frames, bringing the loop back to its start.
    EXPECT_EQ(voice.mPosition, 0u);
    // A silent voice still moves on and ends.
    voice.mGainLeft = voice.mGainRight = 0.0f;
    voice.mLooping = false;
    MixVoices(&voice, 1, out, 5, 44100);
    EXPECT_FALSE(voice.mPlaying);
}

} // namespace
} // namespace Vell

namespace Vell {
namespace {

// The output pauses only after a second of silence with nothing playing and no stream that could start unasked; a
// voice's play, or a stream's owner resuming it, starts it again.
TEST(OutputPauseTest, PausesInSilenceAndResumesBeforeAnythingSounds) {
    // Running at 1000 Hz makes 1000 frames one second. Each pause or resume request is recorded in
    // order, with true meaning paused.
    struct PausingDevice : SoundDevice {
        PausingDevice() : SoundDevice(1000) {}
        void SetOutputPaused(bool paused) override { mCalls.push_back(paused); }
        void Silence(int frames) {
            std::vector<int16_t> out(size_t(frames) * 2);
            Render(out.data(), frames);
        }
        std::vector<bool> mCalls;
    } device;
    // Adds nothing to the mix; what matters is whether ResumesDevice promises that the stream's
    // owner will resume the output before it needs to be heard.
    struct Quiet : SoundStream {
        void MixInto(float*, int, uint32_t) override {}
        bool ResumesDevice() const override { return mResumes; }
        bool mResumes = false;
    } stream;

    device.Silence(999);
    device.PauseWhenSilent();
    EXPECT_FALSE(device.IsOutputPaused()) << "under a second of silence";
    // One more frame completes the second, so silence adds up across separate renders.
    device.Silence(1);
    device.PauseWhenSilent();
    EXPECT_TRUE(device.IsOutputPaused());

    std::unique_ptr<SoundBuffer> buffer;
    ASSERT_EQ(device.CreateBuffer({1, 1000, 16}, 4000, buffer), SOUND_OK);
    std::memset(buffer->Lock(), 0, 4000); // silent samples, but a voice that plays
    buffer->Unlock();
    buffer->Play(true);
    // Play itself resumes the output, without waiting for a render.
    EXPECT_FALSE(device.IsOutputPaused());
    device.Silence(2000);
    device.PauseWhenSilent();
    EXPECT_FALSE(device.IsOutputPaused()) << "a voice plays";
    buffer->Stop();
    // A full second of silence after the stop leaves the stream as the sole reason for the next
    // refusal.
    device.Silence(1000);

    device.AddStream(&stream);
    device.PauseWhenSilent();
    EXPECT_FALSE(device.IsOutputPaused()) << "a stream that starts unasked";
    stream.mResumes = true;
    device.PauseWhenSilent();
    EXPECT_TRUE(device.IsOutputPaused());
    device.Resume();
    // Two pauses, each followed by a resume: the first by Play, the second by Resume. The exact
    // list also shows that refused pauses never reached the output.
    EXPECT_EQ(device.mCalls, (std::vector<bool>{true, false, true, false}));
    // The stream is destroyed before the device, being declared after it, so it is taken out
    // first.
    device.RemoveStream(&stream);
}

} // namespace
} // namespace Vell
