/*
 * Keeps each image as a grid of device textures and runs the scene they are drawn in. PrepareImage
 * is the way in for an image: it attaches a TextureData, and EnsureTextures has CreateTextures lay
 * out or upload the pieces again when the image no longer matches it. BeginDraw opens a scene from
 * the draw surface's pixels, and Flush closes it and copies the result back, unless the device
 * draws in those pixels directly. A false result leaves the drawing to software. mImages lists the
 * images that hold textures, so that Cleanup can release them while the device still exists.
 */
#include "engine/display/D3DInterface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/display/DDInterface.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

// ---- limits, formats and the split table ----

TextureLimits TextureLimits::FromDevice(int minW, int minH, int maxW, int maxH, int aspect) {
    TextureLimits l;
    if (maxW == 0) return l; // 64 x 64, aspect 1
    // The cap of 1024 also fits the table in TextureSplitLength, which ends at 1023: lengths at or
    // above the limit take the limit itself and never look there.
    l.maxWidth = std::min(maxW, 1024);
    l.maxHeight = std::min(maxH, 1024);
    l.minWidth = std::max(minW, 1);
    l.minHeight = std::max(minH, 1);
    // An aspect of 0 is read as no limit. Left at 0, it would keep the doubling loops in
    // GetTexturePieceSize from ending.
    l.aspect = aspect == 0 ? 65536 : aspect;
    return l;
}

int TexelBytes(uint32_t format) {
    switch (format) {
    case TEXFMT_A8R8G8B8: return 4;
    case TEXFMT_PAL8: return 1;
    default: return 2;
    }
}

uint32_t TexelFromArgb(uint32_t p, uint32_t format) {
    const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    switch (format) {
    case TEXFMT_A4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    case TEXFMT_R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    default: return p;
    }
}

// The low bits dropped by TexelFromArgb come back as zeros. In R5G6B5, 0xFF8747CF is stored as
// 0x8239 and returns as 0xFF8044C8; alpha is always full there, since the format has none.
uint32_t ArgbFromTexel(uint32_t t, uint32_t format) {
    switch (format) {
    case TEXFMT_A4R4G4B4:
        // Alpha comes back like the colour channels, so a colour-keyed pixel (alpha 0) stays transparent.
        return ((t >> 12) & 0xF) << 28 | ((t >> 8) & 0xF) << 20 | ((t >> 4) & 0xF) << 12 | (t & 0xF) << 4;
    case TEXFMT_R5G6B5:
        return 0xFF000000u | ((t >> 11) & 0x1F) << 19 | ((t >> 5) & 0x3F) << 10 | (t & 0x1F) << 3;
    default: return t;
    }
}

// The smallest power of two not below n; 0 gives 1.
static int NextPowerOfTwo(int n) {
    int b = 1;
    while (b < n) b <<= 1;
    return b;
}

static bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

int TextureSplitLength(int n) {
    static const std::array<int, 1024> table = [] {
        std::array<int, 1024> t{};
        for (int i = 0; i < 1024; ++i) {
            const int b = NextPowerOfTwo(i);
            // Rounding up is accepted when it wastes at most 64 texels: 200 becomes 256.
            if (b - i <= 64) {
                t[size_t(i)] = b;
                continue;
            }
            // Otherwise the piece is halved until the remainder is below 64 or a power of two, so
            // the last piece wastes little. For 700, 512 and 256 both leave 188, then 128 leaves
            // 60 and is taken. The loop ends at 64 at the latest.
            int c = b / 2, r = i % c;
            while (r >= 64 && !IsPowerOfTwo(r)) {
                c /= 2;
                r = i % c;
            }
            t[size_t(i)] = c;
        }
        return t;
    }();
    return table[size_t(std::clamp(n, 0, 1023))];
}

