/*
 * Checks the emulated drawing surfaces and the presenters that bring them to a window. The tests
 * steer a shared SurfaceMachine, which holds the desktop mode, the video memory size and the
 * failures to inject, while a SurfaceDevice made on it creates the surfaces. Pixels go in through
 * Lock, where rows are stepped by pitch, and come back through PixelAt, LastFrame or a read of the
 * test window. Because the machine outlives each device, it is reset around every test. The
 * longest test compares a scaled window, updated by parts, with an unscaled one that is always
 * redrawn whole.
 */
#include "engine/platform/SurfaceDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/platform/SurfacePresenter.h"
#include "engine/platform/sdl/SdlTestWindow.h"

namespace Vell {
namespace {

class SurfaceDeviceTest : public ::testing::Test {
protected:
    // The reset comes before Create, so a desktop depth or a pending failure left by another test
    // cannot reach the new device. If Create fails, the ASSERT keeps the test body from running
    // with a null mDevice.
    void SetUp() override {
        SurfaceMachine::Get().Reset();
        mDevice = SurfaceDevice::Create();
        ASSERT_TRUE(mDevice);
    }
    // mDevice is still alive here unless the test released it: gtest destroys the fixture after
    // TearDown, so the device's destructor runs on a machine already reset.
    void TearDown() override { SurfaceMachine::Get().Reset(); }

    // A function that returns a value cannot use ASSERT, so a failed creation is recorded and the
    // caller still gets whatever pointer is in s.
    std::shared_ptr<Surface> Offscreen(int w, int h) {
        std::shared_ptr<Surface> s;
        EXPECT_EQ(mDevice->CreateSurface({kSurfaceOffscreen | kSurfaceSystemMemory, w, h}, s), DD_OK);
        return s;
    }
    // Copies only the first BytesPerPixel bytes of value, which on a little-endian machine are its
    // low ones: 0xF800 fills a 16-bit pixel whole. The surface must not be locked by the caller,
    // and a failed ASSERT leaves this helper only, not the test.
    static void Fill(Surface& s, uint32_t value) {
        LockedSurface l;
        ASSERT_EQ(s.Lock(l), DD_OK);
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x)
                std::memcpy(l.bits + y * l.pitch + x * l.format.BytesPerPixel(), &value, l.format.BytesPerPixel());
        s.Unlock();
    }
    // Nothing checks x and y against the surface, so callers have to stay inside it. Each call
    // takes and releases its own lock.
    static void Put(Surface& s, int x, int y, uint32_t value) {
        LockedSurface l;
        ASSERT_EQ(s.Lock(l), DD_OK);
        std::memcpy(l.bits + y * l.pitch + x * l.format.BytesPerPixel(), &value, l.format.BytesPerPixel());
        s.Unlock();
    }

