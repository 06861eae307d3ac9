#pragma once
// The text-drawing interface: metrics in pixels, string and character widths, and the one drawing operation a
// Graphics calls for its current font. Text is narrow Windows-1252.
#include <memory>
#include <string>

#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"

namespace Vell {

class Graphics;

class Font {
public:
    int mAscent = 0;        // top of a line to the baseline
    int mAscentPadding = 0; // extra space above the ascent that layout may leave out
    int mHeight = 0;        // line height
    int mLineSpacingOffset = 0;

    Font() = default;
    Font(const Font& other) = default;
    Font& operator=(const Font&) = delete;

    virtual ~Font() = default;
    virtual int GetAscent() { return mAscent; }
    virtual int GetAscentPadding() { return mAscentPadding; }
    virtual int GetDescent() { return mHeight - mAscent; }
    virtual int GetHeight() { return mHeight; }
    virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
    virtual int GetLineSpacing() { return mHeight + mLineSpacingOffset; }
    virtual int StringWidth(const std::string& text);
    virtual int CharWidth(char ch);
    virtual int CharWidthKerned(char ch, char previous);
    // Draws the text with its baseline at y.
    virtual void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect& clip);
    // A new copy, owned by the caller.
    virtual std::unique_ptr<Font> Duplicate() const = 0;
};

} // namespace Vell
