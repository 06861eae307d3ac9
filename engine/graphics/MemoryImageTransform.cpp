// Software drawing that does not map source pixels one to one: sub-pixel, rotated, stretched, matrix and textured
// triangle drawing. Whatever rectangle a caller passes, sampling never leaves the source image.
#include "engine/graphics/MemoryImageTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlend.h"
#include "engine/graphics/SamplerKernels.h"
#include "engine/graphics/SoftwareTriangles.h"
#include "engine/graphics/TexelBlend.h"

namespace Vell {

using namespace TexelBlend;

namespace {

// Positions further out than this are refused: no caller draws there, and they would not survive fixed point.
constexpr double kMaxCoord = 1 << 24;

// Texels of a source image, from ARGB words or through a colour table.
struct ArgbTexels {
    const uint32_t* mBits;
    int64_t mPitch;
    uint32_t operator()(int x, int y) const { return mBits[y * mPitch + x]; }
    const uint32_t* Row(int y) const { return mBits + y * mPitch; }
};

struct PaletteTexels {
    const uint8_t* mIndices;
    const uint32_t* mTable;
    int64_t mPitch;
    uint32_t operator()(int x, int y) const { return mTable[mIndices[y * mPitch + x]]; }
};

// Calls draw with the source's texels, without turning a palette image into an ARGB one. False when the source
// has no pixels to give.
template <typename Draw>
bool WithTexels(MemoryImage& src, Draw draw) {
    if (src.IsPalettised()) {
        draw(PaletteTexels{src.mColorIndices.get(), src.mColorTable.get(), src.mWidth});
        return true;
    }
    const uint32_t* bits = src.GetPixels();
    if (bits == nullptr)
        return false;
    draw(ArgbTexels{bits, src.mWidth});
    return true;
}

using SamplerKernels::LimitSteps;

enum class RotatedWrite { Over, OverOpaque, Add };

// One rotated blit: every destination pixel whose filter footprint lies inside the sample rectangle.
template <RotatedWrite Write, bool Colourised, typename Texels>
void RotateRows(uint32_t* bits, int pitch, const Rect& rows, const Texels& texels, const Rect& sample, double x,
                double y, double originX, double originY, double cosA, double sinA, uint64_t factors) {
    const int64_t du = std::llround(cosA * 65536.0), dv = std::llround(sinA * 65536.0);
    const int64_t uLo = int64_t(sample.mX) << 16, uHi = int64_t(sample.mX + sample.mWidth - 1) << 16;
    const int64_t vLo = int64_t(sample.mY) << 16, vHi = int64_t(sample.mY + sample.mHeight - 1) << 16;
    const int right1 = sample.mX + sample.mWidth - 1, bottom1 = sample.mY + sample.mHeight - 1;
    for (int row = rows.mY; row < rows.mY + rows.mHeight; ++row) {
        const double dx = rows.mX - x, dy = row - y;
        const int64_t u0 = std::llround((originX + cosA * dx - sinA * dy) * 65536.0);
        const int64_t v0 = std::llround((originY + sinA * dx + cosA * dy) * 65536.0);
        int64_t first = 0, last = rows.mWidth - 1;
        LimitSteps(u0, du, uLo, uHi, first, last);
        LimitSteps(v0, dv, vLo, vHi, first, last);
        uint32_t* d = bits + int64_t(row) * pitch + rows.mX;
        int64_t u = u0 + first * du, v = v0 + first * dv;
        // Samples a chunk at a time, then modulation and compositing over the chunk.
        constexpr int64_t kChunk = 64;
        uint32_t samples[kChunk];
        for (int64_t i = first; i <= last; i += kChunk) {
            const int n = static_cast<int>(std::min(kChunk, last + 1 - i));
            if constexpr (std::is_same_v<Texels, ArgbTexels>) {
                const SamplerKernels::TexelGrid grid{texels.mBits, texels.mPitch, sample.mX, sample.mY, right1, bottom1};
                SamplerKernels::BilinearSpan(samples, n, u, v, du, dv, grid);
                u += n * du;
                v += n * dv;
            } else {
                for (int k = 0; k < n; ++k, u += du, v += dv) {
                    const int x0 = static_cast<int>(u >> 16), y0 = static_cast<int>(v >> 16);
                    const int x1 = x0 + (x0 < right1), y1 = y0 + (y0 < bottom1);
                    samples[k] = Bilinear(texels(x0, y0), texels(x1, y0), texels(x0, y1), texels(x1, y1),
                                          static_cast<uint32_t>(u >> 8) & 255, static_cast<uint32_t>(v >> 8) & 255);
                }
            }
            if constexpr (Colourised)
                SamplerKernels::ModulateSpan(samples, n, factors);
            if constexpr (Write == RotatedWrite::OverOpaque) {
                SamplerKernels::OverOpaqueSpan(d + i, samples, n);
                continue;
            }
            for (int k = 0; k < n; ++k) {
                const uint32_t s = samples[k];
                if ((s >> 24) == 0) // premultiplied: nothing to add either
                    continue;
                if constexpr (Write == RotatedWrite::Add)
                    d[i + k] = AddPremultiplied(d[i + k], s);
                else
                    d[i + k] = OverPremultiplied(d[i + k], s);
            }
        }
    }
}

// The filter taps of one axis of the smooth stretch: for every destination pixel, a run of source indices with
// weights that add up to 256.
struct Taps {
    std::vector<int> mFirst;       // per destination pixel: first source index
    std::vector<int> mOffset;      // per destination pixel: where its weights start; one extra entry at the end
    std::vector<uint32_t> mWeight;
    int mMin = 0, mMax = 0;        // the source indices used

