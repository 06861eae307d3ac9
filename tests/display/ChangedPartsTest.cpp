// Presenting only the parts of a frame that changed: what the window ends up showing must equal the whole frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"
#include "engine/platform/SurfaceDevice.h"
#include "engine/platform/SurfacePresenter.h"
#include "tests/display/DisplayFixture.h"

namespace Vell {
namespace {
namespace changedparts {

// A window of its own: only the rectangles each presentation names are copied into it, as a window surface keeps
// what it was last given.
class MirrorPresenter final : public SurfacePresenter {
public:
    std::vector<uint8_t> mWindow;
    int mWidth = 0, mHeight = 0, mBytes = 0;
    std::vector<std::vector<SurfaceRect>> mPresents;

protected:
    bool Upload(const uint8_t* bits, int pitch, SurfaceFormat format, int width, int height,
                const std::vector<SurfaceRect>& changed) override {
        if (width != mWidth || height != mHeight || format.BytesPerPixel() != mBytes) {
            mWidth = width;
            mHeight = height;
            mBytes = format.BytesPerPixel();
            mWindow.assign(size_t(width) * size_t(height) * size_t(mBytes), 0xA5); // garbage until drawn
        }
        for (const SurfaceRect& r : changed)
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(&mWindow[(size_t(y) * size_t(width) + size_t(r.left)) * size_t(mBytes)],
                            bits + size_t(y) * size_t(pitch) + size_t(r.left) * size_t(mBytes),
                            size_t(r.Width()) * size_t(mBytes));
        mPresents.push_back(changed);
        return true;
    }
};

constexpr int kW = 800, kH = 600;
constexpr uint32_t kCursorArgb = 0xFFFF00FF;

class ChangedPartsTest : public DisplayTest, public ::testing::WithParamInterface<DisplayFormatCase> {
protected:
    void StartMirrored(const DisplayFormatCase& c) {
        SurfaceMachine::Get().SetClientOrigin(30, 20);
        ASSERT_EQ(Start(c), RESULT_OK) << mDisplay->mErrorString;
        auto presenter = std::make_unique<MirrorPresenter>();
        mMirror = presenter.get();
        mDisplay->SetPresenter(std::move(presenter));
        mCursor = Solid(16, 16, kCursorArgb);
        mDisplay->SetCursorImage(mCursor.get());
        mCursorRaw = c.depth == 32 ? 0xFF00FFu : 0xF81Fu;
        if (c.format == kFormatX1R5G5B5) mCursorRaw = 0x7C1Fu;
    }
    void TearDown() override {
        mCursor.reset();
        DisplayTest::TearDown();
    }
    // The whole frame a full redraw shows: the drawn frame with the cursor on top, in raw surface bytes.
    std::vector<uint8_t> WholeFrame() {
        Surface* draw = mDisplay->GetDrawSurface();
        LockedSurface l;
        EXPECT_EQ(draw->Lock(l), DD_OK);
        const size_t bytes = size_t(l.format.BytesPerPixel());
        std::vector<uint8_t> frame(size_t(kW) * kH * bytes);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&frame[size_t(y) * kW * bytes], l.bits + size_t(y) * size_t(l.pitch), kW * bytes);
        draw->Unlock();
        const int cx = mDisplay->mCursorDrawnX - 8, cy = mDisplay->mCursorDrawnY - 8;
        for (int y = std::max(cy, 0); y < std::min(cy + 16, kH); ++y)
            for (int x = std::max(cx, 0); x < std::min(cx + 16, kW); ++x)
                std::memcpy(&frame[(size_t(y) * kW + size_t(x)) * bytes], &mCursorRaw, bytes);
        return frame;
    }
    void Fill(const Rect& r, uint32_t argb) {
        mDisplay->GetScreenImage()->FillRect(r, Color::FromPacked(int(argb)), 0);
    }
    void ExpectWindowShowsFrame(int step) {
        ASSERT_EQ(mMirror->mWidth, kW);
        const std::vector<uint8_t> whole = WholeFrame();
        // The padding bits of a pixel are nobody's colour: only the channels are compared.
        const uint32_t channels = mDisplay->GetDrawSurface()->Format().ColourBits();
        const size_t bytes = size_t(mMirror->mBytes);
        for (size_t at = 0; at < whole.size(); at += bytes) {
            uint32_t want = 0, shown = 0;
            std::memcpy(&want, &whole[at], bytes);
            std::memcpy(&shown, &mMirror->mWindow[at], bytes);
            if (((want ^ shown) & channels) != 0) {
                ADD_FAILURE() << "presentation " << step << " left the window unlike the frame at ("
                              << at / bytes % kW << ", " << at / bytes / kW << ")";
                return;
            }
        }
    }

