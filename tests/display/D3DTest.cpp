// The accelerated renderer on SDL's software renderer: texture layout and formats, uploads, read-back, the software
// fallback, and drawn frames compared with the software rasterisers.
#include <cmath>

#include "engine/display/D3DInterface.h"
#include "engine/platform/RenderDevice.h"
#include "tests/display/DisplayFixture.h"

namespace Vell {
namespace {

class D3DTest : public DisplayTest {
protected:
    DisplayResult Start3D(bool is3D = true, const DisplayFormatCase& layout = kDisplayFormats[0]) {
        mDisplay.reset();
        SurfaceMachine::Get().SetDesktop({1024, 768, layout.depth});
        if (layout.depth == 16) SurfaceMachine::Get().SetHighColorFormat(layout.format);
        mDisplay = std::make_unique<DDInterface>(&mApp);
        mDisplay->SetPresenter(CreateNullSurfacePresenter());
        mHost.mDisplay3 = mDisplay.get();
        mDisplay->mIs3D = is3D;
        mHost.mIs3D = is3D;
        return mDisplay->Init(nullptr, true);
    }
    void TearDown() override {
        FailNextTextureCreations(0);
        mHost.mIs3D = false;
        DisplayTest::TearDown();
    }
    D3DInterface& R() { return *mDisplay->mD3D; }
    std::unique_ptr<DDImage> Pattern(int w, int h, bool alpha = false) {
        std::vector<uint32_t> bits(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[size_t(y) * w + x] = (alpha ? uint32_t((x * 7 + y) & 0xFF) << 24 | 0x01000000u : 0xFF000000u) |
                                          uint32_t(x * 5 & 0xFF) << 16 | uint32_t(y * 3 & 0xFF) << 8 |
                                          uint32_t((x ^ y) & 0xFF);
        auto image = std::make_unique<DDImage>(mDisplay.get());
        image->SetPixels(bits.data(), w, h, true);
        return image;
    }
    // The frame as presented: the scene is flushed to the draw surface first.
    std::vector<uint32_t> Frame() {
        R().Flush();
        std::vector<uint32_t> argb;
        mDisplay->GetDrawSurface()->CopyRegionArgb(SurfaceRect{0, 0, mDisplay->mWidth, mDisplay->mHeight}, argb);
        return argb;
    }
    uint32_t At(const std::vector<uint32_t>& f, int x, int y) { return f[size_t(y) * mDisplay->mWidth + x] & 0xFFFFFF; }
    // Channels within `tolerance` of each other (textures of opaque images keep 5-6-5 precision).
    static bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tolerance) return false;
        return true;
    }
};

TEST(TextureSplit, TableAndPieceSizes) {
    const std::pair<int, int> table[] = {{100, 128}, {480, 512}, {600, 64}, {640, 512},
                                         {700, 128}, {800, 256}, {1000, 1024}, {300, 256}};
    for (auto [n, want] : table) EXPECT_EQ(TextureSplitLength(n), want) << n;

    struct Case {
        TextureLimits limits;
        int w, h;
        uint32_t hints;
        int pw, ph, across, down, lastColW, lastRowH;
        float maxU, maxV;
    };
    const TextureLimits open = TextureLimits::FromDevice(0, 0, 2048, 2048, 0);
    EXPECT_EQ(open.minWidth, 1);
    EXPECT_EQ(open.maxWidth, 1024);
    const Case cases[] = {
        {open, 800, 600, 0, 256, 64, 4, 10, 32, 32, 3.125f, 9.375f},
        {open, 640, 480, 0, 512, 512, 2, 1, 128, 512, 1.25f, 0.9375f},
        {TextureLimits::FromDevice(0, 0, 0, 0, 0), 800, 600, 0, 64, 64, 13, 10, 64, 64, 12.5f, 9.375f},
        {open, 800, 600, TEXHINT_64, 64, 64, 13, 10, 64, 64, 12.5f, 9.375f},
        {open, 300, 10, 0, 256, 16, 2, 1, 64, 16, 300 / 256.0f, 10 / 16.0f},
    };
    for (const Case& c : cases) {
        TextureData d;
        d.LayOutPieces(c.limits, c.w, c.h, c.hints);
        EXPECT_EQ(d.pieceWidth, c.pw) << c.w;
        EXPECT_EQ(d.pieceHeight, c.ph) << c.w;
        EXPECT_EQ(d.across, c.across) << c.w;
        EXPECT_EQ(d.down, c.down) << c.w;
        EXPECT_EQ(d.At(d.across - 1, 0).width, c.lastColW) << c.w;
        EXPECT_EQ(d.At(0, d.down - 1).height, c.lastRowH) << c.w;
        EXPECT_FLOAT_EQ(d.maxU, c.maxU);
        EXPECT_FLOAT_EQ(d.maxV, c.maxV);
    }
    TextureData d;
    d.LayOutPieces(open, 800, 600, 0);
    EXPECT_EQ(d.At(3, 9).width, 32);
    EXPECT_EQ(d.At(3, 9).height, 32);
    EXPECT_EQ(d.At(0, 9).width, 256);
}

TEST(TextureSplit, TexelConversions) {
    EXPECT_EQ(TexelFromArgb(0x80FF8040, TEXFMT_A4R4G4B4), 0x8F84u);
    EXPECT_EQ(TexelFromArgb(0xFFFF8040, TEXFMT_R5G6B5), uint32_t(31 << 11 | 32 << 5 | 8));
    EXPECT_EQ(ArgbFromTexel(0xF800, TEXFMT_R5G6B5), 0xFFF80000u);
    EXPECT_EQ(ArgbFromTexel(0x0F84, TEXFMT_A4R4G4B4) >> 24, 0u) << "a keyed pixel reads back transparent";
}

TEST_F(D3DTest, FormatsFollowAlphaHintsAndDevice) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    struct Case {
        bool alpha;
        uint32_t hints, formats, want;
    };
    const uint32_t all = TEXFMT_A8R8G8B8 | TEXFMT_A4R4G4B4 | TEXFMT_R5G6B5;
    const Case cases[] = {{false, 0, all, TEXFMT_R5G6B5},
                          {false, TEXHINT_NO_565, all, TEXFMT_A8R8G8B8},
                          {true, 0, all, TEXFMT_A8R8G8B8},
                          {true, TEXHINT_PREFER_4444, all, TEXFMT_A4R4G4B4},
                          {true, 0, TEXFMT_A4R4G4B4 | TEXFMT_R5G6B5, TEXFMT_A4R4G4B4}};
    for (const Case& c : cases) {
        R().mFormats = c.formats;
        auto image = Pattern(100, 100, c.alpha);
        image->mD3DFlags = c.hints;
        ASSERT_TRUE(R().PrepareImage(image.get()));
        const TextureData& d = *image->mD3DData;
        EXPECT_EQ(d.format, c.want) << c.hints;
        ASSERT_EQ(d.pieces.size(), 1u);
        EXPECT_EQ(d.pieces[0].width, 128);
        EXPECT_EQ(d.byteSize, uint64_t(128 * 128 * TexelBytes(c.want)));
    }
}

