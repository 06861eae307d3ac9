/*
 * Measures and draws text with bitmap fonts made of layers. BuildActiveLayers picks the layers
 * that suit the current point size and tags and prepares their glyph images, scaled where needed.
 * Changes of size, scale or tags only mark that list stale, and Prepare rebuilds it at the next
 * measurement or drawing. Drawing first queues a glyph per character and active layer in order
 * buckets, then paints the buckets from lowest to highest, so layers stack properly across the
 * whole string. Duplicates share the reference-counted font data but hold their own active layers.
 */
#include "engine/graphics/ImageFont.h"

#include <algorithm>
#include <mutex>

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

namespace {

// Truncates f x v; point sizes and scales come from scripts and files, so the product may not fit an int.
int ScaleInt(double f, long long v) {
    // Both int limits are exact as doubles, so the cast after the clamp stays in range. A factor
    // of 1.5 turns 7 into 10 and -7 into -10.
    return static_cast<int>(std::clamp(f * static_cast<double>(v), double(INT32_MIN), double(INT32_MAX)));
}

// The part of a glyph rectangle that lies inside the image: widths files and descriptors may describe glyphs that
// reach past the image they draw from.
Rect InsideImage(const Rect& rect, const Image* image) {
    if (image == nullptr) return Rect();
    // The edges are computed in 64 bits because position plus width may exceed an int. A glyph at
    // x -4 with width 10 keeps columns 0 to 5, a width of 6.
    const long long left = std::max(rect.mX, 0), top = std::max(rect.mY, 0);
    const long long right = std::min<long long>(static_cast<long long>(rect.mX) + rect.mWidth, image->GetWidth());
    const long long bottom = std::min<long long>(static_cast<long long>(rect.mY) + rect.mHeight, image->GetHeight());
    if (right <= left || bottom <= top) return Rect();
    return Rect(int(left), int(top), int(right - left), int(bottom - top));
}

// One glyph draw waiting for its turn. The pool and the order buckets are shared by the whole process and used
// only under the font lock, so drawing allocates nothing.
struct GlyphDraw {
    MemoryImage* mImage;
    int mX, mY;
    Rect mSrcRect;
    int mDrawMode;
    Color mColor;
    GlyphDraw* mNext;
};

// A bucket is a linked list through mNext. Keeping its tail in mLast lets a draw be appended
// without a walk, and draws of equal order keep their text order.
struct GlyphDrawPool {
    CriticalSection mLock;
    GlyphDraw mDraws[ImageFont::kMaxGlyphDraws];
    GlyphDraw* mFirst[256];
    GlyphDraw* mLast[256];
};

GlyphDrawPool& DrawPool() {
    static GlyphDrawPool pool;
    return pool;
}

// Scales the text colour by the layer's multiplier and adds its offset: 128 * 200 / 255 + 10 gives
// 100 + 10 = 110. The clamp keeps the result a valid channel value when the offset is negative or
// large.
int Channel(int mult, int colour, int add) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(mult) * colour / 255 + add, 0, 255));
}

} // namespace

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mScaledImage(other.mScaledImage), mOwnsImage(other.mOwnsImage) {
    std::copy(std::begin(other.mScaledCharImageRects), std::end(other.mScaledCharImageRects), mScaledCharImageRects);
    // The member list copied the other layer's image pointer. If that image is owned, the pointer
    // must move to the new copy, or it would dangle once the other layer is destroyed. An image
    // borrowed from the font data stays shared.
    if (other.mOwnedImage) {
        mOwnedImage = std::make_unique<MemoryImage>(*other.mOwnedImage);
        mScaledImage = mOwnedImage.get();
    }
}

ActiveFontLayer::~ActiveFontLayer() = default;