    std::unique_ptr<SurfaceDevice> mDevice;
};

TEST_F(SurfaceDeviceTest, SurfacesTakeTheDesktopFormatAndLockWithPaddedPitch) {
    struct Case {
        int depth;
        SurfaceFormat format;
    };
    // The desktop changes after the device was made, so this also shows that new surfaces take the
    // depth in force at their creation.
    for (Case c : {Case{32, kFormatX8R8G8B8}, Case{16, kFormatR5G6B5}, Case{24, kFormatR8G8B8}}) {
        SurfaceMachine::Get().SetDesktop({1024, 768, c.depth});
        std::shared_ptr<Surface> primary;
        ASSERT_EQ(mDevice->CreateSurface({kSurfacePrimary}, primary), DD_OK);
        EXPECT_EQ(primary->Width(), 1024);
        auto s = Offscreen(33, 7);
        LockedSurface l;
        ASSERT_EQ(s->Lock(l), DD_OK);
        EXPECT_EQ(l.format, c.format) << c.depth;
        EXPECT_EQ(l.width, 33);
        // The pitch must be strictly larger than the row, here 132, 66 and 99 bytes for the three
        // depths, so that code stepping rows by width times pixel size goes visibly wrong in
        // tests.
        EXPECT_GT(l.pitch, 33 * c.format.BytesPerPixel());
        // The refused second lock must not count: one Unlock succeeds, and the next already finds
        // nothing locked.
        EXPECT_EQ(s->Lock(l), DDERR_SURFACEBUSY);
        EXPECT_EQ(s->Unlock(), DD_OK);
        EXPECT_EQ(s->Unlock(), DDERR_NOTLOCKED);
    }
}

TEST_F(SurfaceDeviceTest, BltCopiesStretchesAndKeys) {
    auto src = Offscreen(2, 2);
    Put(*src, 0, 0, 0x111111);
    Put(*src, 1, 0, 0x222222);
    Put(*src, 0, 1, 0x333333);
    Put(*src, 1, 1, 0x444444);
    auto dst = Offscreen(4, 4);
    Fill(*dst, 0xABCDEF);

    SurfaceRect to{0, 0, 4, 4};
    ASSERT_EQ(dst->Blt(&to, src.get(), nullptr, kBltWait), DD_OK);
    const uint32_t stretched[4][4] = {{0x111111, 0x111111, 0x222222, 0x222222},
                                      {0x111111, 0x111111, 0x222222, 0x222222},
                                      {0x333333, 0x333333, 0x444444, 0x444444},
                                      {0x333333, 0x333333, 0x444444, 0x444444}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst->PixelAt(x, y), stretched[y][x]) << x << "," << y;

    Fill(*dst, 0xABCDEF);
    src->SetColorKey(0xFF222222); // the unused top byte does not take part in the comparison
    // Right and bottom are exclusive, so this covers pixels 1 and 2 each way, one for each source
    // pixel. Pixel (2,1) takes source (1,0), which matches the key, and therefore keeps the fill
    // colour.
    SurfaceRect one{1, 1, 3, 3};
    ASSERT_EQ(dst->Blt(&one, src.get(), nullptr, kBltWait | kBltKeySource), DD_OK);
    EXPECT_EQ(dst->PixelAt(1, 1), 0x111111u);
    EXPECT_EQ(dst->PixelAt(2, 1), 0xABCDEFu);
    EXPECT_EQ(dst->PixelAt(2, 2), 0x444444u);
    EXPECT_EQ(dst->PixelAt(0, 0), 0xABCDEFu);
}

TEST_F(SurfaceDeviceTest, BltRejectsBadRectanglesUnlessClipped) {
    auto src = Offscreen(8, 8);
    Fill(*src, 0x00FF00);
    auto dst = Offscreen(8, 8);
    struct Case {
        SurfaceRect dst, src;
        SurfaceResult result;
    };
    // In turn: a target starting left of the surface, a source one column too wide, a target of
    // zero width, and a valid copy between different places.
    const Case cases[] = {
        {{-2, 0, 6, 8}, {0, 0, 8, 8}, DDERR_INVALIDRECT},
        {{0, 0, 8, 8}, {0, 0, 9, 8}, DDERR_INVALIDRECT},
        {{0, 0, 0, 8}, {0, 0, 8, 8}, DDERR_INVALIDRECT},
        {{2, 2, 6, 6}, {4, 4, 8, 8}, DD_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(dst->Blt(&c.dst, src.get(), &c.src, kBltWait), c.result);

    ASSERT_EQ(mDevice->AttachClipper(*dst), DD_OK);
    // Overhangs the surface by 4 pixels at the left and top. The first case above was refused for
    // such an overhang; with a clipper attached the call succeeds.
    SurfaceRect partly{-4, -4, 4, 4};
    EXPECT_EQ(dst->Blt(&partly, src.get(), nullptr, kBltWait), DD_OK);
    EXPECT_EQ(dst->PixelAt(3, 3), 0x00FF00u);
}

TEST_F(SurfaceDeviceTest, LockedAndLostSurfacesRefuseBlits) {
    auto src = Offscreen(4, 4);
    auto dst = Offscreen(4, 4);
    LockedSurface l;
    ASSERT_EQ(src->Lock(l), DD_OK);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, kBltWait), DDERR_SURFACEBUSY);
    src->Unlock();
    // Loss sticks to each surface until its own Restore, which is why both are restored before the
    // blit can work again.
    mDevice->LoseSurfaces();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, kBltWait), DDERR_SURFACELOST);
    EXPECT_EQ(src->Lock(l), DDERR_SURFACELOST);
    src->Restore();
    dst->Restore();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, kBltWait), DD_OK);
}

