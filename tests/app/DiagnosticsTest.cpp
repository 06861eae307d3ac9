// Developer diagnostics: the frame-rate overlay's counting, the idle test, the developer keys that open the video
// statistics, the image report and the re-reading of tweakable constants, the image report's page and its safety,
// and the overlay as it lands on a presented frame (a golden picture, compared within a tolerance).
#include "engine/app/DevDiagnostics.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/ScreenSaverSettings.h"
#include "tests/app/AppTestSupport.h"
#include "engine/display/D3DInterface.h"
#include "engine/foundation/Common.h"
#include "engine/platform/SurfaceDevice.h"
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace VellTest {
namespace {

class Diagnostics : public AppFixture {
protected:
    void Key(std::uint32_t message, int key) { Send(message, static_cast<std::uintptr_t>(key), 1); }
    void Draw() { mApp->DrawDirtyStuff(); }
    DevDiagnostics& State() { return mApp->Diagnostics(); }
    std::string ReadReport() {
        std::ifstream in(mApp->mAppDataFolder + "_dump/imagelist.html");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(Diagnostics, FrameRateShowsZeroUntilAFullSecondWasCounted) {
    mApp->mDebugKeysEnabled = true;
    Key(WM_KEYDOWN, VK_F3);
    HandleAll();
    ASSERT_TRUE(mApp->mShowOverlay);
    for (int i = 0; i < 10; ++i) {
        Draw();
        EXPECT_EQ(State().mLastFps, 0);
        Advance(90);
    }
    ASSERT_NE(State().mOverlayImage, nullptr);
    EXPECT_EQ(State().mOverlayImage->mWidth, 50);
    // Ten passes after the one that started the count, in the second that ended at 1000 ms.
    Advance(100);
    Draw();
    EXPECT_EQ(State().mLastFps, 10);
    // Switching the overlay off and on again starts the count afresh.
    Key(WM_KEYDOWN, VK_F3);
    Key(WM_KEYDOWN, VK_F3);
    HandleAll();
    Advance(2000);
    Draw();
    EXPECT_EQ(State().mLastFps, 0);
}

// Beside the rate, the overlay shows what an update and a draw cost on average over the second just counted; an
// update's cost includes the scenes' smooth step that follows it.
TEST_F(Diagnostics, FrameTimeShowsTheAverageUpdateAndDrawOfTheLastSecond) {
    mHost->mOnUpdate = [this] { Advance(2); };
    mHost->mOnUpdateF = [this] { Advance(1); };
    mHost->mOnDraw = [this] { Advance(5); };
    mApp->mSmoothUpdateMode = true;
    mHost->mDrawsSomething = true;
    mApp->mDebugKeysEnabled = true;
    Key(WM_KEYDOWN, VK_F3);
    HandleAll();
    Draw();  // starts the count
    for (int i = 0; i < 400 && State().mLastFps == 0; ++i) {
        ASSERT_TRUE(mApp->DoUpdateFrames());
        mApp->RunCatchUpUpdates(1.0f, false);
        Draw();
    }
    EXPECT_GT(State().mLastFps, 0);
    EXPECT_NEAR(State().mLastUpdateMs, 3, 0.01);
    EXPECT_NEAR(State().mLastDrawMs, 5, 0.01);
    ASSERT_NE(State().mFrameTimeImage, nullptr);
}

TEST_F(Diagnostics, IdleTestFollowsTheScreenSaverSettingsAndTheLastInput) {
    ScreenSaverSettings settings{1, true, false};
    const ScreenSaverQuery previous = SetScreenSaverQuery([&] { return settings; });
    // A timeout of 1 or 2 seconds gives the smallest limit, one second.
    for (int timeout : {1, 2, 5}) {
        settings.mTimeoutSeconds = timeout;
        mApp->Diagnostics().mSettingsRead = false;
        mApp->CheckIdle(Now());
        EXPECT_EQ(State().mIdleLimitMs, timeout <= 2 ? 1000 : 3000) << timeout;
    }
    settings.mTimeoutSeconds = 2;
    State().mSettingsRead = false;
    mApp->mLastInputTime = Now();
    Advance(1000);
    mApp->CheckIdle(Now());
    EXPECT_FALSE(mApp->IsIdle());  // exactly the limit is not yet idle
    Advance(1);
    mApp->CheckIdle(Now());
    EXPECT_TRUE(mApp->IsIdle());
    EXPECT_FALSE(mApp->DoUpdateFrames());  // nothing moves while idle
    const int updates = mHost->mUpdates, draws = mHost->mDraws;
    Draw();
    EXPECT_EQ(mHost->mDraws, draws);
    EXPECT_EQ(mHost->mUpdates, updates);

    // Input ends the idle state and has everything drawn again.
    const int dirty = mHost->mMarkAllDirty;
    mApp->mLastInputTime = Now();
    Advance(100);
    mApp->CheckIdle(Now());
    EXPECT_FALSE(mApp->IsIdle());
    EXPECT_EQ(mHost->mMarkAllDirty, dirty + 1);
    Advance(2000);
    mApp->CheckIdle(Now());
    ASSERT_TRUE(mApp->IsIdle());
    settings.mRunning = true;  // a running screen saver keeps it idle whatever the input says
    mApp->mLastInputTime = Now();
    Advance(1);
    mApp->CheckIdle(Now());
    EXPECT_TRUE(mApp->IsIdle());
    // The settings are read again after ten seconds: a screen saver switched off ends the idle state.
    settings.mActive = false;
    Advance(10001);
    mApp->CheckIdle(Now());
    EXPECT_FALSE(mApp->IsIdle());

    // Full screen the test is skipped, and an idle state the game was switched out of in its window ends.
    settings.mActive = true;
    State().mSettingsRead = false;
    Advance(90000);
    mApp->CheckIdle(Now());
    ASSERT_TRUE(mApp->IsIdle());
    mApp->mIsWindowed = false;
    Advance(90000);
    mApp->CheckIdle(Now());
    EXPECT_FALSE(mApp->IsIdle());
    Advance(90000);
    mApp->CheckIdle(Now());
    EXPECT_FALSE(mApp->IsIdle());
    SetScreenSaverQuery(previous);
}

TEST_F(Diagnostics, DeveloperKeysOpenTheStatisticsTheReportAndTheTweakables) {
    std::vector<std::string> boxes;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request.mCaption + "|" + request.mText);
        return IDOK;
    });
    mApp->mDebugKeysEnabled = true;
    Key(WM_KEYDOWN, VK_F8);
    HandleAll();
    ASSERT_EQ(mApp->mMessages.size(), 1u);
    EXPECT_EQ(mApp->mMessages[0].second, "Video Stats");
    const std::string images = std::to_string(mApp->GetMemoryImageCount());
    EXPECT_EQ(mApp->mMessages[0].first,
              "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\nNum Images: " + images +
                  "\r\nNum Sounds: 0\r\nVideo Memory: 0/0 KB\r\nTexture Memory: 0 KB\r\nA8R8G8B8: 0 - 0 KB\r\n"
                  "A4R4G4B4: 0 - 0 KB\r\nR5G6B5: 0 - 0 KB\r\nPalette8: 0 - 0 KB\r\n");

    Key(WM_KEYDOWN, VK_SHIFT);
    Key(WM_KEYDOWN, VK_F11);
    Key(WM_KEYUP, VK_SHIFT);
    HandleAll();
    EXPECT_TRUE(std::filesystem::exists(mApp->mAppDataFolder + "_dump/imagelist.html"));

    // Alt+M re-reads the tweakable constants; with none run, the warning lists no file and the keys are let go.
    Key(WM_SYSKEYDOWN, VK_MENU);
    Key(WM_SYSKEYDOWN, 'M');
    HandleAll();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "MODVAL WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  none");
    EXPECT_FALSE(mHost->mKeyDown[VK_MENU]);
    SetMessageBoxHook(previous);
}

