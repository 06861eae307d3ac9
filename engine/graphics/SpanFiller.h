#pragma once
// The span fillers of the software triangle rasteriser: one specialised filler per combination of sampling,
// colouring, blending, texturing and destination format, chosen once per draw by PickSpanFiller.
//
// Pixel centres lie on whole coordinates. A pixel is filled when its centre is inside the triangle, with the
// top-left rule for centres exactly on an edge, so that triangles sharing an edge neither overlap nor leave gaps.
// Texture coordinates are in texels: point sampling reads the texel under the coordinate, linear sampling filters
// around the coordinate minus half a texel, so that an untransformed quad reproduces its texture exactly.
#include <cstdint>

#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"

namespace Vell {

// One triangle corner as the set-up hands it over; all values 16.16 fixed point.
struct SpanVertex {
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mA = 0; // vertex colour channels, used only by the vertex-colour fillers
    int32_t mR = 0;
    int32_t mG = 0;
    int32_t mB = 0;
    int64_t mU = 0; // texels; 64 bits because coordinates past the texture are legal and clamped
    int64_t mV = 0;
};

// The texture a filler samples, with the texel rectangle sampling stays inside (edges repeat beyond it).
struct SpanTexture {
    const uint32_t* mPixels = nullptr; // straight-alpha ARGB, mPitch words per row
    int mWidth = 0;
    int mHeight = 0;
    int mPitch = 0;
    Rect mBounds; // non-empty, inside the texture
};

// The destination: pixels in the filler's format, the row pitch in bytes, and the pixels that may be written.
struct SpanTarget {
    uint8_t* mPixels = nullptr;
    int mPitch = 0;
    Rect mClip;
};

using SpanFiller = void (*)(const SpanVertex& a, const SpanVertex& b, const SpanVertex& c, const SpanTarget& target,
                            const SpanTexture& texture, const Color& color);

enum SpanFillerBits : int {
    SPAN_LINEAR = 0x01,         // filtered texture sampling
    SPAN_COLOURISED = 0x02,     // the colour modulates (otherwise it is white)
    SPAN_VERTEX_COLOURS = 0x04, // each vertex's colour, interpolated, modulates
    SPAN_BLEND = 0x08,          // samples may be translucent
    SPAN_TEXTURED = 0x10,
    SPAN_FORMAT_888 = 0x20,
    SPAN_FORMAT_565 = 0x40,
    SPAN_FORMAT_555 = 0x60,
};

// The format bits of a destination format code (0x8888, 0x888, 0x565, 0x555); -1 for any other code.
int SpanFormatBits(int formatCode);

// The filler for an index of SpanFillerBits (0..127); never null for a valid index, null otherwise.
SpanFiller PickSpanFiller(int index);

} // namespace Vell
