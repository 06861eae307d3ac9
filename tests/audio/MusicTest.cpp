// The stream-and-module music back end on a device that moves only when the test renders it.
#include "MusicTestSupport.h"

#include "engine/audio/StreamMusicInterface.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/SoundDevice.h"

#include <thread>

namespace Vell::AudioTest {
namespace {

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
        return MeasureLeft(out.data(), size_t(frames));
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

// The whole path to a speaker: SDL's disk driver writes what the device plays to a file, and the tone is found there.
TEST(MusicOnDiskDriver, ToneReachesTheOutputAtItsFrequencyAndLevel) {
    ScratchFolder folder;
    DiskDriverOutput disk(folder);
    folder.Write("tone.wav", SineWave(441.0, 0.5, 44100, 44100));
    {
        std::unique_ptr<SoundDevice> device = CreateSdlSoundDevice();
        ASSERT_NE(device, nullptr);
        std::string error;
        auto music = StreamMusicInterface::Create(device.get(), error);
        ASSERT_NE(music, nullptr) << error;
        ASSERT_TRUE(music->LoadMusic(1, "tone.wav"));
        music->PlayMusic(1, 0, false);
        disk.WaitFor(44100); // a second of output past the moment the song started
        music.reset();
    }
    const std::vector<int16_t> out = disk.FromFirstSound();
    const size_t frames = 44100 / 2;
    ASSERT_GE(out.size(), frames * 2) << "too little output";
    const Level level = MeasureLeft(out.data(), frames);
    EXPECT_NEAR(level.mCrossings, 220, 2);
    EXPECT_NEAR(level.mRms, 0.5 / std::sqrt(2), 0.01);
    EXPECT_TRUE(Centred(out, frames)) << "a centred song plays equally on both sides";
}

} // namespace
} // namespace Vell::AudioTest