TEST_F(D3DTest, UploadPadsEdgesAndHappensOncePerChange) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    auto image = Pattern(300, 10, true);
    ASSERT_TRUE(R().PrepareImage(image.get()));
    const TextureData& d = *image->mD3DData;
    const TexturePiece& last = d.pieces[1];
    ASSERT_EQ(last.width, 64);
    EXPECT_EQ(last.texels[43], image->mBits[299]);
    EXPECT_EQ(last.texels[44], last.texels[43]) << "the edge texel is written once more";
    EXPECT_EQ(last.texels[size_t(10) * 64 + 5], last.texels[size_t(9) * 64 + 5]) << "the row below repeats the last";
    const RenderTextureId texture = last.texture;

    const int uploads = R().mUploads;
    mDisplay->GetScreenImage()->Blt(image.get(), 0, 0, Rect(0, 0, 300, 10), Color::White, 0);
    mDisplay->GetScreenImage()->Blt(image.get(), 0, 20, Rect(0, 0, 300, 10), Color::White, 0);
    EXPECT_EQ(R().mUploads, uploads) << "an unchanged image is not uploaded again";

    image->GetPixels()[0] = 0xFF00FF00;
    image->MarkPixelsChanged();
    mDisplay->GetScreenImage()->Blt(image.get(), 0, 0, Rect(0, 0, 300, 10), Color::White, 0);
    EXPECT_EQ(R().mUploads, uploads + 2) << "every piece is uploaded again";
    EXPECT_EQ(image->mD3DData->pieces[1].texture, texture) << "into the same textures";
}