    MirrorPresenter* mMirror = nullptr;
    std::unique_ptr<DDImage> mCursor;
    uint32_t mCursorRaw = 0;
};

// A scripted run: a sprite moving, a box fading, a sign appearing and going, sparks, a changing label, and the
// pointer moving both between frames (drawn on the screen at once) and with them.
TEST_P(ChangedPartsTest, EveryPresentedFrameEqualsTheWholeFrame) {
    StartMirrored(GetParam());
    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    for (int frame = 0; frame < 40; ++frame) {
        Fill(Rect(0, 0, kW, kH), 0xFF305070);                                      // the background, every frame
        Fill(Rect(10 + frame * 17, 40 + frame * 9, 24, 30), 0xFFE0C040);           // moving
        Fill(Rect(500, 300, 90, 60), (uint32_t(frame * 6) << 24) | 0x00FFFFFF);    // fading in
        if (frame >= 10 && frame < 20) Fill(Rect(200, 450, 130, 40), 0xFF20A020); // appears, then goes
        for (int i = 0; i < 12; ++i) Fill(Rect(next(kW - 3), next(kH - 3), 3, 3), 0xFFFFF0A0); // sparks
        for (int digit = 0; digit < 4; ++digit)                                    // a label's text
            if ((frame / 5 >> digit) & 1) Fill(Rect(700 + digit * 12, 10, 8, 14), 0xFF000000);
        if (frame % 4 == 1) mDisplay->mCursorX = next(kW); // moved with the frame
        ASSERT_TRUE(mDisplay->Redraw(true));
        ExpectWindowShowsFrame(frame * 2);
        if (frame % 3 == 0) {
            mDisplay->SetCursorPos(next(kW), next(kH)); // between frames: straight onto the screen
            ASSERT_TRUE(mDisplay->ShowScreenChanges());
            ExpectWindowShowsFrame(frame * 2 + 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ChangedPartsTest, ::testing::ValuesIn(kDisplayFormats),
                         [](const auto& info) { return std::string(info.param.name); });

class ChangedRectsTest : public ChangedPartsTest {};

TEST_F(ChangedRectsTest, AStillFramePresentsNothingAndAMoveOnlyItsOldAndNewPlaces) {
    StartMirrored(kDisplayFormats[0]);
    mDisplay->mCursorX = mDisplay->mCursorY = -100; // off the frame
    auto draw = [&](int spriteX) {
        Fill(Rect(0, 0, kW, kH), 0xFF305070);
        Fill(Rect(spriteX, 300, 20, 20), 0xFFE0C040);
    };
    draw(100);
    ASSERT_TRUE(mDisplay->Redraw(true));
    ASSERT_EQ(mMirror->mPresents.size(), 1u);
    ASSERT_EQ(mMirror->mPresents[0].size(), 1u) << "the first frame is presented whole";
    EXPECT_EQ(mMirror->mPresents[0][0].Width(), kW);
    EXPECT_EQ(mMirror->mPresents[0][0].Height(), kH);

    draw(100);
    ASSERT_TRUE(mDisplay->Redraw(true));
    EXPECT_EQ(mMirror->mPresents.size(), 1u) << "a frame like the last presents nothing";

    draw(300);
    ASSERT_TRUE(mDisplay->Redraw(true));
    ASSERT_EQ(mMirror->mPresents.size(), 2u);
    const Rect before(100, 300, 20, 20), after(300, 300, 20, 20);
    int covered = 0;
    for (const SurfaceRect& r : mMirror->mPresents[1]) {
        const Rect presented(r.left, r.top, r.Width(), r.Height());
        // Compared in tiles: a presented part lies within the tiles the sprite left or entered.
        const bool nearBefore = !presented.Intersection(Rect(64, 288, 128, 48)).IsEmpty();
        const bool nearAfter = !presented.Intersection(Rect(256, 288, 128, 48)).IsEmpty();
        EXPECT_TRUE(nearBefore || nearAfter) << r.left << "," << r.top << " " << r.Width() << "x" << r.Height();
        EXPECT_LE(presented.mWidth * presented.mHeight, 128 * 32);
        covered += presented.Intersection(before).mWidth * presented.Intersection(before).mHeight +
                   presented.Intersection(after).mWidth * presented.Intersection(after).mHeight;
    }
    EXPECT_EQ(covered, 2 * 20 * 20) << "both the old and the new place are presented";
    ExpectWindowShowsFrame(2);

    // The window lost its picture (exposed): the whole frame again, though nothing changed.
    ASSERT_TRUE(mDisplay->Redraw());
    ASSERT_EQ(mMirror->mPresents.size(), 3u);
    ASSERT_EQ(mMirror->mPresents[2].size(), 1u);
    EXPECT_EQ(mMirror->mPresents[2][0].Width() * mMirror->mPresents[2][0].Height(), kW * kH);
}

// The drawing says where a frame changed and only there is compared: the pointer's old and new places must still be
// presented, whether it moved with the frame or between frames, and a frame drawn but not presented counts on.
TEST_F(ChangedRectsTest, OnlyTheDrawnAreaIsComparedAndThePointerIsNeverLeftBehind) {
    StartMirrored(kDisplayFormats[0]);
    Fill(Rect(0, 0, kW, kH), 0xFF305070);
    mDisplay->mCursorX = 400;
    mDisplay->mCursorY = 300;
    ASSERT_TRUE(mDisplay->Redraw(true));
    ExpectWindowShowsFrame(0);
    std::vector<Rect> unpresented; // drawn since the last presentation
    for (int frame = 1; frame < 30; ++frame) {
        const Rect sprite(40 + frame * 23, 100 + frame * 11, 20, 20);
        Fill(sprite, 0xFFE0C040);
        unpresented.push_back(sprite);
        if (frame % 3 == 0) mDisplay->mCursorX = 20 + frame * 25;       // moved with the frame
        if (frame % 4 == 0) mDisplay->SetCursorPos(700 - frame * 20, 450); // between frames, on the screen
        if (frame % 5 == 2) continue;                                     // drawn, not presented
        mDisplay->SetChangedArea(&unpresented);
        ASSERT_TRUE(mDisplay->Redraw(true));
        unpresented.clear();
        ExpectWindowShowsFrame(frame);
    }
    // With no area known, a change anywhere is found again.
    Fill(Rect(0, 500, 30, 30), 0xFF102030);
    mDisplay->SetChangedArea(nullptr);
    ASSERT_TRUE(mDisplay->Redraw(true));
    ExpectWindowShowsFrame(30);
}

} // namespace changedparts
} // namespace
} // namespace Vell
