// What both library music back ends do alike, each on a device that moves only when the test renders it, and each
// once through SDL's disk driver.
#include "MusicTestSupport.h"

#include "engine/audio/DSoundManager.h"
#include "engine/audio/FModMusicInterface.h"
#include "engine/audio/StreamMusicInterface.h"
#include "engine/foundation/PakInterface.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/SoundDevice.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Vell::AudioTest {
namespace {

// The stream-and-module back end owns its output on the device.
class StreamBackEnd {
public:
    explicit StreamBackEnd(std::unique_ptr<SoundDevice> device) : mDevice(std::move(device)) {
        std::string error;
        mMusic = StreamMusicInterface::Create(mDevice.get(), error);
    }
    ~StreamBackEnd() { mMusic.reset(); }
    SoundDevice* Device() const { return mDevice.get(); }
    MusicInterface* Music() const { return mMusic.get(); }

private:
    std::unique_ptr<SoundDevice> mDevice;
    std::unique_ptr<StreamMusicInterface> mMusic;
};

// The sample-and-module back end plays through the sound manager made with the library option.
class FModBackEnd {
public:
    explicit FModBackEnd(std::unique_ptr<SoundDevice> device)
        : mSound(std::make_unique<DSoundManager>(std::move(device), WindowHandle(1), true)),
          mMusic(std::make_unique<FModMusicInterface>()) {}
    ~FModBackEnd() { mMusic.reset(); }
    SoundDevice* Device() const { return mSound->GetDevice(); }
    MusicInterface* Music() const { return mMusic.get(); }

private:
    std::unique_ptr<DSoundManager> mSound;
    std::unique_ptr<FModMusicInterface> mMusic;
};

template <typename BackEnd> class MusicBackEnd : public ::testing::Test {
protected:
    void SetUp() override {
        mBackEnd = std::make_unique<BackEnd>(std::make_unique<SoundDevice>(44100));
        ASSERT_NE(mBackEnd->Music(), nullptr);
    }
    MusicInterface& Music() { return *mBackEnd->Music(); }
    Level Render(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        mBackEnd->Device()->Render(out.data(), frames);
        return MeasureLeft(out.data(), size_t(frames));
    }

    ScratchFolder mFolder;
    std::unique_ptr<BackEnd> mBackEnd;
};

struct BackEndNames {
    template <typename T> static std::string GetName(int) {
        return std::is_same_v<T, StreamBackEnd> ? "Stream" : "FMod";
    }
};
using BackEnds = ::testing::Types<StreamBackEnd, FModBackEnd>;
TYPED_TEST_SUITE(MusicBackEnd, BackEnds, BackEndNames);

TYPED_TEST(MusicBackEnd, ToneStreamsAtItsFrequencyAndLevel) {
    this->mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    ASSERT_TRUE(this->Music().LoadMusic(1, "tone.wav"));
    this->Music().PlayMusic(1, 0, false);
    EXPECT_TRUE(this->Music().IsPlaying(1));
    const Level level = this->Render(44100 / 2);
    EXPECT_NEAR(level.mCrossings, 220, 2);             // 441 Hz over half a second
    EXPECT_NEAR(level.mRms, 0.5 / std::sqrt(2), 0.01); // a sine's RMS is its peak over root two
}

TYPED_TEST(MusicBackEnd, PauseResumeAndStopEachKindOfSong) {
    this->mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    this->mFolder.Write("song.mod", TinyModule());
    MusicInterface& music = this->Music();
    ASSERT_TRUE(music.LoadMusic(1, "tone.wav"));
    ASSERT_TRUE(music.LoadMusic(2, "song.mod"));
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        music.PlayMusic(id, 0, false);
        EXPECT_TRUE(music.IsPlaying(id));
        EXPECT_GT(this->Render(512).mRms, 0.01);
        music.PauseMusic(id);
        EXPECT_FALSE(music.IsPlaying(id));
        EXPECT_EQ(this->Render(512).mRms, 0.0);
        music.ResumeMusic(id);
        EXPECT_TRUE(music.IsPlaying(id));
        EXPECT_GT(this->Render(512).mRms, 0.01);
        music.StopMusic(id);
        EXPECT_FALSE(music.IsPlaying(id));
        EXPECT_EQ(this->Render(512).mRms, 0.0);
    }
    // Songs that were never loaded are ignored.
    music.PlayMusic(9, 0, false);
    EXPECT_FALSE(music.IsPlaying(9));
}

