// The capability test: its render checks on the software renderer and on devices that misbehave, the video-memory
// and card rules, the answer kept in the settings, the answer passed through the demo stream, and the display's
// 3-D choice made from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "engine/display/D3DTester.h"
#include "engine/display/DDInterface.h"
#include "engine/platform/AdapterIdentity.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/RenderDevice.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SurfaceDevice.h"
#include "engine/platform/SurfacePresenter.h"

namespace Vell {
namespace {

namespace fs = std::filesystem;

fs::path TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = fs::temp_directory_path() /
                            ("vell_d3dtester_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The real renderer with faults a card could have, and counters of what the test asked of it.
class ProbeDevice : public RenderDevice {
public:
    explicit ProbeDevice(std::unique_ptr<RenderDevice> inner) : mInner(std::move(inner)) {
        mWidth = mInner->Width();
        mHeight = mInner->Height();
    }
    RenderCaps Caps() const override { return mInner->Caps(); }
    RenderTextureId CreateTexture(int w, int h) override { return mInner->CreateTexture(w, h); }
    bool UpdateTexture(RenderTextureId t, const uint32_t* p, int pitch) override {
        return mInner->UpdateTexture(t, p, pitch);
    }
    void DestroyTexture(RenderTextureId t) override { mInner->DestroyTexture(t); }
    bool Upload(const uint32_t* p, int pitch) override { return mInner->Upload(p, pitch); }
    bool ReadBack(uint32_t* p, int pitch) override {
        if (mReadBacks) ++*mReadBacks;
        if (mFailReadBack || !mInner->ReadBack(p, pitch)) return false;
        if (mFilter)
            for (int y = 0; y < mHeight; ++y)
                for (int x = 0; x < mWidth; ++x) p[y * pitch + x] = mFilter(x, y, p[y * pitch + x]);
        return true;
    }
    void Clear(uint32_t c) override { mInner->Clear(c); }
    void SetAdditive(bool additive) override { mInner->SetAdditive(additive && !mNoAdditive); }
    void SetLinearFilter(bool linear) override { mInner->SetLinearFilter(linear); }
    bool DrawTriangles(RenderTextureId t, const RenderVertex* v, int n) override {
        std::vector<RenderVertex> moved(v, v + n);
        const bool cut = std::any_of(v, v + n, [](const RenderVertex& m) { return m.x < 0; });
        for (RenderVertex& m : moved) m.x += cut ? mShiftCutX : 0;
        return mInner->DrawTriangles(t, moved.data(), n);
    }
    bool DrawLine(float a, float b, float c, float d, uint32_t e) override { return mInner->DrawLine(a, b, c, d, e); }

    bool mNoAdditive = false;
    bool mFailReadBack = false;
    float mShiftCutX = 0; // moves pictures that the target's left edge cuts
    std::function<uint32_t(int x, int y, uint32_t argb)> mFilter;
    int* mReadBacks = nullptr; // counted outside: the tester deletes its device when it is done

private:
    std::unique_ptr<RenderDevice> mInner;
};

// An application with settings in a folder of its own and a demo stream it records or plays.
class TesterHost : public DisplayHost {
public:
    SettingsStore* GetSettingsStore() override { return mHasSettings ? &mSettings : nullptr; }
    bool IsPlayingDemo() const override { return mPlaying; }
    void SyncStringWithDemo(std::string& text) override {
        mOrder += 's';
        if (mPlaying) text = mStrings.at(mNextString++);
        else if (mRecording) mStrings.push_back(text);
    }
    void SyncFlagWithDemo(bool& flag) override {
        mOrder += 'f';
        if (mPlaying) flag = mFlags.at(mNextFlag++);
        else if (mRecording) mFlags.push_back(flag);
    }
    void On3DTestRan() override { ++mTestRanCalls; }
    bool TakeAdapterProbe(std::string& renderer, AdapterIdentity& identity) override {
        if (mProbedRenderer.empty()) return false;
        renderer = mProbedRenderer;
        identity = mProbed;
        return true;
    }

    std::string mProbedRenderer;  // empty: no probe was asked
    AdapterIdentity mProbed;
    SettingsStore mSettings;
    bool mHasSettings = true;
    bool mRecording = false, mPlaying = false;
    std::vector<std::string> mStrings;
    std::vector<bool> mFlags;
    size_t mNextString = 0, mNextFlag = 0;
    std::string mOrder;
    int mTestRanCalls = 0;
};

class D3DTesterTest : public ::testing::Test {
protected:
    void SetUp() override {
        SurfaceMachine::Get().Reset();
        mFolder = TempFolder();
        fs::create_directories(mFolder / "lists");
        ASSERT_TRUE(mHost.mSettings.Open((mFolder / "settings.reg").string()));
    }
    void TearDown() override {
        SurfaceMachine::Get().Reset();
        fs::remove_all(mFolder);
    }

    // One run of a new tester with the application's limits, on probe devices set up by `configure`.
    D3DTester& Run(const std::function<void(ProbeDevice&)>& configure = {}) {
        mTester = std::make_unique<D3DTester>();
        mTester->SetVideoMemoryLimits(6, 14);
        mTester->SetCardListFolder((mFolder / "lists").string());
        mTester->SetDeviceFactory([this, configure](void* window, int w, int h) -> std::unique_ptr<RenderDevice> {
            ++mDevicesMade;
            auto inner = CreateRenderDevice(window, w, h);
            if (!inner) return nullptr;
            auto probe = std::make_unique<ProbeDevice>(std::move(inner));
            probe->mReadBacks = &mScenes;
            if (configure) configure(*probe);
            return probe;
        });
        mScenes = 0;
        mTester->Run(mHost, nullptr, nullptr);
        return *mTester;
    }
    int ScenesDrawn() const { return mScenes; }
    void WriteList(const char* name, const std::string& text) { std::ofstream(mFolder / "lists" / name) << text; }

    fs::path mFolder;
    TesterHost mHost;
    std::unique_ptr<D3DTester> mTester;
    int mScenes = 0; // target read-backs: one per render check that got that far
    int mDevicesMade = 0;
};

TEST_F(D3DTesterTest, TheSoftwareRendererPassesEveryCheckAndIsNamed) {
    const D3DTester& t = Run();
    EXPECT_EQ(t.mFailureReason, "");
    EXPECT_EQ(t.mWarning, ""); // the stripes cut at the corner land texel for texel
    EXPECT_TRUE(t.mTestedNow);
    EXPECT_EQ(ScenesDrawn(), 5);
    EXPECT_EQ(t.mDescription, "software");
    EXPECT_NE(t.mDriverName.find('/'), std::string::npos) << t.mDriverName; // the SDL library draws
    EXPECT_GE(t.mDriverYear, 2002);
    EXPECT_EQ(t.mDisplayGUID, D3DTester::AdapterId("software", t.mDriverName, "software"));
    EXPECT_NE(D3DTester::AdapterId("software", t.mDriverName, "software"), D3DTester::AdapterId("opengl", "", ""));
}

// On a window the renderer is the window's own: SDL's software one on the dummy video driver, and whatever
// SDL_RENDER_DRIVER names under an X server (CTest runs this again under Xvfb with Mesa's OpenGL).
TEST(D3DTesterWindow, TheWindowsRendererPassesEveryCheck) {
    auto window = CreateSdlWindow();
    WindowDesc desc;
    desc.mTitle = "capability test";
    desc.mWidth = 200;
    desc.mHeight = 150;
    ASSERT_TRUE(window->Create(desc));
    TesterHost host;
    host.mHasSettings = false;
    D3DTester tester;
    tester.SetVideoMemoryLimits(6, 14);
    std::string renderer;
    tester.SetDeviceFactory([&](void* w, int width, int height) {
        auto device = CreateRenderDevice(w, width, height);
        if (device) renderer = device->Caps().name;
        return device;
    });
    tester.Run(host, nullptr, window->GetNativeWindow());
    if (const char* wanted = std::getenv("SDL_RENDER_DRIVER")) {
        EXPECT_EQ(renderer, wanted);
    }
    EXPECT_EQ(tester.mFailureReason, "") << renderer;
    EXPECT_EQ(tester.mWarning, "") << renderer << " on " << tester.mDescription;
    EXPECT_TRUE(tester.mTestedNow);
    EXPECT_FALSE(tester.mDescription.empty());
    // An OpenGL driver names its device itself (Mesa's software rasteriser under Xvfb).
    if (renderer.rfind("opengl", 0) == 0) {
        EXPECT_NE(tester.mDescription, renderer);
    }
    EXPECT_GE(tester.mDriverYear, 2002) << tester.mDriverName;
}

// Under Xvfb the OpenGL renderer is Mesa's emulation: with the game's lists the test warns, and 3-D is not used.
TEST(D3DTesterWindow, TheGamesListsRefuseTheWindowsEmulatedRenderer) {
    auto window = CreateSdlWindow();
    WindowDesc desc;
    desc.mWidth = 200;
    desc.mHeight = 150;
    ASSERT_TRUE(window->Create(desc));
    TesterHost host;
    host.mHasSettings = false;
    D3DTester tester;
    tester.SetVideoMemoryLimits(6, 14);
    tester.SetCardListFolder(VELL_GAME_DATA_DIR);
    tester.Run(host, nullptr, window->GetNativeWindow());
    EXPECT_EQ(tester.mFailureReason, "");
    EXPECT_EQ(tester.mWarning, "Unsupported video card: " + tester.mDescription);
}

// The adapter found by the probe stands for a renderer of the test's own. An emulated one the lists refuse is the
// answer software without a renderer made in this process; any other is still drawn on.
TEST_F(D3DTesterTest, AProbedEmulatedAdapterIsRefusedWithoutARendererOfItsOwn) {
    WriteList("vhwb.dat", "llvmpipe\n");
    mHost.mProbedRenderer = "opengl";
    mHost.mProbed = {"/usr/lib/libGLX_mesa.so.0", "llvmpipe (LLVM 15.0.6, 256 bits)"};
    const D3DTester& refused = Run();
    EXPECT_EQ(mDevicesMade, 0);
    EXPECT_EQ(refused.mWarning, "Unsupported video card: llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(refused.mFailureReason, "");
    EXPECT_TRUE(refused.mTestedNow);
    EXPECT_EQ(refused.mDisplayGUID, D3DTester::AdapterId("opengl", mHost.mProbed.driver, mHost.mProbed.description));
    // Stored: the next start answers from the settings.
    mHost.mProbedRenderer = "opengl";
    EXPECT_FALSE(Run().mTestedNow);
    EXPECT_EQ(mDevicesMade, 0);

    WriteList("vhwb.dat", "");
    mHost.mProbedRenderer = "opengl";
    mHost.mProbed = {"/usr/lib/libGLX_card.so.0", "A Card 3000"};
    const D3DTester& drawn = Run();
    EXPECT_EQ(mDevicesMade, 1);
    EXPECT_EQ(ScenesDrawn(), 5);
    EXPECT_EQ(drawn.mDescription, "A Card 3000");
}

TEST_F(D3DTesterTest, DevicesThatMisbehaveAreCaughtByTheirCheck) {
    struct Case {
        const char* name;
        std::function<void(ProbeDevice&)> fault;
        const char* failure;
        const char* warning;
        int scenes;
    };
    const Case cases[] = {
        // A 16-bit 5-6-5 target keeps 5 bits of red and blue: within the tolerance of every check.
        {"565 target",
         [](ProbeDevice& d) { d.mFilter = [](int, int, uint32_t p) { return p & 0xFFF8FCF8u; }; }, "", "", 5},
        {"no additive blending", [](ProbeDevice& d) { d.mNoAdditive = true; }, "Additive blend not supported.", "",
         2},
        {"one pixel a little off",
         [](ProbeDevice& d) {
             d.mFilter = [](int x, int y, uint32_t p) { return x == 9 && y == 9 ? p ^ 0x000008u : p; };
         },
         "", "AlphaModulated blend test not uniform.", 5},
        {"cut pictures one texel off", [](ProbeDevice& d) { d.mShiftCutX = 1; }, "", "Clip problem detected.", 5},
        {"target lost", [](ProbeDevice& d) { d.mFailReadBack = true; }, "DXError - CopyPrimary Lock: DDERR_SURFACELOST",
         "", 1},
    };
    for (const Case& c : cases) {
        fs::remove(mFolder / "settings.reg");
        ASSERT_TRUE(mHost.mSettings.Open((mFolder / "settings.reg").string()));
        const D3DTester& t = Run(c.fault);
        EXPECT_EQ(t.mFailureReason, c.failure) << c.name;
        EXPECT_EQ(t.mWarning, c.warning) << c.name;
        EXPECT_EQ(ScenesDrawn(), c.scenes) << c.name;
    }
}

TEST_F(D3DTesterTest, ATextureThatCannotBeMadeFailsTheSetup) {
    FailNextTextureCreations(1);
    const D3DTester& t = Run();
    FailNextTextureCreations(0);
    EXPECT_EQ(t.mFailureReason, "DXError - CreateSurface (TextureSurface1): D3DERR_TEXTURE_CREATE_FAILED");
    EXPECT_EQ(ScenesDrawn(), 0);
    EXPECT_TRUE(t.mTestedNow);
}

TEST(D3DTesterMemory, TheDesktopCountsWithTheTotalIn64Bits) {
    struct Case {
        int bits, width, height;
        uint64_t total;
        bool passes;
        const char* failure;
        const char* warning;
    };
    const Case cases[] = {
        {16, 1024, 768, 8u << 20, true, "", "Low video memory."},        // 9 MB
        {16, 1024, 768, 4u << 20, false, "Not enough video memory.", ""}, // 5 MB
        {32, 1024, 768, 11u << 20, true, "", ""},                         // exactly 14 MB
        {32, 1024, 768, 3u << 20, true, "", "Low video memory."},         // exactly 6 MB
        {32, 1920, 1080, uint64_t(4) << 30, true, "", ""},                // beyond 32 bits
    };
    for (const Case& c : cases) {
        D3DTester t;
        t.SetVideoMemoryLimits(6, 14);
        EXPECT_EQ(t.CheckVideoMemory(c.bits, c.width, c.height, c.total), c.passes) << c.total;
        EXPECT_EQ(t.mFailureReason, c.failure) << c.total;
        EXPECT_EQ(t.mWarning, c.warning) << c.total;
    }
}

TEST_F(D3DTesterTest, NotEnoughMemoryStopsBeforeTheChecksButIsStillStored) {
    SurfaceMachine::Get().SetDesktop({1024, 768, 16});
    SurfaceMachine::Get().SetVideoMemory(4u << 20);
    const D3DTester& first = Run();
    EXPECT_EQ(first.mFailureReason, "Not enough video memory.");
    EXPECT_TRUE(first.mTestedNow); // nothing stored before
    EXPECT_EQ(ScenesDrawn(), 0);
    std::string stored;
    ASSERT_TRUE(mHost.mSettings.ReadString("Test3D", "FailureReason", stored));
    EXPECT_EQ(stored, "Not enough video memory.");
    // The next start finds a stored answer: it failed again before reading it, but does not count as new.
    EXPECT_FALSE(Run().mTestedNow);
}

TEST_F(D3DTesterTest, TheStoredAnswerSkipsTheChecksUntilSomethingChanges) {
    const D3DTester& first = Run([](ProbeDevice& d) { d.mShiftCutX = 1; });
    ASSERT_EQ(first.mWarning, "Clip problem detected.");
    const auto guid = first.mDisplayGUID;
    int32_t value = 0;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(mHost.mSettings.ReadInteger("Test3D", "Version", value));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(mHost.mSettings.ReadInteger("Test3D", "MinVidMemory", value));
    EXPECT_EQ(value, 6);
    ASSERT_TRUE(mHost.mSettings.ReadInteger("Test3D", "RecVidMemory", value));
    EXPECT_EQ(value, 14);
    ASSERT_TRUE(mHost.mSettings.Read("Test3D", "DisplayGUID", type, bytes));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(bytes, std::vector<uint8_t>(guid.begin(), guid.end()));

    // Same adapter and limits: the stored warning comes back without drawing anything.
    const D3DTester& cached = Run();
    EXPECT_FALSE(cached.mTestedNow);
    EXPECT_EQ(cached.mWarning, "Clip problem detected.");
    EXPECT_EQ(ScenesDrawn(), 0);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"version 1", [&] { mHost.mSettings.WriteInteger("Test3D", "Version", 1); }},
        {"another adapter",
         [&] { mHost.mSettings.Write("Test3D", "DisplayGUID", REG_BINARY, std::vector<uint8_t>(16, 7)); }},
        {"other limits", [&] { mHost.mSettings.WriteInteger("Test3D", "MinVidMemory", 8); }},
        {"a short id", [&] { mHost.mSettings.Write("Test3D", "DisplayGUID", REG_BINARY, {bytes[0], bytes[1]}); }},
        {"no warning value", [&] { mHost.mSettings.Erase("Test3D", "Warning"); }},
    };
    for (const Change& c : changes) {
        Run([](ProbeDevice& d) { d.mShiftCutX = 1; }); // stores the warning again
        c.apply();
        const D3DTester& t = Run();
        EXPECT_TRUE(t.mTestedNow) << c.name;
        EXPECT_EQ(t.mWarning, "") << c.name; // tested again, on a device that draws right
        EXPECT_EQ(ScenesDrawn(), 5) << c.name;
    }
}

TEST_F(D3DTesterTest, AStoredFailureStaysButTheChecksRunAgain) {
    Run([](ProbeDevice& d) { d.mNoAdditive = true; });
    const D3DTester& t = Run();
    EXPECT_EQ(t.mFailureReason, "Additive blend not supported.");
    EXPECT_TRUE(t.mTestedNow);
    EXPECT_EQ(ScenesDrawn(), 5);
}

TEST_F(D3DTesterTest, WithoutSettingsNothingIsStoredAndEveryStartTests) {
    mHost.mHasSettings = false;
    Run();
    const D3DTester& t = Run();
    EXPECT_TRUE(t.mTestedNow);
    EXPECT_EQ(ScenesDrawn(), 5);
    EXPECT_FALSE(fs::exists(mFolder / "settings.reg"));
}

TEST_F(D3DTesterTest, AReplayTakesTheRecordedAnswerWithoutTouchingTheMachine) {
    mHost.mRecording = true;
    const D3DTester& recorded = Run([](ProbeDevice& d) { d.mShiftCutX = 1; });
    EXPECT_EQ(mHost.mOrder, "ssf"); // failure, warning, then tested now
    EXPECT_EQ(mHost.mStrings, (std::vector<std::string>{"", "Clip problem detected."}));
    EXPECT_EQ(mHost.mFlags, std::vector<bool>{true});
    ASSERT_TRUE(recorded.mTestedNow);

    // The replaying machine has too little memory and no settings file: neither may show.
    fs::remove(mFolder / "settings.reg");
    ASSERT_TRUE(mHost.mSettings.Open((mFolder / "settings.reg").string()));
    SurfaceMachine::Get().SetVideoMemory(0);
    mHost.mRecording = false;
    mHost.mPlaying = true;
    mDevicesMade = 0;
    const D3DTester& replayed = Run();
    EXPECT_EQ(replayed.mFailureReason, "");
    EXPECT_EQ(replayed.mWarning, "Clip problem detected.");
    EXPECT_TRUE(replayed.mTestedNow);
    EXPECT_EQ(mDevicesMade, 0);
    EXPECT_FALSE(fs::exists(mFolder / "settings.reg"));
}

TEST_F(D3DTesterTest, CardListsAndTheDriversAge) {
    struct Case {
        const char* name;
        const char* blocked; // null: no such file
        const char* allowed;
        const char* description;
        int year;
        bool supported;
    };
    const Case cases[] = {
        {"blocked whatever the allowed list says", "riva tnt\n  geforce2 mx  \n", "GeForce2 MX\n",
         "NVIDIA GeForce2 MX/AGP", 2004, false},
        {"blocked line in another case, CRLF ends", "GEFORCE2 MX\r\n", nullptr, "nvidia geforce2 mx", 2004, false},
        {"not blocked, no allowed list, new driver", "geforce2 mx\n", nullptr, "S3 Savage4", 2003, true},
        {"only listed cards", nullptr, "savage\n", "S3 Savage4", 2001, true},
        {"an unlisted card with a new driver", nullptr, "savage\n", "NVIDIA GeForce4", 2005, false},
        {"blank lines never match", "\n   \n\t\n", "  \n", "S3 Savage4", 2003, false},
        {"old driver, unknown maker", nullptr, nullptr, "S3 Savage4", 2001, false},
        {"old driver, ATI with its blank", nullptr, nullptr, "ATI Rage 128", 2001, true},
        {"old driver, Radeon", nullptr, nullptr, "RADEON 9000", 1999, true},
        {"unknown date, NVIDIA", nullptr, nullptr, "nVidia TNT2", 0, true},
        {"old driver, 'ati' inside a word", nullptr, nullptr, "Intel Corporation 810", 2001, false},
        {"new driver, unknown maker", nullptr, nullptr, "S3 Savage4", 2002, true},
    };
    for (const Case& c : cases) {
        fs::remove(mFolder / "lists" / "vhwb.dat");
        fs::remove(mFolder / "lists" / "vhw.dat");
        if (c.blocked) WriteList("vhwb.dat", c.blocked);
        if (c.allowed) WriteList("vhw.dat", c.allowed);
        EXPECT_EQ(IsSupportedCard(c.description, c.year, (mFolder / "lists").string()), c.supported) << c.name;
    }
    // An entry longer than a line may be is cut there; its rest is no entry of its own.
    WriteList("vhwb.dat", std::string(4000, 'x').append("savage\ngeforce\n"));
    bool opened = false;
    EXPECT_FALSE(FileHasMatchingLine((mFolder / "lists" / "vhwb.dat").string(), "S3 Savage4", opened));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(FileHasMatchingLine((mFolder / "lists" / "vhwb.dat").string(), "GeForce 256", opened));
    EXPECT_FALSE(FileHasMatchingLine((mFolder / "lists" / "none.dat").string(), "GeForce 256", opened));
    EXPECT_FALSE(opened);

    // The whole test warns with the card's name.
    WriteList("vhwb.dat", "software\n");
    EXPECT_EQ(Run().mWarning, "Unsupported video card: software");
}

TEST(D3DTesterLists, TheGamesListsRefuseEmulatedRenderersOnly) {
    struct Case {
        const char* description;
        bool supported;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"softpipe", false},
        {"Software Rasterizer", false},
        {"software", false}, // SDL's own renderer: our blitters are faster
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", true},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSupportedCard(c.description, 2020, VELL_GAME_DATA_DIR), c.supported) << c.description;
}

TEST(D3DTestImage, FillsAndStripes) {
    D3DTestImage image;
    image.Create(0, 5);
    EXPECT_TRUE(image.mBits.empty());
    image.Create(4, 2);
    image.FillRect(1, 2, 0xFF123456);
    EXPECT_EQ(image.mBits, (std::vector<uint32_t>{0, 0xFF123456, 0xFF123456, 0, 0, 0xFF123456, 0xFF123456, 0}));
    image.MakeStripes();
    EXPECT_EQ(image.At(0, 1), 0xFF000000u);
    EXPECT_EQ(image.At(3, 1), 0xFFFFFFFFu);
}

// ---- the display's choice

class Choose3DTest : public D3DTesterTest {
protected:
    DisplayResult Start() {
        mDisplay = std::make_unique<DDInterface>(&mHost);
        mDisplay->SetPresenter(CreateNullSurfacePresenter());
        mDisplay->mIs3D = true; // the application's wish
        return mDisplay->Init(nullptr, true);
    }
    void TearDown() override {
        mDisplay.reset();
        D3DTesterTest::TearDown();
    }
    std::unique_ptr<DDInterface> mDisplay;
};

TEST_F(Choose3DTest, FailuresAndNewWarningsTurn3DOffStoredWarningsDoNot) {
    mHost.mWidth = 640;
    mHost.mHeight = 480;
    mHost.mTest3D = true;
    struct Step {
        const char* name;
        uint64_t memory;
        bool forget; // the settings are gone before this start
        bool is3D, testedNow;
        int testRanCalls;
    };
    const Step steps[] = {
        {"low memory: a new warning", 8u << 20, false, false, true, 1}, // 1024 x 768 x 32 + 8 MB = 11 MB
        {"the same warning, stored", 64u << 20, false, true, false, 1}, // an earlier start saw it with 3-D on
        {"too little memory: a failure", 2u << 20, false, false, false, 1}, // an answer was stored: not new
        {"settings gone: a clean test", 64u << 20, true, true, true, 2},
        {"answered from the settings", 64u << 20, false, true, false, 2},
    };
    for (const Step& s : steps) {
        if (s.forget) {
            fs::remove(mFolder / "settings.reg");
            ASSERT_TRUE(mHost.mSettings.Open((mFolder / "settings.reg").string()));
        }
        SurfaceMachine::Get().SetVideoMemory(s.memory);
        ASSERT_EQ(Start(), RESULT_OK) << s.name << ": " << mDisplay->mErrorString;
        EXPECT_EQ(mDisplay->mIs3D, s.is3D) << s.name;
        EXPECT_EQ(mDisplay->m3DTestedNow, s.testedNow) << s.name;
        EXPECT_EQ(mHost.mTestRanCalls, s.testRanCalls) << s.name;
        // Later starts of the same display keep the choice and do not test again.
        EXPECT_FALSE(mDisplay->Choose3DByTest(nullptr)) << s.name;
    }
}

TEST_F(Choose3DTest, WithoutTheTestOptionNothingRuns) {
    ASSERT_EQ(Start(), RESULT_OK);
    EXPECT_FALSE(mDisplay->m3DTested);
    EXPECT_TRUE(mDisplay->mIs3D);
    EXPECT_FALSE(fs::exists(mFolder / "settings.reg"));
}

} // namespace
} // namespace Vell
