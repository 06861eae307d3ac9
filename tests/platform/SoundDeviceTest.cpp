// The sound device's back ends: the SDL audio device (on SDL's dummy driver here) and the null device's clock.
#include "engine/platform/SoundDevice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/Clock.h"

namespace Vell {
namespace {

std::unique_ptr<SoundBuffer> Tone(SoundDevice& device, uint32_t frames) {
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(device.CreateBuffer({1, 44100, 16}, frames * 2, buffer), SOUND_OK);
    return buffer;
}

bool Playing(SoundBuffer& buffer) {
    uint32_t status = 0;
    buffer.GetStatus(status);
    return (status & kSoundStatusPlaying) != 0;
}

TEST(NullSoundDeviceTest, TimeFromTheTickSourcePlaysBuffersThrough) {
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        auto device = CreateNullSoundDevice();
        ASSERT_TRUE(device);
        EXPECT_FALSE(device->IsAudible());
        auto once = Tone(*device, 4410); // 100 ms
        auto loop = Tone(*device, 4410);
        once->Play(false);
        loop->Play(true);
        clock.AdvanceMillis(60);
        EXPECT_TRUE(Playing(*once));
        EXPECT_EQ(once->GetCurrentPosition(), 2646u * 2);
        clock.AdvanceMillis(60);
        EXPECT_FALSE(Playing(*once));
        EXPECT_TRUE(Playing(*loop));
        EXPECT_EQ(loop->GetCurrentPosition(), (5292u - 4410u) * 2);
        // An hour away costs at most a minute of mixing and loops on.
        clock.AdvanceMillis(3600.0 * 1000);
        EXPECT_TRUE(Playing(*loop));
    }
    SetTickSource(nullptr);
}

TEST(SdlSoundDeviceTest, OpensOnTheDriverAndClosesWhilePlaying) {
    auto device = CreateSdlSoundDevice();
    ASSERT_TRUE(device) << "SDL_AUDIODRIVER=dummy must open";
    EXPECT_TRUE(device->IsAudible());
    EXPECT_EQ(device->OutputRate(), 44100u);
    EXPECT_EQ(device->SetCooperativeLevel(1, kSoundCooperativePriority), SOUND_OK);
    EXPECT_EQ(device->SetCooperativeLevel(1, 7), SOUNDERR_INVALIDPARAM);
    auto loop = Tone(*device, 441);
    std::memset(loop->Lock(), 0x11, loop->GetBytes());
    loop->Play(true);
    EXPECT_TRUE(Playing(*loop));
    // A buffer may go while the output thread mixes it; the device's close waits for a running callback.
    auto second = Tone(*device, 441);
    second->Play(true);
    second.reset();
    loop.reset();
    device.reset();
}

TEST(SoundResultTest, NamesTheKnownResults) {
    EXPECT_STREQ(SoundResultName(SOUNDERR_INVALIDPARAM), "DSERR_INVALIDPARAM");
    EXPECT_STREQ(SoundResultName(SOUNDERR_ALLOCATED), "DSERR_ALLOCATED");
    EXPECT_STREQ(SoundResultName(SOUND_OK), "DS_OK");
    EXPECT_STREQ(SoundResultName(0x12345), "");
}

} // namespace
} // namespace Vell
