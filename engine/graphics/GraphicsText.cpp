// The higher-level operations of Graphics, built only from its basic operations and the current font: nine-patch
// boxes, cels, text with colour escapes and word-wrapped text.
//
// Colour escapes (while mColourCodes is on): a caret, six hex digits and a caret set the red, green and blue of the
// current colour; a caret, "oldclr" and a caret restore those of the old colour; two carets are one literal caret.
#include <algorithm>

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"

namespace Vell {

namespace {

constexpr char kCaret = '^';
// Both colour escapes are 1 + 6 + 1 characters long, so a walk can step over either without
// telling them apart. A doubled caret has to be tested for first.
constexpr int kEscapeLength = 8;

// Any other character counts as 0 instead of failing: the digits "zz8000" read as red 0, green
// 128, blue 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The colour an escape starting at the caret text[at] sets, keeping the alpha of current.
Color EscapeColor(const std::string& text, size_t at, const Color& current, uint32_t oldColor) {
    // The caller must have made sure that a full escape follows the caret, since the fixed offsets
    // below are read without a length check.
    if (text.compare(at + 1, 6, "oldclr") == 0)
        return Color(int((oldColor >> 16) & 255), int((oldColor >> 8) & 255), int(oldColor & 255), current.mAlpha);
    if (text[at + 1] == 'o')
        return Color(0, 0, 0, current.mAlpha);
    auto channel = [&](size_t i) { return HexDigit(text[at + i]) * 16 + HexDigit(text[at + i + 1]); };
    // The channels start at offsets 1, 3 and 5 past the caret: "ff8000" gives 255, 128 and 0.
    return Color(channel(1), channel(3), channel(5), current.mAlpha);
}

} // namespace

void Graphics::DrawNinePatch(Image* image, const Rect& destRect) {
    if (image != nullptr)
        DrawNinePatchSrc(image, destRect, Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

void Graphics::DrawNinePatchSrc(Image* image, const Rect& d, const Rect& s) {
    if (image == nullptr || s.mWidth <= 0 || s.mHeight <= 0)
        return;
    // The source is cut into thirds: width 10 gives corners of 3 and a middle of 4, and srcRight
    // is then 7 past the left edge. Below 3 pixels the corners are 0 wide and the middle holds
    // everything.
    const int cw = s.mWidth / 3, ch = s.mHeight / 3;
    const int mw = s.mWidth - 2 * cw, mh = s.mHeight - 2 * ch; // the middle takes the remainder, never 0
    const int right = d.mX + d.mWidth - cw, bottom = d.mY + d.mHeight - ch;
    const int srcRight = s.mX + cw + mw, srcBottom = s.mY + ch + mh;
    DrawImageSrc(image, d.mX, d.mY, Rect(s.mX, s.mY, cw, ch));
    DrawImageSrc(image, right, d.mY, Rect(srcRight, s.mY, cw, ch));
    DrawImageSrc(image, d.mX, bottom, Rect(s.mX, srcBottom, cw, ch));
    DrawImageSrc(image, right, bottom, Rect(srcRight, srcBottom, cw, ch));

    // Tiles needed to cover the inner width, rounded up: a destination 20 wide with corners of 3
    // and a middle of 4 gives (20 + 4 - 6 - 1) / 4 = 4 for the 14 inner pixels. With no inner
    // width the result is 0 or less and the loops do not run.
    const int across = (d.mWidth + mw - 2 * cw - 1) / mw;
    const int down = (d.mHeight + mh - 2 * ch - 1) / mh;
    {
        // Each strip clips a fresh copy, because a clip cannot be widened again. The copy starts
        // from the caller's clip, cuts the last tile short of the corner, and leaves this context
        // unchanged.
        Graphics g(*this);
        g.ClipRect(d.mX + cw, d.mY, d.mWidth - 2 * cw, d.mHeight);
        for (int i = 0; i < across; ++i) {
            g.DrawImageSrc(image, d.mX + cw + i * mw, d.mY, Rect(s.mX + cw, s.mY, mw, ch));
            g.DrawImageSrc(image, d.mX + cw + i * mw, bottom, Rect(s.mX + cw, srcBottom, mw, ch));
        }
    }
    {
        Graphics g(*this);
        g.ClipRect(d.mX, d.mY + ch, d.mWidth, d.mHeight - 2 * ch);
        for (int j = 0; j < down; ++j) {
            g.DrawImageSrc(image, d.mX, d.mY + ch + j * mh, Rect(s.mX, s.mY + ch, cw, mh));
            g.DrawImageSrc(image, right, d.mY + ch + j * mh, Rect(srcRight, s.mY + ch, cw, mh));
        }
    }
    Graphics g(*this);
    g.ClipRect(d.mX + cw, d.mY + ch, d.mWidth - 2 * cw, d.mHeight - 2 * ch);
    for (int i = 0; i < across; ++i)
        for (int j = 0; j < down; ++j)
            g.DrawImageSrc(image, d.mX + cw + i * mw, d.mY + ch + j * mh, Rect(s.mX + cw, s.mY + ch, mw, mh));
}

void Graphics::DrawImageCel(Image* image, int x, int y, int cel) {
    if (image == nullptr)
        return;
    // At least 1 keeps the division defined; an image with 0 columns is then refused by the range
    // test. With 4 columns, cel 5 is row 1, column 1, and cel -1 gives column -1, which is refused
    // as well.
    const int cols = std::max(image->mNumCols, 1);
    DrawImageCelRC(image, x, y, cel / cols, cel % cols);
}

void Graphics::DrawImageCelRC(Image* image, int x, int y, int row, int col) {
    if (image == nullptr || row < 0 || col < 0 || row >= image->mNumRows || col >= image->mNumCols)
        return;
    const int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    DrawImageSrc(image, x, y, Rect(col * cw, row * ch, cw, ch));
}

void Graphics::DrawImageCelStretched(Image* image, const Rect& destRect, int cel) {
    if (image == nullptr)
        return;
    const int cols = std::max(image->mNumCols, 1);
    DrawImageCelStretchedRC(image, destRect, cel / cols, cel % cols);
}

void Graphics::DrawImageCelStretchedRC(Image* image, const Rect& destRect, int row, int col) {
    if (image == nullptr || row < 0 || col < 0 || row >= image->mNumRows || col >= image->mNumCols)
        return;
    const int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    DrawImageStretchedSrc(image, destRect, Rect(col * cw, row * ch, cw, ch));
}

int Graphics::DrawColouredText(const std::string& text, int x, int y, int width, int justification, bool draw,
                               int start, int length, int oldColor) {
    if (mFont == nullptr)
        return 0;
    const uint32_t old = oldColor == -1 ? mColor.ToInt() : static_cast<uint32_t>(oldColor);
    const size_t size = text.size();
    const size_t first = std::min(static_cast<size_t>(std::max(start, 0)), size);
    const size_t end = length < 0 ? size : std::min(first + static_cast<size_t>(length), size);
    if (draw && (justification == JUSTIFY_CENTER || justification == JUSTIFY_RIGHT)) {
        // Centred and right-aligned text is walked twice, first to measure. That inner call has
        // draw off and so skips this branch. With width 100 and 40 measured, centring moves x by
        // 30 and right alignment by 60.
        const int measured = DrawColouredText(text, x, y, width, justification, false, start, length, oldColor);
        x = justification == JUSTIFY_CENTER ? x + (width - measured) / 2 : x + width - measured;
    }
    std::string pending;
    int drawn = 0;
    // Ends a run of one colour: draws it after the runs before it and adds its width. The width is
    // added without drawing too, which is what makes measuring work.
    auto flush = [&] {
        if (pending.empty())
            return;
        if (draw)
            DrawString(pending, x + drawn, y);
        drawn += mFont->StringWidth(pending);
        pending.clear();
    };
    for (size_t i = first; i < end;) {
        const char c = text[i];
        if (c != kCaret || !mColourCodes) {
            pending += c;
            ++i;
        } else if (i + 1 < end && text[i + 1] == kCaret) {
            pending += kCaret;
            i += 2;
        } else if (end - i < kEscapeLength) {
            break; // a cut-off escape ends the text
        } else {
            // The pending run belongs to the colour before the escape, so it must be flushed
            // before mColor changes. A measuring pass leaves mColor alone; a drawing pass leaves
            // the last colour set when it returns.
            const Color next = EscapeColor(text, i, mColor, old);
            flush();
            if (draw)
                mColor = next;
            i += kEscapeLength;
        }
    }
    flush();
    return drawn;
}

int Graphics::DrawColouredTextRange(int length, int textLength, int start, const std::string& text, int x, int y,
                                    int width, int justification, int oldColor) {
    // Cuts the range at textLength: start 8 and length 5 in a text of 10 leave 2. Unlike in
    // DrawColouredText, a negative length here means nothing to draw, and -1 tells that apart from
    // a drawn width of 0.
    if (start + length > textLength)
        length = textLength - start;
    if (length <= 0)
        return -1;
    return DrawColouredText(text, x, y, width, justification, true, start, length, oldColor);
}

int Graphics::DrawWrappedText(const std::string& text, const Rect& rect, int lineSpacing, int justification,
                              int* widest) {
    if (mFont == nullptr)
        return 0;
    if (lineSpacing == -1)
        lineSpacing = mFont->GetLineSpacing();
    const Color original = mColor;
    // Packed opaque colours drop their alpha byte, so that opaque white cannot read as "the current colour".
    const int oldColor = static_cast<int>(mColor.mAlpha == 255 ? mColor.ToInt() & 0xFFFFFF : mColor.ToInt());
    const int n = static_cast<int>(text.size());
    int offset = mFont->GetAscent() - mFont->GetAscentPadding();
    int widestWidth = 0;
    // lineStart is the first character of the current line, lastBreak its latest space or newline
    // (-1 for none), and running the width measured since lineStart.
    int lineStart = 0, lastBreak = -1, running = 0;
    char previous = 0;
    auto baselineVisible = [&] {
        const float baseline = mTransY + static_cast<float>(rect.mY + offset);
        // Letters rise above their baseline, so a line up to one spacing below the clip is still
        // drawn: a clip from 0 to 100 with spacing 12 admits baselines below 112.
        return baseline >= mClipRect.mY && baseline < mClipRect.mY + mClipRect.mHeight + lineSpacing;
    };
    int i = 0;
    while (i < n) {
        char c = text[i];
        if (c == kCaret && mColourCodes && i + 1 < n) {
            if (text[i + 1] != kCaret) {
                // This may step past n when the escape is cut off; the loop then ends and the rest
                // goes to the last-line code below.
                i += kEscapeLength; // no width
                continue;
            }
            c = text[++i]; // the second caret is measured as a character
        }
        if (c == ' ') {
            lastBreak = i;
        } else if (c == '\n') {
            lastBreak = i;
            // The overflow makes the width test fail right here, with lastBreak on the newline, so
            // the line ends before it. The newline itself is not measured.
            running = rect.mWidth + 1; // break at once
        }
        if (c != '\n')
            running += mFont->CharWidthKerned(c, previous);
        previous = c;
        if (running <= rect.mWidth) {
            ++i;
            continue;
        }
        int lineWidth;
        if (lastBreak < 0) {
            // A word too long for the line is cut before the character that overflowed: with
            // letters 10 wide and a width of 35, "abcdef" overflows at index 3 and "abc" is drawn.
            const int lineEnd = i > lineStart ? i : i + 1; // every line holds at least one character
            lineWidth = DrawColouredTextRange(lineEnd - lineStart, n, lineStart, text, rect.mX, rect.mY + offset,
                                              rect.mWidth, justification, oldColor);
            if (lineWidth < 0)
                break;
            lineStart = lineEnd;
        } else {
            const bool visible = baselineVisible();
            DrawColouredText(text, rect.mX, rect.mY + offset, rect.mWidth, justification, visible, lineStart,
                             lastBreak - lineStart, oldColor);
            // Callers size boxes from the width the walk reached, the character that did not fit included.
            lineWidth = running;
            lineStart = lastBreak + 1;
            // Spaces after a wrap are dropped so that the next line starts with a word; after a
            // newline they stay as indentation.
            if (text[lastBreak] != '\n')
                while (lineStart < n && text[lineStart] == ' ')
                    ++lineStart;
        }
        widestWidth = std::max(widestWidth, lineWidth);
        offset += lineSpacing;
        // Characters after the break were already measured for the old line, so the walk goes back
        // and measures them again. lineStart has moved on by at least one, which guarantees that
        // the loop ends.
        i = lineStart;
        running = 0;
        lastBreak = -1;
        previous = 0;
    }
    int height;
    // The text ended exactly at a break. A final newline counts as one more empty line, a final
    // space does not.
    if (lineStart >= n) {
        height = offset + (n > 0 && text[n - 1] == '\n' ? lineSpacing : 0);
    } else {
        const int lineWidth = DrawColouredTextRange(n - lineStart, n, lineStart, text, rect.mX, rect.mY + offset,
                                                    rect.mWidth, justification, oldColor);
        if (lineWidth >= 0) {
            height = offset + lineSpacing;
            widestWidth = std::max(widestWidth, lineWidth);
        } else {
            height = offset;
        }
    }
    // Escapes in the drawn lines may have changed the colour.
    mColor = original;
    if (widest != nullptr)
        *widest = widestWidth;
    // The last line counts by its descent instead of a full spacing: with ascent 10, padding 2,
    // spacing 12 and descent 3, one line gives 8 + 12 + 3 - 12 = 11 and two give 23.
    return height + mFont->GetDescent() - lineSpacing;
}

int Graphics::DrawWrappedTextAt(int x, int y, const std::string& text, int width, int lineSpacing, int justification) {
    if (mFont == nullptr)
        return 0;
    // Undoes the first offset of DrawWrappedText: for y 50, ascent 10 and padding 2 the top is 42,
    // and 42 + 8 is 50 again. The height can be 0 because the walk does not read it.
    return DrawWrappedText(text, Rect(x, y - mFont->GetAscent() + mFont->GetAscentPadding(), width, 0), lineSpacing,
                           justification);
}

int Graphics::MeasureWrappedHeight(int width, const std::string& text, int lineSpacing, int* widest) {
    // Measuring runs the wrapping walk itself on a scratch context, so this context's colour and
    // image stay untouched.
    Graphics scratch;
    scratch.mFont = mFont;
    return scratch.DrawWrappedText(text, Rect(0, 0, width, 0), lineSpacing, JUSTIFY_LEFT, widest);
}

} // namespace Vell