void GetTexturePieceSize(const TextureLimits& l, int width, int height, bool powerOfTwo, uint32_t hints, int& pw,
                         int& ph) {
    // This hint overrides everything below, including the device's minimum size and aspect.
    if (hints & TEXHINT_64) {
        pw = ph = 64;
        return;
    }
    if (!powerOfTwo && !(hints & TEXHINT_POW2)) {
        pw = width < l.maxWidth ? TextureSplitLength(width) : l.maxWidth;
        ph = height < l.maxHeight ? TextureSplitLength(height) : l.maxHeight;
    } else {
        pw = width < l.maxWidth ? NextPowerOfTwo(width) : l.maxWidth;
        ph = height < l.maxHeight ? NextPowerOfTwo(height) : l.maxHeight;
    }
    pw = std::max(pw, l.minWidth);
    ph = std::max(ph, l.minHeight);
    // The shorter side is doubled, since shrinking the longer one would no longer cover the image.
    // With an aspect of 8, 1024 x 16 grows to 1024 x 128.
    if (ph < pw && int64_t(pw) > int64_t(l.aspect) * ph)
        while (int64_t(l.aspect) * ph < pw) ph *= 2;
    else if (pw < ph && int64_t(ph) > int64_t(l.aspect) * pw)
        while (int64_t(l.aspect) * pw < ph) pw *= 2;
}

void TextureData::LayOutPieces(const TextureLimits& l, int w, int h, uint32_t imageHints) {
    GetTexturePieceSize(l, w, h, false, imageHints, pieceWidth, pieceHeight);
    int lastColW = pieceWidth, lastColH = pieceHeight, lastRowW = pieceWidth, lastRowH = pieceHeight;
    // Only a remainder gets its own size, rounded up to a power of two. An image 300 wide has
    // pieces of 256 and leaves 44, so its last column is 64 wide if the limits allow it.
    if (w % pieceWidth > 0) GetTexturePieceSize(l, w % pieceWidth, pieceHeight, true, imageHints, lastColW, lastColH);
    if (h % pieceHeight > 0) GetTexturePieceSize(l, pieceWidth, h % pieceHeight, true, imageHints, lastRowW, lastRowH);
    int lastW = pieceWidth, lastH = pieceHeight;
    GetTexturePieceSize(l, lastColW, lastRowH, true, imageHints, lastW, lastH);
    across = (w + pieceWidth - 1) / pieceWidth;
    down = (h + pieceHeight - 1) / pieceHeight;
    pieces.assign(size_t(across) * size_t(down), TexturePiece{});
    for (auto& p : pieces) {
        p.width = pieceWidth;
        p.height = pieceHeight;
    }
    // The order counts: the column and the row both write the corner piece, and the last line
    // gives it its final size.
    for (int r = 0; r < down; ++r) At(across - 1, r) = TexturePiece{0, lastColW, lastColH, {}};
    for (int c = 0; c < across; ++c) At(c, down - 1) = TexturePiece{0, lastRowW, lastRowH, {}};
    At(across - 1, down - 1) = TexturePiece{0, lastW, lastH, {}};
    // Values above 1 mean more than one piece in that direction: 300 / 256 is about 1.17.
    // Triangles scales by these and picks its single-texture path from them.
    maxU = float(w) / float(pieceWidth);
    maxV = float(h) / float(pieceHeight);
}

// ---- the device ----

D3DInterface::D3DInterface() = default;
D3DInterface::~D3DInterface() { Cleanup(); }

namespace {

// Runs fn on the pixels of the surface, locked; false when it cannot be locked or fn fails.
template <class Fn>
bool WithPixels(Surface* surface, Fn fn) {
    LockedSurface l;
    if (!surface || surface->Lock(l) != DD_OK) return false;
    const bool ok =
        fn(RenderTargetMemory{l.bits, l.pitch, l.format.bitsPerPixel, l.format.redMask, l.format.greenMask,
                              l.format.blueMask});
    // Runs whether or not fn succeeded, so a failed copy does not leave the surface locked.
    surface->Unlock();
    return ok;
}

} // namespace