TEST_F(D3DTest, ReadBackAndPurgeableImages) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    const uint32_t bits[4] = {0x00000000, 0xFF102030, 0x80FFFFFF, 0xFFFF0000};
    auto image = std::make_unique<DDImage>(mDisplay.get());
    image->SetPixels(bits, 2, 2, true);
    image->mPurgeBits = true;
    ASSERT_TRUE(R().PrepareImage(image.get()));
    EXPECT_FALSE(image->mBits) << "a purgeable image drops its pixels once textures hold them";
    const uint32_t* back = image->GetPixels();
    ASSERT_TRUE(back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], bits[i]) << i;

    // Textures that cannot be made leave the pixels where they are; the image is drawn in software.
    auto other = std::make_unique<DDImage>(mDisplay.get());
    other->SetPixels(bits, 2, 2, true);
    other->mPurgeBits = true;
    FailNextTextureCreations(1);
    EXPECT_FALSE(R().PrepareImage(other.get()));
    ASSERT_TRUE(other->mBits);
    EXPECT_EQ(other->mBits[1], bits[1]);
    EXPECT_EQ(other->mD3DData, nullptr);
    EXPECT_TRUE(R().PrepareImage(other.get())) << "the next draw tries again";
}

TEST_F(D3DTest, FailedTexturesAndLostDeviceDrawInSoftwareAndLogOnce) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    DDImage* screen = mDisplay->GetScreenImage();
    auto image = Pattern(40, 30);
    FailNextTextureCreations(2);
    screen->Blt(image.get(), 10, 10, Rect(0, 0, 40, 30), Color::White, 0);
    screen->Blt(image.get(), 60, 10, Rect(0, 0, 40, 30), Color::White, 0);
    auto frame = Frame();
    EXPECT_TRUE(Near(At(frame, 10, 10), image->mBits[0], 2)) << "never a blank frame";
    EXPECT_TRUE(Near(At(frame, 60 + 39, 10 + 29), image->mBits[40 * 30 - 1], 2));
    EXPECT_EQ(R().mLog.size(), 1u) << "logged once";

    R().mDeviceLost = true;
    screen->FillRect(Rect(200, 200, 10, 10), Color(0, 0, 255), 0);
    R().mDeviceLost = false;
    screen->FillRect(Rect(205, 200, 10, 10), Color(255, 0, 0), 0);
    frame = Frame();
    EXPECT_TRUE(R().mRenderTargetLost == false);
    EXPECT_TRUE(Near(At(frame, 201, 201), 0x0000FFu, 2)) << "the software fill stays when the next scene starts";
    EXPECT_TRUE(Near(At(frame, 206, 201), 0xFF0000u, 2));
}