TEST_F(Diagnostics, ImageReportListsImagesLargestFirstWithEscapedPaths) {
    std::vector<std::unique_ptr<MemoryImage>> images;
    const auto add = [&](int w, int h, const std::string& path) {
        auto image = std::make_unique<MemoryImage>(mApp.get());
        image->Create(w, h);
        std::fill_n(image->GetPixels(), w * h, 0xFF336699u);
        image->MarkPixelsChanged();
        image->mFilePath = path;
        images.push_back(std::move(image));
    };
    ASSERT_EQ(mApp->GetMemoryImageCount(), 0u);  // the headless application holds no image of its own
    add(4, 4, "images/small.png");
    add(20, 10, "images/<b>&\"big\".png");
    images[0]->mIsVolatile = true;
    ASSERT_TRUE(mApp->DumpImages());
    const std::string html = ReadReport();

    EXPECT_EQ(html.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    EXPECT_NE(html.find("</B></FONT><BR>\nTotal Image Allocation: "), std::string::npos);
    EXPECT_NE(html.find("images/&lt;b&gt;&amp;&quot;big&quot;.png"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // The big image comes first, numbered 0.
    EXPECT_NE(html.find("<TR><TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=20 HEIGHT=10></A></TD>"
                        "<TD ALIGN=RIGHT>20 x 10<BR>800 bytes</TD><TD>mBits<BR>800</TD>"),
              std::string::npos);
    EXPECT_NE(html.find("<TD ALIGN=RIGHT>4 x 4<BR>64 bytes</TD><TD>mBits<BR>64</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>"
                        "<TD>&nbsp;</TD><TD>Volatile</TD>"),
              std::string::npos);
    EXPECT_NE(html.find("Total Image Allocation: 864 bytes<BR>"), std::string::npos);
    EXPECT_NE(html.find("<TR><TD>Totals</TD><TD>864</TD><TD>864</TD><TD>0</TD><TD>0</TD><TD>0</TD>"), std::string::npos);
    const std::string folder = mApp->mAppDataFolder + "_dump/";
    ImageLib::ImagePtr copy = ImageLib::GetPNGImage(folder + "img0000.png");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 20);
    EXPECT_EQ(copy->GetBits()[0], 0xFF336699u);
    ImageLib::ImagePtr thumb = ImageLib::GetJPEGImage(folder + "thumb0001.jpg");
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetWidth(), 64);
}

TEST_F(Diagnostics, ImageReportWithoutImagesHoldsOnlyTheFrame) {
    ASSERT_EQ(mApp->GetMemoryImageCount(), 0u);
    ASSERT_TRUE(mApp->DumpImages());
    const std::string html = ReadReport();
    const std::size_t total = html.find("Total Image Allocation: ");
    ASSERT_NE(total, std::string::npos);
    EXPECT_EQ(html.substr(total),
              "Total Image Allocation: 0 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TR><TD>Totals</TD>"
              "<TD>0</TD><TD>0</TD><TD>0</TD><TD>0</TD><TD>0</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>"
              "<TD>&nbsp;</TD><TD>0</TD><TD>0</TD><TD>0</TD><TD>&nbsp;</TD></TR></TABLE></CENTER></BODY></HTML>");
}

// The report deletes and writes only inside the application-data folder: a link in place of its folder, or inside
// the old folder, is removed as a link and what it pointed at survives.
TEST_F(Diagnostics, ImageReportNeverFollowsLinksOutOfItsFolder) {
    const std::filesystem::path outside = mFolder / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "precious.txt") << "keep";
    const std::filesystem::path dump = mApp->mAppDataFolder + "_dump";
    std::filesystem::create_directory_symlink(outside, dump);
    ASSERT_TRUE(mApp->DumpImages());
    EXPECT_FALSE(std::filesystem::is_symlink(dump));
    EXPECT_TRUE(std::filesystem::exists(outside / "precious.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside / "imagelist.html"));

    std::filesystem::create_directory_symlink(outside, dump / "inner");
    ASSERT_TRUE(mApp->DumpImages());
    EXPECT_TRUE(std::filesystem::exists(outside / "precious.txt"));

    // Without an absolute application-data folder nothing is deleted or written.
    mApp->mAppDataFolder = "relative/";
    EXPECT_FALSE(mApp->DumpImages());
    ASSERT_FALSE(mApp->mMessages.empty());
    EXPECT_EQ(mApp->mMessages.back().second, "Image Report");
}

// The statistics and the report read the real display: its device's video memory, and the textures the 3-D side
// made for a picture drawn through it.
TEST(DiagnosticsOnSdl, VideoStatisticsAndImageReportShowTheDisplaysFigures) {
    const auto folder = TempFolder("videostats");
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        TestApp app;
        StartOnSdl(app, folder);
        ASSERT_TRUE(app.Is3DAccelerated());
        std::unique_ptr<MemoryImage> sprite = app.GetDisplay()->CreateImage();
        ASSERT_TRUE(sprite->Create(100, 50));
        std::fill_n(sprite->GetPixels(), 100 * 50, 0x80FF8040u);
        sprite->MarkPixelsChanged();
        Graphics g(app.GetDisplay()->GetScreenImage());
        g.DrawImage(sprite.get(), 10, 10);
        app.Redraw();
        ASSERT_NE(sprite->mD3DData, nullptr);
        const std::uint64_t textureBytes = sprite->mD3DData->byteSize;
        EXPECT_GE(textureBytes, 100u * 50u * 4u);
        ASSERT_EQ(sprite->mD3DData->format, static_cast<std::uint32_t>(TEXFMT_A8R8G8B8));

        app.ShowVideoStats();
        ASSERT_EQ(app.mMessages.size(), 1u);
        std::istringstream lines(app.mMessages[0].first);
        std::map<std::string, std::string> figures;
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos) figures[line.substr(0, colon)] = line.substr(colon + 2);
        }
        // The simulated card's memory, less what the display's surfaces in video memory take.
        std::uint64_t total = 0, free = 0;
        ASSERT_TRUE(app.GetDisplay()->GetVideoMemory(total, free));
        EXPECT_EQ(total, SurfaceMachine::Get().VideoMemory());
        EXPECT_EQ(figures["Video Memory"], CommaSeparate(static_cast<int>((total - free) / 1024)) + "/" +
                                               CommaSeparate(static_cast<int>(total / 1024)) + " KB");
        EXPECT_NE(figures["Video Memory"], "0/0 KB");
        // Only the sprite has textures.
        const std::string kb = CommaSeparate(static_cast<int>(textureBytes / 1024)) + " KB";
        EXPECT_EQ(figures["Texture Memory"], kb);
        EXPECT_EQ(figures["A8R8G8B8"], "1 - " + kb);
        EXPECT_EQ(figures["R5G6B5"], "0 - 0 KB");

        ASSERT_TRUE(app.DumpImages());
        std::ifstream in(app.mAppDataFolder + "_dump/imagelist.html");
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(html.find("<TD>Texture<BR>A8R8G8B8<BR>" + CommaSeparate(static_cast<int>(textureBytes)) + "</TD>"),
                  std::string::npos);
    }
    SetTickSource(nullptr);
    std::filesystem::remove_all(folder);
}

