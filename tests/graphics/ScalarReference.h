/*
 * Colour values are split into channels, blended in integer arithmetic and packed again. Over is
 * the shared blend for translucent fills and for normal blits, except untinted ones onto a
 * destination declared opaque, which have their own rounding. Nothing here clips, so callers pass
 * rectangles that already lie inside both images. The opacity flags are also the caller's to
 * supply, and they change the resulting bits.
 */
#pragma once
// A plain per-channel model of the software drawing rules, written as directly from the rules as possible and
// with no shared code: the rasterisers must agree with it bit for bit. Images are plain vectors of 0xAARRGGBB.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace Vell::Reference {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> p;
    uint32_t& at(int x, int y) { return p[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return p[static_cast<size_t>(y) * width + x]; }
};

inline int A(uint32_t p) { return int(p >> 24); }
inline int R(uint32_t p) { return int((p >> 16) & 255); }
inline int G(uint32_t p) { return int((p >> 8) & 255); }
inline int B(uint32_t p) { return int(p & 255); }
// Channels are not masked: each must be 0 to 255 or it spills into its neighbour.
inline uint32_t Pack(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The over rule with weight w.
inline uint32_t Over(uint32_t d, int sr, int sg, int sb, int w) {
    // Besides being a shortcut, this keeps oa from being 0 in the division below when the
    // destination is clear as well.
    if (w == 0)
        return d;
    const int da = A(d);
    const int oa = da + (255 - da) * w / 255;
    // The source's share of the result, at most 255 of 256. With da 128 and w 128, oa is 191 and k
    // is 170, so source 200 over 100 gives 166.
    const int k = w * 255 / oa;
    auto ch = [&](int s, int dc) { return (s * k + dc * (256 - k)) >> 8; };
    return Pack(oa, ch(sr, R(d)), ch(sg, G(d)), ch(sb, B(d)));
}

inline bool IsOpaque(const Pixels& img) {
    return std::all_of(img.p.begin(), img.p.end(), [](uint32_t v) { return A(v) == 255; });
}

inline void FillRect(Pixels& d, int x, int y, int w, int h, int r, int g, int b, int a) {
    // Alpha 255 is stored directly because Over would keep 1/256 of the destination and turn 255
    // over 0 into 254.
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            d.at(xx, yy) = a == 255 ? Pack(255, r, g, b) : Over(d.at(xx, yy), r, g, b, a);
}

// Normal blit. destKnownOpaque selects the opaque-destination path (only taken without colourisation).
inline void BltNormal(Pixels& d, const Pixels& s, int x, int y, int sx, int sy, int w, int h, int cr, int cg,
                      int cb, int ca, bool destKnownOpaque) {
    const bool white = cr == 255 && cg == 255 && cb == 255 && ca == 255;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t sp = s.at(sx + i, sy + j);
            uint32_t& dp = d.at(x + i, y + j);
            const int sa = A(sp);
            // Both products are truncated separately here, so 255 over 255 at alpha 128 gives 127
            // + 127 = 254. Merging them into one shift would change the bits.
            if (white && destKnownOpaque) {
                if (sa == 255)
                    dp = sp;
                else if (sa != 0)
                    dp = Pack(255, (R(dp) * (256 - sa) >> 8) + (R(sp) * sa >> 8),
                              (G(dp) * (256 - sa) >> 8) + (G(sp) * sa >> 8),
                              (B(dp) * (256 - sa) >> 8) + (B(sp) * sa >> 8));
            } else if (white) {
                if (sa > 0)
                    dp = Over(dp, R(sp), G(sp), B(sp), sa);
            } else {
                // The weight can truncate to 0, as with ca 128 and sa 1, and the pixel then stays
                // untouched.
                const int wgt = ca * sa / 255;
                if (wgt > 0)
                    dp = Over(dp, R(sp) * cr >> 8, G(sp) * cg >> 8, B(sp) * cb >> 8, wgt);
            }
        }
}

inline void BltAdditive(Pixels& d, const Pixels& s, int x, int y, int sx, int sy, int w, int h, int cr, int cg,
                        int cb, int ca, bool sourceHasAlpha) {
    const bool white = cr == 255 && cg == 255 && cb == 255 && ca == 255;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t sp = s.at(sx + i, sy + j);
            uint32_t& dp = d.at(x + i, y + j);
            auto contrib = [&](int sc, int cc) {
                // With ca 128 and cc 255 the factor is 128, so 200 adds 100.
                int v = white ? sc : sc * (ca * cc / 255) >> 8;
                // Scaling by alpha 255 still loses a little, 200 becoming 199, so the flag matters
                // even for opaque pixels.
                if (sourceHasAlpha)
                    v = v * A(sp) >> 8;
                return v;
            };
            dp = Pack(A(dp), std::min(R(dp) + contrib(R(sp), cr), 255), std::min(G(dp) + contrib(G(sp), cg), 255),
                      std::min(B(dp) + contrib(B(sp), cb), 255));
        }
}

// FNV-1a over the pixel words.
inline uint64_t Checksum(const uint32_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    // Passing an earlier result as h continues the sum over another block.
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace Vell::Reference