// Matrix blits and textured triangles that the renderer cannot take are drawn by the software workers on the draw
// surface: the frame is the software frame, and what is drawn afterwards still lands in it.
TEST_F(D3DTest, MatrixBlitsAndTrianglesFallBackToSoftware) {
    const TexVertex triangles[2][3] = {{{300, 300, 0, 0, 0}, {400, 300, 1, 0, 0}, {300, 380, 0, 1, 0}},
                                       {{400, 300, 1, 0, 0}, {400, 380, 1, 1, 0xFF00FF00}, {300, 380, 0, 1, 0}}};
    TexVertexZ deep[2][3];
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) {
            const TexVertex& v = triangles[i][k];
            deep[i][k] = TexVertexZ{v.mX + 200, v.mY, 0.5f, v.mU, v.mV, v.mColor};
        }
    auto scene = [&](DDImage* screen, DDImage* image) {
        screen->FillRect(Rect(0, 0, 800, 600), Color(20, 40, 80), 0);
        Matrix3 m;
        m.Rotate(0.4f);
        m.Scale(1.5f, 1.0f);
        screen->BltMatrix(image, 150, 150, m, Rect(0, 0, 800, 600), Color(255, 255, 255, 200), 0, Rect(0, 0, 40, 30),
                          true);
        screen->DrawTexturedTriangles(image, triangles, 2, Rect(0, 0, 800, 360), Color(255, 128, 64), 0, 0, 0, false);
        screen->FillRect(Rect(10, 500, 20, 20), Color(255, 0, 0), 0);
    };
    ASSERT_EQ(Start3D(false), RESULT_OK);
    auto image = Pattern(40, 30);
    scene(mDisplay->GetScreenImage(), image.get());
    const std::vector<uint32_t> software = Frame();
    EXPECT_FALSE(Near(At(software, 150, 150), 0x142850u)) << "the matrix blit shows";
    EXPECT_FALSE(Near(At(software, 320, 310), 0x142850u)) << "so do the triangles";
    EXPECT_TRUE(Near(At(software, 15, 505), 0xFF0000u, 1)) << "the screen keeps drawing into the frame after them";

    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "device lost" : "no textures");
        ASSERT_EQ(Start3D(), RESULT_OK);
        DDImage* screen = mDisplay->GetScreenImage();
        image = Pattern(40, 30);
        if (lost)
            R().mDeviceLost = true;
        else
            FailNextTextureCreations(1000);
        scene(screen, image.get());
        screen->DrawTexturedTrianglesZ(image.get(), deep, 2, Rect(0, 0, 800, 600), Color::White, 0, 0, 0, false);
        R().mDeviceLost = false;
        FailNextTextureCreations(0);
        const std::vector<uint32_t> frame = Frame();
        int differ = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 480; ++x) differ += !Near(At(frame, x, y), At(software, x, y), 1);
        EXPECT_EQ(differ, 0) << "drawn by the same workers as the software frame (fills may round apart by one)";
        EXPECT_TRUE(Near(At(frame, 510, 310), image->GetPixels()[size_t(1) * 40 + 2], 16))
            << "triangles with a depth are drawn flat, not dropped";
        EXPECT_EQ(R().mLog.size(), 1u) << "logged once";
    }
}

TEST_F(D3DTest, VideoMemoryTotalIsSixtyFourBit) {
    EXPECT_EQ(DDInterface::VideoMemoryMegabytes(16, 1024, 768, 8ull << 30), (8 << 10) + 1);
}

