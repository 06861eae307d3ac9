// The stream-and-module music back end on a device that moves only when the test renders it.
#include "AudioTestSupport.h"

#include "engine/audio/StreamMusicInterface.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/SoundDevice.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Vell::AudioTest {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A mono 16-bit WAV of a sine at `hertz` with peak `amplitude` (0..1).
std::vector<uint8_t> SineWave(double hertz, double amplitude, uint32_t rate, uint32_t frames) {
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = int16_t(std::lround(32767.0 * amplitude * std::sin(2 * kPi * hertz * i / rate)));
        pcm.push_back(uint8_t(s));
        pcm.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return Bytes().Fmt(1, 1, rate, 16).Data(pcm).Wave();
}

// A four-channel tracker module: one looping square-wave sample, `orders` orders each playing pattern 0, whose
// first row strikes a note on the first channel.
std::vector<uint8_t> TinyModule(int orders = 2) {
    std::vector<uint8_t> mod(20, 0);
    const char* title = "vell test";
    std::copy(title, title + 9, mod.begin());
    const uint16_t sampleWords = 16;
    for (int s = 0; s < 31; ++s) {
        std::vector<uint8_t> header(30, 0);
        if (s == 0) {
            header[22] = uint8_t(sampleWords >> 8);
            header[23] = uint8_t(sampleWords);
            header[25] = 64; // volume
            header[28] = uint8_t(sampleWords >> 8);
            header[29] = uint8_t(sampleWords); // loops over the whole sample
        } else {
            header[29] = 1; // an empty sample has a loop length of one word
        }
        mod.insert(mod.end(), header.begin(), header.end());
    }
    mod.push_back(uint8_t(orders));
    mod.push_back(127);
    for (int i = 0; i < 128; ++i) mod.push_back(0);
    mod.insert(mod.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const uint16_t period = 214; // C-3
    pattern[0] = uint8_t(period >> 8);
    pattern[1] = uint8_t(period);
    pattern[2] = 0x10; // sample 1
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sampleWords * 2; ++i) mod.push_back(i < sampleWords ? 0x60 : 0xA0);
    return mod;
}

struct Level {
    double mRms = 0;
    int mCrossings = 0; // upward zero crossings of the left channel
};

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        mMusic = StreamMusicInterface::Create(&mDevice, error);
        ASSERT_NE(mMusic, nullptr) << error;
    }
    void TearDown() override { mMusic.reset(); }

    Level Render(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        mDevice.Render(out.data(), frames);
        Level level;
        double sum = 0;
        for (int i = 0; i < frames; ++i) {
            sum += double(out[2 * i]) * out[2 * i];
            if (i > 0 && out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++level.mCrossings;
        }
        level.mRms = std::sqrt(sum / frames) / 32768.0;
        return level;
    }

    ScratchFolder mFolder;
    SoundDevice mDevice{44100};
    std::unique_ptr<StreamMusicInterface> mMusic;
};

TEST(MusicLibrary, AbsentOrBrokenModuleIsRefused) {
    ScratchFolder folder;
    SoundDevice device;
    std::string error;
    EXPECT_EQ(StreamMusicInterface::Create(&device, error, folder.Path("")), nullptr);
    EXPECT_EQ(error, "Can't find libvellmusic_a.so.");
    // A file of that name that is not a module, and a folder that is not absolute, load nothing.
    folder.Write("libvellmusic_a.so", {0x7f, 'E', 'L', 'F', 1, 2, 3});
    EXPECT_EQ(StreamMusicInterface::Create(&device, error, folder.Path("")), nullptr);
    EXPECT_EQ(StreamMusicInterface::Create(&device, error, "."), nullptr);
    EXPECT_EQ(StreamMusicInterface::Create(nullptr, error), nullptr);
}

TEST_F(Music, ToneStreamsAtItsFrequencyAndLevel) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    ASSERT_TRUE(mMusic->LoadMusic(1, "tone.wav"));
    mMusic->PlayMusic(1, 0, false);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    const Level level = Render(44100 / 2);
    EXPECT_NEAR(level.mCrossings, 220, 2);          // 441 Hz over half a second
    EXPECT_NEAR(level.mRms, 0.5 / std::sqrt(2), 0.01); // a sine's RMS is its peak over root two
}

TEST_F(Music, PauseResumeAndStop) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    ASSERT_TRUE(mMusic->LoadMusic(1, "tone.wav"));
    mMusic->PlayMusic(1, 0, false);
    EXPECT_GT(Render(512).mRms, 0.1);
    mMusic->PauseMusic(1);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_EQ(Render(512).mRms, 0.0);
    mMusic->ResumeMusic(1);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_GT(Render(512).mRms, 0.1);
    mMusic->PauseAllMusic();
    EXPECT_EQ(Render(512).mRms, 0.0);
    mMusic->ResumeAllMusic();
    EXPECT_GT(Render(512).mRms, 0.1);
    mMusic->StopMusic(1);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_EQ(mMusic->GetSongVolume(1), 0.0);
    EXPECT_EQ(Render(512).mRms, 0.0);
    // Songs that were never loaded are ignored.
    mMusic->PlayMusic(9, 0, false);
    EXPECT_FALSE(mMusic->IsPlaying(9));
}

