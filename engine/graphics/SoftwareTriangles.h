#pragma once
// Software matrix blits and textured triangles into any pixel buffer: the polygon clipper, the triangle set-up
// and the hand-over to the span fillers. The memory image draws through these, and so does the display's surface
// image on its locked pixels, in its own format.
#include <cstdint>

#include "engine/graphics/Color.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TexVertex.h"

namespace Vell {

class MemoryImage;

// The clip edges of the polygon clipper, inclusive.
struct ClipEdges {
    float mLeft, mTop, mRight, mBottom;
};

// The largest polygon a triangle can become while it is clipped.
constexpr int kMaxClippedVertices = 64;

// Clips one triangle against the edges (left, right, top, bottom, in that order); the result, a convex polygon of
// at least 3 vertices, goes to out. Returns the vertex count, or 0 when nothing is left.
int ClipTriangleToRect(const TexVertex (&triangle)[3], const ClipEdges& edges, TexVertex (&out)[kMaxClippedVertices]);

// Where a transformed draw writes: the pixel buffer, its row pitch in bytes, its format code (0x8888, 0x888, 0x565
// or 0x555) and the clip, which must lie inside the buffer.
struct TriangleTarget {
    uint8_t* mPixels = nullptr;
    int mPitch = 0;
    int mFormatCode = 0x8888;
    Rect mClip;
};

// Draws the vertices as a strip (1 2 3, 2 4 3, 3 4 5, ...) with the texture (or none) sampled inside texBounds
// (texels). Vertex colours are used as given; the caller resolves colour 0 first.
void DrawTrianglesClipped(const TriangleTarget& target, const Color& color, const TexVertex* vertices, int count,
                          MemoryImage* texture, const Rect& texBounds, bool linear, bool vertexColours);

// The source rectangle as a quad centred on the origin, through the matrix, placed at (x, y). Sampling stays
// inside the source rectangle and the source image.
void BltMatrixQuad(MemoryImage* source, const Rect& srcRect, float x, float y, const Matrix3& matrix,
                   const Color& color, const TriangleTarget& target, bool linear);

// Triangles of three vertices each, moved by (tx, ty); texture coordinates are fractions of the texture's size.
void BltTexturedTriangles(MemoryImage* texture, const TexVertex (*triangles)[3], int count, const Color& color,
                          const TriangleTarget& target, float tx, float ty, bool linear);

} // namespace Vell