    int Count(int i) const { return mOffset[i + 1] - mOffset[i]; }
};

// Shrinking averages the source pixels each destination pixel covers; enlarging interpolates between the two
// source pixels around each destination pixel's centre. Either way, indices stay in [lo, hi).
Taps MakeTaps(double start, double length, int count, int lo, int hi) {
    Taps t;
    t.mFirst.reserve(count);
    t.mOffset.reserve(count + 1);
    t.mMin = hi;
    t.mMax = lo;
    const double scale = length / count;
    for (int i = 0; i < count; ++i) {
        t.mOffset.push_back(static_cast<int>(t.mWeight.size()));
        if (scale > 1.0) {
            const double a = std::max(start + i * scale, double(lo)), b = std::min(start + (i + 1) * scale, double(hi));
            int first = std::clamp(static_cast<int>(std::floor(a)), lo, hi - 1);
            if (!(b > a)) {
                t.mFirst.push_back(first);
                t.mWeight.push_back(256);
            } else {
                const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, first, hi - 1);
                t.mFirst.push_back(first);
                const double total = b - a;
                double covered = 0;
                uint32_t given = 0;
                for (int k = first; k <= last; ++k) {
                    covered += std::min(b, double(k + 1)) - std::max(a, double(k));
                    const uint32_t upTo = static_cast<uint32_t>(std::lround(std::min(covered / total, 1.0) * 256));
                    t.mWeight.push_back(k == last ? 256 - given : upTo - given);
                    given = k == last ? 256 : upTo;
                }
            }
        } else {
            const double c = start + (i + 0.5) * scale - 0.5;
            const double f = std::floor(c);
            const uint32_t w1 = static_cast<uint32_t>(std::lround((c - f) * 256));
            const int i0 = static_cast<int>(f);
            const int first = std::clamp(i0, lo, hi - 1);
            const int second = std::clamp(i0 + 1, lo, hi - 1);
            t.mFirst.push_back(first);
            if (second == first + 1) {
                t.mWeight.push_back(256 - w1);
                t.mWeight.push_back(w1);
            } else {
                t.mWeight.push_back(256); // clamped at an edge: the edge pixel alone
            }
        }
        const int n = static_cast<int>(t.mWeight.size()) - t.mOffset.back();
        t.mMin = std::min(t.mMin, t.mFirst.back());
        t.mMax = std::max(t.mMax, t.mFirst.back() + n - 1);
    }
    t.mOffset.push_back(static_cast<int>(t.mWeight.size()));
    return t;
}

// Premultiplied source texels of the area the taps read, as bytes: straight from an opaque ARGB image, else copied.
template <typename Texels>
struct PremultipliedArea {
    const uint8_t* mFirst = nullptr; // byte of the first texel
    int64_t mPitch = 0;              // bytes per row
    std::vector<uint32_t> mCopy;