TEST_F(Music, StreamsAndModulesAreToldByExtension) {
    mFolder.Write("song.mod", TinyModule());
    mFolder.Write("song.xyz", TinyModule());
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(FileSystem::ReadWholeFile(DataFile("tone.ogg"), ogg));
    mFolder.Write("tone.OGG", ogg);
    mFolder.Write("tone.it", ogg); // an Ogg file under a module's extension is not a module
    std::vector<uint8_t> mp3;
    ASSERT_TRUE(FileSystem::ReadWholeFile(DataFile("tone.mp3"), mp3));
    mFolder.Write("tone.Mp3", mp3);
    mFolder.Write("junk.ogg", {'O', 'g', 'g', 'S', 0, 1, 2});
    const struct {
        const char* mName;
        bool mLoads;
    } cases[] = {{"song.mod", true}, {"song.xyz", true},  {"tone.OGG", true},    {"tone.Mp3", true},
                 {"tone.it", false}, {"junk.ogg", false}, {"missing.ogg", false}, {"noextension", false}};
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        EXPECT_EQ(mMusic->LoadMusic(id, c.mName), c.mLoads) << c.mName;
        if (!c.mLoads) continue;
        mMusic->PlayMusic(id, 0, false);
        EXPECT_GT(Render(2048).mRms, 0.01) << c.mName;
        mMusic->StopMusic(id);
    }
}

TEST_F(Music, ModuleStartsAtAnOrderAndStopsWithoutLoop) {
    mFolder.Write("song.mod", TinyModule(2));
    ASSERT_TRUE(mMusic->LoadMusic(1, "song.mod"));
    mMusic->PlayMusic(1, 1, true); // from the second order, once
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_GT(Render(4096).mRms, 0.01);
    // One order of 64 rows at the default speed lasts about 5 s; a non-looping song then ends.
    for (int i = 0; i < 20 && mMusic->IsPlaying(1); ++i) Render(44100 / 2);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    // Looping, it is still playing after both orders have passed.
    mMusic->PlayMusic(1, 0, false);
    for (int i = 0; i < 24; ++i) Render(44100 / 2);
    EXPECT_TRUE(mMusic->IsPlaying(1));
}

TEST_F(Music, StreamLoopsOrEndsAndStartsAtAByteOffset) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 2205)); // 0.1 s
    ASSERT_TRUE(mMusic->LoadMusic(1, "tone.wav"));
    mMusic->PlayMusic(1, 0, true);
    Render(4410 * 2);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    mMusic->PlayMusic(1, 0, false);
    Render(4410 * 5);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_GT(Render(512).mRms, 0.1);
    // From the last frames only: it ends within a few hundred output frames.
    mMusic->PlayMusic(1, 2200 * 2, true);
    Render(64);
    EXPECT_FALSE(mMusic->IsPlaying(1));
}

TEST_F(Music, FadesStepPerUpdateThroughTheMixer) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    ASSERT_TRUE(mMusic->LoadMusic(1, "tone.wav"));
    mMusic->PlayMusic(1, 0, false);
    const double full = Render(4410).mRms;

    // After a stop, a fade-in starts from silence and reaches the cap after cap / speed updates.
    mMusic->StopMusic(1);
    mMusic->SetSongMaxVolume(1, 0.5);
    mMusic->FadeIn(1, -1, 0.1, false);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_EQ(Render(512).mRms, 0.0);
    for (int i = 0; i < 5; ++i) mMusic->Update();
    EXPECT_NEAR(mMusic->GetSongVolume(1), 0.5, 1e-9);
    mMusic->Update();
    EXPECT_NEAR(mMusic->GetSongVolume(1), 0.5, 1e-9); // held at the cap
    EXPECT_NEAR(Render(4410).mRms / full, 0.5, 0.02);

    // Fading out with stop: still playing at 0.1 and 0.0.., stopped on the update that crosses 0.
    mMusic->FadeOut(1, true, 0.2);
    mMusic->Update();
    mMusic->Update();
    EXPECT_TRUE(mMusic->IsPlaying(1));
    mMusic->Update();
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_EQ(mMusic->GetSongVolume(1), 0.0);

    // The overall volume scales everything.
    mMusic->SetSongMaxVolume(1, 1.0);
    mMusic->PlayMusic(1, 0, false);
    mMusic->SetVolume(0.25);
    EXPECT_NEAR(Render(4410).mRms / full, 0.25, 0.02);
    EXPECT_DOUBLE_EQ(mMusic->GetVolume(), 0.25);
}