TYPED_TEST(MusicBackEnd, StreamsAndModulesAreToldByExtension) {
    this->mFolder.Write("song.mod", TinyModule());
    this->mFolder.Write("song.xyz", TinyModule());
    std::vector<uint8_t> ogg, mp3;
    ASSERT_TRUE(FileSystem::ReadWholeFile(DataFile("tone.ogg"), ogg));
    ASSERT_TRUE(FileSystem::ReadWholeFile(DataFile("tone.mp3"), mp3));
    this->mFolder.Write("tone.OGG", ogg);
    this->mFolder.Write("tone.Mp3", mp3);
    this->mFolder.Write("tone.Wav", SineWave(441.0, 0.5, 22050, 2205));
    this->mFolder.Write("tone.it", ogg);           // an Ogg file under a module's extension is not a module
    this->mFolder.Write("song.ogg", TinyModule()); // nor a module under a stream's
    this->mFolder.Write("junk.ogg", {'O', 'g', 'g', 'S', 0, 1, 2});
    const struct {
        const char* mName;
        bool mLoads;
    } cases[] = {{"song.mod", true},    {"song.xyz", true},     {"tone.OGG", true}, {"tone.Mp3", true},
                 {"tone.Wav", true},    {"tone.it", false},     {"song.ogg", false}, {"junk.ogg", false},
                 {"missing.ogg", false}, {"noextension", false}};
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        EXPECT_EQ(this->Music().LoadMusic(id, c.mName), c.mLoads) << c.mName;
        if (!c.mLoads) continue;
        this->Music().PlayMusic(id, 0, false);
        EXPECT_GT(this->Render(2048).mRms, 0.01) << c.mName;
        this->Music().StopMusic(id);
    }
}

// Songs larger than the libraries take are refused before they are read: a terabyte of holes costs nothing.
TYPED_TEST(MusicBackEnd, SongFilesOverTheCapAreRefusedUnread) {
    for (const char* name : {"huge.ogg", "huge.mod"}) {
        std::ofstream(name, std::ios::binary).put('\0');
        std::filesystem::resize_file(name, uintmax_t(1) << 40);
        EXPECT_FALSE(this->Music().LoadMusic(1, name)) << name;
        std::filesystem::remove(name);
    }
    this->mFolder.Write("song.mod", TinyModule());
    EXPECT_TRUE(this->Music().LoadMusic(1, "song.mod"));
}

TYPED_TEST(MusicBackEnd, ModuleStartsAtAnOrderAndStopsWithoutLoop) {
    this->mFolder.Write("song.mod", TinyModule(2));
    MusicInterface& music = this->Music();
    ASSERT_TRUE(music.LoadMusic(1, "song.mod"));
    music.PlayMusic(1, 1, true); // from the second order, once
    EXPECT_TRUE(music.IsPlaying(1));
    EXPECT_GT(this->Render(4096).mRms, 0.01);
    // One order of 64 rows at the default speed lasts about 5 s; a non-looping song then ends.
    for (int i = 0; i < 20 && music.IsPlaying(1); ++i) this->Render(44100 / 2);
    EXPECT_FALSE(music.IsPlaying(1));
    // Looping, it is still playing after both orders have passed.
    music.PlayMusic(1, 0, false);
    for (int i = 0; i < 24; ++i) this->Render(44100 / 2);
    EXPECT_TRUE(music.IsPlaying(1));
}