    PremultipliedArea(const Texels& texels, const Rect& area, bool opaque) {
        if constexpr (std::is_same_v<Texels, ArgbTexels>) {
            if (opaque) {
                mFirst = reinterpret_cast<const uint8_t*>(texels.Row(area.mY) + area.mX);
                mPitch = texels.mPitch * 4;
                return;
            }
        }
        mCopy.resize(static_cast<size_t>(area.mWidth) * area.mHeight);
        for (int y = 0; y < area.mHeight; ++y) {
            uint32_t* row = mCopy.data() + static_cast<size_t>(y) * area.mWidth;
            if constexpr (std::is_same_v<Texels, ArgbTexels>) {
                PremultiplySpan(row, texels.Row(area.mY + y) + area.mX, area.mWidth);
            } else {
                for (int x = 0; x < area.mWidth; ++x)
                    row[x] = Premultiply(texels(area.mX + x, area.mY + y));
            }
        }
        mFirst = reinterpret_cast<const uint8_t*>(mCopy.data());
        mPitch = int64_t(area.mWidth) * 4;
    }
};

// Two separable passes on premultiplied texels. For each destination row the source rows it reads are combined
// column by column (plain 16-bit arithmetic on whole rows, which the compiler vectorises), then each destination
// pixel combines the columns it reads. Weights add up to 256 on both axes, so a constant area stays exactly constant.
template <typename Texels>
void SmoothStretch(uint32_t* bits, int pitch, const Rect& dest, const Texels& texels, const RectD& src,
                   const Rect& bounds, bool opaqueDest, bool opaqueSource) {
    const Taps cols = MakeTaps(src.mX, src.mWidth, dest.mWidth, bounds.mX, bounds.mX + bounds.mWidth);
    const Taps rows = MakeTaps(src.mY, src.mHeight, dest.mHeight, bounds.mY, bounds.mY + bounds.mHeight);
    const Rect area(cols.mMin, rows.mMin, cols.mMax - cols.mMin + 1, rows.mMax - rows.mMin + 1);
    const PremultipliedArea<Texels> source(texels, area, opaqueSource);
    const int lanes = area.mWidth * 4;
    // The columns of an enlargement read at most two texels; their taps are kept together for the inner loop.
    struct Pair {
        int mLane;
        uint32_t mWeight0, mWeight1;
    };
    bool twoTaps = true;
    int mostTaps = 0;
    std::vector<Pair> pairs(static_cast<size_t>(dest.mWidth));
    for (int j = 0; j < dest.mWidth; ++j) {
        const uint32_t* cw = cols.mWeight.data() + cols.mOffset[j];
        twoTaps = twoTaps && cols.Count(j) <= 2;
        mostTaps = std::max(mostTaps, cols.Count(j));
        pairs[j] = {(cols.mFirst[j] - cols.mMin) * 4, cw[0], cols.Count(j) == 2 ? cw[1] : 0};
    }
    // Texels of zeros after the last, read with weight 0 by columns with fewer taps at the right edge.
    std::vector<uint16_t> column(static_cast<size_t>(lanes) + 12);
    uint16_t* const out = column.data();
    std::vector<uint32_t> line(static_cast<size_t>(dest.mWidth));
#if defined(__SSE2__)
    // The weights of a column side by side, four lanes each, padded with zeros to two or four taps; shrinks down
    // to a third take the four-tap form.
    const int taps = twoTaps ? 2 : mostTaps <= 4 ? 4 : 0;
    std::vector<uint16_t> weights(static_cast<size_t>(dest.mWidth) * 4 * taps);
    for (int j = 0; j < dest.mWidth && taps > 0; ++j) {
        const uint32_t* cw = cols.mWeight.data() + cols.mOffset[j];
        for (int t = 0; t < cols.Count(j); ++t)
            for (int k = 0; k < 4; ++k)
                weights[(j * taps + t) * 4 + k] = static_cast<uint16_t>(cw[t]);
    }
#endif
    for (int i = 0; i < dest.mHeight; ++i) {
        const uint32_t* w = rows.mWeight.data() + rows.mOffset[i];
        const uint8_t* row = source.mFirst + (rows.mFirst[i] - rows.mMin) * source.mPitch;
        const int n = rows.Count(i);
        if (n == 2) {
            const uint8_t* next = row + source.mPitch;
            const uint16_t w0 = static_cast<uint16_t>(w[0]), w1 = static_cast<uint16_t>(w[1]);
            for (int k = 0; k < lanes; ++k)
                out[k] = static_cast<uint16_t>(row[k] * w0 + next[k] * w1);
        } else {
            for (int k = 0; k < lanes; ++k)
                out[k] = static_cast<uint16_t>(row[k] * w[0]);
            for (int t = 1; t < n; ++t) {
                row += source.mPitch;
                const uint16_t wt = static_cast<uint16_t>(w[t]);
                for (int k = 0; k < lanes; ++k)
                    out[k] = static_cast<uint16_t>(out[k] + row[k] * wt);
            }
        }
        for (int k = 0; k < lanes; ++k)
            out[k] = static_cast<uint16_t>(out[k] >> 8);
        int j = 0;
#if defined(__SSE2__)
        if (taps > 0) {
            // Four destination pixels at a time: each reads its texels two to a register, weights them and adds
            // the halves. No sum passes 255 x 256, so the 16-bit lanes never wrap.
            auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
            auto weighted = [&](int at) {
                const uint16_t* texel = out + pairs[at].mLane;
                const uint16_t* cw = &weights[static_cast<size_t>(at) * 4 * taps];
                __m128i sum = _mm_mullo_epi16(load(texel), load(cw));
                if (taps == 4)
                    sum = _mm_add_epi16(sum, _mm_mullo_epi16(load(texel + 8), load(cw + 8)));
                return sum;
            };
            auto two = [&](int at) {
                const __m128i a = weighted(at), b = weighted(at + 1);
                return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), 8);
            };
            for (; j + 4 <= dest.mWidth; j += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&line[j]), _mm_packus_epi16(two(j), two(j + 2)));
        }
