// The application's own sound manager: on the audio device (SDL's dummy driver here), or silent with sound off.
#include "engine/audio/DSoundManager.h"
#include "engine/audio/SoundFiles.h"
#include "engine/platform/FileSystem.h"

#include "tests/app/AppTestSupport.h"

namespace Vell {
namespace {
using VellTest::TempFolder;
using VellTest::TestApp;

// Starts its application inside each test, because sound on or off has to be chosen before
// initialization. No sound manager is handed over, so the application has to make its own.
class AppSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Has to be set before Start, so that the sound cache lands below the temporary folder and
        // not in the real user's data.
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        SetTickSource(&mClock);
    }
    void TearDown() override {
        SetTickSource(nullptr);
        std::filesystem::remove_all(mFolder);
    }
    std::unique_ptr<TestApp> Start(bool noSound) {
        auto app = std::make_unique<TestApp>();
        app->SetMainWindow(CreateNullWindow());
        app->SetDisplay(std::make_unique<NullDisplay>(800, 600));
        app->SetConfigFolder((mFolder / "config").string());
        app->mProductName = "VellTest";
        app->mOnlyAllowOneCopy = false;
        // This one flag silences effects as well as music: with it set, the sound manager stays
        // uninitialized.
        app->mNoMusic = noSound;
        app->InitializeApplication();
        return app;
    }

    std::filesystem::path mFolder;
    ManualTickSource mClock;
};

TEST_F(AppSoundTest, EffectsPlayThroughTheAudioDevice) {
    auto app = Start(false);
    auto* sounds = dynamic_cast<DSoundManager*>(app->GetSoundManager());
    ASSERT_NE(sounds, nullptr);
    ASSERT_TRUE(sounds->Initialized());
    EXPECT_TRUE(sounds->GetDevice()->IsAudible());
    // The cache lives in the user's data folder, never beside the game's data.
    EXPECT_EQ(sounds->GetCacheFolder().rfind((mFolder / "data").string(), 0), 0u) << sounds->GetCacheFolder();

    // As 16-bit mono, 4000 bytes are 2000 samples, about 91 ms at 22050 Hz.
    const std::vector<uint8_t> samples(4000, 0x40);
    const auto wave = BuildPlainWave({1, 22050, 16}, samples.data(), uint32_t(samples.size()));
    ASSERT_TRUE(FileSystem::WriteFileAtomic((mFolder / "pop.wav").string(), wave.data(), wave.size()));
    sounds->SetGroupVolume(0, 1.0);
    // The name has no extension; the manager finds pop.wav by itself.
    const int id = sounds->LoadSound((mFolder / "pop").string());
    ASSERT_GE(id, 0);
    app->PlaySoundEffect(id);
    app->PlaySoundEffectPanned(id, -3000);
    // Playing the same sound twice takes two channels, as the second start does not cut off the
    // first.
    EXPECT_EQ(sounds->CountFreeChannels(), SoundManager::kMaxChannels - 2);

    app->SetSfxVolume(0.25);
    EXPECT_DOUBLE_EQ(sounds->GetMasterVolume(), 0.25);
    app->Mute(false);
    EXPECT_DOUBLE_EQ(sounds->GetMasterVolume(), 0.0);
    // This volume goes to the device's gain, unlike the manager's own volume, which SetSfxVolume
    // and Mute changed above.
    app->SetMasterVolume(0.5);
    EXPECT_NEAR(app->GetMasterVolume(), 0.5, 1.0 / 65535);
    EXPECT_NEAR(sounds->GetDevice()->GetMasterGain(), 0.5, 1.0 / 65535);
}

TEST_F(AppSoundTest, SoundSwitchedOffGivesASilentManager) {
    auto app = Start(true);
    SoundManager* sounds = app->GetSoundManager();
    ASSERT_NE(sounds, nullptr);
    EXPECT_FALSE(sounds->Initialized());
    // The file does not exist, yet a silent manager reports success, so loading code runs on
    // unchanged with sound off.
    EXPECT_TRUE(sounds->LoadSoundInto(0, "anything"));
    app->PlaySoundEffect(0);
}

} // namespace
} // namespace Vell
