#pragma once
// The Font that draws text from the layers of a FontData: each character once per active layer, each layer with
// its own image, offsets, colour transform and draw mode. All glyph draws of one string are sorted by a drawing
// order before they reach the Graphics, so that every shadow lies below every fill. Which layers are active
// depends on the font's tags and point size; layers made for another size, or a scaled font, draw from glyph
// images scaled once when the active layers are built.
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/graphics/FontData.h"

namespace Vell {

class MemoryImage;

class ActiveFontLayer {
public:
    FontLayer* mBaseFontLayer = nullptr;
    MemoryImage* mScaledImage = nullptr; // the layer's own image, or mOwnedImage
    bool mOwnsImage = false;
    Rect mScaledCharImageRects[256]; // always inside mScaledImage

    ActiveFontLayer() = default;
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

private:
    friend class ImageFont;
    std::unique_ptr<MemoryImage> mOwnedImage;
};

class ImageFont : public Font {
public:
    // Draws beyond this many glyph records (characters times active layers) in one string are dropped.
    static constexpr int kMaxGlyphDraws = 4096;

    FontData* mFontData = nullptr;
    int mPointSize = 0;
    std::vector<std::string> mTagVector; // upper-cased
    bool mActiveListValid = false;
    std::vector<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;

    // From a descriptor file; a failed read leaves a font without layers and mFontData->mInitialized false.
    ImageFont(FontHost* app, const std::string& descriptorPath);
    // The older form: an image strip (owned by the caller, kept alive as long as the font) and a widths file.
    ImageFont(MemoryImage* image, const std::string& widthsPath);
    ImageFont(const ImageFont& other);
    ~ImageFont() override;

    int StringWidth(const std::string& text) override;
    int CharWidth(char ch) override { return CharWidthKerned(ch, 0); }
    int CharWidthKerned(char ch, char previous) override;
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;

    virtual void BuildActiveLayers();
    // rects, when given, receives each glyph draw's rectangle; width, when given, the advance of the string.
    virtual void DrawStringLayered(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                   const Rect& clip, std::vector<Rect>* rects, int* width);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize() { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize() { return mFontData->mDefaultPointSize; }
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    virtual std::string LookupDefine(const std::string& name);
    virtual void Prepare();

private:
    // The factor from a layer's art to this font's size.
    double LayerFactor(const FontLayer& layer) const;
    void BuildScaledImage(ActiveFontLayer* active, const FontLayer& layer, double factor);
};

// What a resource host hands out: a bitmap font whose data did not load is no font at all (null), so the caller
// reports the failure instead of drawing with an empty font.
Font* LoadDescriptorImageFont(FontHost* host, const std::string& descriptorPath);
Font* LoadWidthsImageFont(MemoryImage* image, const std::string& widthsPath);
// Selects a bitmap font's layers by tag and prepares it for drawing; other fonts are left alone.
void ApplyImageFontTags(Font* font, const std::vector<std::string>& tags);

} // namespace Vell