TEST_F(SurfaceDeviceTest, FullScreenModesFlipAndRestoreTheDesktop) {
    // The order matters: a mode change is refused until the exclusive level is held, and even then
    // only a supported size is taken.
    EXPECT_EQ(mDevice->SetDisplayMode(800, 600, 16), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(mDevice->SetCooperativeLevel(true), DD_OK);
    EXPECT_EQ(mDevice->SetDisplayMode(801, 600, 16), DDERR_UNSUPPORTEDMODE);
    ASSERT_EQ(mDevice->SetDisplayMode(800, 600, 16), DD_OK);
    std::shared_ptr<Surface> primary;
    ASSERT_EQ(mDevice->CreateSurface({kSurfacePrimary | kSurfaceFlipChain}, primary), DD_OK);
    EXPECT_EQ(primary->Format(), kFormatR5G6B5);
    ASSERT_TRUE(primary->BackBuffer());
    // Taking the flag also clears it. This drops changes noted so far, so the next two checks see
    // only the drawing on the back buffer, which leaves the screen alone, and then the flip.
    mDevice->TakeScreenChanged();
    Fill(*primary->BackBuffer(), 0xF800);
    EXPECT_FALSE(mDevice->TakeScreenChanged());
    ASSERT_EQ(primary->Flip(), DD_OK);
    EXPECT_TRUE(mDevice->TakeScreenChanged());
    EXPECT_EQ(primary->PixelAt(10, 10), 0xF800u);
    // After the flip the back buffer no longer holds the picture just drawn, so the next frame
    // cannot build on it.
    EXPECT_EQ(primary->BackBuffer()->PixelAt(10, 10), 0u);
    auto plain = Offscreen(4, 4);
    EXPECT_EQ(plain->Flip(), DDERR_NOTFLIPPABLE);
    // Destroying the device has to bring back the desktop mode in place before the switch to
    // 800x600.
    mDevice.reset();
    EXPECT_EQ(SurfaceMachine::Get().Desktop(), (DisplayMode{1024, 768, 32}));
}

TEST_F(SurfaceDeviceTest, InjectedFailuresHitTheChosenCall) {
    // The last argument is the number of calls to let through first: the first creation succeeds,
    // the second fails and the third succeeds again, so a failure is used up once it hits. The
    // failing call also has to clear s, which still held the first surface.
    SurfaceMachine::Get().FailStep(SurfaceStep::CreateSurface, DDERR_OUTOFMEMORY, 1);
    std::shared_ptr<Surface> s;
    EXPECT_EQ(mDevice->CreateSurface({kSurfaceOffscreen, 4, 4}, s), DD_OK);
    EXPECT_EQ(mDevice->CreateSurface({kSurfaceOffscreen, 4, 4}, s), DDERR_OUTOFMEMORY);
    EXPECT_FALSE(s);
    EXPECT_EQ(mDevice->CreateSurface({kSurfaceOffscreen, 4, 4}, s), DD_OK);
    SurfaceMachine::Get().SetRefreshRate(0);
    int hz = -1;
    EXPECT_NE(mDevice->GetMonitorFrequency(hz), DD_OK);
    // Without a count the very next call fails. Create then returns null and gives the reason
    // through its optional pointer.
    SurfaceMachine::Get().FailStep(SurfaceStep::Create, DDERR_NODIRECTDRAWHW);
    SurfaceResult r = DD_OK;
    EXPECT_FALSE(SurfaceDevice::Create(&r));
    EXPECT_EQ(r, DDERR_NODIRECTDRAWHW);
}

TEST_F(SurfaceDeviceTest, VideoMemoryBeyondFourGigabytesIsReported) {
    // The value is widened before the shift, since 6 << 30 does not fit in an int. Cut to 32 bits,
    // 6 GiB would read as 2 GiB.
    SurfaceMachine::Get().SetVideoMemory(uint64_t(6) << 30);
    std::shared_ptr<Surface> s;
    ASSERT_EQ(mDevice->CreateSurface({kSurfaceOffscreen | kSurfaceVideoMemory, 256, 256}, s), DD_OK);
    uint64_t total = 0, free = 0;
    ASSERT_EQ(mDevice->GetAvailableVidMem(total, free), DD_OK);
    EXPECT_EQ(total, uint64_t(6) << 30);
    // The surface in s is held during the query and has to be counted. At 256x256 it needs only a
    // small part of a gigabyte, so the free amount lies between 5 and 6 GiB.
    EXPECT_LT(free, total);
    EXPECT_GT(free, uint64_t(5) << 30);
}

TEST_F(SurfaceDeviceTest, PresentersKeepTheLastFrameInEveryFormat) {
    for (int depth : {32, 16}) {
        SurfaceMachine::Get().SetDesktop({1024, 768, depth});
        auto s = Offscreen(20, 10);
        Fill(*s, depth == 32 ? 0x00FF8000u : 0xFC00u); // orange, in each format
        std::unique_ptr<SurfacePresenter> presenters[] = {CreateNullSurfacePresenter(),
                                                          CreateSdlSurfacePresenter(nullptr, "test", 20, 10)};
        for (auto& presenter : presenters) {
            ASSERT_TRUE(presenter);
            std::vector<uint32_t> frame;
            int w = 0, h = 0;
            EXPECT_FALSE(presenter->LastFrame(frame, w, h));
            // The region's right and bottom are exclusive, giving a frame of 12 - 2 by 7 - 2
            // pixels.
            ASSERT_TRUE(presenter->Present(s, {2, 2, 12, 7}));
            ASSERT_TRUE(presenter->LastFrame(frame, w, h));
            EXPECT_EQ(w, 10);
            EXPECT_EQ(h, 5);
            // LastFrame gives 32-bit pixels with the top byte set. In 0xFC00 red is 31 of 31 and
            // becomes 255; green is 32 of 63, and repeating its high bits gives 32 * 4 + 2 = 130,
            // or 0x82.
            EXPECT_EQ(frame[0], depth == 32 ? 0xFFFF8000u : 0xFFFF8200u);
        }
        // No copy of each frame is kept: the frame is read from its surface, and goes with it.
        s.reset();
        for (auto& presenter : presenters) {
            std::vector<uint32_t> frame;
            int w = 0, h = 0;
            EXPECT_FALSE(presenter->LastFrame(frame, w, h));
        }
    }
}

// A window of another size shows the frame scaled to fit, centred, each window pixel taking its nearest frame
// pixel; presents of parts only must leave it showing exactly that of the whole current frame, at any scale.
TEST_F(SurfaceDeviceTest, ScaledPartialPresentsShowTheWholeFrameScaled) {
    constexpr int kWidth = 20, kHeight = 15;
    // The frame starts at (1,2) and ends before (21,17) in a 23x19 surface, so mixing up surface
    // and frame coordinates shows as a shift, and changes can lie partly outside the frame yet
    // inside the surface.
    const SurfaceRect region{1, 2, 1 + kWidth, 2 + kHeight}; // the frame within its surface
    // Each a frame of changes, in surface coordinates: corners, whole edge rows and columns, overlaps, and parts
    // reaching past the frame.
    const std::vector<std::vector<SurfaceRect>> changes = {
        {{1, 2, 2, 3}},
        {{20, 16, 21, 17}, {1, 16, 4, 17}},
        {{1, 2, 2, 17}, {20, 2, 21, 17}},
        {{1, 2, 21, 3}, {1, 16, 21, 17}},
        {{5, 5, 12, 9}, {9, 7, 16, 14}},
        {{0, 0, 4, 4}, {18, 14, 22, 19}},
        {{7, 3, 8, 4}, {11, 11, 13, 12}},
    };
    for (int depth : {32, 16}) {
        // The same size, magnified by 2, by 1.6 with bars above and below, by a ratio with bars at the sides, and
        // shrunk.
        for (const auto& size : {std::pair{20, 15}, {40, 30}, {32, 28}, {47, 31}, {13, 9}}) {
            const int windowWidth = size.first, windowHeight = size.second;
            SCOPED_TRACE(testing::Message() << depth << "-bit frame, " << windowWidth << "x" << windowHeight);
            SurfaceMachine::Get().SetDesktop({1024, 768, depth});
            auto s = Offscreen(kWidth + 3, kHeight + 4);
            const uint32_t mask = depth == 32 ? 0xFFFFFFFFu : 0xFFFFu;
            // Clipped to the surface because Put does not check bounds. The value depends on x, y
            // and seed, so a pixel that is shifted or left over from an earlier step stands out.
            auto paint = [&](const SurfaceRect& r, uint32_t seed) {
                for (int y = std::max(r.top, 0); y < std::min(r.bottom, s->Height()); ++y)
                    for (int x = std::max(r.left, 0); x < std::min(r.right, s->Width()); ++x)
                        Put(*s, x, y, ((uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u) ^ seed) & mask);
            };
            // The frame as the window's pixels, whole and unscaled, from a window of its own size: what each window
            // pixel of the scaled picture must hold.
            void* window = CreateTestWindow(windowWidth, windowHeight);
            void* unscaledWindow = CreateTestWindow(kWidth, kHeight);
            ASSERT_TRUE(window && unscaledWindow);
            auto presenter = CreateSdlSurfacePresenter(window, "test", windowWidth, windowHeight, true);
            auto unscaled = CreateSdlSurfacePresenter(unscaledWindow, "test", kWidth, kHeight, true);
            ASSERT_TRUE(presenter && unscaled);
            // The smaller ratio makes the whole frame fit. For 32x28 it is 1.6, showing 32x24 with
            // 2 black rows above and below; for 13x9 it is 0.6, showing 12x9, where left rounds
            // down to 0 and the single bar column falls on the right.
            const double scale = std::min(double(windowWidth) / kWidth, double(windowHeight) / kHeight);
            const int shownWidth = int(kWidth * scale), shownHeight = int(kHeight * scale);
            const int left = (windowWidth - shownWidth) / 2, top = (windowHeight - shownHeight) / 2;
            // Presents to the unscaled window only. The scaled one is read just as the last
            // partial present left it, so pixels that present missed are not repaired before the
            // comparison.
            auto expectWholeFrameShown = [&](size_t step) {
                std::vector<uint32_t> frame, shown;
                int w = 0, h = 0;
                ASSERT_TRUE(unscaled->Present(s, region));
                ASSERT_TRUE(ReadTestWindow(unscaledWindow, frame, w, h));
                ASSERT_TRUE(ReadTestWindow(window, shown, w, h));
                ASSERT_EQ(w, windowWidth);
                ASSERT_EQ(h, windowHeight);
                // Only at this depth can surface values be compared directly with window pixels;
                // 16-bit ones would need converting first. The top byte is masked off as unused.
                if (depth == 32) {
                    // The window of the frame's own size, the measure of the other, must itself show the frame.
                    LockedSurface l;
                    ASSERT_EQ(s->Lock(l), DD_OK);
                    int unshown = 0;
                    for (int y = 0; y < kHeight; ++y)
                        for (int x = 0; x < kWidth; ++x) {
                            uint32_t value = 0;
                            std::memcpy(&value, l.bits + (region.top + y) * l.pitch + (region.left + x) * 4, 4);
                            unshown += (value & 0xFFFFFFu) != (frame[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu);
                        }
                    s->Unlock();
                    EXPECT_EQ(unshown, 0) << "step " << step;
                }
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint32_t expected = 0; // the bars are black
                        if (x >= left && x < left + shownWidth && y >= top && y < top + shownHeight) {
                            // Integer division picks the frame pixel and stays inside the frame,
                            // as x - left is below shownWidth. In the 13x9 window, x = 11 gives 11
                            // * 20 / 12 = 18.
                            const int fx = (x - left) * kWidth / shownWidth, fy = (y - top) * kHeight / shownHeight;
                            expected = frame[size_t(fy) * kWidth + size_t(fx)];
                        }
                        const uint32_t got = shown[size_t(y) * size_t(w) + size_t(x)];
                        // Counts every mismatch but describes only the first three, to keep a
                        // broken picture from flooding the log.
                        if (got != expected && ++wrong <= 3)
                            ADD_FAILURE() << "step " << step << ", window pixel " << x << "," << y << ": " << std::hex
                                          << got << " instead of " << expected;
                    }
                EXPECT_EQ(wrong, 0) << "step " << step;
            };
            paint({0, 0, s->Width(), s->Height()}, 0);
            ASSERT_TRUE(presenter->Present(s, region));
            expectWholeFrameShown(0);
            for (size_t step = 0; step < changes.size(); ++step) {
                // The seed is never 0, the one used for the first full paint, and differs at each
                // step, so every repainted pixel really changes, in 16 bits too.
                for (const SurfaceRect& r : changes[step]) paint(r, uint32_t(step + 1) * 0x01010101u);
                ASSERT_TRUE(presenter->Present(s, region, changes[step]));
                expectWholeFrameShown(step + 1);
            }
            // The presenters draw to these windows, so they are released before the windows are
            // destroyed.
            presenter.reset();
            unscaled.reset();
            DestroyTestWindow(window);
            DestroyTestWindow(unscaledWindow);
        }
    }
}

} // namespace
} // namespace Vell
