// The sound manager: slots, channels, the volume model, pitch, groups, loading order and the WAV cache.
#include "engine/audio/DSoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/audio/SoundFiles.h"
#include "engine/platform/Clock.h"
#include "tests/audio/AudioTestSupport.h"

namespace Vell {
namespace {

using AudioTest::Bytes;
using AudioTest::DataFile;
using AudioTest::ScratchFolder;

// 16-bit mono samples as a WAV file.
std::vector<uint8_t> Wave16(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
    // Two bytes per sample, copied in the host's byte order, so the data is valid WAV content only
    // on a little-endian machine.
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return Bytes().Fmt(1, 1, rate, 16).Data(bytes).Wave();
}

// Runs a real DSoundManager over a software SoundDevice with a hand-driven clock. Nothing plays by
// itself: a test moves playback on with Render and moves time on with mClock, so the end of a
// sound and the channel sweep happen at exact points.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        // The clock is installed before the manager is built, so that the manager's tick reads
        // come from mClock. It starts at 5000 ms.
        SetTickSource(&mClock);
        mClock.AdvanceMillis(5000);
        auto device = std::make_unique<SoundDevice>(44100);
        // The raw pointer is taken before the move below empties the unique_ptr. The manager owns
        // the device from then on, so mDevice must not be used after mManager is reset.
        mDevice = device.get();
        mManager = std::make_unique<DSoundManager>(std::move(device), WindowHandle(1), false);
        mManager->SetCacheFolder(mFolder.Path("cache"));
        // Sounds load into group 0, and a group with no volume set is silent. Without this line
        // every sound in these tests would load with base volume 0.
        mManager->SetGroupVolume(0, 1.0);
        // 100 frames at the device's own rate of 44100, so rendering 100 frames plays the sound
        // exactly to its end. The constant value 10000 makes any gain visible in the output.
        mFolder.Write("beep.wav", Wave16(std::vector<int16_t>(100, 10000)));
    }
    ~SoundManagerTest() override {
        // The manager goes while the clock is still installed. The tick source is then cleared,
        // because mClock is destroyed after this body and the global pointer would otherwise
        // dangle.
        mManager.reset();
        SetTickSource(nullptr);
    }
    // Advances playback by the given number of frames and returns interleaved stereo, two values
    // per frame. A mono sound appears in both.
    std::vector<int16_t> Render(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        mDevice->Render(out.data(), frames);
        return out;
    }
    // The cast keeps a null result null, so callers can still test for a refused instance.
    DSoundInstance* Instance(int id) { return static_cast<DSoundInstance*>(mManager->GetSoundInstance(id)); }

    ScratchFolder mFolder;
    ManualTickSource mClock;
    SoundDevice* mDevice = nullptr;
    std::unique_ptr<DSoundManager> mManager;
};

