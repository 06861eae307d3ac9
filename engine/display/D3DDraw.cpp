// Drawing on the render device: piece quads for blits, clipped fans, triangle lists in batches, lines and fills.
// Vertices are placed as the display's callers expect (pixel centres on integers) and moved by half a pixel when
// they go to the device, whose pixel centres lie on half-integers.
#include <algorithm>
#include <cmath>

#include "engine/display/D3DInterface.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

namespace {

// Each channel is clamped to 0..255 before the shift, since a larger or negative value would spill
// into its neighbours: an alpha of 300 packs as 255.
uint32_t Diffuse(const Color& c) {
    auto b = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return b(c.mAlpha) << 24 | b(c.mRed) << 16 | b(c.mGreen) << 8 | b(c.mBlue);
}

float& Coordinate(D3DVertex& v, int coordinate) {
    switch (coordinate) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    case 3: return v.u;
    default: return v.v;
    }
}

// The two coordinates must differ or the division fails; ClipList ensures this by calling only
// when one end is inside and the other outside. Going from -2 to 6 with a bound of 0 gives t =
// 0.25, a quarter of the way to b. Fields that are not blended keep a's values.
D3DVertex Intersect(const D3DVertex& a, const D3DVertex& b, int coordinate, float bound) {
    D3DVertex sa = a, sb = b;
    const float from = Coordinate(sa, coordinate), to = Coordinate(sb, coordinate);
    const float t = (bound - from) / (to - from);
    D3DVertex out = a;
    out.x = a.x + t * (b.x - a.x);
    out.y = a.y + t * (b.y - a.y);
    out.u = a.u + t * (b.u - a.u);
    out.v = a.v + t * (b.v - a.v);
    // Colours are blended byte by byte, because blending the packed value as one number would
    // carry from one channel into the next.
    if (a.diffuse != b.diffuse) {
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float ca = float((a.diffuse >> shift) & 0xFF), cb = float((b.diffuse >> shift) & 0xFF);
            c |= uint32_t(int(ca + t * (cb - ca)) & 0xFF) << shift;
        }
        out.diffuse = c;
    }
    return out;
}

// Cuts a closed polygon along one bound by walking its edges in order, starting with the edge from
// the last vertex to the first. A triangle with one corner outside comes out with four vertices.
// in and out must be different vectors, as out is emptied first.
template <class Inside>
void ClipList(const std::vector<D3DVertex>& in, int coordinate, float bound, std::vector<D3DVertex>& out,
              Inside inside) {
    out.clear();
    if (in.size() < 2) return;
    for (size_t i = 0; i < in.size(); ++i) {
        const D3DVertex& start = in[(i + in.size() - 1) % in.size()];
        const D3DVertex& end = in[i];
        D3DVertex s = start, e = end;
        const bool startIn = inside(Coordinate(s, coordinate)), endIn = inside(Coordinate(e, coordinate));
        if (startIn && endIn) {
            out.push_back(end);
        } else if (startIn) {
            // An edge that leaves adds only the crossing point; one that enters adds the crossing
            // and then its end. The output thus still runs round the outline, which SendFan relies
            // on.
            out.push_back(Intersect(start, end, coordinate, bound));
        } else if (endIn) {
            out.push_back(Intersect(start, end, coordinate, bound));
            out.push_back(end);
        }
    }
}

} // namespace

void ClipVertexListMin(const std::vector<D3DVertex>& in, int coordinate, float bound, std::vector<D3DVertex>& out) {
    ClipList(in, coordinate, bound, out, [bound](float c) { return c >= bound; });
}

// The upper bound counts as outside while ClipVertexListMin counts the lower one as inside, so a
// vertex exactly on the border of two neighbouring ranges is inside just one of them.
void ClipVertexListMax(const std::vector<D3DVertex>& in, int coordinate, float bound, std::vector<D3DVertex>& out) {
    ClipList(in, coordinate, bound, out, [bound](float c) { return c < bound; });
}