#endif
        for (; j < dest.mWidth; ++j) {
            // Four 16-bit lanes per texel: blue, green, red, alpha from the bottom.
            const uint16_t* texel = out + pairs[j].mLane;
            uint64_t v0, acc;
            std::memcpy(&v0, texel, sizeof v0);
            if (twoTaps) {
                uint64_t v1;
                std::memcpy(&v1, texel + 4, sizeof v1);
                acc = v0 * pairs[j].mWeight0 + v1 * pairs[j].mWeight1;
            } else {
                const uint32_t* cw = cols.mWeight.data() + cols.mOffset[j];
                acc = v0 * cw[0];
                for (int t = 1, m = cols.Count(j); t < m; ++t) {
                    std::memcpy(&v0, texel + 4 * t, sizeof v0);
                    acc += v0 * cw[t];
                }
            }
            acc = (acc >> 8) & kLaneMask;
            acc |= acc >> 8; // bytes 0, 1: blue, green; bytes 4, 5: red, alpha
            line[j] = static_cast<uint32_t>((acc & 0xFFFF) | ((acc >> 16) & 0xFFFF0000u));
        }
        uint32_t* d = bits + int64_t(dest.mY + i) * pitch + dest.mX;
        if (opaqueDest) {
            SamplerKernels::OverOpaqueSpan(d, line.data(), dest.mWidth);
        } else {
            for (int k = 0; k < dest.mWidth; ++k)
                if ((line[k] >> 24) != 0)
                    d[k] = OverPremultiplied(d[k], line[k]);
        }
    }
}

// Nearest-neighbour stretch with the over rule of the plain blit.
template <typename Texels>
void FastStretch(uint32_t* bits, int pitch, const Rect& dest, const Texels& texels, const RectD& src,
                 const Rect& bounds, bool opaqueDest) {
    std::vector<int> columns(static_cast<size_t>(dest.mWidth));
    const double stepX = src.mWidth / dest.mWidth, stepY = src.mHeight / dest.mHeight;
    for (int j = 0; j < dest.mWidth; ++j)
        columns[j] = std::clamp(static_cast<int>(src.mX + j * stepX), bounds.mX, bounds.mX + bounds.mWidth - 1);
    const uint8_t* kTable = PixelBlend::OverWeightTable();
    std::vector<uint32_t> line(static_cast<size_t>(dest.mWidth));
    int gathered = -1; // the source row in line; rows repeat when enlarging
    for (int i = 0; i < dest.mHeight; ++i) {
        const int sy = std::clamp(static_cast<int>(src.mY + i * stepY), bounds.mY, bounds.mY + bounds.mHeight - 1);
        uint32_t* d = bits + int64_t(dest.mY + i) * pitch + dest.mX;
        if (sy != gathered) {
            for (int j = 0; j < dest.mWidth; ++j)
                line[j] = texels(columns[j], sy);
            gathered = sy;
        }
        if (opaqueDest) {
            BlitKernels::BlendOpaqueSpan(d, line.data(), dest.mWidth);
            continue;
        }
        for (int j = 0; j < dest.mWidth; ++j) {
            const uint32_t p = line[j];
            const uint32_t a = p >> 24;
            if (a == 255)
                d[j] = p;
            else if (a != 0)
                d[j] = PixelBlend::Over(d[j], p & PixelBlend::kRedBlue, p & PixelBlend::kGreen, a, kTable);
        }
    }
}

