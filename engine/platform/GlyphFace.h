#pragma once
// System text faces for the engine's system fonts: a face is chosen by name, pixel size and style among the
// installed fonts (with a fallback face when the name is unknown), measures Windows-1252 text and rasterises it as
// 8-bit coverage, which the caller turns into alpha.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Vell::Platform {

struct GlyphFaceRequest {
    std::string mFaceName;  // Windows-1252, as the game's data spells it
    int mPixelHeight = 0;   // character height (the em size) in pixels
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
};

class GlyphFace {
public:
    virtual ~GlyphFace() = default;

    // Null only when no face at all can be opened (not even the fallback).
    static std::unique_ptr<GlyphFace> Open(const GlyphFaceRequest& request);

    // Pixels above the baseline, and the whole line height (ascent + descent).
    virtual int GetAscent() const = 0;
    virtual int GetHeight() const = 0;
    // The sum of the advance widths of the characters.
    virtual int TextWidth(std::string_view text) const = 0;
    // Rasterises the text into a width x height coverage buffer (0 = empty, 255 = fully covered), starting the pen
    // at (x, baselineY); overlapping glyphs keep the larger coverage and everything outside the buffer is clipped.
    virtual void RenderCoverage(std::string_view text, int x, int baselineY, uint8_t* coverage, int width,
                                int height, int pitch) const = 0;
    // The family actually used, e.g. after a fallback.
    virtual const std::string& GetFamilyName() const = 0;
};

} // namespace Vell::Platform