// The renderer draws straight into the draw surface where it can, else it uploads the surface when a scene starts and
// reads the scene back into it; on every surface layout the frame keeps what software drew between scenes.
TEST_F(D3DTest, FramesOnEveryTargetLayout) {
    for (const DisplayFormatCase& layout : kDisplayFormats)
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(std::string(layout.name) + (inPlace ? " in place" : " copied"));
            ASSERT_EQ(Start3D(true, layout), RESULT_OK);
            if (!inPlace) {
                ASSERT_TRUE(R().InitWithDevice(mDisplay.get(), CreateRenderDevice(nullptr, 800, 600)));
            }
            // Only SDL's software renderer can draw in place; an accelerated one always copies.
            EXPECT_EQ(R().Device()->DrawsInPlace(), inPlace && R().Device()->Caps().name == "software");
            DDImage* screen = mDisplay->GetScreenImage();
            auto sprite = Solid(32, 32, 0xFFFFFFFF);
            screen->FillRect(Rect(0, 0, 100, 100), Color(0, 0, 255), 0);
            R().Flush();
            R().mDeviceLost = true; // no scene can start: the next fill is drawn in software on the draw surface
            screen->FillRect(Rect(50, 0, 50, 100), Color(255, 0, 0), 0);
            R().mDeviceLost = false;
            screen->Blt(sprite.get(), 60, 60, Rect(0, 0, 32, 32), Color(0, 255, 0), 0);
            screen->FillRect(Rect(0, 90, 10, 10), Color(0, 128, 0), 1);
            const auto frame = Frame();
            EXPECT_TRUE(Near(At(frame, 10, 10), 0x0000FFu)) << std::hex << At(frame, 10, 10);
            EXPECT_TRUE(Near(At(frame, 55, 10), 0xFF0000u)) << std::hex << At(frame, 55, 10);
            EXPECT_TRUE(Near(At(frame, 70, 70), 0x00FF00u)) << std::hex << At(frame, 70, 70);
            EXPECT_TRUE(Near(At(frame, 5, 95), 0x0080FFu)) << std::hex << At(frame, 5, 95);
            EXPECT_TRUE(Near(At(frame, 100, 10), 0)) << "nothing beyond the fills";
        }
}

// Triangles are queued per texture, blend mode and filter and sent in one call; whatever would change what is queued,
// and every read of the target, sends the queue first.
TEST(RenderDeviceQueue, SendsOneCallPerRunAndBeforeChanges) {
    auto device = CreateRenderDevice(nullptr, 64, 16);
    ASSERT_TRUE(device);
    const RenderTextureId texture = device->CreateTexture(8, 8);
    ASSERT_NE(texture, 0u);
    auto fill = [&](uint32_t argb) {
        const std::vector<uint32_t> texels(64, argb);
        ASSERT_TRUE(device->UpdateTexture(texture, texels.data(), 8));
    };
    auto quad = [&](float x) {
        const RenderVertex lt{x, 0, 0xFFFFFFFF, 0, 0}, lb{x, 8, 0xFFFFFFFF, 0, 1}, rt{x + 8, 0, 0xFFFFFFFF, 1, 0},
            rb{x + 8, 8, 0xFFFFFFFF, 1, 1};
        const RenderVertex list[6] = {lt, lb, rt, rt, lb, rb};
        EXPECT_TRUE(device->DrawTriangles(texture, list, 6));
    };
    fill(0xFFFF0000);
    for (float x : {0.0f, 8.0f, 16.0f}) quad(x);
    EXPECT_EQ(device->BatchesSent(), 0);
    fill(0xFF00FF00);
    EXPECT_EQ(device->BatchesSent(), 1) << "sent before the texels change";
    quad(24);
    device->SetAdditive(true);
    EXPECT_EQ(device->BatchesSent(), 2) << "sent before the blend mode changes";
    quad(24);
    device->SetAdditive(false);
    quad(32);
    device->SetLinearFilter(true);
    EXPECT_EQ(device->BatchesSent(), 4) << "sent before the filter changes";
    device->SetLinearFilter(false);
    EXPECT_EQ(device->BatchesSent(), 4) << "an empty queue sends nothing";
    quad(40);
    std::vector<uint32_t> frame(64 * 16);
    ASSERT_TRUE(device->ReadBack(frame.data(), 64));
    EXPECT_EQ(device->BatchesSent(), 5) << "sent before the read-back";
    const uint32_t want[] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF000000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(frame[size_t(4) * 64 + size_t(i) * 8 + 4], want[i]) << i;
}

TEST_F(D3DTest, BlitsOfOneTextureGoOutTogether) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    DDImage* screen = mDisplay->GetScreenImage();
    auto sprite = Pattern(64, 64, true);
    R().Flush();
    const int before = R().Device()->BatchesSent();
    for (int i = 0; i < 100; ++i) screen->Blt(sprite.get(), i * 7, i * 5, Rect(0, 0, 64, 64), Color::White, i >= 90);
    R().Flush();
    EXPECT_EQ(R().Device()->BatchesSent() - before, 2) << "one call for the normal blits, one for the additive ones";
}

