// The stream-and-module music back end on a device that moves only when the test renders it.
#include "MusicTestSupport.h"

#include "engine/audio/StreamMusicInterface.h"
#include "engine/platform/SoundDevice.h"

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

TEST_F(Music, PauseAllResumeAllAndStop) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    ASSERT_TRUE(mMusic->LoadMusic(1, "tone.wav"));
    mMusic->PlayMusic(1, 0, false);
    EXPECT_GT(Render(512).mRms, 0.1);
    mMusic->PauseAllMusic();
    EXPECT_EQ(Render(512).mRms, 0.0);
    mMusic->ResumeAllMusic();
    EXPECT_GT(Render(512).mRms, 0.1);
    mMusic->StopMusic(1);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_EQ(mMusic->GetSongVolume(1), 0.0);
    EXPECT_EQ(Render(512).mRms, 0.0);
}

TEST_F(Music, StreamStartsAtAByteOffset) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 2205)); // 0.1 s
    ASSERT_TRUE(mMusic->LoadMusic(1, "tone.wav"));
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

} // namespace
} // namespace Vell::AudioTest
