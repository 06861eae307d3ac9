#pragma once
// The engine's text-drawing interface: metrics in pixels, string and character widths, and the one drawing
// operation a Graphics calls for its current font. SysFont and ImageFont implement it.
#include <string>

#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"

namespace Vell {

class Graphics;

class Font {
public:
    int mAscent = 0;
    int mAscentPadding = 0; // extra space above the ascent that layout code may leave out
    int mHeight = 0;
    int mLineSpacingOffset = 0;

    Font() = default;
    Font(const Font& other) = default;
    Font& operator=(const Font&) = delete;

    // Slot order matters to every derived font; keep it.
    virtual ~Font() = default;
    virtual int GetAscent() { return mAscent; }
    virtual int GetAscentPadding() { return mAscentPadding; }
    virtual int GetDescent() { return mHeight - mAscent; }
    virtual int GetHeight() { return mHeight; }
    virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
    virtual int GetLineSpacing() { return mHeight + mLineSpacingOffset; }
    virtual int StringWidth(const std::string& text) { (void)text; return 0; }
    virtual int CharWidth(char ch) { return StringWidth(std::string(1, ch)); }
    virtual int CharWidthKerned(char ch, char previous) { (void)previous; return CharWidth(ch); }
    // Draws with the baseline at y.
    virtual void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                            const Rect& clip) {
        (void)g; (void)x; (void)y; (void)text; (void)color; (void)clip;
    }
    virtual Font* Duplicate() = 0;
};

} // namespace Vell
