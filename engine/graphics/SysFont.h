#pragma once
// A font of the system: a face chosen by name, size and style among the installed fonts, anti-aliased, with an
// optional drop shadow and simulated bold for fonts the resource manifest asks for.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/platform/GlyphFace.h"

namespace Vell {

class MemoryImage;

class SysFont : public Font {
public:
    // Character sets are accepted for the callers' sake; all narrow text is Windows-1252 here.
    static constexpr int ANSI_CHARSET = 0;
    static constexpr int kDotsPerInch = 96;

    std::unique_ptr<Platform::GlyphFace> mFace; // null when no face could be opened: measures 0, draws nothing
    Platform::GlyphFaceRequest mLogFont;         // what the face was made from, for duplicates
    bool mDrawShadow = false;   // a black copy of the text one pixel right and down, drawn first
    bool mSimulateBold = false; // every pass drawn again one pixel to the right

    // Regular weight, no italic, no underline.
    SysFont(const std::string& faceName, int pointSize, int charSet = ANSI_CHARSET);
    SysFont(int pointSize, const std::string& faceName, bool bold, bool italic, bool underline);
    ~SysFont() override;

    int StringWidth(const std::string& text) override;
    // Draws the text's image (TextImage) through the Graphics, so that its translation, clip, colourisation and draw
    // mode apply. Surface images take the same path: they are MemoryImages too.
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    // The same face made again, with the same ascent and height; no padding, spacing offset, shadow or bold.
    Font* Duplicate() override;

    // The text as the software path draws it: StringWidth x mHeight pixels with the baseline at mAscent, the
    // colour's alpha ignored, coverage as alpha, the shadow and simulated bold applied. Null for empty text or
    // no face.
    std::unique_ptr<MemoryImage> RenderString(const std::string& text, const Color& color) const;
    // RenderString's image, kept for the texts drawn most recently: a status line or a label drawn every frame is
    // rendered once. Null where RenderString gives null.
    std::shared_ptr<MemoryImage> TextImage(const std::string& text, const Color& color);

    static constexpr size_t kCachedTexts = 16;

private:
    explicit SysFont(const Platform::GlyphFaceRequest& logFont);
    void InitFont();

    struct CachedText {
        std::string mText;
        uint32_t mColor;
        bool mShadow, mBold;
        std::shared_ptr<MemoryImage> mImage;
    };
    std::mutex mCacheMutex;
    std::vector<CachedText> mTextCache; // the most recently drawn first
};

} // namespace Vell
