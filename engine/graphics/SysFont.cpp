/*
 * Draws text by rendering a string once into an image and then drawing that image. DrawString asks
 * TextImage, which looks the string up in a small most-recently-used cache and on a miss calls
 * RenderString, which turns the face's coverage into straight-alpha pixels. InitFont runs from
 * every constructor and supplies the height and ascent that the other methods size and place
 * images with; without a face nothing is measured or drawn.
 */
#include "engine/graphics/SysFont.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

namespace {

// Point size to pixel height, rounded as the old MulDiv did.
int PointsToPixels(int pointSize) { return (pointSize * SysFont::kDotsPerInch + 36) / 72; }

} // namespace

SysFont::SysFont(const std::string& faceName, int pointSize, int)
    : SysFont(pointSize, faceName, false, false, false) {}

// At 96 dots per inch, 11 points become (1056 + 36) / 72 = 15 pixels.
SysFont::SysFont(int pointSize, const std::string& faceName, bool bold, bool italic, bool underline)
    : SysFont(Platform::GlyphFaceRequest{faceName, PointsToPixels(pointSize), bold, italic, underline}) {}

SysFont::SysFont(const Platform::GlyphFaceRequest& logFont) : mLogFont(logFont) { InitFont(); }

SysFont::~SysFont() = default;

void SysFont::InitFont() {
    mFace = Platform::GlyphFace::Open(mLogFont);
    if (!mFace) return;
    mHeight = mFace->GetHeight();
    mAscent = mFace->GetAscent();
}

int SysFont::StringWidth(const std::string& text) { return mFace ? mFace->TextWidth(text) : 0; }

void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect&) {
    // A measuring context has nothing to draw into; skip the rendering too.
    if (g == nullptr || g->mDestImage == nullptr || g->mDestImage == &gEmptyImage) return;
    // y is the baseline, so the image starts mAscent above it. The shared pointer keeps the image
    // alive even if another call evicts it from the cache meanwhile.
    if (const std::shared_ptr<MemoryImage> image = TextImage(text, color)) g->DrawImage(image.get(), x, y - mAscent);
}

std::shared_ptr<MemoryImage> SysFont::TextImage(const std::string& text, const Color& color) {
    // The colour's alpha never reaches the image.
    const uint32_t rgb = color.ToInt() & 0xFFFFFFu;
    // The lock is held through rendering too, so two threads asking for the same new text render
    // it once.
    std::lock_guard lock(mCacheMutex);
    const auto found = std::find_if(mTextCache.begin(), mTextCache.end(), [&](const CachedText& cached) {
        return cached.mColor == rgb && cached.mShadow == mDrawShadow && cached.mBold == mSimulateBold &&
               cached.mText == text;
    });
    if (found != mTextCache.end()) {
        std::rotate(mTextCache.begin(), found, found + 1);
        return mTextCache.front().mImage;
    }
    std::shared_ptr<MemoryImage> image = RenderString(text, color);
    // A failed rendering is not cached, so the next draw tries again.
    if (!image) return nullptr;
    if (mTextCache.size() >= kCachedTexts) mTextCache.pop_back();
    mTextCache.insert(mTextCache.begin(), CachedText{text, rgb, mDrawShadow, mSimulateBold, image});
    return image;
}

Font* SysFont::Duplicate() {
    auto* copy = new SysFont(mLogFont);
    copy->mAscent = mAscent;
    copy->mHeight = mHeight;
    return copy;
}

std::unique_ptr<MemoryImage> SysFont::RenderString(const std::string& text, const Color& color) const {
    if (!mFace) return nullptr;
    const int w = mFace->TextWidth(text);
    const int h = mHeight;
    if (w <= 0 || h <= 0) return nullptr;

    // Coverage of the shadow and of the text, each with its simulated-bold second pass.
    const size_t count = size_t(w) * size_t(h);
    std::vector<uint8_t> shadow(mDrawShadow ? count : 0);
    std::vector<uint8_t> ink(count);
    auto pass = [&](std::vector<uint8_t>& into, int x, int y) {
        mFace->RenderCoverage(text, x, y + mAscent, into.data(), w, h, w);
        if (mSimulateBold) mFace->RenderCoverage(text, x + 1, y + mAscent, into.data(), w, h, w);
    };
    if (mDrawShadow) pass(shadow, 1, 1);
    pass(ink, 0, 0);

    auto image = std::make_unique<MemoryImage>();
    if (!image->Create(w, h)) return nullptr;
    uint32_t* bits = image->GetPixels();
    if (!bits) return nullptr;
    const uint32_t red = uint32_t(color.mRed) & 0xFF, green = uint32_t(color.mGreen) & 0xFF;
    const uint32_t blue = uint32_t(color.mBlue) & 0xFF;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t text = ink[i];
        const uint32_t under = mDrawShadow ? shadow[i] : 0;
        // The text over its black shadow: the shadow adds alpha but no colour.
        const uint32_t alpha = text + (under * (255 - text) + 127) / 255;
        // Zero alpha is handled apart because the colour is divided by it below.
        if (alpha == 0) {
            bits[i] = 0;
            continue;
        }
        // Divides by the combined alpha because the pixel is stored unpremultiplied: ink 128 over
        // shadow 255 gives alpha 255, and a red of 255 becomes 128. Without a shadow, alpha equals
        // the ink and the colour comes back unchanged.
        const uint32_t r = red * text / alpha, g = green * text / alpha, b = blue * text / alpha;
        bits[i] = alpha << 24 | r << 16 | g << 8 | b;
    }
    image->MarkPixelsChanged();
    return image;
}

} // namespace Vell
