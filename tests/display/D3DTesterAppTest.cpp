// The application around the capability test: its stored 3-D choice is forgotten after a test that ran now, kept
// after an answer from the settings, and a recorded run replays the recorded answer on a machine that would answer
// otherwise, leaving that machine's settings alone. The application asks for the test by itself: no start here sets
// the test option.
#include <fstream>

#include "engine/platform/RenderDevice.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SurfaceDevice.h"
#include "tests/app/AppTestSupport.h"

namespace VellTest {
namespace {

constexpr const char* kKey = "Vell\\CapabilityTest";

class D3DTesterApp : public ::testing::Test {
protected:
    void SetUp() override {
        SurfaceMachine::Get().Reset();
        mHome = std::filesystem::current_path(); // each start enters the test's folder
        mFolder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        mClock.AdvanceMillis(5000);
        SetTickSource(&mClock);
    }
    void TearDown() override {
        SetTickSource(nullptr);
        SurfaceMachine::Get().Reset();
        std::filesystem::current_path(mHome);
        std::filesystem::remove_all(mFolder);
    }

    // The settings as they are on disk now.
    SettingsStore Settings() {
        SettingsStore store;
        store.Open(SettingsStore::PathForKey((mFolder / "config").string(), kKey));
        return store;
    }
    void StoreIs3D() { Settings().WriteInteger("", "Is3D", 1); }
    bool HasIs3D() {
        int32_t value = 0;
        return Settings().ReadInteger("", "Is3D", value);
    }
    std::string StoredFailure() {
        std::string text = "(none)";
        Settings().ReadString("Test3D", "FailureReason", text);
        return text;
    }

    // One start of the application on the dummy video driver, asking for the capability test.
    void Run(const char* demo = nullptr, bool record = false, const std::function<void(TestApp&)>& check = {}) {
        TestApp app;
        app.mRegKey = kKey;
        const std::string folder = "-changedir=" + mFolder.string();
        const char* const argv[] = {"app", folder.c_str()};
        app.SetCommandLine(2, argv);
        if (demo) {
            app.mDemoFileName = (mFolder / demo).string();
            (record ? app.mRecordingDemo : app.mPlayingDemo) = true;
            app.mAutoStartLoadingThread = false;
        }
        StartOnSdl(app, mFolder);
        if (check) check(app);
    }

    std::filesystem::path mHome, mFolder;
    ManualTickSource mClock;
};

TEST_F(D3DTesterApp, ATestThatRanNowForgetsTheStored3DChoice) {
    StoreIs3D();
    Run(nullptr, false, [](TestApp& app) { EXPECT_TRUE(app.Is3DRecommended()); });
    EXPECT_FALSE(HasIs3D());
    EXPECT_EQ(StoredFailure(), "");

    // The next start answers from the settings: the choice made since stays.
    StoreIs3D();
    Run();
    EXPECT_TRUE(HasIs3D());
}

TEST_F(D3DTesterApp, ACardTheListsRefuseDrawsInSoftwareOnEveryStart) {
    // The dummy video driver's renderer names itself "software"; the lists are read from the start folder.
    std::ofstream(mFolder / "vhwb.dat") << "  Software \n";
    Run(nullptr, false, [](TestApp& app) {
        EXPECT_FALSE(app.Is3DAccelerated());
        EXPECT_TRUE(app.Is3DSupported());
        EXPECT_FALSE(app.Is3DRecommended());
    });
    int32_t is3D = 1;
    EXPECT_TRUE(Settings().ReadInteger("", "Is3D", is3D));
    EXPECT_EQ(is3D, 0);
    // The second start answers from the settings, whose warning alone would keep 3-D. Its display makes no renderer:
    // one made and dropped would leave its driver in the process. The one renderer it makes is the adapter query's,
    // which a child process makes instead wherever the window system is real.
    const int renderers = RenderDevicesStarted();
    Run(nullptr, false, [](TestApp& app) { EXPECT_FALSE(app.Is3DAccelerated()); });
    EXPECT_EQ(RenderDevicesStarted(), renderers + 1);

    // Without the lists the next first start draws in 3-D again.
    std::filesystem::remove(mFolder / "vhwb.dat");
    Settings().Erase("Test3D", "Version");
    Run(nullptr, false, [](TestApp& app) { EXPECT_TRUE(app.Is3DAccelerated()); });
    EXPECT_FALSE(HasIs3D());
}

TEST_F(D3DTesterApp, AReplayGivesTheRecordedAnswerAndLeavesTheSettingsAlone) {
    Run("run.dmo", true, [](TestApp& app) { EXPECT_TRUE(app.Is3DSupported()); });
    ASSERT_TRUE(std::filesystem::exists(mFolder / "run.dmo"));
    ASSERT_EQ(StoredFailure(), "");

    // This machine has far too little video memory, and a stored choice the replay must not erase.
    SurfaceMachine::Get().SetVideoMemory(0);
    StoreIs3D();
    Run("run.dmo", false, [](TestApp& app) {
        EXPECT_TRUE(app.IsPlayingDemo()) << app.GetDemoFailure();
        EXPECT_TRUE(app.Is3DSupported());
    });
    EXPECT_EQ(StoredFailure(), "");
    EXPECT_TRUE(HasIs3D());

    // Outside a replay the same machine does test, and fails.
    Settings().Erase("Test3D", "Version");
    Run(nullptr, false, [](TestApp& app) { EXPECT_FALSE(app.Is3DSupported()); });
    EXPECT_EQ(StoredFailure(), "Not enough video memory.");
}

TEST_F(D3DTesterApp, AReplayTakesTheRecordedStartsStepsWhateverThisMachinesListsSay) {
    // The recording machine's lists refuse its card, so that start keeps software in the settings; one start later
    // answers from the settings, which turn 3-D off again. Each replay runs on a machine whose lists say nothing, and
    // must still be in step with what its recording asked of the files after the start.
    std::ofstream(mFolder / "vhwb.dat") << "software\n";
    std::ofstream(mFolder / "marker") << "x";
    const auto askAfterStart = [](TestApp& app) {
        EXPECT_TRUE(app.FileExists("marker")) << app.GetDemoFailure();
        EXPECT_FALSE(app.Is3DAccelerated());
    };
    for (const char* demo : {"first.dmo", "later.dmo"}) Run(demo, true, askAfterStart);
    std::filesystem::remove(mFolder / "vhwb.dat");
    std::filesystem::remove(mFolder / "marker");
    for (const char* demo : {"first.dmo", "later.dmo"}) {
        Settings().Erase("Test3D", "Version");
        Settings().Erase("", "Is3D");
        Run(demo, false, [&](TestApp& app) {
            SCOPED_TRACE(demo);
            askAfterStart(app);
            EXPECT_TRUE(app.IsPlayingDemo());
            EXPECT_EQ(app.GetDemoFailure(), "");
        });
        EXPECT_FALSE(HasIs3D()) << demo;
    }
}

} // namespace
} // namespace VellTest