TYPED_TEST(MusicBackEnd, StreamLoopsOrEnds) {
    this->mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 2205)); // 0.1 s
    MusicInterface& music = this->Music();
    ASSERT_TRUE(music.LoadMusic(1, "tone.wav"));
    music.PlayMusic(1, 0, true);
    this->Render(4410 * 2);
    EXPECT_FALSE(music.IsPlaying(1));
    music.PlayMusic(1, 0, false);
    this->Render(4410 * 5);
    EXPECT_TRUE(music.IsPlaying(1));
    EXPECT_GT(this->Render(512).mRms, 0.1);
}

TYPED_TEST(MusicBackEnd, FadeOutAllFadesEverySong) {
    this->mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    this->mFolder.Write("song.mod", TinyModule());
    MusicInterface& music = this->Music();
    for (int id : {3, 1, 2}) {
        ASSERT_TRUE(music.LoadMusic(id, id == 2 ? "song.mod" : "tone.wav"));
        music.PlayMusic(id, 0, false);
    }
    music.FadeOutAll(true, 0.6);
    music.Update();
    music.Update();
    for (int id : {1, 2, 3}) EXPECT_FALSE(music.IsPlaying(id)) << id;
    EXPECT_EQ(this->Render(512).mRms, 0.0);
}

TYPED_TEST(MusicBackEnd, LoadingThreadAddsSongsWhileTheMainLoopUpdates) {
    this->mFolder.Write("tone.wav", SineWave(441.0, 0.5, 22050, 2205));
    MusicInterface& music = this->Music();
    constexpr int kSongs = 40;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int id = 0; id < kSongs; ++id) EXPECT_TRUE(music.LoadMusic(id, "tone.wav"));
        done = true;
    });
    int id = 0;
    while (!done) {
        music.FadeIn(id % kSongs, -1, 0.01, false);
        music.FadeOutAll(false, 0.001);
        music.Update();
        this->Render(64);
        ++id;
    }
    loader.join();
    for (int i = 0; i < kSongs; ++i) {
        music.PlayMusic(i, 0, false);
        EXPECT_TRUE(music.IsPlaying(i)) << i;
    }
}

TYPED_TEST(MusicBackEnd, SongsInsideTheArchivePlay) {
    // Packed under a folder name of this test's own, which exists only inside the archive.
    std::string inside =
        std::string("packed_") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    std::replace(inside.begin(), inside.end(), '/', '_');
    this->mFolder.Write("source/" + inside + "/song.mod", TinyModule());
    this->mFolder.Write("source/" + inside + "/tone.wav", SineWave(441.0, 0.5, 22050, 22050));
    const std::string pak = this->mFolder.Path("songs.pak");
    const std::string command =
        "\"" VELL_PAKTOOL "\" build \"" + this->mFolder.Path("source") + "\" \"" + pak + "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove_all(this->mFolder.Path("source"));
    ASSERT_TRUE(FindSharedPakInterface()->RegisterArchive(pak.c_str()));
    int id = 0;
    for (const char* name : {"/song.mod", "/tone.wav"}) {
        ASSERT_TRUE(this->Music().LoadMusic(++id, inside + name)) << name;
        this->Music().PlayMusic(id, 0, false);
        EXPECT_GT(this->Render(2048).mRms, 0.01) << name;
        this->Music().StopMusic(id);
    }
}

// The whole path to a speaker: SDL's disk driver writes what the device plays to a file, and the tone is found there.
TYPED_TEST(MusicBackEnd, ToneReachesTheDiskDriversOutputAtItsFrequencyAndLevel) {
    DiskDriverOutput disk(this->mFolder);
    this->mFolder.Write("tone.wav", SineWave(441.0, 0.5, 44100, 44100));
    {
        std::unique_ptr<SoundDevice> device = CreateSdlSoundDevice();
        ASSERT_NE(device, nullptr);
        this->mBackEnd.reset(); // one library user at a time
        TypeParam backEnd(std::move(device));
        ASSERT_NE(backEnd.Music(), nullptr);
        ASSERT_TRUE(backEnd.Music()->LoadMusic(1, "tone.wav"));
        backEnd.Music()->PlayMusic(1, 0, false);
        disk.WaitFor(44100); // a second of output past the moment the song started
        backEnd.Music()->StopMusic(1);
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
