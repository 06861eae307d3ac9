// The sample-and-module music back end, mixed by the sound manager's device, which moves only when the test renders.
#include "MusicTestSupport.h"

#include "engine/app/VellAppBase.h"
#include "engine/audio/DSoundManager.h"
#include "engine/audio/FModMusicInterface.h"
#include "engine/audio/StreamMusicInterface.h"
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/SharedModule.h"
#include "engine/platform/SoundDevice.h"

#include <atomic>

namespace Vell::AudioTest {
namespace {

// A stereo 16-bit WAV whose left and right sides play sines of `hertz` at the same level.
std::vector<uint8_t> StereoSine(double hertz, double amplitude, uint32_t rate, uint32_t frames) {
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = int16_t(std::lround(32767.0 * amplitude * std::sin(2 * kPi * hertz * i / rate)));
        for (int side = 0; side < 2; ++side) {
            pcm.push_back(uint8_t(s));
            pcm.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    return Bytes().Fmt(1, 2, rate, 16).Data(pcm).Wave();
}

// Counts the library's frees of songs, samples and streams while it lives, passing each call on.
class FreeCounter {
public:
    FreeCounter() {
        std::string error;
        mLib = TryAcquireFmodInstance(error);
        sSampleFree = std::exchange(mLib->Sample_Free, &CountSample);
        sSongFree = std::exchange(mLib->Music_FreeSong, &CountSong);
        sStreamClose = std::exchange(mLib->Stream_Close, &CountStream);
        sFrees = 0;
    }
    ~FreeCounter() {
        mLib->Sample_Free = sSampleFree;
        mLib->Music_FreeSong = sSongFree;
        mLib->Stream_Close = sStreamClose;
        ReleaseFmodInstance();
    }
    static int Frees() { return sFrees; }

private:
    static int CountSample(FmodSample* s) { return ++sFrees, sSampleFree(s); }
    static int CountSong(FmodSong* s) { return ++sFrees, sSongFree(s); }
    static int CountStream(FmodStream* s) { return ++sFrees, sStreamClose(s); }
    static inline int (*sSampleFree)(FmodSample*) = nullptr;
    static inline int (*sSongFree)(FmodSong*) = nullptr;
    static inline int (*sStreamClose)(FmodStream*) = nullptr;
    static inline std::atomic<int> sFrees{0};
    FmodLibrary* mLib;
};

class FModMusic : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedAppData = GetAppDataFolder();
        SetAppDataFolder(mFolder.Path("appdata/"));
        // The sound manager starts the library and carries its mix on the device.
        mSound = std::make_unique<DSoundManager>(std::make_unique<SoundDevice>(44100), WindowHandle(1), true);
        mMusic = std::make_unique<FModMusicInterface>();
    }
    void TearDown() override {
        mMusic.reset();
        mSound.reset();
        SetAppDataFolder(mSavedAppData);
    }

    Level Render(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        mSound->GetDevice()->Render(out.data(), frames);
        return MeasureLeft(out.data(), size_t(frames));
    }
    // A song on the device (after any earlier ones were stopped) at full volume.
    double FullLevel(int songId) {
        mMusic->PlayMusic(songId, 0, false);
        return Render(4410).mRms;
    }