// ---- drawing ----

TEST_F(D3DTest, BlitsSplitAtPieceBorders) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    auto image = Pattern(800, 600);
    image->mD3DFlags = TEXHINT_NO_565;
    DDImage* screen = mDisplay->GetScreenImage();
    R().mDrawCalls = 0;
    screen->Blt(image.get(), 10, 20, Rect(0, 0, 800, 600), Color::White, 0);
    EXPECT_EQ(R().mDrawCalls, 40);
    R().mDrawCalls = 0;
    screen->Blt(image.get(), 0, 0, Rect(250, 0, 20, 10), Color::White, 0);
    EXPECT_EQ(R().mDrawCalls, 2) << "6 pixels from the first piece, 14 from the second";
    auto frame = Frame();
    // The software renderer may sample the texel left of a pixel's centre inside a part; never one from elsewhere.
    const uint32_t* bits = image->GetPixels();
    for (int x : {0, 5, 6, 19})
        EXPECT_TRUE(Near(At(frame, x, 3), bits[3 * 800 + 250 + x], 2) ||
                    (x > 0 && Near(At(frame, x, 3), bits[3 * 800 + 250 + x - 1], 2)))
            << x;
}

TEST_F(D3DTest, CentredMatrixAndClippedRotation) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    DDImage* screen = mDisplay->GetScreenImage();
    auto image = Solid(100, 50, 0xFFFFFFFF);
    image->mD3DFlags = TEXHINT_NO_565;
    Matrix3 identity;
    screen->BltMatrix(image.get(), 200, 100, identity, Rect(0, 0, 800, 600), Color::White, 0, Rect(0, 0, 100, 50),
                      false);
    auto frame = Frame();
    EXPECT_EQ(At(frame, 150, 75), 0xFFFFFFu);
    EXPECT_EQ(At(frame, 249, 124), 0xFFFFFFu);
    EXPECT_EQ(At(frame, 149, 75), 0u);
    EXPECT_EQ(At(frame, 250, 124), 0u);
    EXPECT_EQ(At(frame, 249, 125), 0u);

    R().mBatchSizes.clear();
    screen->BltRotated(image.get(), 450, 300, Rect(0, 0, 100, 50), Rect(0, 0, 540, 600), Color::White, 0, 0.5, 50,
                       25);
    ASSERT_EQ(R().mBatchSizes.size(), 1u);
    EXPECT_EQ(R().mBatchSizes[0], 9) << "drawn as a clipped fan of 5 vertices";
    EXPECT_LE(R().mBatchSizes[0], 3 * 6) << "of at most 8 vertices";
    frame = Frame();
    for (int y = 250; y < 400; ++y) EXPECT_EQ(At(frame, 540, y), 0u) << y;
    EXPECT_EQ(At(frame, 520, 325), 0xFFFFFFu);
}

// The word search's strike: a wide picture whose ink fills only its first 72 columns, turned a quarter so that it
// runs straight down. The software renderer copies upright quads as rectangles; a turned texture must not be.
TEST_F(D3DTest, ATextureTurnedAQuarterIsDrawnTurned) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    DDImage* screen = mDisplay->GetScreenImage();
    // An image of the display, which leaves the display's texture table when it goes.
    std::vector<uint32_t> bits(800 * 12, 0u);
    for (int y = 0; y < 12; ++y) std::fill_n(bits.data() + y * 800, 72, 0xFF0000FFu);
    auto stripImage = std::make_unique<DDImage>(mDisplay.get());
    stripImage->SetPixels(bits.data(), 800, 12, true);
    DDImage& strip = *stripImage;
    screen->FillRect(Rect(0, 0, 800, 600), Color(0, 0, 0), 0);
    for (double angle : {-1.5707963267948966, 1.5707963267948966}) {
        // Turned about the middle of its left cap, which sits on (400, 200).
        screen->BltRotated(&strip, 394, 194, Rect(0, 0, 800, 12), Rect(0, 0, 800, 600), Color::White, 0, angle, 6, 6);
    }
    auto frame = Frame();
    int minX = 800, maxX = -1, minY = 600, maxY = -1;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if ((At(frame, x, y) & 0xFF) > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_NEAR(maxX - minX + 1, 12, 1) << "as wide as the strip is high";
    EXPECT_NEAR(minY, 200 - 72 + 6, 2) << "turned up";
    EXPECT_NEAR(maxY, 200 + 72 - 6, 2) << "turned down";
}