// A failed load still leaves a usable object with no active layers, and KeepIfLoaded tests for
// this afterwards. The layers are built after the default point size is taken, since the size
// decides which layers apply.
ImageFont::ImageFont(FontHost* app, const std::string& descriptorPath) : mFontData(new FontData) {
    mFontData->AddRef();
    mFontData->Load(app, descriptorPath);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(MemoryImage* image, const std::string& widthsPath) : mFontData(new FontData) {
    mFontData->AddRef();
    mFontData->LoadWidthsFont(image, widthsPath);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid), mScale(other.mScale) {
    mFontData->AddRef();
    // A stale list is not worth copying, because Prepare will rebuild it. Reserving first keeps
    // the vector from relocating layers, and the images they own, as it grows.
    if (!mActiveListValid) return;
    mActiveLayerList.reserve(other.mActiveLayerList.size());
    for (const ActiveFontLayer& active : other.mActiveLayerList) mActiveLayerList.push_back(active);
}

ImageFont::~ImageFont() {
    // Active layers point at layers and images held by the font data, so they go before the
    // reference is released.
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Duplicate() { return new ImageFont(*this); }

void ImageFont::SetPointSize(int pointSize) {
    mPointSize = pointSize;
    mActiveListValid = false;
}

void ImageFont::SetScale(double scale) {
    mScale = scale;
    mActiveListValid = false;
}

bool ImageFont::HasTag(const std::string& tag) {
    return std::find(mTagVector.begin(), mTagVector.end(), tag) != mTagVector.end();
}

bool ImageFont::AddTag(const std::string& tag) {
    if (HasTag(tag)) return false;
    mTagVector.push_back(StringToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
    auto it = std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag));
    if (it == mTagVector.end()) return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

std::string ImageFont::LookupDefine(const std::string& name) {
    const DataElement* define = mFontData->FindDefine(name);
    return define != nullptr ? DescParser::DataElementToString(define) : std::string();
}

// Everything that reads the active layers or the metrics derived from them must come through here
// first, since the setters leave the old list in place.
void ImageFont::Prepare() {
    if (mActiveListValid) return;
    BuildActiveLayers();
    mActiveListValid = true;
}

// A layer drawn for size 10 and shown at size 15 with scale 1 gets 1.5. A layer with point size 0
// has no size of its own and follows only the scale.
double ImageFont::LayerFactor(const FontLayer& layer) const {
    return layer.mPointSize != 0 ? mPointSize * mScale / layer.mPointSize : mScale;
}

// Packs the scaled glyphs side by side in one strip, with each cell starting where the previous
// one ends. At factor 1.5, glyph widths 10 and 7 become 15 and 10, so their cells start at 0 and
// 15 and the next at 25.
void ImageFont::BuildScaledImage(ActiveFontLayer* active, const FontLayer& layer, double factor) {
    MemoryImage* source = layer.mImage.AsMemoryImage();
    Rect sources[256];
    long long totalWidth = 0;
    int tallest = 0;
    for (int c = 0; c < 256; ++c) {
        // Cells are sized from the part of the glyph inside the image, like the unscaled rectangles.
        sources[c] = InsideImage(layer.mCharData[c].mImageRect, source);
        const Rect& glyph = sources[c];
        const int w = std::max(0, ScaleInt(factor, glyph.mWidth)), h = std::max(0, ScaleInt(factor, glyph.mHeight));
        active->mScaledCharImageRects[c] = Rect(ClampFontSum(totalWidth), 0, w, h);
        totalWidth += w;
        tallest = std::max(tallest, h);
    }
    auto image = std::make_unique<MemoryImage>();
    // The width is checked in 64 bits before it is narrowed to int for Create.
    if (totalWidth > MemoryImage::kMaxDimension || !image->Create(int(totalWidth), tallest)) {
        // Too large to hold (or nothing to hold): the layer measures but draws nothing.
        std::fill(std::begin(active->mScaledCharImageRects), std::end(active->mScaledCharImageRects), Rect());
        return;
    }
    // The inner scope ends the Graphics before the finished strip is converted to a palette.
    if (source != nullptr) {
        Graphics g(image.get());
        for (int c = 0; c < 256; ++c)
            if (!sources[c].IsEmpty() && !active->mScaledCharImageRects[c].IsEmpty())
                g.DrawImageStretchedSrc(source, active->mScaledCharImageRects[c], sources[c]);
    }
    image->ConvertToPalette();
    active->mOwnedImage = std::move(image);
    active->mScaledImage = active->mOwnedImage.get();
    active->mOwnsImage = true;
}

// Rebuilds the active list and the font metrics together, so both describe the same size, scale
// and tags. With uninitialized font data the list stays empty and the metrics stay 0.
void ImageFont::BuildActiveLayers() {
    mActiveLayerList.clear();
    mAscent = mHeight = mAscentPadding = mLineSpacingOffset = 0;
    if (!mFontData->mInitialized) return;
    mActiveLayerList.reserve(mFontData->mFontLayerList.size());
    bool first = true;
    for (FontLayer* layer : mFontData->mFontLayerList) {
        // Both size limits are inclusive, and a maximum of -1 means no upper limit. A layer also
        // needs all its required tags and none of its excluded ones.
        if (mPointSize < layer->mMinPointSize) continue;
        if (layer->mMaxPointSize != -1 && layer->mMaxPointSize < mPointSize) continue;
        const auto hasTag = [this](const std::string& tag) { return HasTag(tag); };
        if (!std::all_of(layer->mRequiredTags.begin(), layer->mRequiredTags.end(), hasTag)) continue;
        if (std::any_of(layer->mExcludedTags.begin(), layer->mExcludedTags.end(), hasTag)) continue;

        ActiveFontLayer& active = mActiveLayerList.emplace_back();
        active.mBaseFontLayer = layer;
        const int P = layer->mPointSize;
        const double f = LayerFactor(*layer);
        // Scaling is skipped only when the glyphs can be used at their drawn size. The layer then
        // borrows the font data's image instead of owning a strip.
        if (mScale != 1 || (P != 0 && P != mPointSize)) {
            BuildScaledImage(&active, *layer, f);
        } else {
            active.mScaledImage = layer->mImage.AsMemoryImage();
            for (int c = 0; c < 256; ++c)
                active.mScaledCharImageRects[c] = InsideImage(layer->mCharData[c].mImageRect, active.mScaledImage);
        }

        // A layer height of 0 means none was given, and the default height stands in.
        const int height = ScaleInt(f, layer->mHeight != 0 ? layer->mHeight : layer->mDefaultHeight);
        const int ascent = ScaleInt(f, layer->mAscent), padding = ScaleInt(f, layer->mAscentPadding);
        const int spacing = ScaleInt(f, layer->mLineSpacingOffset);
        mAscent = std::max(mAscent, ascent);
        mHeight = std::max(mHeight, height);
        // Padding takes the smallest value over the layers and spacing the largest. The first
        // layer sets both directly, since the starting 0 would otherwise beat positive paddings
        // and negative spacings.
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

// Returns the widest result over the active layers, with kerning taken from the previous
// character's table. A previous character of 0 means the start of the text, so neither kerning nor
// layer spacing is added. The first layer's total is taken as it is, so a negative width is not
// raised to 0.
int ImageFont::CharWidthKerned(char ch, char previous) {
    Prepare();
    const uint8_t c = mFontData->mCharMap[static_cast<uint8_t>(ch)];
    const uint8_t prev = previous != 0 ? mFontData->mCharMap[static_cast<uint8_t>(previous)] : 0;
    bool any = false;
    int widest = 0;
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& layer = *active.mBaseFontLayer;
        const double f = LayerFactor(layer);
        const int width = ScaleInt(f, layer.mCharData[c].mWidth);
        const int kern = previous != 0
                             ? ScaleInt(f, static_cast<long long>(layer.mCharData[prev].mKerningOffsets[c]) +
                                               layer.mSpacing)
                             : 0;
        const int total = ClampFontSum(static_cast<long long>(width) + kern);
        widest = any ? std::max(widest, total) : total;
        any = true;
    }
    return widest;
}

int ImageFont::StringWidth(const std::string& text) {
    // The sum is kept in 64 bits and narrowed once at the end, so a long text cannot overflow on
    // the way.
    long long width = 0;
    char previous = 0;
    for (char ch : text) {
        width += CharWidthKerned(ch, previous);
        previous = ch;
    }
    return ClampFontSum(width);
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                           const Rect& clip) {
    DrawStringLayered(g, x, y, text, color, clip, nullptr, nullptr);
}

// Queues the glyphs of the whole string, then paints them. The lock is held until the end, because
// the queued draws live in the shared pool while they are painted. If given, rects receives the
// glyph boxes in text order, not painting order, and width receives the distance the pen moved.
void ImageFont::DrawStringLayered(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                  const Rect&, std::vector<Rect>* rects, int* width) {
    GlyphDrawPool& pool = DrawPool();
    std::lock_guard<CriticalSection> lock(pool.mLock);
    std::fill(std::begin(pool.mFirst), std::end(pool.mFirst), nullptr);
    std::fill(std::begin(pool.mLast), std::end(pool.mLast), nullptr);
    if (rects != nullptr) rects->clear();
    const bool colorize = g->GetColorizeImages();
    const Color oldColor = g->GetColor();
    long long penX = x;

    if (mFontData->mInitialized) {
        Prepare();
        // Colorizing must be on for the colour set before each glyph to take effect. The caller's
        // setting and colour are put back at the end.
        g->SetColorizeImages(true);
        int used = 0;
        const uint8_t* map = mFontData->mCharMap;
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t c = map[static_cast<uint8_t>(text[i])];
            // Kerning looks ahead to the next character here, so it is part of this character's
            // advance. The last character, or a next one mapped to 0, gets no kerning or layer
            // spacing.
            const uint8_t n = i + 1 < text.size() ? map[static_cast<uint8_t>(text[i + 1])] : 0;
            long long nextX = penX;
            for (const ActiveFontLayer& active : mActiveLayerList) {
                // Once the pool is full no more layers are visited, so the pen stops too and the
                // reported width covers only the queued glyphs.
                if (used == kMaxGlyphDraws) break;
                const FontLayer& layer = *active.mBaseFontLayer;
                const GlyphRecord& glyph = layer.mCharData[c];
                const double s = LayerFactor(layer);
                const long long offsetX = static_cast<long long>(glyph.mOffset.mX) + layer.mOffset.mX;
                // The y passed in is the baseline, and rise is how far above it the glyph's top
                // lies. With y 100, an ascent of 20 and a glyph offset of 5, the glyph is drawn at
                // 85.
                const long long rise = static_cast<long long>(layer.mAscent) - glyph.mOffset.mY - layer.mOffset.mY;
                const long long kerning = n != 0 ? static_cast<long long>(glyph.mKerningOffsets[n]) + layer.mSpacing : 0;
                long long drawX, drawY, advance, kern;
                if (s != 1) {
                    drawX = ScaleInt(s, offsetX) + penX;
                    drawY = y - static_cast<long long>(ScaleInt(s, rise));
                    advance = ScaleInt(s, glyph.mWidth);
                    kern = ScaleInt(s, kerning);
                } else {
                    drawX = offsetX + penX;
                    drawY = y - rise;
                    advance = glyph.mWidth;
                    kern = kerning;
                }
                const Color& mult = layer.mColorMult;
                const Color& add = layer.mColorAdd;
                // Adding 128 lets negative orders sort below 0: an order sum of 0 lands in bucket
                // 128 and -3 in 125. Sums below -128 or above 127 share the end buckets.
                const int bucket = static_cast<int>(
                    std::clamp<long long>(static_cast<long long>(glyph.mOrder) + layer.mBaseOrder + 128, 0, 255));

                GlyphDraw& draw = pool.mDraws[used++];
                draw.mImage = active.mScaledImage;
                draw.mX = ClampFontSum(drawX);
                draw.mY = ClampFontSum(drawY);
                draw.mSrcRect = active.mScaledCharImageRects[c];
                draw.mDrawMode = layer.mDrawMode;
                draw.mColor = Color(Channel(mult.mRed, color.mRed, add.mRed),
                                    Channel(mult.mGreen, color.mGreen, add.mGreen),
                                    Channel(mult.mBlue, color.mBlue, add.mBlue),
                                    Channel(mult.mAlpha, color.mAlpha, add.mAlpha));
                draw.mNext = nullptr;
                if (pool.mLast[bucket] != nullptr) pool.mLast[bucket]->mNext = &draw;
                else pool.mFirst[bucket] = &draw;
                pool.mLast[bucket] = &draw;

                if (rects != nullptr)
                    rects->push_back(Rect(draw.mX, draw.mY, draw.mSrcRect.mWidth, draw.mSrcRect.mHeight));
                // The layer that reaches furthest sets the pen for the next character. From 50,
                // layers advancing 9 and 12 give 62. As nextX starts at penX, strong negative
                // kerning cannot move the pen back.
                nextX = std::max(nextX, penX + advance + kern);
            }
            penX = std::clamp<long long>(nextX, INT32_MIN, INT32_MAX);
        }
    }
    if (width != nullptr) *width = ClampFontSum(penX - x);

    for (GlyphDraw* first : pool.mFirst) {
        for (GlyphDraw* draw = first; draw != nullptr; draw = draw->mNext) {
            // Glyphs without pixels, such as those of a layer whose strip could not be made, were
            // queued for their advance and box but paint nothing.
            if (draw->mImage == nullptr || draw->mSrcRect.IsEmpty()) continue;
            const int mode = g->GetDrawMode();
            // A draw mode of -1 keeps the mode of the Graphics. Any other mode applies to this
            // glyph alone and is undone right after it.
            if (draw->mDrawMode != -1) g->SetDrawMode(draw->mDrawMode);
            g->SetColor(draw->mColor);
            g->DrawImageSrc(draw->mImage, draw->mX, draw->mY, draw->mSrcRect);
            g->SetDrawMode(mode);
        }
    }
    g->SetColor(oldColor);
    g->SetColorizeImages(colorize);
}

namespace {

// Ownership passes to the caller only if the font data loaded. Otherwise the font is destroyed on
// return and the caller gets null.
Font* KeepIfLoaded(std::unique_ptr<ImageFont> font) {
    return font->mFontData != nullptr && font->mFontData->mInitialized ? font.release() : nullptr;
}

} // namespace

Font* LoadDescriptorImageFont(FontHost* host, const std::string& descriptorPath) {
    return KeepIfLoaded(std::make_unique<ImageFont>(host, descriptorPath));
}

Font* LoadWidthsImageFont(MemoryImage* image, const std::string& widthsPath) {
    return KeepIfLoaded(std::make_unique<ImageFont>(image, widthsPath));
}

// Null and fonts of other kinds are left alone. Preparing once after all the tags are added builds
// the layers a single time, ahead of the first drawing.
void ApplyImageFontTags(Font* font, const std::vector<std::string>& tags) {
    auto* imageFont = dynamic_cast<ImageFont*>(font);
    if (imageFont == nullptr) return;
    for (const std::string& tag : tags) imageFont->AddTag(tag);
    imageFont->Prepare();
}

} // namespace Vell