// Takes separate triangles, three vertices each, and builds them in mOut, which is reused between
// calls. A device failure is only noted in mLastError; the drawing methods still return true.
void D3DInterface::Send(RenderTextureId texture, const D3DVertex* list, int count) {
    mOut.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        mOut[size_t(i)] = RenderVertex{list[i].x + 0.5f, list[i].y + 0.5f, list[i].diffuse, list[i].u, list[i].v};
    ++mDrawCalls;
    // Only the latest calls are kept: a running game sends thousands a frame.
    if (mBatchSizes.size() >= 256) mBatchSizes.erase(mBatchSizes.begin(), mBatchSizes.begin() + 128);
    mBatchSizes.push_back(count);
    if (!mDevice->DrawTriangles(texture, mOut.data(), count)) mLastError = "DrawPrimitive: failed";
}

// Expects left top, left bottom, right top, right bottom. The triangles share the edge from s[1]
// to s[2], and starting the second at s[2] keeps both turning the same way.
void D3DInterface::SendStrip(RenderTextureId texture, const D3DVertex (&s)[4]) {
    const D3DVertex list[6] = {s[0], s[1], s[2], s[2], s[1], s[3]};
    Send(texture, list, 6);
}

// An outline of n vertices becomes n - 2 triangles that share fan[0], so 5 vertices send 9. This
// suits convex outlines; in a concave one triangles can reach outside the shape.
void D3DInterface::SendFan(RenderTextureId texture, const D3DVertex* fan, int count) {
    mFan.clear();
    for (int i = 1; i + 1 < count; ++i) mFan.insert(mFan.end(), {fan[0], fan[i], fan[i + 1]});
    Send(texture, mFan.data(), int(mFan.size()));
}

// The polygon is taken by value because it doubles as one of the two buffers that the passes fill
// in turn. After four passes the result is back in polygon.
void D3DInterface::DrawClipped(RenderTextureId texture, std::vector<D3DVertex> polygon, const Rect& clip) {
    std::vector<D3DVertex> next;
    ClipVertexListMin(polygon, 0, float(clip.mX), next);
    ClipVertexListMin(next, 1, float(clip.mY), polygon);
    ClipVertexListMax(polygon, 0, float(clip.mX + clip.mWidth), next);
    ClipVertexListMax(next, 1, float(clip.mY + clip.mHeight), polygon);
    if (polygon.size() > 2) SendFan(texture, polygon.data(), int(polygon.size()));
}

// BeginDraw has to come first: when it opens a scene it resets the blend mode and the filter,
// which would undo settings made earlier. data is filled in only when the result is true.
bool D3DInterface::Textured(MemoryImage* image, int drawMode, bool linear, TextureData*& data) {
    if (!BeginDraw()) return false;
    if (!PrepareImage(image)) return false;
    data = image->mD3DData;
    SetDrawMode(drawMode);
    SetLinearFilter(linear);
    return true;
}

namespace {

// One part of a source rectangle inside one piece, with its texture coordinates.
struct PiecePart {
    const TexturePiece* piece;
    int width, height;
    // Edges as fractions of this piece, not of the whole image.
    float uL, vT, uR, vB;
};

// With full pieces 256 wide, x = 300 and w = 400 fall in column 1 at lx = 44 and stop at the
// piece's edge, so the part is 212 wide with uL = 44/256 and uR = 1. WalkParts asks for the rest
// from the next piece.
PiecePart PartAt(TextureData& d, int x, int y, int w, int h) {
    const TexturePiece& piece = d.At(x / d.pieceWidth, y / d.pieceHeight);
    const int lx = x % d.pieceWidth, ly = y % d.pieceHeight;
    const int right = std::min(lx + w, piece.width), bottom = std::min(ly + h, piece.height);
    return {&piece,
            right - lx,
            bottom - ly,
            float(lx) / float(piece.width),
            float(ly) / float(piece.height),
            float(right) / float(piece.width),
            float(bottom) / float(piece.height)};
}

template <class Fn>
void WalkParts(TextureData& d, const Rect& src, Fn fn) {
    const Rect s = src.Intersection(Rect(0, 0, d.width, d.height));
    for (int y = s.mY; y < s.mY + s.mHeight;) {
        int partHeight = 0;
        for (int x = s.mX; x < s.mX + s.mWidth;) {
            const PiecePart part = PartAt(d, x, y, s.mX + s.mWidth - x, s.mY + s.mHeight - y);
            fn(part, x - s.mX, y - s.mY);
            x += part.width;
            // Parts side by side all end at the same piece border or source edge, so the height of
            // the last one can step y for the whole row.
            partHeight = part.height;
        }
        y += partHeight;
    }
}

} // namespace

