// Presenting frames and the software cursor, headless.
#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/display/FrameCapture.h"
#include "engine/graphics/ImageLib.h"
#include "tests/display/DisplayFixture.h"

namespace Vell {
namespace {

constexpr uint32_t kCursorColour = 0xFFFF00FF;

class PresentationTest : public DisplayTest {
protected:
    void TearDown() override {
        mCursor.reset();
        DisplayTest::TearDown();
    }
    void StartWithCursor(bool windowed, int depth = 32) {
        mApp.mFullScreenBits = depth;
        ASSERT_EQ(Start(depth, windowed), RESULT_OK) << mDisplay->mErrorString;
        mCursor = Solid(16, 16, kCursorColour);
        mCursorRaw = depth == 32 ? 0xFF00FF : 0xF81F;
        EXPECT_TRUE(mDisplay->SetCursorImage(mCursor.get()));
        EXPECT_FALSE(mDisplay->SetCursorImage(mCursor.get()));
    }
    // Fills the frame; returns the raw value the fill left (32-bit fills round 255 down to 254).
    uint32_t DrawFrame(uint32_t argb) {
        Color c = Color::FromPacked(int(argb));
        mDisplay->GetScreenImage()->FillRect(Rect(0, 0, 800, 600), c, 0);
        return SurfacePixel(*mDisplay->GetScreenImage(), 799, 599) & 0xFFFFFF;
    }
    // Cursor pixels the primary shows inside the client area, and their bounds.
    int CursorPixels(Rect* bounds = nullptr) {
        Surface* primary = mDisplay->GetPrimarySurface();
        int ox = 0, oy = 0;
        if (mDisplay->mIsWindowed) SurfaceMachine::Get().ClientOrigin(ox, oy);
        int n = 0, minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if ((primary->PixelAt(ox + x, oy + y) & 0xFFFFFF) == mCursorRaw) {
                    ++n;
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxX = std::max(maxX, x);
                    maxY = std::max(maxY, y);
                }
        if (bounds) *bounds = n ? Rect(minX, minY, maxX - minX + 1, maxY - minY + 1) : Rect();
        return n;
    }