bool D3DInterface::Init(DDInterface* display, void* window) {
    mLastError.clear();
    // The draw surface's pixels stay where they are for its life, which is longer than the device's (the display
    // cleans the renderer up first): a software renderer can draw straight into them.
    RenderTargetMemory memory;
    // Only the description of the pixels is carried out of the lock. If the surface cannot be
    // locked, the device is created without it.
    const bool onSurface = WithPixels(display->GetDrawSurface(), [&](const RenderTargetMemory& m) {
        memory = m;
        return true;
    });
    auto device = CreateRenderDevice(window, display->mWidth, display->mHeight, onSurface ? &memory : nullptr);
    if (!device) {
        mLastError = "CreateDevice: no renderer";
        return false;
    }
    return InitWithDevice(display, std::move(device));
}

bool D3DInterface::InitWithDevice(DDInterface* display, std::unique_ptr<RenderDevice> device) {
    mLastError.clear();
    mDisplay = display;
    mDevice = std::move(device);
    mWidth = mDevice->Width();
    mHeight = mDevice->Height();
    const RenderCaps caps = mDevice->Caps();
    mLimits = TextureLimits::FromDevice(caps.minWidth, caps.minHeight, caps.maxWidth, caps.maxHeight, caps.maxAspect);
    // Every texture holds 32-bit texels; the narrower formats are kept in the CPU copy and widened on upload, so
    // they look exactly as they would on a device that stores them.
    mFormats = TEXFMT_A8R8G8B8 | TEXFMT_A4R4G4B4 | TEXFMT_R5G6B5;
    mDevice->Clear(0xFF000000u);
    mLinear = false;
    mSceneOpen = false;
    mDeviceLost = false;
    return true;
}

void D3DInterface::Cleanup() {
    // Flush comes first because it needs the device and the display to bring the open scene to the
    // surface. The textures go next, while the device can still destroy them.
    Flush();
    for (MemoryImage* image : mImages) {
        DestroyData(image->mD3DData);
        image->mD3DData = nullptr;
    }
    mImages.clear();
    mDevice.reset();
    mDisplay = nullptr;
}

bool D3DInterface::BeginDraw() {
    if (!mDevice || mMinimized) return false;
    if (mSceneOpen) return true;
    if (mDeviceLost) {
        mRenderTargetLost = true;
        NoteFallback("the device is lost");
        return false;
    }
    // The scene starts from what the draw surface holds, so drawing done in software between scenes stays. A device
    // drawing in place already holds it.
    Surface* target = mDisplay ? mDisplay->GetDrawSurface() : nullptr;
    if (target && !mDevice->DrawsInPlace() &&
        !WithPixels(target, [&](const RenderTargetMemory& m) { return mDevice->UploadFrom(m); })) {
        mRenderTargetLost = true;
        return false;
    }
    mRenderTargetLost = false;
    mSceneOpen = true;
    SetDrawMode(0);
    // SetLinearFilter does nothing when the value is unchanged. Claiming true first forces the
    // call through, so the device really starts the scene unfiltered.
    mLinear = true;
    SetLinearFilter(false);
    return true;
}

void D3DInterface::Flush() {
    if (!mSceneOpen) return;
    // Cleared before the work, so the scene is closed even if finishing or reading back fails, and
    // the next BeginDraw starts a new one.
    mSceneOpen = false;
    mLastError.clear();
    if (!mDevice) return;
    if (!mDevice->Finish()) mLastError = "DrawPrimitive: failed";
    if (mDevice->DrawsInPlace()) return;
    Surface* target = mDisplay ? mDisplay->GetDrawSurface() : nullptr;
    if (target && !WithPixels(target, [&](const RenderTargetMemory& m) { return mDevice->ReadBackInto(m); }))
        mLastError = "EndScene: read-back failed";
}

void D3DInterface::SetLinearFilter(bool linear) {
    if (linear == mLinear || !mDevice) return;
    mDevice->SetLinearFilter(linear);
    mLinear = linear;
}

void D3DInterface::SetDrawMode(int drawMode) {
    if (mDevice) mDevice->SetAdditive(drawMode != 0);
}