bool D3DInterface::Blt(MemoryImage* image, float x, float y, const Rect& src, const Color& color, int drawMode,
                       bool linear) {
    TextureData* d = nullptr;
    if (!Textured(image, drawMode, linear, d)) return false;
    const uint32_t c = Diffuse(color);
    WalkParts(*d, src, [&](const PiecePart& p, int ox, int oy) {
        // A pixel centred on x covers x - 0.5 to x + 0.5. A part 4 wide at x = 10 spans 9.5 to
        // 13.5 here and 10 to 14 after Send, filling pixels 10 to 13.
        const float l = x + float(ox) - 0.5f, t = y + float(oy) - 0.5f;
        const float r = l + float(p.width), b = t + float(p.height);
        const D3DVertex strip[4] = {{l, t, 0, 1, c, 0, p.uL, p.vT},
                                    {l, b, 0, 1, c, 0, p.uL, p.vB},
                                    {r, t, 0, 1, c, 0, p.uR, p.vT},
                                    {r, b, 0, 1, c, 0, p.uR, p.vB}};
        SendStrip(p.piece->texture, strip);
    });
    return true;
}

bool D3DInterface::BltMatrix(MemoryImage* image, const Rect* clip, const Color& color, int drawMode, const Rect& src,
                             const Matrix3& matrix, bool linear, float x, float y, bool centred) {
    TextureData* d = nullptr;
    if (!Textured(image, drawMode, linear, d)) return false;
    const uint32_t c = Diffuse(color);
    const float originX = centred ? -float(src.mWidth) / 2 : 0, originY = centred ? -float(src.mHeight) / 2 : 0;
    const float shift = centred ? 0.0f : 0.5f;
    WalkParts(*d, src, [&](const PiecePart& p, int ox, int oy) {
        auto corner = [&](float cx, float cy, float u, float v) {
            const Vector2 q = matrix.TransformPoint(Vector2{originX + cx, originY + cy});
            return D3DVertex{q.mX + x - shift, q.mY + y - shift, 0, 1, c, 0, u, v};
        };
        const float l = float(ox), t = float(oy), r = l + float(p.width), b = t + float(p.height);
        const D3DVertex lt = corner(l, t, p.uL, p.vT), lb = corner(l, b, p.uL, p.vB), rt = corner(r, t, p.uR, p.vT),
                        rb = corner(r, b, p.uR, p.vB);
        if (clip) {
            const float cl = float(clip->mX), ct = float(clip->mY), cr = cl + float(clip->mWidth),
                        cb = ct + float(clip->mHeight);
            // The clip rectangle is convex, so a quad with all four corners inside needs no
            // cutting and can go out as a plain strip.
            for (const D3DVertex* v : {&lt, &lb, &rt, &rb})
                if (v->x < cl || v->x > cr || v->y < ct || v->y > cb) {
                    // The corners go round the quad here, as a fan needs, not in the zigzag order
                    // of the strip below. The return ends this part only; WalkParts goes on with
                    // the next.
                    DrawClipped(p.piece->texture, {lt, lb, rb, rt}, *clip);
                    return;
                }
        }
        const D3DVertex strip[4] = {lt, lb, rt, rb};
        SendStrip(p.piece->texture, strip);
    });
    return true;
}

bool D3DInterface::BltF(MemoryImage* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                        int drawMode) {
    Matrix3 m;
    m.Translate(x, y);
    return BltMatrix(image, &clip, color, drawMode, src, m, true, 0, 0, false);
}