TEST_F(D3DTest, TrianglesBatchSplitAndTakeTheirColour) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    DDImage* screen = mDisplay->GetScreenImage();
    auto small = Solid(16, 16, 0xFFFFFFFF);
    std::vector<std::array<TexVertex, 3>> tris(250);
    for (auto& t : tris) t = {TexVertex{0, 0, 0, 0, 0}, TexVertex{8, 0, 1, 0, 0}, TexVertex{0, 8, 0, 1, 0}};
    tris[0] = {TexVertex{20, 0, 0, 0, 0xFF00FF00}, TexVertex{40, 0, 1, 0, 0xFF00FF00},
               TexVertex{20, 20, 0, 1, 0xFF00FF00}};
    R().mBatchSizes.clear();
    screen->DrawTexturedTriangles(small.get(), reinterpret_cast<const TexVertex(*)[3]>(tris.data()), 250,
                                  Rect(0, 0, 800, 600), Color(255, 0, 0), 0, 0, 0, false);
    EXPECT_EQ(R().mBatchSizes, (std::vector<int>{300, 300, 150}));
    auto frame = Frame();
    EXPECT_TRUE(Near(At(frame, 2, 2), 0xFF0000u)) << "a vertex colour of 0 takes the operation's colour";
    EXPECT_TRUE(Near(At(frame, 22, 2), 0x00FF00u)) << "any other is used as it is";

    auto wide = Solid(640, 10, 0xFFFFFFFF); // pieces of 512 and 128: 1.25 pieces wide
    auto wider = Solid(1200, 4, 0xFFFFFFFF); // 1024 + 256: over 1 piece
    const TexVertex tri[1][3] = {{{0, 0, 0, 0, 0}, {100, 0, 1, 0, 0}, {0, 10, 0, 1, 0}}};
    R().mDrawCalls = 0;
    screen->DrawTexturedTriangles(wide.get(), tri, 1, Rect(0, 0, 800, 600), Color::White, 0, 0, 300, false);
    EXPECT_EQ(R().mDrawCalls, 2);
    R().mDrawCalls = 0;
    screen->DrawTexturedTriangles(wider.get(), tri, 1, Rect(0, 0, 800, 600), Color::White, 0, 0, 300, false);
    EXPECT_EQ(R().mDrawCalls, 2);
}

TEST_F(D3DTest, AdditiveModes) {
    ASSERT_EQ(Start3D(), RESULT_OK);
    DDImage* screen = mDisplay->GetScreenImage();
    screen->FillRect(Rect(0, 0, 30, 10), Color(0x40, 0x40, 0x40), 0);
    screen->FillRect(Rect(0, 0, 10, 10), Color(0x40, 0x40, 0x40), 1);
    screen->FillRect(Rect(10, 0, 10, 10), Color(0x40, 0x40, 0x40), 2);
    screen->FillRect(Rect(20, 0, 10, 10), Color(0x40, 0x40, 0x40, 0x80), 0);
    auto frame = Frame();
    EXPECT_EQ(At(frame, 5, 5), 0x808080u);
    EXPECT_EQ(At(frame, 15, 5), 0x808080u) << "mode 2 adds like mode 1";
    EXPECT_TRUE(Near(At(frame, 25, 5), 0x404040u, 2));
}