    ScratchFolder mFolder;
    std::string mSavedAppData;
    std::unique_ptr<DSoundManager> mSound;
    std::unique_ptr<FModMusicInterface> mMusic;
};

TEST(FModMusicLibrary, MissingModuleOrEntryPointIsNamed) {
    ScratchFolder folder;
    std::string error;
    EXPECT_EQ(TryAcquireFmodInstance(error, folder.Path("")), nullptr);
    EXPECT_EQ(error, "Can't find libvellmusic_b.so.");
    // A module of that name without this library's table of entry points.
    std::filesystem::copy_file(ExecutableFolder() + "/libvellmusic_a.so", folder.Path("libvellmusic_b.so"));
    EXPECT_EQ(TryAcquireFmodInstance(error, folder.Path("")), nullptr);
    EXPECT_EQ(error, "\"_VSOUND_SetBufferSize@4\" function not found in libvellmusic_b.so");
}

TEST(FModMusicLibraryDeathTest, MissingModuleShowsTheErrorAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder;
    const std::string empty = folder.Path("");
    EXPECT_EXIT(
        {
            SetMessageBoxHook([](const MessageBoxRequest& box) {
                std::fprintf(stderr, "[%s|%s|%u]", box.mCaption.c_str(), box.mText.c_str(), box.mFlags);
                return IDOK;
            });
            FModMusicInterface music(empty);
        },
        ::testing::ExitedWithCode(0), "\\[Error\\|Can't find libvellmusic_b.so.\\|16\\]");
}

TEST(FModMusicSelection, TheLibraryOptionPicksThisBackEnd) {
    const struct {
        bool mNoMusic, mUseFMod;
        const char* mExpected;
    } cases[] = {{false, true, "library option"}, {false, false, "stream"}, {true, true, "silent"}};
    for (const auto& c : cases) {
        VellAppBase app;
        app.mNoMusic = c.mNoMusic;
        app.mUseFMod = c.mUseFMod;
        app.SetSoundManager(std::make_unique<DSoundManager>(std::make_unique<SoundDevice>(44100), WindowHandle(1),
                                                            c.mUseFMod));
        const std::unique_ptr<MusicInterface> music = app.CreateMusicInterface();
        const char* made = dynamic_cast<FModMusicInterface*>(music.get())    ? "library option"
                           : dynamic_cast<StreamMusicInterface*>(music.get()) ? "stream"
                                                                               : "silent";
        EXPECT_STREQ(made, c.mExpected);
    }
}

TEST_F(FModMusic, FadesStepPerUpdateThroughTheMixer) {
    mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    ASSERT_TRUE(mMusic->LoadMusic(1, "tone.wav"));
    const double full = FullLevel(1);

    // After a stop, a fade-in continues from silence and reaches the cap after cap / speed updates.
    mMusic->StopMusic(1);
    mMusic->FadeIn(1, -1, 0.25, false);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_EQ(Render(512).mRms, 0.0);
    mMusic->Update();
    mMusic->Update();
    EXPECT_NEAR(Render(4410).mRms / full, 0.5, 0.02);
    mMusic->Update();
    mMusic->Update();
    mMusic->Update();
    EXPECT_DOUBLE_EQ(mMusic->GetSongVolume(1), 1.0); // held at the cap

    // A fade-in of a playing song goes on from where it is.
    Render(2205);
    mMusic->FadeIn(1, -1, 0.25, false);
    EXPECT_TRUE(mMusic->IsPlaying(1));

    // Fading out with stop: still playing at 0.4 and 0.0..., stopped on the update that crosses 0.
    mMusic->FadeOut(1, true, 0.3);
    mMusic->Update();
    mMusic->Update();
    mMusic->Update();
    EXPECT_TRUE(mMusic->IsPlaying(1));
    mMusic->Update();
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_EQ(mMusic->GetSongVolume(1), 0.0);

    // Fading out without stop keeps the song running, silent.
    mMusic->PlayMusic(1, 0, false);
    mMusic->FadeOut(1, false, 0.6);
    mMusic->Update();
    mMusic->Update();
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_EQ(Render(512).mRms, 0.0);

    // The overall volume scales every song, also one already playing.
    mMusic->PlayMusic(1, 0, false);
    mMusic->SetVolume(0.25);
    EXPECT_NEAR(Render(4410).mRms / full, 0.25, 0.02);
    EXPECT_DOUBLE_EQ(mMusic->GetVolume(), 0.25);
    mMusic->SetSongVolume(1, 0.5);
    EXPECT_NEAR(Render(4410).mRms / full, 0.125, 0.02);
}

TEST_F(FModMusic, ReloadingAnIdKeepsTheFirstSongAndFreesTheNewOne) {
    mFolder.Write("quiet.wav", SineWave(441.0, 0.1, 22050, 22050));
    mFolder.Write("loud.wav", SineWave(441.0, 0.8, 22050, 22050));
    mFolder.Write("song.mod", TinyModule());
    FreeCounter counter;
    ASSERT_TRUE(mMusic->LoadMusic(1, "quiet.wav"));
    EXPECT_EQ(FreeCounter::Frees(), 0);
    EXPECT_TRUE(mMusic->LoadMusic(1, "loud.wav"));
    EXPECT_TRUE(mMusic->LoadMusic(1, "song.mod"));
    EXPECT_EQ(FreeCounter::Frees(), 2); // the stream and the module made for the taken id
    EXPECT_FALSE(mMusic->LoadMusic(1, "missing.wav"));
    mMusic->PlayMusic(1, 0, false);
    EXPECT_NEAR(Render(4410).mRms, 0.1 / std::sqrt(2), 0.01);
}

TEST_F(FModMusic, SampleSongsDecodeOnceIntoTheCache) {
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(FileSystem::ReadWholeFile(DataFile("tone.ogg"), ogg));
    mFolder.Write("first/tone.ogg", ogg);
    ASSERT_TRUE(mMusic->LoadSample(1, "first/tone", false));

    // A plain WAV of the decoded sound: 2205 mono 16-bit frames at 22050 Hz.
    const std::string cache = FModMusicInterface::CachePath("first/tone");
    EXPECT_EQ(cache, mFolder.Path("appdata/cached/tone.wav"));
    const std::vector<uint8_t> wave = mFolder.Read("appdata/cached/tone.wav");
    ASSERT_EQ(wave.size(), 44u + 2205 * 2);
    const std::vector<uint8_t> header = Bytes().Tag("RIFF").U32(36 + 2205 * 2).Tag("WAVE").Fmt(1, 1, 22050, 16)
                                            .Tag("data").U32(2205 * 2).Get();
    EXPECT_TRUE(std::equal(header.begin(), header.end(), wave.begin()));

    // Played once it ends; the channel says so.
    mMusic->PlayMusic(1, 0, false);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_GT(Render(2048).mRms, 0.1);
    Render(4410 * 2);
    EXPECT_FALSE(mMusic->IsPlaying(1));

    // Later loads of that file name, from any folder, come from the cache: the source is not read again.
    std::filesystem::remove(mFolder.Path("first/tone.ogg"));
    ASSERT_TRUE(mMusic->LoadSample(2, "second/tone", true));
    mMusic->PlayMusic(2, 0, false);
    Render(4410 * 3);
    EXPECT_TRUE(mMusic->IsPlaying(2)) << "loaded with loop, it repeats";
    EXPECT_GT(Render(512).mRms, 0.1);
    EXPECT_FALSE(mMusic->LoadSample(3, "third/other", false));
}

TEST_F(FModMusic, IntroPlaysOnceThenTheLoopRepeats) {
    // Cache files stand in for decoded songs, as the cache is trusted.
    mFolder.Write("appdata/cached/intro.wav", StereoSine(441.0, 0.5, 22050, 2205)); // 0.1 s
    mFolder.Write("appdata/cached/body.wav", StereoSine(882.0, 0.5, 22050, 1225));  // 1225 frames: 49 cycles
    FreeCounter counter;
    ASSERT_TRUE(mMusic->LoadMusicWithIntro(1, "music/intro", "music/body", true));
    EXPECT_EQ(FreeCounter::Frees(), 2); // both parts, once joined
    mMusic->PlayMusic(1, 0, false);
    EXPECT_NEAR(Render(4410).mCrossings, 44, 1);      // the intro
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(Render(4410).mCrossings, 88, 2); // then only the loop, again and again
    EXPECT_TRUE(mMusic->IsPlaying(1));

    // Loaded without loop it ends after the loop part has played once.
    ASSERT_TRUE(mMusic->LoadMusicWithIntro(2, "music/intro", "music/body", false));
    mMusic->PlayMusic(2, 0, false);
    Render(4410 + 2450 + 256);
    EXPECT_FALSE(mMusic->IsPlaying(2));
}

TEST_F(FModMusic, IntroAndLoopOfDifferentFormatsAreRefused) {
    mFolder.Write("appdata/cached/intro.wav", StereoSine(441.0, 0.5, 22050, 2205));
    mFolder.Write("appdata/cached/slow.wav", StereoSine(441.0, 0.5, 11025, 2205));
    mFolder.Write("appdata/cached/mono.wav", SineWave(441.0, 0.5, 22050, 2205));
    FreeCounter counter;
    EXPECT_FALSE(mMusic->LoadMusicWithIntro(1, "intro", "slow", true));
    EXPECT_FALSE(mMusic->LoadMusicWithIntro(1, "intro", "mono", true));
    EXPECT_FALSE(mMusic->LoadMusicWithIntro(1, "intro", "missing", true));
    EXPECT_EQ(FreeCounter::Frees(), 5); // nothing loaded for a refused song is kept
    mMusic->PlayMusic(1, 0, false);
    EXPECT_FALSE(mMusic->IsPlaying(1));
}

} // namespace
} // namespace Vell::AudioTest