// The overlay as it lands in the presented frame, on a display started on the dummy video driver.
TEST(DiagnosticsOnSdl, OverlayInThePresentedFrameMatchesTheGoldenPicture) {
    const auto folder = TempFolder("overlay");
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ManualTickSource clock;
    clock.AdvanceMillis(5000);
    SetTickSource(&clock);
    {
        TestApp app;
        StartOnSdl(app, folder);
        Image* screen = app.GetDisplay()->GetScreenImage();
        ASSERT_NE(screen, nullptr);
        Graphics g(screen);
        g.SetColor(Color(40, 60, 90));
        g.FillRect(0, 0, 800, 600);
        app.mShowOverlay = true;
        app.mOverlayKind = 1;
        app.GetWidgetManager()->mLastMouseX = 412;
        app.GetWidgetManager()->mLastMouseY = 37;
        ASSERT_TRUE(app.DrawDirtyStuff());
        app.TakeScreenshot();

        const std::string shot = app.mAppDataFolder + "_screenshots/image1.png";
        ImageLib::ImagePtr frame = ImageLib::LoadImageFile(shot, false);
        ASSERT_NE(frame, nullptr) << shot;
        ASSERT_EQ(frame->GetWidth(), 800);
        ASSERT_EQ(frame->GetHeight(), 600);
        const std::string golden = std::string(VELL_TEST_DATA_DIR "/app/overlay_mouse.png");
        const char* update = std::getenv("VELL_UPDATE_GOLDEN");
        if (update && *update == '1') {
            ASSERT_TRUE(ImageLib::WritePNGImage(golden, *frame));
        } else {
            ImageLib::ImagePtr expected = ImageLib::GetPNGImage(golden);
            ASSERT_NE(expected, nullptr) << "missing reference " << golden;
            int differing = 0;
            for (int i = 0; i < 800 * 600; ++i) {
                const std::uint32_t a = frame->GetBits()[i], e = expected->GetBits()[i];
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) > 8) {
                        ++differing;
                        break;
                    }
            }
            // Glyph shapes may differ a little with the font the system finds; the box and its place may not.
            if (differing > 30) ImageLib::WritePNGImage("overlay_mouse.actual.png", *frame);
            EXPECT_LE(differing, 30) << "see overlay_mouse.actual.png";
        }
        // The box: opaque black, 50 pixels wide, 10 pixels from the right and bottom edges.
        const DevDiagnostics& state = app.Diagnostics();
        const int height = state.mOverlayImage->mHeight;
        EXPECT_EQ(frame->GetBits()[(600 - 10 - height) * 800 + 800 - 60] & 0xFFFFFF, 0u);
        EXPECT_EQ(frame->GetBits()[(600 - 11) * 800 + 800 - 11] & 0xFFFFFF, 0u);
        EXPECT_NE(frame->GetBits()[(600 - 9) * 800 + 800 - 9] & 0xFFFFFF, 0u);
        EXPECT_NE(frame->GetBits()[(600 - 11) * 800 + 800 - 61] & 0xFFFFFF, 0u);
    }
    SetTickSource(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace VellTest