// The same scene drawn by the renderer and by the software rasterisers agrees within a small tolerance.
// A quarter turn leaves a quad upright: it must still come out turned (and a mirrored one mirrored), never copied
// straight as the renderer's rectangle fast path would copy it.
TEST_F(D3DTest, QuarterTurnsAndMirrorsOfUprightQuadsMatchSoftware) {
    const auto draw = [&](DDImage* screen, DDImage* image) {
        screen->FillRect(Rect(0, 0, 800, 600), Color(0, 0, 0), 0);
        for (int turn = 0; turn < 4; ++turn)
            screen->BltRotated(image, 100 + turn * 150, 100, Rect(0, 0, 60, 20), Rect(0, 0, 800, 600),
                               Color::White, 0, turn * 3.14159265358979 / 2, 30, 10);
        // Turns a hair off a quarter, as an animated turn ends: the corners are upright to within rounding.
        for (int turn = 0; turn < 2; ++turn)
            screen->BltRotated(image, 100 + turn * 300, 450, Rect(0, 0, 60, 20), Rect(0, 0, 800, 600),
                               Color::White, 0, (turn * 2 + 1) * 1.5707963 + (turn ? -2e-6 : 2e-6), 30, 10);
        screen->BltMirror(image, 100, 300, Rect(0, 0, 60, 20), Color::White, 0);
    };
    std::vector<uint32_t> frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(Start3D(pass == 0), RESULT_OK);
        // Three bands left to right, so that a turn, a mirror and a straight copy all look different.
        std::vector<uint32_t> bits(60 * 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) bits[size_t(y) * 60 + x] = x < 20 ? 0xFFFF0000 : x < 40 ? 0xFF00FF00 : 0xFF0000FF;
        auto image = std::make_unique<DDImage>(mDisplay.get());
        image->SetPixels(bits.data(), 60, 20, true);
        draw(mDisplay->GetScreenImage(), image.get());
        frames[pass] = Frame();
    }
    // Sample the middle of each band of each drawing, away from edges where filtering may differ.
    const int points[][2] = {{110, 110}, {130, 110}, {150, 110}, {280, 90}, {280, 110}, {280, 130},
                             {410, 110}, {430, 110}, {450, 110}, {580, 90}, {580, 110}, {580, 130},
                             {110, 310}, {130, 310}, {150, 310}, {130, 440}, {130, 480}, {430, 440}, {430, 480}};
    for (const auto& p : points)
        EXPECT_TRUE(Near(At(frames[0], p[0], p[1]), At(frames[1], p[0], p[1]), 24))
            << "at " << p[0] << "," << p[1] << ": 3-D " << std::hex << At(frames[0], p[0], p[1]) << " software "
            << At(frames[1], p[0], p[1]);
}

TEST_F(D3DTest, GoldenSceneMatchesSoftware) {
    auto draw = [&](DDImage* screen, DDImage* sprite, DDImage* glow) {
        screen->FillRect(Rect(0, 0, 800, 600), Color(20, 40, 80), 0);
        screen->FillRect(Rect(30, 30, 200, 100), Color(200, 100, 50, 128), 0);
        for (int i = 0; i < 12; ++i) screen->Blt(sprite, 40 + i * 55, 200 + (i % 3) * 40, Rect(0, 0, 48, 48),
                                                 Color::White, 0);
        screen->Blt(glow, 300, 400, Rect(0, 0, 64, 64), Color(255, 255, 255, 200), 1);
        screen->DrawLine(10, 590, 700, 590, Color(255, 255, 0), 0);
    };
    std::vector<uint32_t> frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(Start3D(pass == 0), RESULT_OK);
        auto sprite = Solid(48, 48, 0x80FF8040);
        auto glow = Solid(64, 64, 0xFF204080);
        draw(mDisplay->GetScreenImage(), sprite.get(), glow.get());
        frames[pass] = Frame();
    }
    int off = 0, worst = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
        for (int s = 0; s < 24; s += 8) {
            const int d = std::abs(int(frames[0][i] >> s & 0xFF) - int(frames[1][i] >> s & 0xFF));
            worst = std::max(worst, d);
            if (d > 4) ++off;
        }
    EXPECT_LT(off, 600) << "worst channel difference " << worst;
}

} // namespace
} // namespace Vell