// The destination pixels of a stretch whose source pixels lie inside bounds: a source rectangle reaching past the
// image draws only the part that shows the image, in place.
Rect StretchArea(const Rect& destRect, const Rect& srcRect, const Rect& bounds) {
    const double rx = double(destRect.mWidth) / srcRect.mWidth, ry = double(destRect.mHeight) / srcRect.mHeight;
    // Far-out edges are held well inside int; the clip cuts them anyway.
    auto edge = [](int origin, double offset) {
        return static_cast<int>(std::clamp(origin + std::ceil(offset), -kMaxCoord, kMaxCoord));
    };
    const int left = edge(destRect.mX, (bounds.mX - srcRect.mX) * rx);
    const int top = edge(destRect.mY, (bounds.mY - srcRect.mY) * ry);
    const int right = edge(destRect.mX, (double(bounds.mX) + bounds.mWidth - srcRect.mX) * rx);
    const int bottom = edge(destRect.mY, (double(bounds.mY) + bounds.mHeight - srcRect.mY) * ry);
    return Rect(left, top, right - left, bottom - top);
}

// Alpha is kept unless the image is known to hold none; blending over an opaque image leaves it opaque.
int FormatCodeOf(const MemoryImage& image, bool knownOpaque) {
    return knownOpaque || (image.mAlphaFixed && !image.mHasAlpha && !image.mHasTrans) ? FORMAT_888 : FORMAT_8888;
}

} // namespace