TEST(VolumeToAttenuationTest, LogCurveWithSilenceBelowAFloor) {
    struct Case {
        double volume;
        long attenuation;
    };
    // 0.05 and 0.043 lie on either side of the floor: the first is still on the curve at -1956,
    // the second drops straight to -10000. Volumes above 1 count as full, while negative ones and
    // NaN come out silent.
    const Case cases[] = {{1.0, 0},       {0.5, -605},      {0.1, -1682},  {0.043, -10000}, {0.0, -10000},
                          {2.0, 0},       {-1.0, -10000},   {NAN, -10000}, {0.05, -1956}};
    for (const Case& c : cases) EXPECT_EQ(VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
}

TEST_F(SoundManagerTest, LoadSoundFillsFromTheTopAndRemembersNames) {
    EXPECT_EQ(mManager->LoadSound("beep"), 255);
    // A name already recorded returns its id again instead of taking a second slot.
    EXPECT_EQ(mManager->LoadSound("beep"), 255);
    mFolder.Write("other.wav", Wave16({1, 2, 3}));
    EXPECT_EQ(mManager->LoadSound("other"), 254);
    // GetFreeSoundId searches from the bottom while LoadSound fills from the top, so the two meet
    // only when the table is nearly full.
    EXPECT_EQ(mManager->GetFreeSoundId(), 0);
    EXPECT_EQ(mManager->GetNumSounds(), 2);
    EXPECT_EQ(mManager->CountFreeSlots(), 254);
    EXPECT_TRUE(mManager->Initialized());

    // A failed name stays recorded on the id it was tried on, which yields no instances.
    EXPECT_EQ(mManager->LoadSound("nothing"), -1);
    EXPECT_EQ(mManager->GetSoundName(253), "nothing");
    // The second try finds the recorded name and returns its id, not -1. An id of 0 or more
    // therefore does not prove that a sound is there; the instance has to be checked for null as
    // well.
    EXPECT_EQ(mManager->LoadSound("nothing"), 253);
    EXPECT_EQ(mManager->GetSoundInstance(253), nullptr);

    // Valid ids run from 0 to 255, so 256 is the first one past the end.
    EXPECT_FALSE(mManager->LoadSoundInto(256, "beep"));
    EXPECT_FALSE(mManager->LoadSoundInto(-1, "beep"));
    mManager->ReleaseSound(255);
    EXPECT_EQ(mManager->GetSoundName(255), "");
    // Only "other" is left: the failed name on 253 does not count as a sound.
    EXPECT_EQ(mManager->GetNumSounds(), 1);
}

TEST_F(SoundManagerTest, ChannelsRunOutAndOneShotsGiveTheirsBack) {
    const int id = mManager->LoadSound("beep");
    // A refused id must not use up a channel. The loop below shows this, since it still gets all
    // kMaxChannels.
    EXPECT_EQ(mManager->GetSoundInstance(256), nullptr);
    EXPECT_EQ(mManager->GetSoundInstance(-1), nullptr);
    std::vector<SoundInstance*> held;
    for (int i = 0; i < SoundManager::kMaxChannels; ++i) {
        SoundInstance* instance = mManager->GetSoundInstance(id);
        ASSERT_NE(instance, nullptr) << i;
        held.push_back(instance);
    }
    EXPECT_EQ(mManager->GetSoundInstance(id), nullptr);
    EXPECT_EQ(mManager->CountFreeChannels(), 0);

    // A one-shot with auto-release frees its channel once it has ended; a held one only when released.
    ASSERT_TRUE(held[3]->Play(false, true));
    ASSERT_TRUE(held[4]->Play(false, false));
    EXPECT_TRUE(held[3]->IsPlaying());
    // Exactly the length of the beep, so both one-shots end here.
    Render(100);
    EXPECT_FALSE(held[4]->IsPlaying());
    EXPECT_EQ(mManager->CountFreeChannels(), 1);
    // The one channel that came free can be handed out once; the next request is refused again
    // until held[4] is released.
    EXPECT_NE(mManager->GetSoundInstance(id), nullptr);
    EXPECT_EQ(mManager->GetSoundInstance(id), nullptr);
    held[4]->Release();
    EXPECT_NE(mManager->GetSoundInstance(id), nullptr);
}

TEST_F(SoundManagerTest, EffectiveVolumeIsInstanceTimesBaseTimesMaster) {
    const int id = mManager->LoadSound("beep");
    // Set before the instance exists: a new instance takes over its sound's base volume, here 1.0
    // * 0.5 * 1.0, which gives -605.
    mManager->SetBaseVolume(id, 0.5);
    DSoundInstance* instance = Instance(id);
    SoundBuffer* buffer = instance->GetBuffer();
    EXPECT_EQ(buffer->GetVolume(), -605);
    instance->SetVolume(0.2);
    EXPECT_EQ(buffer->GetVolume(), -1682);
    mManager->SetMasterVolume(0.4);
    // 0.2 * 0.5 * 0.4 = 0.04, which is below the floor and so silent.
    EXPECT_EQ(buffer->GetVolume(), -10000);
    mManager->SetMasterVolume(1.0);
    // The group's volume reaches the playing instance's base volume.
    mManager->SetGroupVolume(0, 1.0);
    // The group's 1.0 has replaced the base volume 0.5, leaving 0.2 * 1.0 * 1.0. Had the old base
    // survived, the product 0.1 would give -1682.
    EXPECT_EQ(buffer->GetVolume(), -1289);
    EXPECT_DOUBLE_EQ(instance->GetVolume(), 0.2);

    // Full volume plays the samples unchanged.
    instance->SetVolume(1.0);
    ASSERT_TRUE(instance->Play(false, false));
    EXPECT_EQ(Render(2), (std::vector<int16_t>{10000, 10000, 10000, 10000}));
}

TEST_F(SoundManagerTest, PitchAndPan) {
    const int id = mManager->LoadSound("beep");
    mManager->SetBasePan(id, 3000);
    DSoundInstance* instance = Instance(id);
    SoundBuffer* buffer = instance->GetBuffer();
    EXPECT_EQ(instance->GetBaseFrequency(), 44100u);
    // The frequency is 44100 * 2^(steps / 12), cut to a whole number and held between 100 and
    // 100000. 12 steps double it, -60 divide it by 32 to 1378, 40 would exceed the upper limit and
    // -120 would give about 43. The final 0 returns to 44100, because each call starts from the
    // base frequency and not from the last pitch.
    const std::pair<double, uint32_t> pitches[] = {{12, 88200}, {-60, 1378}, {40, 100000}, {-120, 100}, {0, 44100}};
    for (const auto& [steps, hertz] : pitches) {
        instance->AdjustPitch(steps);
        EXPECT_EQ(buffer->GetFrequency(), hertz) << steps;
    }

    EXPECT_EQ(buffer->GetPan(), 3000);
    instance->SetPan(-1000);
    // The base pan and the instance's own pan are added: 3000 - 1000.
    EXPECT_EQ(buffer->GetPan(), 2000);
    // A sum beyond full right is refused by the buffer, which keeps its pan.
    instance->SetPan(9000);
    EXPECT_EQ(buffer->GetPan(), 2000);
    EXPECT_FALSE(mManager->SetBasePan(256, 0));
    EXPECT_FALSE(mManager->SetBaseVolume(-1, 0));
}

TEST_F(SoundManagerTest, GroupsWithoutAVolumeAreSilent) {
    const int id = mManager->LoadSound("beep");
    EXPECT_DOUBLE_EQ(mManager->GetBaseVolume(id), 1.0);
    // Group 7 has no volume yet, so the move alone takes the base volume from 1.0 to 0.0.
    mManager->SetSoundGroup(id, 7);
    EXPECT_DOUBLE_EQ(mManager->GetBaseVolume(id), 0.0);
    DSoundInstance* instance = Instance(id);
    EXPECT_EQ(instance->GetGroup(), 7);
    EXPECT_EQ(instance->GetBuffer()->GetVolume(), -10000);
    mManager->SetGroupVolume(7, 0.5);
    EXPECT_EQ(instance->GetBuffer()->GetVolume(), -605);
    EXPECT_DOUBLE_EQ(mManager->GetBaseVolume(id), 0.5);
    // A reload takes the group's volume again.
    mManager->SetBaseVolume(id, 1.0);
    ASSERT_TRUE(mManager->LoadSoundInto(id, "beep"));
    EXPECT_DOUBLE_EQ(mManager->GetBaseVolume(id), 0.5);
}

TEST_F(SoundManagerTest, StopSoundStopsEveryInstanceAndKeepsAutoRelease) {
    const int id = mManager->LoadSound("beep");
    mFolder.Write("other.wav", Wave16(std::vector<int16_t>(100, 5)));
    const int other = mManager->LoadSound("other");
    SoundInstance* a = mManager->GetSoundInstance(id);
    SoundInstance* b = mManager->GetSoundInstance(id);
    SoundInstance* held = mManager->GetSoundInstance(id);
    SoundInstance* elsewhere = mManager->GetSoundInstance(other);
    a->Play(true, true);
    b->Play(true, true);
    held->Play(true, false);
    elsewhere->Play(true, false);
    mManager->StopSound(id);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(held->IsPlaying());
    EXPECT_TRUE(elsewhere->IsPlaying());
    // Four channels were taken. Stopping gave back those of a and b, which were played with
    // auto-release; held and elsewhere keep theirs.
    EXPECT_EQ(mManager->CountFreeChannels(), SoundManager::kMaxChannels - 2);
    mManager->StopAllSounds();
    EXPECT_FALSE(elsewhere->IsPlaying());
    // A released sound's instances play on from their own duplicates, apart from any sound loaded later.
    elsewhere->Play(true, false);
    mManager->ReleaseSound(other);
    EXPECT_TRUE(elsewhere->IsPlaying());
    // More than the sound's 100 frames, so the loop has wrapped round in the instance's own buffer
    // after its source was released.
    Render(150);
    // The reload takes the highest free slot, which is the id just released. Stopping that id must
    // not reach the old instance, although it once belonged to the same number.
    mManager->StopSound(mManager->LoadSound("other"));
    EXPECT_TRUE(elsewhere->IsPlaying());
    // A plain Stop clears auto-release: that instance keeps its channel.
    SoundInstance* c = mManager->GetSoundInstance(id);
    c->Play(false, true);
    c->Stop();
    EXPECT_FALSE(c->IsReleased());
}

TEST_F(SoundManagerTest, FinishedChannelsAreSweptAtMostOncePerSecond) {
    const int id = mManager->LoadSound("beep");
    SoundInstance* first = mManager->GetSoundInstance(id);
    first->Play(false, true);
    Render(200);
    // Just over the one-second interval, so the next request for an instance may sweep again.
    mClock.AdvanceMillis(1001);
    // The sweep runs before the search, so the finished channel is the one handed out again.
    SoundInstance* next = mManager->GetSoundInstance(id);
    EXPECT_NE(next, nullptr);
    // Only the channel just handed out is in use; the first one-shot no longer holds any.
    EXPECT_EQ(mManager->CountFreeChannels(), SoundManager::kMaxChannels - 1);
    // Frees every channel, including the one still held through next.
    mManager->ReleaseChannels();
    EXPECT_EQ(mManager->CountFreeChannels(), SoundManager::kMaxChannels);
}

TEST_F(SoundManagerTest, SystemVolumeIsTheDevicesMasterGain) {
    mManager->SetSystemVolume(0.5);
    // The volume is stored in 16-bit steps: 0.5 * 65535 = 32767.5 is cut to 32767, so reading it
    // back gives slightly less than 0.5.
    EXPECT_DOUBLE_EQ(mManager->GetSystemVolume(), 32767 / 65535.0);
    EXPECT_DOUBLE_EQ(mDevice->GetMasterGain(), 32767 / 65535.0);
    mManager->SetSystemVolume(3.0);
    EXPECT_DOUBLE_EQ(mManager->GetSystemVolume(), 1.0);
}

TEST_F(SoundManagerTest, AFailedDuplicationPlaysNothingAndGoesOn) {
    const int id = mManager->LoadSound("beep");
    // The sound is loaded first, then the device is filled until it refuses another buffer. The
    // vector keeps the fillers alive; if they were freed, the duplication would succeed.
    std::vector<std::unique_ptr<SoundBuffer>> filler;
    for (;;) {
        std::unique_ptr<SoundBuffer> buffer;
        if (mDevice->CreateBuffer({1, 8000, 8}, 4, buffer) != SOUND_OK) break;
        filler.push_back(std::move(buffer));
    }
    DSoundInstance* instance = Instance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetBuffer(), nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    // Play fails but still honours auto-release, so a one-shot that could not start does not hold
    // its channel for good.
    EXPECT_TRUE(instance->IsReleased());
}

TEST(SilentSoundManagerTest, WithoutADeviceLoadsSucceedAndInstancesAreSilent) {
    DSoundManager manager(nullptr, 0, false);
    EXPECT_FALSE(manager.Initialized());
    EXPECT_TRUE(manager.LoadSoundInto(3, "does/not/exist"));
    EXPECT_EQ(manager.GetNumSounds(), 0);
    // The load above recorded the name on id 3 without reading a file, and the lookup by name
    // finds it there.
    EXPECT_EQ(manager.LoadSound("does/not/exist"), 3);
    // Nothing was loaded into 200, yet a silent instance is returned, so callers need no special
    // case for a missing device.
    SoundInstance* instance = manager.GetSoundInstance(200);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(instance->IsReleased());
    // A device without a window is not used either.
    DSoundManager noWindow(std::make_unique<SoundDevice>(), 0, false);
    EXPECT_FALSE(noWindow.Initialized());
}

// ---- loading order and the cache ----

class SoundLoadingTest : public SoundManagerTest {
protected:
    // A fixture that cannot be opened is copied as an empty file, so it shows up later as a failed
    // load and not here.
    void CopyFixture(const std::string& from, const std::string& to) {
        std::ifstream in(DataFile(from), std::ios::binary);
        mFolder.Write(to, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    // The sample bytes held for a sound, or an empty vector when the id has no source buffer.
    std::vector<uint8_t> Loaded(int id) {
        SoundBuffer* buffer = mManager->GetSourceBuffer(id);
        if (buffer == nullptr) return {};
        return std::vector<uint8_t>(buffer->Data(), buffer->Data() + buffer->GetBytes());
    }
};

TEST_F(SoundLoadingTest, CompressedSoundsAreCachedAndDecodedAgainWhenTheSourceChanges) {
    CopyFixture("tone.ogg", "snd/tone.ogg");
    DecodedSound decoded;
    ASSERT_TRUE(ReadOggFile("snd/tone.ogg", decoded));
    const int id = mManager->LoadSound("snd/tone");
    ASSERT_GE(id, 0);
    EXPECT_EQ(Loaded(id), decoded.mBytes);
    ASSERT_TRUE(std::filesystem::exists(mFolder.Path("cache/snd/tone.wav")));
    DecodedSound cached;
    ASSERT_TRUE(ReadWaveFile(mFolder.Path("cache/snd/tone.wav"), cached));
    EXPECT_EQ(cached.mBytes, decoded.mBytes);

    // The next load reads the cache file, not the source: a change made to the cache shows.
    auto file = mFolder.Read("cache/snd/tone.wav");
    // The last byte belongs to the sample data, so the header stays valid and the changed file
    // still loads.
    file.back() ^= 0x55;
    mFolder.Write("cache/snd/tone.wav", file);
    ASSERT_TRUE(mManager->LoadSoundInto(id, "snd/tone"));
    EXPECT_NE(Loaded(id), decoded.mBytes);

    // Re-saving the source decodes it again and rewrites the cache.
    std::filesystem::last_write_time("snd/tone.ogg",
                                     std::filesystem::last_write_time("snd/tone.ogg") + std::chrono::hours(2));
    ASSERT_TRUE(mManager->LoadSoundInto(id, "snd/tone"));
    EXPECT_EQ(Loaded(id), decoded.mBytes);
    // file.back() holds the flipped byte, and a second XOR with 0x55 restores the original value,
    // so this expects the cache to end in the decoded sound's own last byte again.
    EXPECT_EQ(mFolder.Read("cache/snd/tone.wav").back(), file.back() ^ 0x55);
}

TEST_F(SoundLoadingTest, ReadersAreTriedInOrder) {
    // A plain WAV file is never cached.
    EXPECT_GE(mManager->LoadSound("beep"), 0);
    EXPECT_FALSE(std::filesystem::exists(mFolder.Path("cache/beep.wav")));

    // AU is the last resort, and cached.
    mFolder.Write("sun.au", Bytes().Tag(".snd").U32BigEndian(24).U32BigEndian(4).U32BigEndian(2).U32BigEndian(8000)
                                .U32BigEndian(1).Raw({0, 1, 2, 3}).Get());
    const int au = mManager->LoadSound("sun");
    ASSERT_GE(au, 0);
    // AU encoding 2 is signed 8-bit and WAV's 8-bit samples are unsigned, so each value moves up
    // by 0x80: 0 becomes 0x80 and 3 becomes 0x83.
    EXPECT_EQ(Loaded(au), (std::vector<uint8_t>{0x80, 0x81, 0x82, 0x83}));
    EXPECT_TRUE(std::filesystem::exists(mFolder.Path("cache/sun.wav")));

    // MP3 only with the MP3 option.
    CopyFixture("tone.mp3", "song.mp3");
    EXPECT_EQ(mManager->LoadSound("song"), -1);
    // The last constructor argument turns MP3 on. This manager has a cache folder of its own, so
    // its song.wav does not enter the count of files in "cache" below.
    DSoundManager withMp3(std::make_unique<SoundDevice>(), WindowHandle(1), true);
    withMp3.SetCacheFolder(mFolder.Path("cache2"));
    withMp3.SetGroupVolume(0, 1.0);
    const int mp3 = withMp3.LoadSound("song");
    ASSERT_GE(mp3, 0);
    EXPECT_GT(withMp3.GetSourceBuffer(mp3)->GetBytes(), 8000u);
    EXPECT_TRUE(std::filesystem::exists(mFolder.Path("cache2/song.wav")));

    // Absolute names and short names are decoded every time and never cached.
    CopyFixture("tone.ogg", "ab.ogg");
    EXPECT_GE(mManager->LoadSound(mFolder.Path("sun")), 0);
    EXPECT_GE(mManager->LoadSound("ab"), 0);
    int cacheFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.Path("cache")))
        cacheFiles += entry.is_regular_file();
    // Only sun.wav from the first AU load; the absolute name and "ab" have added nothing.
    EXPECT_EQ(cacheFiles, 1);

    // A name that would climb out of the cache folder still loads, uncached.
    std::filesystem::create_directories(mFolder.Path("deep/er"));
    CopyFixture("tone.ogg", "top.ogg");
    // Two levels down, "../../top" leads back to top.ogg in the scratch folder. The working
    // directory belongs to the whole process, so it is set back before the last check.
    std::filesystem::current_path(mFolder.Path("deep/er"));
    EXPECT_GE(mManager->LoadSound("../../top"), 0);
    std::filesystem::current_path(mFolder.Path(""));
    // Appended to the cache folder, the name would point to the parent of the scratch folder, and
    // nothing may be written there.
    EXPECT_FALSE(std::filesystem::exists(mFolder.Path("cache/../../top.wav")));
}

} // namespace
} // namespace Vell
