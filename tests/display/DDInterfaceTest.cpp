/*
 * Starts displays on a simulated desktop and checks what Init leaves behind: surfaces, pixel
 * layout, lookup tables, frame timing, letterbox, 3-D answers, error text and result codes. Most
 * tests go through the fixture's Start, which sets a 1024 x 768 desktop, builds a DDInterface with
 * a null presenter and runs Init. Full-screen and failure tests build the display by hand, because
 * they choose another desktop, set a field or arm a failure before Init reads it. The simulated
 * machine and the host mApp outlive the displays, so loops have to put back what an earlier round
 * changed there.
 */
#include "engine/display/DDInterface.h"

#include "tests/display/DisplayFixture.h"

namespace Vell {
namespace {

using DDInterfaceTest = DisplayTest;

TEST_F(DDInterfaceTest, WindowedStartBuildsSurfacesAndScreenImage) {
    ASSERT_EQ(Start(32), RESULT_OK) << mDisplay->mErrorString;
    EXPECT_TRUE(mDisplay->mInitialized);
    // The primary spans the whole 1024-wide desktop even when the window is only 800 wide.
    EXPECT_EQ(mDisplay->GetPrimarySurface()->Width(), 1024);
    ASSERT_TRUE(mDisplay->GetScreenImage());
    EXPECT_EQ(mDisplay->GetScreenImage()->mWidth, 800);
    // The screen image wraps the draw surface itself, so drawing into the image needs no copy to
    // reach it.
    EXPECT_EQ(mDisplay->GetScreenImage()->mSurface.get(), mDisplay->GetDrawSurface());
    EXPECT_EQ(mDisplay->mPresentationRect, Rect(0, 0, 800, 600));
    EXPECT_EQ(mApp.mLetterboxRect, Rect(0, 0, 800, 600));
    EXPECT_EQ(mDisplay->mRedShift, 16);
    EXPECT_EQ(mDisplay->mGreenBits, 8);
    EXPECT_TRUE(gDisplayRedOrder);
}

TEST_F(DDInterfaceTest, A565DisplayDerivesItsLayoutAndTables) {
    ASSERT_EQ(Start(16), RESULT_OK);
    const DDInterface& d = *mDisplay;
    EXPECT_EQ(d.mRGBBits, 16);
    EXPECT_EQ(d.mRedMask, 0xF800u);
    EXPECT_EQ(d.mGreenMask, 0x07E0u);
    EXPECT_EQ(d.mBlueMask, 0x001Fu);
    EXPECT_EQ(d.mRedShift, 11);
    EXPECT_EQ(d.mGreenShift, 5);
    EXPECT_EQ(d.mBlueShift, 0);
    EXPECT_EQ(d.mRedBits, 5);
    EXPECT_EQ(d.mGreenBits, 6);
    // Two 5-bit values add up to at most 31 + 31 = 62, so 63 entries cover each possible sum;
    // 6-bit green needs 63 + 63 + 1 = 127.
    EXPECT_EQ(d.mRedClamp.size(), 63u);
    EXPECT_EQ(d.mGreenClamp.size(), 127u);
    EXPECT_EQ(d.mRedTable[255], 0xF800);
    // The table scales an 8-bit level and puts it in its field: 128 * 31 / 255 is 15.56, cut to
    // 15, and 15 << 11 is 0x7800. A plain shift by three would give 16, or 0x8000.
    EXPECT_EQ(d.mRedTable[128], 0x7800);
}

TEST_F(DDInterfaceTest, ADesktopOfNeither16Nor32BitsIsRefusedFirst) {
    EXPECT_EQ(Start(24), RESULT_INVALID_COLORDEPTH);
    // The refusal leaves neither surface behind, although the error text names the primary as the
    // step that stopped.
    EXPECT_FALSE(mDisplay->GetPrimarySurface());
    EXPECT_FALSE(mDisplay->GetDrawSurface());
    EXPECT_EQ(mDisplay->mErrorString, "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT");
    // Redraw has to cope with a display whose Init failed, and report false.
    EXPECT_FALSE(mDisplay->Redraw());
}

TEST_F(DDInterfaceTest, RefreshRatesAreClampedAndFlagged) {
    struct Case {
        int hz;
        int rate;
        int period;
        bool unreliable;
    };
    // Rates are held to 60..100 Hz and the period is 1000 / rate in whole milliseconds, so 75
    // gives 13. The flag goes up when the rate had to be changed, even by one as for 59.
    const Case cases[] = {{0, 60, 16, true}, {120, 100, 10, true}, {75, 75, 13, false}, {59, 60, 16, true}};
    for (const Case& c : cases) {
        SurfaceMachine::Get().SetRefreshRate(c.hz);
        // The flag sits in the host, which Start does not rebuild; without this the true left by
        // 120 Hz could still stand in the 75 Hz round.
        mApp.mRefreshUnreliable = false;
        ASSERT_EQ(Start(32), RESULT_OK);
        EXPECT_EQ(mDisplay->mRefreshRate, c.rate) << c.hz;
        EXPECT_EQ(mDisplay->mMillisecondsPerFrame, c.period) << c.hz;
        EXPECT_EQ(mApp.mRefreshUnreliable, c.unreliable) << c.hz;
    }
}

TEST_F(DDInterfaceTest, FullScreenModeAndLetterbox) {
    SurfaceMachine::Get().SetDesktop({1680, 1050, 32});
    mApp.mFullScreenBits = 32;
    mDisplay = std::make_unique<DDInterface>(&mApp);
    mDisplay->SetPresenter(CreateNullSurfacePresenter());
    ASSERT_EQ(mDisplay->Init(nullptr, false), RESULT_OK);
    EXPECT_FALSE(mDisplay->mIsWidescreen);
    // Without 3-D the desktop is switched to the application's own 800 x 600.
    EXPECT_EQ(SurfaceMachine::Get().Desktop(), (DisplayMode{800, 600, 32}));
    ASSERT_TRUE(mDisplay->mSecondarySurface);

    // With 3-D wished for, a wider desktop is kept and the frame shown at full height between bars.
    mDisplay.reset();
    SurfaceMachine::Get().SetDesktop({1680, 1050, 32});
    mDisplay = std::make_unique<DDInterface>(&mApp);
    mDisplay->SetPresenter(CreateNullSurfacePresenter());
    // Has to come between construction and Init, which picks the display mode by it.
    mDisplay->mIs3D = true;
    EXPECT_EQ(mDisplay->Init(nullptr, false), RESULT_OK);
    EXPECT_TRUE(mDisplay->mIsWidescreen);
    EXPECT_EQ(mDisplay->mDisplayWidth, 1680);
    // The frame grows by 1050 / 600 = 1.75, so 800 becomes 1400, and the 280 columns left over
    // split into two bars of 140.
    EXPECT_EQ(mDisplay->mPresentationRect, Rect(140, 0, 1400, 1050));
    EXPECT_EQ(mDisplay->GetPrimarySurface()->PixelAt(0, 0), 0u);
    EXPECT_TRUE(mDisplay->mInitialized);
}

// Full screen keeps 32 bits where the desktop has them; 16 bits only where the desktop itself is 16-bit.
TEST_F(DDInterfaceTest, FullScreenKeepsTheDesktopsDepth) {
    mApp.mFullScreenBits = 16;
    for (const int desktopBits : {32, 16}) {
        // A full-screen display restores its desktop when destroyed, so the old one goes first;
        // otherwise the 32-bit mode would come back over the 16-bit one set next.
        mDisplay.reset();
        SurfaceMachine::Get().SetDesktop({1024, 768, desktopBits});
        mDisplay = std::make_unique<DDInterface>(&mApp);
        mDisplay->SetPresenter(CreateNullSurfacePresenter());
        ASSERT_EQ(mDisplay->Init(nullptr, false), RESULT_OK) << desktopBits;
        EXPECT_EQ(mDisplay->GetPrimarySurface()->Format().bitsPerPixel, desktopBits);
        EXPECT_EQ(mDisplay->mRGBBits, desktopBits);
    }
}

TEST_F(DDInterfaceTest, FailingStepsGiveTheirResultCodes) {
    struct Case {
        SurfaceStep step;
        // How many calls of the step succeed before one fails: for CreateSurface, 0 stops the
        // primary, 1 the draw surface and 3 the cursor area.
        int skip;
        bool windowed;
        DisplayResult result;
        const char* error;
    };
    const Case cases[] = {
        {SurfaceStep::Create, 0, true, RESULT_DD_CREATE_FAIL, "DirectDrawCreateEx: DSERR_GENERIC"},
        {SurfaceStep::CreateSurface, 0, true, RESULT_SURFACE_FAIL, "CreateSurface Windowed Primary: E_OUTOFMEMORY"},
        {SurfaceStep::CreateSurface, 1, true, RESULT_SURFACE_FAIL,
         "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"},
        {SurfaceStep::CreateSurface, 3, true, RESULT_SURFACE_FAIL, "CreateSurface NewCursorArea: E_OUTOFMEMORY"},
        {SurfaceStep::Clipper, 0, true, RESULT_FAIL, "CreateClipper Windowed: E_OUTOFMEMORY"},
        {SurfaceStep::CooperativeLevel, 0, false, RESULT_EXCLUSIVE_FAIL,
         "SetCooperativeLevel FullScreen: E_OUTOFMEMORY"},
        {SurfaceStep::DisplayMode, 0, false, RESULT_DISPCHANGE_FAIL, "SetDisplayMode FullScreen: E_OUTOFMEMORY"},
    };
    for (const Case& c : cases) {
        mDisplay.reset();
        SurfaceMachine::Get().Reset();
        // DDERR_GENERIC shares its value with DSERR_GENERIC, and DDERR_OUTOFMEMORY with
        // E_OUTOFMEMORY, which is why the expected texts carry the other names.
        SurfaceMachine::Get().FailStep(c.step, c.step == SurfaceStep::Create ? DDERR_GENERIC : DDERR_OUTOFMEMORY,
                                       c.skip);
        mApp.mFullScreenBits = 32;
        mDisplay = std::make_unique<DDInterface>(&mApp);
        mDisplay->SetPresenter(CreateNullSurfacePresenter());
        EXPECT_EQ(mDisplay->Init(nullptr, c.windowed), c.result) << c.error;
        EXPECT_EQ(mDisplay->mErrorString, c.error);
        EXPECT_FALSE(mDisplay->mInitialized);
    }
}

TEST_F(DDInterfaceTest, ResultNames) {
    EXPECT_STREQ(DDInterface::ResultToString(0), "RESULT_OK");
    EXPECT_STREQ(DDInterface::ResultToString(6), "RESULT_INVALID_COLORDEPTH");
    // Codes just outside 0..6, on either side, still give a printable name.
    EXPECT_STREQ(DDInterface::ResultToString(7), "RESULT_UNKNOWN");
    EXPECT_STREQ(DDInterface::ResultToString(-1), "RESULT_UNKNOWN");
}

TEST_F(DDInterfaceTest, TheCapabilityTestRunsOncePerDisplay) {
    mApp.mTest3D = true;
    ASSERT_EQ(Start(32), RESULT_OK);
    EXPECT_TRUE(mDisplay->m3DTested);
    // Passing the test only makes 3-D available; it does not switch it on.
    EXPECT_FALSE(mDisplay->mIs3D);
    EXPECT_TRUE(mDisplay->Is3DSupported()); // the software renderer passes every check
    EXPECT_FALSE(mDisplay->Choose3DByTest(nullptr));
    ASSERT_EQ(mDisplay->Init(nullptr, true), RESULT_OK);
}

// A failure text rules out both answers, while a warning alone takes away only the recommendation:
// "Slow card." leaves 3-D supported but not recommended.
TEST_F(DDInterfaceTest, ThreeDSupportFollowsTheTestsFailureAndWarning) {
    ASSERT_EQ(Start(32), RESULT_OK);
    const struct {
        bool tested;
        const char* failure;
        const char* warning;
        bool supported, recommended;
    } cases[] = {
        {false, "", "", false, false}, // no test, no answer
        {true, "", "", true, true},
        {true, "", "Slow card.", true, false},
        {true, "Not enough video memory.", "", false, false},
        {true, "Not enough video memory.", "Slow card.", false, false},
    };
    for (const auto& c : cases) {
        mDisplay->m3DTested = c.tested;
        mDisplay->m3DTestFailure = c.failure;
        mDisplay->m3DTestWarning = c.warning;
        EXPECT_EQ(mDisplay->Is3DSupported(), c.supported) << c.failure << "/" << c.warning;
        EXPECT_EQ(mDisplay->Is3DRecommended(), c.recommended) << c.failure << "/" << c.warning;
    }
}

TEST_F(DDInterfaceTest, ImagesRegisterWithTheDisplay) {
    ASSERT_EQ(Start(32), RESULT_OK);
    // Counted relative to this, since the display may already hold images of its own, such as the
    // screen image.
    const size_t before = mDisplay->GetImageCount();
    {
        DDImage image(mDisplay.get());
        EXPECT_EQ(mDisplay->GetImageCount(), before + 1);
        DDImage byDefault;
        EXPECT_EQ(byDefault.mDDInterface, mDisplay.get());
    }
    EXPECT_EQ(mDisplay->GetImageCount(), before);
}

TEST(DisplayMath, RatiosAndVideoMemory) {
    EXPECT_TRUE(RatioIsGreater(Fraction(16, 10), Fraction(4, 3)));
    EXPECT_FALSE(RatioIsGreater(Fraction(4, 3), Fraction(4, 3)));
    EXPECT_FALSE(RatioIsGreater(Fraction(5, 4), Fraction(4, 3)));
    // The desktop's own bytes are added before dividing: 8 MB + 1024 * 768 * 2 bytes (1.5 MB) is
    // 9.5, cut to 9.
    EXPECT_EQ(DDInterface::VideoMemoryMegabytes(16, 1024, 768, 8388608), 9);
    // 4 GB of video memory and a desktop: a 32-bit sum would wrap to a handful of megabytes.
    EXPECT_EQ(DDInterface::VideoMemoryMegabytes(32, 1920, 1080, uint64_t(4) << 30), 4096 + 7);
}

} // namespace
} // namespace Vell