// The steps apply in the order written. For a source 20 wide at x = 100, the left edge goes 0,
// -20, 20, 120 and the right edge 20, 0, 0, 100, so the picture is flipped within the same place.
bool D3DInterface::BltMirror(MemoryImage* image, float x, float y, const Rect& src, const Color& color, int drawMode) {
    Matrix3 m;
    m.Translate(-float(src.mWidth), 0);
    m.Scale(-1, 1);
    m.Translate(x, y);
    return BltMatrix(image, nullptr, color, drawMode, src, m, false, 0, 0, false);
}

bool D3DInterface::StretchBlt(MemoryImage* image, const Rect& dest, const Rect& src, const Rect* clip,
                              const Color& color, int drawMode, bool fast, bool mirror) {
    // An empty source counts as drawn, and leaving here keeps the scale below from dividing by
    // zero.
    if (src.mWidth <= 0 || src.mHeight <= 0) return true;
    const float sx = float(dest.mWidth) / float(src.mWidth), sy = float(dest.mHeight) / float(src.mHeight);
    Matrix3 m;
    if (mirror) {
        m.Translate(-float(src.mWidth), 0);
        m.Scale(-sx, sy);
    } else {
        m.Scale(sx, sy);
    }
    m.Translate(float(dest.mX), float(dest.mY));
    return BltMatrix(image, clip, color, drawMode, src, m, !fast, 0, 0, false);
}

// The centre is measured from the corner of src. It is moved to the origin for the turn and then
// back, so it stays at x + centerX, y + centerY whatever the angle.
bool D3DInterface::BltRotated(MemoryImage* image, float x, float y, const Rect& src, const Rect* clip,
                              const Color& color, int drawMode, double angle, float centerX, float centerY) {
    Matrix3 m;
    m.Translate(-centerX, -centerY);
    m.Rotate(float(angle));
    m.Translate(x + centerX, y + centerY);
    return BltMatrix(image, clip, color, drawMode, src, m, true, 0, 0, false);
}

template <class V>
bool D3DInterface::Triangles(MemoryImage* image, const V (*triangles)[3], int count, const Color& color, int drawMode,
                             float x, float y, bool linear) {
    TextureData* d = nullptr;
    if (!Textured(image, drawMode, linear, d)) return false;
    const uint32_t c = Diffuse(color);
    auto vertex = [&](const V& in) {
        // A vertex colour of 0 means none was given, and the call's colour is used. u and v change
        // from fractions of the image to counts of pieces: in an image 300 wide with pieces of
        // 256, u = 1 becomes about 1.17.
        D3DVertex v{in.mX + x, in.mY + y, 0, 1, in.mColor ? in.mColor : c, 0, in.mU * d->maxU, in.mV * d->maxV};
        if constexpr (requires { in.mZ; }) v.z = in.mZ;
        return v;
    };
    if (d->maxU <= 1 && d->maxV <= 1) {
        std::vector<D3DVertex> batch;
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 3; ++k) batch.push_back(vertex(triangles[i][k]));
            // A batch holds 100 triangles, and the last triangle sends whatever is left: 250
            // triangles go out as 300, 300 and 150 vertices.
            if (batch.size() == 300 || i == count - 1) {
                Send(d->pieces[0].texture, batch.data(), int(batch.size()));
                batch.clear();
            }
        }
        return true;
    }
    std::vector<D3DVertex> tri, a, b;
    for (int i = 0; i < count; ++i) {
        D3DVertex v[3] = {vertex(triangles[i][0]), vertex(triangles[i][1]), vertex(triangles[i][2])};
        const float minU = std::min({v[0].u, v[1].u, v[2].u}), maxU = std::max({v[0].u, v[1].u, v[2].u});
        const float minV = std::min({v[0].v, v[1].v, v[2].v}), maxV = std::max({v[0].v, v[1].v, v[2].v});
        // Only the pieces the triangle overlaps are visited. With u from 0.3 to 2.0 these are
        // columns 0 and 1, as column 2 is merely touched at its edge. The clamps keep At within
        // the grid when coordinates lie outside the image.
        const int c0 = std::max(int(std::floor(minU)), 0), c1 = std::min(int(std::ceil(maxU)) - 1, d->across - 1);
        const int r0 = std::max(int(std::floor(minV)), 0), r1 = std::min(int(std::ceil(maxV)) - 1, d->down - 1);
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col) {
                const TexturePiece& piece = d->At(col, row);
                tri.assign(v, v + 3);
                for (D3DVertex& t : tri) {
                    t.u -= float(col);
                    t.v -= float(row);
                    // The last row and column may have smaller pieces, so their fractions are
                    // stretched after the shift to the piece's own origin. At 300 wide, with a
                    // last piece of 64, the image's right edge goes from 0.171875 to 0.6875, which
                    // is 44/64.
                    if (row == d->down - 1) t.v *= float(d->pieceHeight) / float(piece.height);
                    if (col == d->across - 1) t.u *= float(d->pieceWidth) / float(piece.width);
                }
                // Clipping runs on u and v, and Intersect moves x and y along with them, so what
                // remains is just the area of the triangle that this piece covers.
                ClipVertexListMin(tri, 3, 0, a);
                ClipVertexListMin(a, 4, 0, b);
                ClipVertexListMax(b, 3, 1, a);
                ClipVertexListMax(a, 4, 1, b);
                if (b.size() >= 3) SendFan(piece.texture, b.data(), int(b.size()));
            }
    }
    return true;
}