TEST_F(Music, FadeOutAllFadesEverySong) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    for (int id : {3, 1, 2}) {
        ASSERT_TRUE(mMusic->LoadMusic(id, "tone.wav"));
        mMusic->PlayMusic(id, 0, false);
    }
    mMusic->FadeOutAll(true, 0.6);
    mMusic->Update();
    mMusic->Update();
    for (int id : {1, 2, 3}) EXPECT_FALSE(mMusic->IsPlaying(id)) << id;
    EXPECT_EQ(Render(512).mRms, 0.0);
}

TEST_F(Music, ReloadingAnIdKeepsTheFirstSongAndUnloadFreesIt) {
    mFolder.Write("quiet.wav", SineWave(441.0, 0.1, 22050, 22050));
    mFolder.Write("loud.wav", SineWave(441.0, 0.8, 22050, 22050));
    ASSERT_TRUE(mMusic->LoadMusic(1, "quiet.wav"));
    // The id is tested before the file is read, so even a missing file succeeds without a new song.
    EXPECT_TRUE(mMusic->LoadMusic(1, "loud.wav"));
    EXPECT_TRUE(mMusic->LoadMusic(1, "missing.wav"));
    mMusic->PlayMusic(1, 0, false);
    EXPECT_NEAR(Render(4410).mRms, 0.1 / std::sqrt(2), 0.01);
    mMusic->UnloadMusic(1);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_EQ(Render(512).mRms, 0.0);
    ASSERT_TRUE(mMusic->LoadMusic(1, "loud.wav"));
    mMusic->PlayMusic(1, 0, false);
    EXPECT_NEAR(Render(4410).mRms, 0.8 / std::sqrt(2), 0.01);
    mMusic->UnloadAllMusic();
    EXPECT_EQ(Render(512).mRms, 0.0);
}

TEST_F(Music, LoadingThreadAddsSongsWhileTheMainLoopUpdates) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 2205));
    constexpr int kSongs = 40;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int id = 0; id < kSongs; ++id) EXPECT_TRUE(mMusic->LoadMusic(id, "tone.wav"));
        done = true;
    });
    int id = 0;
    while (!done) {
        mMusic->FadeIn(id % kSongs, -1, 0.01, false);
        mMusic->FadeOutAll(false, 0.001);
        mMusic->Update();
        Render(64);
        ++id;
    }
    loader.join();
    for (int i = 0; i < kSongs; ++i) {
        mMusic->PlayMusic(i, 0, false);
        EXPECT_TRUE(mMusic->IsPlaying(i)) << i;
    }
}

} // namespace
} // namespace Vell::AudioTest

namespace Vell::AudioTest {
namespace {

uintmax_t FileBytes(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The whole path to a speaker: SDL's disk driver writes what the device plays to a file, and the tone is found there.
TEST(MusicOnDiskDriver, ToneReachesTheOutputAtItsFrequencyAndLevel) {
    ScratchFolder folder;
    const std::string raw = folder.Path("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1); // write far faster than real time
    folder.Write("tone.wav", SineWave(441.0, 0.5, 44100, 44100));
    {
        std::unique_ptr<SoundDevice> device = CreateSdlSoundDevice();
        ASSERT_NE(device, nullptr);
        std::string error;
        auto music = StreamMusicInterface::Create(device.get(), error);
        ASSERT_NE(music, nullptr) << error;
        ASSERT_TRUE(music->LoadMusic(1, "tone.wav"));
        music->PlayMusic(1, 0, false);
        // Wait (bounded) until the file holds a second of output past the moment the song started.
        const uintmax_t playedFrom = FileBytes(raw);
        for (int i = 0; i < 2000 && FileBytes(raw) < playedFrom + 44100u * 4; ++i)
            std::this_thread::yield(), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        music.reset();
    }
    const std::vector<uint8_t> bytes = folder.Read("out.raw");
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    size_t start = 0;
    while (start < out.size() && out[start] == 0) ++start;
    start &= ~size_t(1);
    const size_t frames = 44100 / 2;
    ASSERT_GE(out.size(), start + frames * 2) << "too little output";
    double sum = 0;
    int crossings = 0;
    for (size_t i = 0; i < frames; ++i) {
        const int16_t left = out[start + 2 * i];
        sum += double(left) * left;
        if (i > 0 && out[start + 2 * (i - 1)] < 0 && left >= 0) ++crossings;
        EXPECT_EQ(left, out[start + 2 * i + 1]) << "a centred song plays equally on both sides";
    }
    EXPECT_NEAR(crossings, 220, 2);
    EXPECT_NEAR(std::sqrt(sum / frames) / 32768.0, 0.5 / std::sqrt(2), 0.01);
}

} // namespace
} // namespace Vell::AudioTest
