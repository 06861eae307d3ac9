#pragma once
// The colour every drawing operation passes around: four ints, never clamped.
#include <cstdint>

namespace Vell {

struct Color {
    int mRed = 0;
    int mGreen = 0;
    int mBlue = 0;
    int mAlpha = 255;

    constexpr Color() = default;
    constexpr Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue) {}
    constexpr Color(int red, int green, int blue, int alpha) : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}

    // Packed 0xAARRGGBB; a zero top byte means opaque, so a fully clear colour cannot be written packed.
    static constexpr Color FromPacked(int value) {
        const uint32_t v = static_cast<uint32_t>(value);
        return Color(static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255),
                     v < 0x1000000u ? 255 : static_cast<int>(v >> 24));
    }
    static constexpr Color CopyOpaque(const Color& other) { return Color(other.mRed, other.mGreen, other.mBlue, 255); }

    constexpr int GetRed() const { return mRed; }
    constexpr int GetGreen() const { return mGreen; }
    constexpr int GetBlue() const { return mBlue; }
    constexpr int GetAlpha() const { return mAlpha; }

    // The fields are not masked: out-of-range channels spill into their neighbours, as callers expect.
    constexpr uint32_t ToInt() const {
        return (static_cast<uint32_t>(mAlpha) << 24) | (static_cast<uint32_t>(mRed) << 16) |
               (static_cast<uint32_t>(mGreen) << 8) | static_cast<uint32_t>(mBlue);
    }

    constexpr bool NotEqual(const Color& other) const {
        return mRed != other.mRed || mGreen != other.mGreen || mBlue != other.mBlue || mAlpha != other.mAlpha;
    }
    constexpr bool operator==(const Color& other) const { return !NotEqual(other); }
    constexpr bool IsWhite() const;

    static const Color White;
    static const Color Black;
};

inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

// White passed to an image draw means "no colourisation".
constexpr bool Color::IsWhite() const { return !NotEqual(White); }

// The draw mode passed with every drawing operation; other values draw nothing unless an operation says otherwise.
enum DrawMode : int {
    DRAWMODE_NORMAL = 0,
    DRAWMODE_ADDITIVE = 1,
};

} // namespace Vell