bool ComputeRotatedClip(const Rect& srcRect, float x, float y, const Rect& clip, float centerX, float centerY,
                        double angle, RectD& box) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double corners[4][2] = {{0, 0}, {double(srcRect.mWidth), 0}, {double(srcRect.mWidth), double(srcRect.mHeight)},
                                  {0, double(srcRect.mHeight)}};
    double minX = 1e7, minY = 1e7, maxX = -1e7, maxY = -1e7;
    for (const auto& p : corners) {
        const double dx = p[0] - centerX, dy = p[1] - centerY;
        const double px = x + centerX + dx * c + dy * s;
        const double py = y + centerY - dx * s + dy * c;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    box = RectD(minX, minY, maxX - minX, maxY - minY)
              .Intersection(RectD(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    return box.mWidth > 0 && box.mHeight > 0;
}

bool ClipStretchRects(const Rect& destRect, const Rect& srcRect, const Rect& clip, Rect& clippedDest,
                      RectD& clippedSrc) {
    if (destRect.IsEmpty() || srcRect.IsEmpty())
        return false;
    clippedDest = destRect.Intersection(clip);
    if (clippedDest.IsEmpty())
        return false;
    const double rx = double(srcRect.mWidth) / destRect.mWidth, ry = double(srcRect.mHeight) / destRect.mHeight;
    clippedSrc = RectD((clippedDest.mX - destRect.mX) * rx + srcRect.mX, (clippedDest.mY - destRect.mY) * ry + srcRect.mY,
                       srcRect.mWidth + rx * (clippedDest.mWidth - destRect.mWidth),
                       srcRect.mHeight + ry * (clippedDest.mHeight - destRect.mHeight));
    return clippedSrc.mWidth > 0 && clippedSrc.mHeight > 0;
}

bool ClipStretchRectsMirror(const Rect& destRect, const Rect& srcRect, const Rect& clip, Rect& clippedDest,
                            RectD& clippedSrc) {
    if (!ClipStretchRects(destRect, srcRect, clip, clippedDest, clippedSrc))
        return false;
    // What lay left of the clipped part in the destination lies right of it in the source.
    clippedSrc.mX = srcRect.mX + srcRect.mWidth - (clippedSrc.mX - srcRect.mX) - clippedSrc.mWidth;
    return true;
}

bool MemoryImage::BltAtWholePixel(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int drawMode) {
    if (source == nullptr || !color.IsWhite() || !(std::fabs(x) < kMaxCoord) || !(std::fabs(y) < kMaxCoord) ||
        x != std::floor(x) || y != std::floor(y))
        return false;
    const Rect sample = srcRect.Intersection(Rect(0, 0, source->GetWidth(), source->GetHeight()));
    const Rect placed(static_cast<int>(x) + sample.mX - srcRect.mX, static_cast<int>(y) + sample.mY - srcRect.mY,
                      sample.mWidth, sample.mHeight);
    const Rect shown = placed.Intersection(clip).Intersection(Rect(0, 0, mWidth, mHeight));
    if (sample.IsEmpty() || shown.IsEmpty()) {
        source->mDrawnFrom = true;
        return true;
    }
    Blt(source, shown.mX, shown.mY,
        Rect(sample.mX + shown.mX - placed.mX, sample.mY + shown.mY - placed.mY, shown.mWidth, shown.mHeight), color,
        drawMode);
    return true;
}

void MemoryImage::BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                       int drawMode) {
    if (BltAtWholePixel(source, x, y, srcRect, clip, color, drawMode)) return;
    BltRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& colorIn, int drawMode, double angle, float centerX, float centerY) {
    if (source == nullptr)
        return;
    source->mDrawnFrom = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr || !std::isfinite(angle) || !(std::fabs(x) < kMaxCoord) || !(std::fabs(y) < kMaxCoord) ||
        !(std::fabs(centerX) < kMaxCoord) || !(std::fabs(centerY) < kMaxCoord))
        return;
    const Rect sample = srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    const Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RectD box;
    if (sample.IsEmpty() || srcRect.IsEmpty() || !ComputeRotatedClip(srcRect, x, y, area, centerX, centerY, angle, box))
        return;
    // Destination pixels sample at their own position, so both edges of the box count.
    const int left = static_cast<int>(std::floor(box.mX)), top = static_cast<int>(std::floor(box.mY));
    const Rect rows = Rect(left, top, static_cast<int>(std::floor(box.mX + box.mWidth)) - left + 1,
                           static_cast<int>(std::floor(box.mY + box.mHeight)) - top + 1)
                          .Intersection(area);
    const bool wasOpaque = IsKnownOpaque();
    uint32_t* bits = rows.IsEmpty() ? nullptr : GetPixels();
    if (bits != nullptr) {
        const Color color = PixelBlend::ClampColor(colorIn);
        const bool colourised = !color.IsWhite();
        const uint64_t factors = Modulation::FromColor(color).mLanes;
        // Sample positions in source pixels: the centre offset plus the rotated distance from the centre.
        const double originX = srcRect.mX + centerX, originY = srcRect.mY + centerY;
        const double px = double(x) + centerX, py = double(y) + centerY;
        const double c = std::cos(angle), s = std::sin(angle);
        WithTexels(*src, [&](const auto& texels) {
            auto run = [&]<RotatedWrite W>() {
                if (colourised)
                    RotateRows<W, true>(bits, mWidth, rows, texels, sample, px, py, originX, originY, c, s, factors);
                else
                    RotateRows<W, false>(bits, mWidth, rows, texels, sample, px, py, originX, originY, c, s, factors);
            };
            if (drawMode != DRAWMODE_NORMAL)
                run.template operator()<RotatedWrite::Add>();
            else if (wasOpaque)
                run.template operator()<RotatedWrite::OverOpaque>();
            else
                run.template operator()<RotatedWrite::Over>();
        });
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                             const Color& color, int, bool fastStretch) {
    if (source == nullptr)
        return;
    source->mDrawnFrom = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    // An empty rectangle draws nothing; it must not get as far as forming a ratio.
    if (src == nullptr || destRect.IsEmpty() || srcRect.IsEmpty())
        return;
    const Rect bounds = srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    if (bounds.IsEmpty())
        return;
    Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!(bounds == srcRect))
        area = area.Intersection(StretchArea(destRect, srcRect, bounds));
    Rect dest;
    RectD frac;
    if (!ClipStretchRects(destRect, srcRect, area, dest, frac))
        return;
    const bool wasOpaque = IsKnownOpaque();
    src->AnalyseAlpha();
    // The fast path cannot colourise and draws nothing then; the smooth path ignores the colour.
    uint32_t* bits = !fastStretch || color.IsWhite() ? GetPixels() : nullptr;
    if (bits != nullptr)
        WithTexels(*src, [&](const auto& texels) {
            if (fastStretch)
                FastStretch(bits, mWidth, dest, texels, frac, bounds, wasOpaque);
            else
                SmoothStretch(bits, mWidth, dest, texels, frac, bounds, wasOpaque, src->IsKnownOpaque());
        });
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                   const Color& color, int drawMode, bool fastStretch) {
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr)
        return;
    src->mDrawnFrom = true;
    // Only the part of the rectangle inside the source is turned; the rectangle keeps its place against it, measured
    // from the right edge, so the stretch maps it as the plain one would.
    const Rect bounds = srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    MemoryImage turned(mApp);
    if (!src->MirroredCopy(bounds, turned))
        return;
    const Rect mirrored(bounds.mX + bounds.mWidth - srcRect.mX - srcRect.mWidth, srcRect.mY - bounds.mY,
                        srcRect.mWidth, srcRect.mHeight);
    MemoryImage::StretchBlt(&turned, destRect, mirrored, clip, color, drawMode, fastStretch);
}