    std::unique_ptr<DDImage> mCursor;
    uint32_t mCursorRaw = 0;
};

TEST_F(PresentationTest, WindowedRedrawShowsTheFrameWithTheCursor) {
    SurfaceMachine::Get().SetClientOrigin(30, 20);
    StartWithCursor(true);
    const uint32_t colour = DrawFrame(0xFF204060);
    mDisplay->SetCursorPos(100, 100); // before any frame: drawn on the primary directly
    ASSERT_TRUE(mDisplay->Redraw());
    Surface* primary = mDisplay->GetPrimarySurface();
    EXPECT_EQ(primary->PixelAt(30, 20) & 0xFFFFFF, colour);
    EXPECT_EQ(primary->PixelAt(29, 20) & 0xFFFFFF, 0u) << "outside the client area";
    Rect bounds;
    EXPECT_EQ(CursorPixels(&bounds), 256);
    EXPECT_EQ(bounds, Rect(92, 92, 16, 16));
    EXPECT_TRUE(mDisplay->mHasOldCursorArea);
    EXPECT_EQ(SurfacePixel(*mDisplay->GetScreenImage(), 100, 100) & 0xFFFFFF, colour)
        << "the cursor is taken out of the frame again";

    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(mDisplay->GetPresenter()->LastFrame(frame, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(frame[0], 0xFF000000 | colour);
    EXPECT_EQ(frame[100 * 800 + 100], 0xFFFF00FFu);
}

TEST_F(PresentationTest, FullScreenFlipsAndThePopupPathBlits) {
    StartWithCursor(false);
    const uint32_t first = DrawFrame(0xFF102030);
    mDisplay->SetCursorPos(400, 300);
    ASSERT_TRUE(mDisplay->Redraw());
    EXPECT_EQ(CursorPixels(), 256);
    EXPECT_EQ(mDisplay->GetPrimarySurface()->PixelAt(0, 0) & 0xFFFFFF, first);

    // While a message box is open the frame is blitted to the primary without a cursor in it.
    mApp.mPopupShown = true;
    DrawFrame(0xFF405060);
    ASSERT_TRUE(mDisplay->Redraw());
    EXPECT_EQ(CursorPixels(), 0);
    EXPECT_FALSE(mDisplay->mHasOldCursorArea);
    // The next move draws the cursor afresh instead of restoring the background saved under the old frame.
    mDisplay->SetCursorPos(403, 300);
    EXPECT_EQ(CursorPixels(), 256);
    Surface* primary = mDisplay->GetPrimarySurface();
    for (int x = 380; x < 420; ++x) EXPECT_NE(primary->PixelAt(x, 290) & 0xFFFFFF, first) << x;
}

TEST_F(PresentationTest, TheCursorBoxIsClippedAtTheScreenEdge) {
    StartWithCursor(true);
    const uint32_t colour = DrawFrame(0xFF000080);
    mDisplay->SetCursorPos(10, 300);
    ASSERT_TRUE(mDisplay->Redraw());
    Rect bounds;
    EXPECT_EQ(CursorPixels(&bounds), 256);
    EXPECT_EQ(bounds, Rect(2, 292, 16, 16));
    mDisplay->SetCursorPos(3, 300); // part of the cursor leaves the screen
    EXPECT_EQ(CursorPixels(&bounds), 11 * 16);
    EXPECT_EQ(bounds, Rect(0, 292, 11, 16));
    mDisplay->SetCursorPos(300, 300);
    EXPECT_EQ(CursorPixels(), 256);
    EXPECT_EQ(mDisplay->GetPrimarySurface()->PixelAt(5, 300) & 0xFFFFFF, colour) << "the old place is restored";
}

TEST_F(PresentationTest, CursorMovesNeverShowTwoCursorsOrNone) {
    for (int depth : {32, 16}) {
        for (bool windowed : {true, false}) {
            StartWithCursor(windowed, depth);
            DrawFrame(0xFF306090);
            mDisplay->SetCursorPos(100, 200);
            ASSERT_TRUE(mDisplay->Redraw());
            int x = 100;
            for (int step : {3, 600, -3, -600, 1, 40}) {
                x += step;
                mDisplay->SetCursorPos(x, 250);
                Rect bounds;
                EXPECT_EQ(CursorPixels(&bounds), 256) << depth << " " << windowed << " step " << step;
                EXPECT_EQ(bounds, Rect(x - 8, 242, 16, 16)) << depth << " " << windowed << " step " << step;
            }
        }
    }
}

// The cursor areas fit the cursor image: one larger than any before (wider than 512 too), set while a small one
// shows, is drawn whole; odd sizes land where they always did; the smaller one comes back without leftovers.
TEST_F(PresentationTest, ACursorImageLargerThanItsAreaIsDrawnWholeWhereverItMoves) {
    StartWithCursor(true);
    const uint32_t colour = DrawFrame(0xFF204060);
    mDisplay->SetCursorPos(400, 300);
    ASSERT_TRUE(mDisplay->Redraw());
    ASSERT_EQ(CursorPixels(), 256);

    std::unique_ptr<DDImage> big = Solid(530, 40, kCursorColour);
    mDisplay->SetCursorImage(big.get());
    mDisplay->SetCursorPos(410, 300); // grown while the small cursor shows
    Rect bounds;
    EXPECT_EQ(CursorPixels(&bounds), 530 * 40);
    EXPECT_EQ(bounds, Rect(145, 280, 530, 40));
    mDisplay->SetCursorPos(100, 100); // partly off the screen
    EXPECT_EQ(CursorPixels(&bounds), 365 * 40);
    EXPECT_EQ(bounds, Rect(0, 80, 365, 40));
    EXPECT_EQ(mDisplay->GetPrimarySurface()->PixelAt(600, 300) & 0xFFFFFF, colour) << "the old place is restored";
    ASSERT_TRUE(mDisplay->Redraw()); // drawn into the frame
    EXPECT_EQ(CursorPixels(), 365 * 40);

    // Odd sizes, smaller and larger than the area had been: the image's top-left is the position less half its
    // size rounded up, as it was with the fixed 512 x 512 area.
    for (auto [w, h] : {std::pair{17, 15}, std::pair{601, 75}}) {
        std::unique_ptr<DDImage> odd = Solid(w, h, kCursorColour);
        mDisplay->SetCursorImage(odd.get());
        mDisplay->SetCursorPos(400, 200);
        EXPECT_EQ(CursorPixels(&bounds), w * h) << w;
        EXPECT_EQ(bounds, Rect(400 - (w + 1) / 2, 200 - (h + 1) / 2, w, h)) << w;
        mDisplay->SetCursorImage(mCursor.get());
        mDisplay->SetCursorPos(300, 200);
        EXPECT_EQ(CursorPixels(&bounds), 256) << w;
        EXPECT_EQ(bounds, Rect(292, 192, 16, 16)) << w;
    }
}

TEST_F(PresentationTest, WithoutACursorImageNothingIsDrawn) {
    ASSERT_EQ(Start(32), RESULT_OK);
    const uint32_t colour = DrawFrame(0xFF123456);
    ASSERT_TRUE(mDisplay->Redraw());
    mDisplay->SetCursorPos(100, 100);
    EXPECT_FALSE(mDisplay->mHasOldCursorArea);
    EXPECT_EQ(mDisplay->GetPrimarySurface()->PixelAt(100, 100) & 0xFFFFFF, colour);
}

TEST_F(PresentationTest, LostSurfacesFailTheRedraw) {
    ASSERT_EQ(Start(32), RESULT_OK);
    mDisplay->GetDevice()->LoseSurfaces();
    EXPECT_FALSE(mDisplay->Redraw());
    EXPECT_EQ(mDisplay->mErrorString, "Redraw Windowed: DDERR_SURFACELOST");
}

TEST_F(PresentationTest, TheCursorThreadOnlyWritesMemory) {
    StartWithCursor(true);
    DrawFrame(0xFF445566);
    ASSERT_TRUE(mDisplay->Redraw());
    std::atomic_bool stop{false};
    std::thread cursorThread([&] {
        for (int i = 0; !stop; ++i) mDisplay->SetCursorPos(100 + (i * 7) % 500, 100 + (i * 3) % 400);
    });
    for (int frame = 0; frame < 100; ++frame) {
        DrawFrame(frame % 2 ? 0xFF445566 : 0xFF665544);
        mDisplay->Redraw();
        mDisplay->ShowScreenChanges();
    }
    stop = true;
    cursorThread.join();
    mDisplay->SetCursorPos(321, 123);
    Rect bounds;
    EXPECT_EQ(CursorPixels(&bounds), 256);
    EXPECT_EQ(bounds, Rect(313, 115, 16, 16));
}

TEST_F(PresentationTest, TheSdlPresenterSavesTheLastFrame) {
    SurfaceMachine::Get().SetDesktop({1024, 768, 32});
    mDisplay = std::make_unique<DDInterface>(&mApp);
    mHost.mDisplay3 = mDisplay.get();
    ASSERT_EQ(mDisplay->Init(nullptr, true), RESULT_OK); // SDL's dummy video driver under CTest
    const uint32_t colour = DrawFrame(0xFF00FF00);
    ASSERT_TRUE(mDisplay->Redraw());
    const std::string path = ::testing::TempDir() + "/presented_frame.png";
    ASSERT_TRUE(SavePresentedFrame(*mDisplay, path));
    auto image = ImageLib::GetPNGImage(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 800);
    EXPECT_EQ(image->GetBits()[0], 0xFF000000 | colour);
    std::filesystem::remove(path);
}

} // namespace
} // namespace Vell