bool D3DInterface::DrawTexturedTriangles(MemoryImage* image, const TexVertex (*triangles)[3], int count,
                                         const Color& color, int drawMode, float x, float y, bool linear) {
    return Triangles(image, triangles, count, color, drawMode, x, y, linear);
}

bool D3DInterface::DrawTexturedTrianglesZ(MemoryImage* image, const TexVertexZ (*triangles)[3], int count,
                                          const Color& color, int drawMode, float x, float y, bool linear) {
    return Triangles(image, triangles, count, color, drawMode, x, y, linear);
}

bool D3DInterface::DrawLine(const Color& color, int drawMode, double x1, double y1, double x2, double y2) {
    if (!BeginDraw()) return false;
    SetDrawMode(drawMode);
    const uint32_t c = Diffuse(color);
    // Both segments count as one draw call. The second is not tried when the first fails.
    ++mDrawCalls;
    // The strip's last short segment makes the end point drawn as well.
    if (!mDevice->DrawLine(float(x1) + 0.5f, float(y1) + 0.5f, float(x2) + 0.5f, float(y2) + 0.5f, c) ||
        !mDevice->DrawLine(float(x2) + 0.5f, float(y2) + 0.5f, float(x2) + 1.0f, float(y2) + 1.0f, c))
        mLastError = "DrawPrimitive (Line): failed";
    return true;
}

bool D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
    if (!BeginDraw()) return false;
    SetDrawMode(drawMode);
    const uint32_t c = Diffuse(color);
    const float l = float(rect.mX) - 0.5f, t = float(rect.mY) - 0.5f;
    const float r = l + float(rect.mWidth), b = t + float(rect.mHeight);
    const D3DVertex strip[4] = {{l, t, 0, 1, c}, {l, b, 0, 1, c}, {r, t, 0, 1, c}, {r, b, 0, 1, c}};
    SendStrip(0, strip);
    return true;
}

// The points must follow the outline, and they are used as pixel centres without the half-pixel
// widening of FillRect. Fewer than three points count as drawn and do not even open a scene.
bool D3DInterface::FillPolygon(const Point* points, int count, const Rect* clip, int drawMode, const Color& color,
                               int tx, int ty) {
    if (count < 3) return true;
    if (!BeginDraw()) return false;
    SetDrawMode(drawMode);
    const uint32_t c = Diffuse(color);
    std::vector<D3DVertex> polygon;
    for (int i = 0; i < count; ++i)
        polygon.push_back(D3DVertex{float(points[i].mX + tx), float(points[i].mY + ty), 0, 1, c});
    if (clip)
        DrawClipped(0, polygon, *clip);
    else
        SendFan(0, polygon.data(), count);
    return true;
}

} // namespace Vell
