/*
 * Turns matrix blits and textured triangles into calls of a span filler. Both entry points build
 * vertex strips for DrawTrianglesClipped, which picks one filler per strip, clips each triangle in
 * floating point, converts the polygon to fixed point and fills it as a fan. Clipping has to come
 * before the conversion, because 32-bit 16.16 positions cannot hold far-off coordinates. The
 * texture's alpha is analysed before the filler is picked, since the choice of blending reads the
 * result.
 */
#include "engine/graphics/SoftwareTriangles.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlend.h"
#include "engine/graphics/SpanFiller.h"

namespace Vell {

namespace {

// Texture coordinates past this many texels are clamped before they become fixed point; sampling clamps to the
// texture long before, so nothing visible changes.
constexpr double kMaxTexel = double(int64_t(1) << 30);

// Each channel is blended in floating point and cut towards zero: halfway from 0 to 255 gives
// 127.5, stored as 127. The clamp keeps a rounding slip from spilling into the neighbouring
// channel.
uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int((a >> shift) & 255), cb = int((b >> shift) & 255);
        const int c = static_cast<int>(t * float(cb - ca) + float(ca));
        out |= uint32_t(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

TexVertex Intersect(const TexVertex& a, const TexVertex& b, float t) {
    TexVertex v;
    v.mX = a.mX + t * (b.mX - a.mX);
    v.mY = a.mY + t * (b.mY - a.mY);
    v.mU = a.mU + t * (b.mU - a.mU);
    v.mV = a.mV + t * (b.mV - a.mV);
    v.mColor = a.mColor == b.mColor ? a.mColor : LerpColor(a.mColor, b.mColor, t);
    return v;
}

// One Sutherland-Hodgman stage: keeps the side where inside(v) holds; the crossing is found along one axis.
template <typename Inside>
int ClipStage(const TexVertex* in, int n, TexVertex* out, float edge, float TexVertex::*axis, Inside inside) {
    // Each polygon edge yields its start vertex if that is inside, then the crossing if its ends
    // lie on different sides, which keeps the order around the polygon. Input and output must be
    // different arrays, as later vertices are still read while results are written.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const TexVertex& a = in[i];
        const TexVertex& b = in[(i + 1) % n];
        const bool ia = inside(a), ib = inside(b);
        // A convex polygon gains at most one vertex per clip edge, so a triangle ends with at most
        // 7; the cap just guards the array.
        if (ia && m < kMaxClippedVertices)
            out[m++] = a;
        // The ends lie on different sides, so they differ along the axis and the divisor is not
        // zero. With the edge at -0.5, a at -2.5 and b at 1.5, t is 2 / 4 = 0.5.
        if (ia != ib && m < kMaxClippedVertices)
            out[m++] = Intersect(a, b, (edge - a.*axis) / (b.*axis - a.*axis));
    }
    return m;
}

bool Finite(const TexVertex& v) {
    return std::isfinite(v.mX) && std::isfinite(v.mY) && std::isfinite(v.mU) && std::isfinite(v.mV);
}

SpanVertex ToSpanVertex(const TexVertex& v, int texWidth, int texHeight) {
    SpanVertex s;
    s.mX = static_cast<int32_t>(std::lround(double(v.mX) * 65536.0));
    s.mY = static_cast<int32_t>(std::lround(double(v.mY) * 65536.0));
    s.mA = static_cast<int32_t>(v.mColor >> 24) << 16;
    s.mR = static_cast<int32_t>((v.mColor >> 16) & 255) << 16;
    s.mG = static_cast<int32_t>((v.mColor >> 8) & 255) << 16;
    s.mB = static_cast<int32_t>(v.mColor & 255) << 16;
    // Texture coordinates are fractions of the size: 0.5 on a width of 128 is texel 64, stored as
    // 4194304.
    const double u = std::clamp(double(v.mU) * texWidth, -kMaxTexel, kMaxTexel);
    const double t = std::clamp(double(v.mV) * texHeight, -kMaxTexel, kMaxTexel);
    s.mU = std::llround(u * 65536.0);
    s.mV = std::llround(t * 65536.0);
    return s;
}

uint32_t PackedColor(const Color& color) { return PixelBlend::ClampColor(color).ToInt(); }

} // namespace

// The stages alternate between scratch and out, so that none reads the array it writes and the
// fourth ends in out. After a return of 0, out may still hold vertices of an earlier stage.
int ClipTriangleToRect(const TexVertex (&triangle)[3], const ClipEdges& e, TexVertex (&out)[kMaxClippedVertices]) {
    TexVertex scratch[kMaxClippedVertices];
    int n = ClipStage(triangle, 3, scratch, e.mLeft, &TexVertex::mX, [&](const TexVertex& v) { return v.mX >= e.mLeft; });
    if (n < 3)
        return 0;
    n = ClipStage(scratch, n, out, e.mRight, &TexVertex::mX, [&](const TexVertex& v) { return v.mX <= e.mRight; });
    if (n < 3)
        return 0;
    n = ClipStage(out, n, scratch, e.mTop, &TexVertex::mY, [&](const TexVertex& v) { return v.mY >= e.mTop; });
    if (n < 3)
        return 0;
    n = ClipStage(scratch, n, out, e.mBottom, &TexVertex::mY, [&](const TexVertex& v) { return v.mY <= e.mBottom; });
    return n < 3 ? 0 : n;
}

void DrawTrianglesClipped(const TriangleTarget& target, const Color& colorIn, const TexVertex* vertices, int count,
                          MemoryImage* texture, const Rect& texBounds, bool linear, bool vertexColours) {
    const int formatBits = SpanFormatBits(target.mFormatCode);
    if (vertices == nullptr || count < 3 || target.mPixels == nullptr || formatBits < 0 || target.mClip.IsEmpty())
        return;
    const Color color = PixelBlend::ClampColor(colorIn);
    SpanTexture tex;
    if (texture != nullptr) {
        tex.mPixels = texture->GetPixels();
        if (tex.mPixels == nullptr || texBounds.IsEmpty())
            return;
        tex.mWidth = texture->mWidth;
        tex.mHeight = texture->mHeight;
        tex.mPitch = texture->mWidth;
        tex.mBounds = texBounds;
        texture->AnalyseAlpha();
    }
    const bool colourised = !color.IsWhite();
    // Filtered samples come out premultiplied, which the blending fillers expect, so linear
    // drawing blends even with an opaque texture.
    bool blend = linear || (texture != nullptr && (texture->mHasAlpha || texture->mHasTrans));
    if (vertexColours) {
        // Vertex colours replace the draw colour, so their alpha decides here and the draw
        // colour's does not. One translucent vertex makes the whole strip blend.
        for (int i = 0; i < count && !blend; ++i)
            blend = (vertices[i].mColor >> 24) != 255;
    } else {
        blend = blend || color.mAlpha != 255;
    }
    const int index = (linear && texture != nullptr ? SPAN_LINEAR : 0) | (colourised ? SPAN_COLOURISED : 0) |
                      (vertexColours ? SPAN_VERTEX_COLOURS : 0) | (blend ? SPAN_BLEND : 0) |
                      (texture != nullptr ? SPAN_TEXTURED : 0) | formatBits;
    // A negative formatBits has already returned; combined into the index it would select no
    // filler, and fill is called without a null test.
    const SpanFiller fill = PickSpanFiller(index);
    // Pixel centres lie on whole coordinates, so the clip's outer edges are half a pixel beyond its last centres.
    const Rect& c = target.mClip;
    // A clip at 0 of width 4 gives edges -0.5 and 3.5 around the centres 0 to 3.
    const ClipEdges edges{c.mX - 0.5f, c.mY - 0.5f, c.mX + c.mWidth - 0.5f, c.mY + c.mHeight - 0.5f};
    const SpanTarget span{target.mPixels, target.mPitch, c};
    TexVertex polygon[kMaxClippedVertices];
    for (int i = 0; i + 2 < count; ++i) {
        const bool odd = (i & 1) != 0;
        // Neighbouring strip triangles alternate in winding; swapping the last two vertices of the
        // odd ones evens that out. The filler itself takes either winding.
        const TexVertex triangle[3] = {vertices[i], vertices[odd ? i + 2 : i + 1], vertices[odd ? i + 1 : i + 2]};
        // A NaN fails every inside test and an infinity spoils the crossing fraction, so the
        // triangle is dropped and the strip goes on.
        if (!Finite(triangle[0]) || !Finite(triangle[1]) || !Finite(triangle[2]))
            continue;
        const int n = ClipTriangleToRect(triangle, edges, polygon);
        if (n < 3)
            continue;
        SpanVertex fan[kMaxClippedVertices];
        for (int k = 0; k < n; ++k)
            fan[k] = ToSpanVertex(polygon[k], tex.mWidth, tex.mHeight);
        // The clipped polygon is convex, so a fan from its first vertex covers it without overlap:
        // 5 vertices make 3 triangles.
        for (int k = 1; k + 1 < n; ++k)
            fill(fan[0], fan[k], fan[k + 1], span, tex, color);
    }
}

void BltMatrixQuad(MemoryImage* source, const Rect& srcRect, float x, float y, const Matrix3& matrix,
                   const Color& color, const TriangleTarget& target, bool linear) {
    if (source == nullptr || srcRect.IsEmpty() || source->mWidth <= 0 || source->mHeight <= 0)
        return;
    // Sampling never leaves the image, whatever the rectangle says.
    const Rect bounds = srcRect.Intersection(Rect(0, 0, source->mWidth, source->mHeight));
    if (bounds.IsEmpty())
        return;
    // The quad keeps the place of the whole rectangle but covers only the part that shows the image.
    const float left = float(bounds.mX - srcRect.mX) - float(srcRect.mWidth) / 2, right = left + float(bounds.mWidth);
    // For a rectangle at y = -10 of height 40 on an image 100 high, bounds starts at 0 with height
    // 30, so top is 10 - 20 = -10 and bottom is 20, while the whole rectangle would span -20 to
    // 20.
    const float top = float(bounds.mY - srcRect.mY) - float(srcRect.mHeight) / 2, bottom = top + float(bounds.mHeight);
    const float iw = 1.0f / float(source->mWidth), ih = 1.0f / float(source->mHeight);
    const float u0 = float(bounds.mX) * iw, u1 = float(bounds.mX + bounds.mWidth) * iw;
    const float v0 = float(bounds.mY) * ih, v1 = float(bounds.mY + bounds.mHeight) * ih;
    // The order is that of a strip, so the four corners make two triangles sharing the diagonal
    // from right top to left bottom.
    const float corners[4][4] = {{left, top, u0, v0}, {right, top, u1, v0}, {left, bottom, u0, v1},
                                 {right, bottom, u1, v1}};
    TexVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const Vector2 p = matrix.TransformPoint({corners[i][0], corners[i][1]});
        // The half pixel moves from pixel edges to centres on whole coordinates: a left edge at 10
        // becomes 9.5, and the first centre covered is 10.
        quad[i] = TexVertex{p.mX + x - 0.5f, p.mY + y - 0.5f, corners[i][2], corners[i][3], 0xFFFFFFFFu};
    }
    DrawTrianglesClipped(target, color, quad, 4, source, bounds, linear, false);
}

void BltTexturedTriangles(MemoryImage* texture, const TexVertex (*triangles)[3], int count, const Color& color,
                          const TriangleTarget& target, float tx, float ty, bool linear) {
    if (triangles == nullptr || count <= 0)
        return;
    const Rect bounds = texture != nullptr ? Rect(0, 0, texture->mWidth, texture->mHeight) : Rect();
    const uint32_t drawColor = PackedColor(color);
    for (int i = 0; i < count; ++i) {
        TexVertex v[3];
        bool vertexColours = false;
        for (int k = 0; k < 3; ++k) {
            v[k] = triangles[i][k];
            v[k].mX += tx;
            v[k].mY += ty;
            // The choice is made per triangle: one coloured vertex is enough to interpolate
            // colours over all three.
            vertexColours = vertexColours || v[k].mColor != 0;
        }
        // A vertex without a colour of its own takes the draw colour.
        if (vertexColours)
            for (TexVertex& vertex : v)
                if (vertex.mColor == 0)
                    vertex.mColor = drawColor;
        DrawTrianglesClipped(target, color, v, 3, texture, bounds, linear, vertexColours);
    }
}

} // namespace Vell