void MemoryImage::StretchBltSmooth(Image* source, const RectD& srcRect, const Rect& destRect) {
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr)
        return;
    src->mDrawnFrom = true;
    const Rect dest = destRect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (dest.IsEmpty() || !(srcRect.mWidth > 0) || !(srcRect.mHeight > 0) || !(std::fabs(srcRect.mX) < kMaxCoord) ||
        !(std::fabs(srcRect.mY) < kMaxCoord) || !(srcRect.mWidth < kMaxCoord) || !(srcRect.mHeight < kMaxCoord))
        return;
    // The pixels the fractional rectangle touches, within the image.
    const int left = static_cast<int>(std::floor(srcRect.mX)), top = static_cast<int>(std::floor(srcRect.mY));
    const Rect bounds = Rect(left, top, static_cast<int>(std::ceil(srcRect.mX + srcRect.mWidth)) - left,
                             static_cast<int>(std::ceil(srcRect.mY + srcRect.mHeight)) - top)
                            .Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    if (bounds.IsEmpty())
        return;
    // A destination cut by this image keeps the mapping of the whole destination rectangle.
    const double rx = srcRect.mWidth / destRect.mWidth, ry = srcRect.mHeight / destRect.mHeight;
    const RectD frac(srcRect.mX + (dest.mX - destRect.mX) * rx, srcRect.mY + (dest.mY - destRect.mY) * ry,
                     dest.mWidth * rx, dest.mHeight * ry);
    const bool wasOpaque = IsKnownOpaque();
    src->AnalyseAlpha();
    if (uint32_t* bits = GetPixels())
        WithTexels(*src, [&](const auto& texels) {
            SmoothStretch(bits, mWidth, dest, texels, frac, bounds, wasOpaque, src->IsKnownOpaque());
        });
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                            const Color& color, int, const Rect& srcRect, bool blend) {
    if (source == nullptr)
        return;
    source->mDrawnFrom = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr)
        return;
    const bool wasOpaque = IsKnownOpaque();
    const Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    uint32_t* bits = area.IsEmpty() ? nullptr : GetPixels();
    if (bits != nullptr) {
        const TriangleTarget target{reinterpret_cast<uint8_t*>(bits), mWidth * 4, FormatCodeOf(*this, wasOpaque), area};
        BltMatrixQuad(src, srcRect, x, y, matrix, color, target, blend);
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::DrawTexturedTriangles(Image* texture, const TexVertex (*triangles)[3], int count, const Rect& clip,
                                        const Color& color, int, float tx, float ty, bool blend) {
    if (texture == nullptr)
        return;
    texture->mDrawnFrom = true;
    MemoryImage* tex = dynamic_cast<MemoryImage*>(texture);
    if (tex == nullptr)
        return;
    const bool wasOpaque = IsKnownOpaque();
    const Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    uint32_t* bits = area.IsEmpty() || triangles == nullptr || count <= 0 ? nullptr : GetPixels();
    if (bits != nullptr) {
        const TriangleTarget target{reinterpret_cast<uint8_t*>(bits), mWidth * 4, FormatCodeOf(*this, wasOpaque), area};
        BltTexturedTriangles(tex, triangles, count, color, target, tx, ty, blend);
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::DrawTexturedTrianglesZ(Image* texture, const TexVertexZ (*)[3], int, const Rect&, const Color&, int,
                                         float, float, bool) {
    if (texture != nullptr)
        texture->mDrawnFrom = true;
    MarkPixelsChanged();
}

} // namespace Vell
