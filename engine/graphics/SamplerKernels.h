#pragma once
// Span kernels of the transformed rasterisers (rotated blits and textured triangles): filtered sampling, modulation
// and compositing of whole runs of destination pixels. Each kernel has a scalar form, a four-pixel SSE2 form and an
// eight-pixel AVX2 form; BlitKernels::SetKernelPath narrows the choice as it does for the blits. Every form gives
// exactly the bits of the per-pixel rules in TexelBlend.h.
#include <cstdint>

#include "engine/graphics/BlitKernels.h"

namespace Vell::SamplerKernels {

// The texels a filter may read: straight-alpha ARGB words, and the inclusive texel rectangle that sampling stays
// inside. The rectangle lies inside the image and no coordinate of it passes 32767.
struct TexelGrid {
    const uint32_t* mPixels = nullptr;
    int64_t mPitch = 0; // words per row
    int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

// n filtered samples at (u + k du, v + k dv) for k < n, in 16.16 texels. Each coordinate is first clamped to the
// grid's rectangle; out[k] is then TexelBlend::Bilinear of the texel under the coordinate, its right and lower
// neighbours (the edge texel again past the rectangle) and the coordinate's fractions: premultiplied.
void BilinearSpan(uint32_t* out, int n, int64_t u, int64_t v, int64_t du, int64_t dv, const TexelGrid& grid);

// s[k] = TexelBlend::Modulate(s[k], factors) for k < n; no factor passes 256.
void ModulateSpan(uint32_t* s, int n, uint64_t factors);

// Modulation factors interpolated along a span: per channel a 16.16 value and its step per pixel. A pixel's factor
// is the value's whole part, clamped to 0..256.
struct FactorRamp {
    int32_t mBlue, mGreen, mRed, mAlpha;
    int32_t mStepBlue, mStepGreen, mStepRed, mStepAlpha;

    uint64_t Factors() const;
    void Advance(int steps);
};

// s[k] modulated by the ramp's factors at step k, for k < n; the ramp moves on by n steps.
void ModulateRampSpan(uint32_t* s, int n, FactorRamp& ramp);

// TexelBlend::OverOpaquePremultiplied of each premultiplied source pixel over an opaque destination. A premultiplied
// pixel is its own blend product where it is not opaque and its own straight form where it is: the very source the
// blit's opaque-destination kernel reads.
inline void OverOpaqueSpan(uint32_t* d, const uint32_t* s, int n) { BlitKernels::OverOpaqueRow(d, s, n); }

// Narrows [first, last] to the steps i where lo <= start + i * step <= hi (empty: last < first).
void LimitSteps(int64_t start, int64_t step, int64_t lo, int64_t hi, int64_t& first, int64_t& last);

// The wide forms, each handling the longest run it can from the start (whole groups, or all of it) and returning
// its length.
// Coordinates here are already inside the grid's rectangle at every step, so they fit 32 bits.
namespace Avx2 {
int Bilinear(uint32_t* out, int n, int32_t u, int32_t v, int32_t du, int32_t dv, const TexelGrid& grid);
int Modulate(uint32_t* s, int n, uint64_t factors);
int ModulateRamp(uint32_t* s, int n, const FactorRamp& ramp);
} // namespace Avx2

} // namespace Vell::SamplerKernels