// Each distinct text is logged and printed once, so a fallback repeated in every frame does not
// flood the output.
void D3DInterface::NoteFallback(const std::string& what) {
    if (std::find(mLog.begin(), mLog.end(), what) != mLog.end()) return;
    mLog.push_back(what);
    std::fprintf(stderr, "3-D: %s; drawn in software\n", what.c_str());
}

// ---- textures ----

void D3DInterface::DestroyData(TextureData* data) {
    if (!data) return;
    if (mDevice)
        for (auto& p : data->pieces)
            if (p.texture) mDevice->DestroyTexture(p.texture);
    delete data;
}

bool D3DInterface::UploadPiece(TexturePiece& piece, int x, int y, const TextureData& data, MemoryImage* image) {
    const int w = piece.width, h = piece.height;
    // The part of the piece that the image covers. For an image 300 wide, the piece at x = 256
    // with w = 64 has cw = 44, and the rest is padding.
    const int cw = std::min(w, image->mWidth - x), ch = std::min(h, image->mHeight - y);
    piece.texels.assign(size_t(w) * size_t(h), 0);
    if (cw >= 1 && ch >= 1) {
        const uint32_t* bits = image->mBits.get();
        for (int row = 0; row < ch; ++row) {
            uint32_t* out = piece.texels.data() + size_t(row) * size_t(w);
            const size_t from = size_t(y + row) * size_t(image->mWidth) + size_t(x);
            for (int col = 0; col < cw; ++col) out[col] = TexelFromArgb(bits[from + size_t(col)], data.format);
            // The texel after the edge repeats the edge, so filtering at the border does not pull in padding.
            if (cw < w) out[cw] = out[cw - 1];
        }
        // The whole row is copied, repeated edge texel included, so the corner is covered too.
        if (ch < h)
            std::copy_n(piece.texels.data() + size_t(ch - 1) * size_t(w), w,
                        piece.texels.data() + size_t(ch) * size_t(w));
    }
    std::vector<uint32_t> wide(piece.texels.size());
    std::transform(piece.texels.begin(), piece.texels.end(), wide.begin(),
                   [&](uint32_t t) { return ArgbFromTexel(t, data.format); });
    ++mUploads;
    if (!mDevice->UpdateTexture(piece.texture, wide.data(), w)) {
        mLastError = "Lock Texture: upload failed";
        return false;
    }
    return true;
}

bool D3DInterface::CreateTextures(TextureData& data, MemoryImage* image) {
    image->FreeSoftwareBuffers();
    image->AnalyseAlpha();
    if (!image->mBits) image->GetPixels();
    if (!image->mBits) return false;
    uint32_t format = TEXFMT_A8R8G8B8;
    if (!image->mHasTrans && !image->mHasAlpha && (mFormats & TEXFMT_R5G6B5) && !(image->mD3DFlags & TEXHINT_NO_565))
        format = TEXFMT_R5G6B5;
    // This also takes in opaque images that refused R5G6B5, not just those with alpha.
    if (format == TEXFMT_A8R8G8B8 &&
        (((image->mD3DFlags & TEXHINT_PREFER_4444) && (mFormats & TEXFMT_A4R4G4B4)) || !(mFormats & TEXFMT_A8R8G8B8)))
        format = TEXFMT_A4R4G4B4;
    bool fresh = false;
    if (data.width != image->mWidth || data.height != image->mHeight || data.format != format ||
        data.hints != image->mD3DFlags || data.pieces.empty()) {
        // Changed pixels alone reuse the existing textures; a new size, format or set of hints
        // needs a new layout. The old textures must go first, because LayOutPieces resets the
        // pieces and their ids would be lost.
        for (auto& p : data.pieces)
            if (p.texture) mDevice->DestroyTexture(p.texture);
        data.format = format;
        data.hints = image->mD3DFlags;
        data.LayOutPieces(mLimits, image->mWidth, image->mHeight, data.hints);
        fresh = true;
    }
    data.byteSize = 0;
    for (int r = 0; r < data.down; ++r)
        for (int c = 0; c < data.across; ++c) {
            TexturePiece& piece = data.At(c, r);
            if (fresh) piece.texture = mDevice->CreateTexture(piece.width, piece.height);
            if (piece.texture == 0 || !UploadPiece(piece, c * data.pieceWidth, r * data.pieceHeight, data, image)) {
                // Format 0 marks the data as unusable: EnsureTextures will not accept it, and
                // another attempt builds the layout afresh.
                data.format = 0;
                return false;
            }
            data.byteSize += uint64_t(piece.width) * uint64_t(piece.height) * uint64_t(TexelBytes(format));
        }
    data.width = image->mWidth;
    data.height = image->mHeight;
    data.changeCount = image->mBitsChangedCount;
    return true;
}

bool D3DInterface::EnsureTextures(TextureData& data, MemoryImage* image) {
    // Runs on each textured draw, so it compares only a few fields; the change count stands in for
    // comparing the pixels.
    if (data.format != 0 && data.width == image->mWidth && data.height == image->mHeight &&
        data.changeCount == image->mBitsChangedCount && data.hints == image->mD3DFlags)
        return true;
    return CreateTextures(data, image);
}

bool D3DInterface::PrepareImage(MemoryImage* image) {
    if (!mDevice || !image || image->mWidth <= 0 || image->mHeight <= 0) return false;
    const bool made = image->mD3DData == nullptr;
    if (made) {
        image->mD3DData = new TextureData;
        std::lock_guard<CriticalSection> guard(mDisplay->GetLock());
        mImages.insert(image);
    }
    if (!EnsureTextures(*image->mD3DData, image)) {
        // Without textures the image keeps its pixels and is drawn in software; the next draw tries again.
        RemoveImage(image);
        NoteFallback("textures could not be made for an image of " + std::to_string(image->mWidth) + " x " +
                     std::to_string(image->mHeight));
        return false;
    }
    // The pixels may go only after the upload has succeeded. From then on piece.texels holds them,
    // in the texture's format, for ReadTexturePieces.
    if (made && image->mPurgeBits) image->DropPixelCopy();
    return true;
}

void D3DInterface::RemoveImage(MemoryImage* image) {
    if (!image || !image->mD3DData) return;
    DestroyData(image->mD3DData);
    image->mD3DData = nullptr;
    if (mDisplay) {
        std::lock_guard<CriticalSection> guard(mDisplay->GetLock());
        mImages.erase(image);
    } else {
        mImages.erase(image);
    }
}

bool D3DInterface::ReadTexturePieces(MemoryImage* image) {
    TextureData* data = image->mD3DData;
    // The caller must have allocated mBits for the full image. Textures older than the image's
    // last change are refused, as they would bring back outdated pixels.
    if (!data || data->format == 0 || data->changeCount != image->mBitsChangedCount || !image->mBits) return false;
    uint32_t* bits = image->mBits.get();
    for (int r = 0; r < data->down; ++r)
        for (int c = 0; c < data->across; ++c) {
            const TexturePiece& piece = data->At(c, r);
            const int x0 = c * data->pieceWidth, y0 = r * data->pieceHeight;
            // Limits the copy to real image pixels and leaves the padding out. Rows in texels are
            // piece.width apart, which in the last column can differ from pieceWidth.
            const int w = std::min(data->pieceWidth, image->mWidth - x0);
            const int h = std::min(data->pieceHeight, image->mHeight - y0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    bits[size_t(y0 + y) * size_t(image->mWidth) + size_t(x0 + x)] =
                        ArgbFromTexel(piece.texels[size_t(y) * size_t(piece.width) + size_t(x)], data->format);
        }
    return true;
}

// Counts texels at the size of their chosen format, not at the 32 bits in which they are uploaded.
uint64_t D3DInterface::TextureBytes() const {
    uint64_t total = 0;
    for (MemoryImage* image : mImages)
        if (image->mD3DData) total += image->mD3DData->byteSize;
    return total;
}

} // namespace Vell
