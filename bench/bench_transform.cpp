// Transformed drawing beside pixman and SDL2's software renderer, on the same 800 x 600 ARGB destination:
//   1. a 256 x 256 sprite with soft alpha edges rotated 30 degrees and scaled 1.25, filtered;
//   2. the sprite stretched, nearest and filtered, enlarged to 400 x 400 and shrunk to 160 x 160;
//   3. 2000 textured, vertex-coloured triangles of 800 pixels each.
// Every variant reports "Mpix/s": destination pixels of the drawn shape per second (the rotated quad's area, the
// stretched rectangle, the triangles' area), the same figure for every library. pixman's rotated composite is clipped
// to the quad's row spans, so it visits the quad's pixels and not its 1.87x larger bounding box. Before timing, the
// rotation and the stretches are drawn once by ours and by pixman onto the same background and compared (see
// kTolerance); a disagreement skips the pair with an error. The triangles are drawn once by ours and by SDL's renderer
// and compared the same way; when they differ, both rows are labelled "not like for like".
// The shrinking filtered stretch is not like for like: ours averages a box of source pixels, pixman's bilinear
// filter reads 2x2; its rows are labelled so, and are compared only for placement (a looser tolerance).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "engine/graphics/BlitKernels.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"

using namespace Vell;

namespace {

constexpr int kDestW = 800, kDestH = 600;
constexpr int kSprite = 256;
constexpr double kAngleDeg = 30.0, kScale = 1.25;
constexpr int kTriangles = 2000;
constexpr float kLeg = 40.0f; // right triangles of 800 pixels

// A disc with a soft edge and a colour gradient on a clear background: straight alpha.
std::vector<uint32_t> MakeSprite() {
    std::vector<uint32_t> p(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            const double d = std::hypot(x - 127.5, y - 127.5);
            const double a = std::clamp((124.0 - d) / 6.0, 0.0, 1.0);
            p[y * kSprite + x] = uint32_t(a * 255 + 0.5) << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x80;
        }
    return p;
}

std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& src) {
    std::vector<uint32_t> out(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const uint32_t a = src[i] >> 24;
        auto ch = [&](int s) { return ((src[i] >> s) & 255) * a / 255 << s; };
        out[i] = a << 24 | ch(16) | ch(8) | ch(0);
    }
    return out;
}

struct Scene {
    StandaloneImageHost host;
    std::vector<uint32_t> sprite = MakeSprite();
    std::vector<uint32_t> spritePremul = Premultiplied(sprite);
    MemoryImage source;
    MemoryImage dest;
    std::vector<uint32_t> pixmanDest = std::vector<uint32_t>(kDestW * kDestH, 0xFF204060);

    Scene() {
        ImageHost::SetCurrent(&host);
        source.SetPixels(sprite.data(), kSprite, kSprite, true);
        std::vector<uint32_t> bg(kDestW * kDestH, 0xFF204060);
        dest.SetPixels(bg.data(), kDestW, kDestH, true);
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

void SetRate(benchmark::State& state, double pixelsPerIteration) {
    state.counters["Mpix/s"] =
        benchmark::Counter(pixelsPerIteration * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

const Rect kClip(0, 0, kDestW, kDestH);
constexpr uint32_t kBackground = 0xFF204060;

// Two filters agree where every channel is within kTolerance; a few pixels on the shape's outline may differ more
// (each library decides differently how far outside the source a sample still weighs), at most kOutlineShare of the
// drawn pixels.
constexpr int kTolerance = 4;
constexpr double kOutlineShare = 0.02;

struct Agreement {
    int maxDiff = 0;
    size_t far = 0;
};

Agreement Compare(const uint32_t* a, const uint32_t* b, size_t n, int tolerance) {
    Agreement r;
    for (size_t i = 0; i < n; ++i) {
        int worst = 0;
        for (int sh = 0; sh < 32; sh += 8)
            worst = std::max(worst, std::abs(int((a[i] >> sh) & 255) - int((b[i] >> sh) & 255)));
        r.maxDiff = std::max(r.maxDiff, worst);
        r.far += worst > tolerance;
    }
    return r;
}

// Draws once with each and compares; false (and the benchmark skipped) when they disagree.
template <typename Ours, typename Peer>
bool CheckAgree(benchmark::State& state, double drawnPixels, Ours drawOurs, Peer drawPeer, int tolerance = kTolerance) {
    std::vector<uint32_t> bg(kDestW * kDestH, kBackground);
    MemoryImage ours;
    ours.SetPixels(bg.data(), kDestW, kDestH, true);
    drawOurs(ours);
    std::vector<uint32_t> peer(bg);
    drawPeer(peer.data());
    const Agreement a = Compare(ours.GetPixels(), peer.data(), peer.size(), tolerance);
    state.counters["maxdiff"] = a.maxDiff;
    state.counters["far_px"] = double(a.far);
    if (double(a.far) > kOutlineShare * drawnPixels) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "ours and pixman disagree: %zu px differ by more than %d", a.far, tolerance);
        state.SkipWithError(msg);
        return false;
    }
    return true;
}
const double kRotatedArea = kSprite * kScale * kSprite * kScale;

// ---- 1. rotated and scaled, filtered ----

Matrix3 RotateScaleMatrix() {
    Matrix3 m;
    m.Scale(float(kScale), float(kScale));
    m.Rotate(float(kAngleDeg * std::numbers::pi / 180));
    return m;
}

void OursRotateScale(Scene& s, MemoryImage& dest) {
    static const Matrix3 m = RotateScaleMatrix();
    dest.BltMatrix(&s.source, 400, 300, m, kClip, Color::White, 0, Rect(0, 0, kSprite, kSprite), true);
}

struct PixmanImages {
    pixman_image_t* src;
    pixman_image_t* dst;
    PixmanImages(Scene& s, uint32_t* dest) {
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, s.spritePremul.data(), kSprite * 4);
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDestW, kDestH, dest, kDestW * 4);
    }
    explicit PixmanImages(Scene& s) : PixmanImages(s, s.pixmanDest.data()) {}
    ~PixmanImages() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
};

// The rotated quad centred at (400, 300): for every destination row whose centre it covers, the span of pixel
// centres inside it. pixman composites through this region, so both sides fill the quad's own pixels.
std::vector<pixman_box32_t> QuadRowSpans(double* area) {
    const double a = kAngleDeg * std::numbers::pi / 180, h = kSprite * kScale / 2;
    double cx[4], cy[4];
    const double corner[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int i = 0; i < 4; ++i) {
        cx[i] = 400 + corner[i][0] * std::cos(a) - corner[i][1] * std::sin(a);
        cy[i] = 300 + corner[i][0] * std::sin(a) + corner[i][1] * std::cos(a);
    }
    std::vector<pixman_box32_t> spans;
    *area = 0;
    for (int y = 0; y < kDestH; ++y) {
        const double yc = y + 0.5;
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            if ((cy[i] <= yc) == (cy[j] <= yc))
                continue;
            const double x = cx[i] + (yc - cy[i]) * (cx[j] - cx[i]) / (cy[j] - cy[i]);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        if (lo > hi)
            continue;
        // Pixels whose centre lies inside, widened by one on each side for the filter's soft edge.
        const int x0 = std::max(0, int(std::ceil(lo - 0.5)) - 1), x1 = std::min(kDestW, int(std::floor(hi - 0.5)) + 2);
        if (x1 > x0) {
            spans.push_back(pixman_box32_t{x0, y, x1, y + 1});
            *area += x1 - x0;
        }
    }
    return spans;
}

struct PixmanRotation {
    PixmanImages img;
    pixman_region32_t clip;
    double spanArea = 0;
    int half = 0;

    PixmanRotation(Scene& s, uint32_t* dest) : img(s, dest) {
        // Destination to source: undo the placement at the centre, the rotation and the scale.
        const double a = kAngleDeg * std::numbers::pi / 180, c = std::cos(a) / kScale, sn = std::sin(a) / kScale;
        pixman_f_transform f;
        f.m[0][0] = c;
        f.m[0][1] = -sn;
        f.m[0][2] = 128 - c * 400 + sn * 300;
        f.m[1][0] = sn;
        f.m[1][1] = c;
        f.m[1][2] = 128 - sn * 400 - c * 300;
        f.m[2][0] = 0;
        f.m[2][1] = 0;
        f.m[2][2] = 1;
        pixman_transform t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(img.src, &t);
        pixman_image_set_filter(img.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        const std::vector<pixman_box32_t> spans = QuadRowSpans(&spanArea);
        pixman_region32_init_rects(&clip, spans.data(), int(spans.size()));
        pixman_image_set_clip_region32(img.dst, &clip);
        half = static_cast<int>(std::ceil(kSprite * kScale * (std::cos(a) + std::sin(a)) / 2));
    }
    ~PixmanRotation() { pixman_region32_fini(&clip); }
    void Draw() {
        pixman_image_composite32(PIXMAN_OP_OVER, img.src, nullptr, img.dst, 400 - half, 300 - half, 0, 0, 400 - half,
                                 300 - half, 2 * half, 2 * half);
    }
};

bool CheckRotation(benchmark::State& state) {
    Scene& s = GetScene();
    return CheckAgree(
        state, kRotatedArea, [&](MemoryImage& d) { OursRotateScale(s, d); },
        [&](uint32_t* d) { PixmanRotation(s, d).Draw(); });
}

void Vell_RotateScale_BltMatrix(benchmark::State& state) {
    Scene& s = GetScene();
    if (!CheckRotation(state))
        return;
    for (auto _ : state)
        OursRotateScale(s, s.dest);
    SetRate(state, kRotatedArea);
}

void Vell_Rotate_BltRotated(benchmark::State& state) {
    Scene& s = GetScene();
    for (auto _ : state)
        s.dest.BltRotated(&s.source, 272, 172, Rect(0, 0, kSprite, kSprite), kClip, Color::White, 0,
                          kAngleDeg * std::numbers::pi / 180, 128, 128);
    SetRate(state, double(kSprite) * kSprite);
}

void Pixman_RotateScale_Bilinear(benchmark::State& state) {
    Scene& s = GetScene();
    if (!CheckRotation(state))
        return;
    PixmanRotation rot(s, s.pixmanDest.data());
    state.counters["span_px"] = rot.spanArea; // what pixman really touches, beside the quad's area
    for (auto _ : state)
        rot.Draw();
    SetRate(state, kRotatedArea);
}

struct SdlTarget {
    SDL_Surface* dest = nullptr;
    SDL_Surface* sprite = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    explicit SdlTarget(Scene& s, bool linear) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_Init(SDL_INIT_VIDEO);
        dest = SDL_CreateRGBSurfaceWithFormat(0, kDestW, kDestH, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(dest, nullptr, 0xFF204060);
        sprite = SDL_CreateRGBSurfaceWithFormatFrom(s.sprite.data(), kSprite, kSprite, 32, kSprite * 4,
                                                    SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(sprite, SDL_BLENDMODE_BLEND);
        renderer = SDL_CreateSoftwareRenderer(dest);
        texture = SDL_CreateTextureFromSurface(renderer, sprite);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    ~SdlTarget() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(sprite);
        SDL_FreeSurface(dest);
    }
};

void SDL_RotateScale_RenderCopyEx(benchmark::State& state) {
    SdlTarget sdl(GetScene(), true);
    const float side = float(kSprite * kScale);
    const SDL_FRect rect{400 - side / 2, 300 - side / 2, side, side};
    for (auto _ : state) {
        // The angle turns clockwise on screen, ours counter-clockwise; the cost is the same.
        SDL_RenderCopyExF(sdl.renderer, sdl.texture, nullptr, &rect, -kAngleDeg, nullptr, SDL_FLIP_NONE);
        SDL_RenderFlush(sdl.renderer);
    }
    SetRate(state, kRotatedArea);
}

// ---- 2. stretched ----

void OursStretch(Scene& s, MemoryImage& dest, int side, bool fast) {
    dest.StretchBlt(&s.source, Rect(100, 100, side, side), Rect(0, 0, kSprite, kSprite), kClip, Color::White, 0, fast);
}

struct PixmanStretch {
    PixmanImages img;
    int side;
    PixmanStretch(Scene& s, uint32_t* dest, int side, bool fast) : img(s, dest), side(side) {
        pixman_transform t;
        const pixman_fixed_t k = pixman_double_to_fixed(double(kSprite) / side);
        pixman_transform_init_scale(&t, k, k);
        pixman_image_set_transform(img.src, &t);
        pixman_image_set_filter(img.src, fast ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    void Draw() { pixman_image_composite32(PIXMAN_OP_OVER, img.src, nullptr, img.dst, 0, 0, 0, 0, 100, 100, side, side); }
};

// Shrinking with the filter is labelled, not ranked: ours averages every source pixel under the destination pixel,
// pixman's bilinear filter reads only 2x2 of them, so the two are different work and differ on the sprite's detail.
bool CheckStretch(benchmark::State& state, int side, bool fast) {
    Scene& s = GetScene();
    const bool unlike = !fast && side < kSprite;
    if (unlike)
        state.SetLabel("not like for like: box average vs 2x2 bilinear");
    // Nearest sampling may pick the neighbouring texel where the two round differently: up to one step of the
    // sprite's soft edge (255 / 6 in alpha).
    const int tolerance = unlike ? 64 : fast ? 48 : kTolerance;
    return CheckAgree(
        state, double(side) * side, [&](MemoryImage& d) { OursStretch(s, d, side, fast); },
        [&](uint32_t* d) { PixmanStretch(s, d, side, fast).Draw(); }, tolerance);
}

void Vell_Stretch(benchmark::State& state) {
    Scene& s = GetScene();
    const int side = static_cast<int>(state.range(0));
    const bool fast = state.range(1) != 0;
    if (!CheckStretch(state, side, fast))
        return;
    for (auto _ : state)
        OursStretch(s, s.dest, side, fast);
    SetRate(state, double(side) * side);
}

void Pixman_Stretch(benchmark::State& state) {
    Scene& s = GetScene();
    const int side = static_cast<int>(state.range(0));
    const bool fast = state.range(1) != 0;
    if (!CheckStretch(state, side, fast))
        return;
    PixmanStretch p(s, s.pixmanDest.data(), side, fast);
    for (auto _ : state)
        p.Draw();
    SetRate(state, double(side) * side);
}

void SDL_Stretch_BlitScaled(benchmark::State& state) {
    SdlTarget sdl(GetScene(), false);
    const int side = static_cast<int>(state.range(0));
    SDL_Rect rect{100, 100, side, side};
    for (auto _ : state) {
        SDL_Rect r = rect;
        SDL_BlitScaled(sdl.sprite, nullptr, sdl.dest, &r);
    }
    SetRate(state, double(side) * side);
}

void SDL_Stretch_RenderCopyLinear(benchmark::State& state) {
    SdlTarget sdl(GetScene(), true);
    const int side = static_cast<int>(state.range(0));
    const SDL_Rect rect{100, 100, side, side};
    for (auto _ : state) {
        SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &rect);
        SDL_RenderFlush(sdl.renderer);
    }
    SetRate(state, double(side) * side);
}

// ---- 3. textured, vertex-coloured triangles ----

struct TriangleSet {
    std::vector<TexVertex> ours; // three per triangle
    std::vector<SDL_Vertex> sdl;
};

const TriangleSet& GetTriangles() {
    static const TriangleSet set = [] {
        TriangleSet t;
        uint32_t seed = 2024;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int i = 0; i < kTriangles; ++i) {
            const float x = float(next() % (kDestW - 50)) + 5, y = float(next() % (kDestH - 50)) + 5;
            const float u = float(next() % 200) / kSprite, v = float(next() % 200) / kSprite;
            const float du = kLeg / kSprite;
            const float corners[3][4] = {{x, y, u, v}, {x + kLeg, y, u + du, v}, {x, y + kLeg, u, v + du}};
            for (const auto& c : corners) {
                const uint32_t colour = 0xFF000000u | (next() & 0xFFFFFF);
                t.ours.push_back(TexVertex{c[0], c[1], c[2], c[3], colour});
                SDL_Vertex sv;
                sv.position = {c[0], c[1]};
                sv.color = {Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), 255};
                sv.tex_coord = {c[2], c[3]};
                t.sdl.push_back(sv);
            }
        }
        return t;
    }();
    return set;
}

const double kTriangleArea = double(kTriangles) * kLeg * kLeg / 2;

// Both draw the triangles once on the same background before either is timed. Where the outputs differ beyond the
// filters' tolerance (more than the outline share of the drawn pixels), the two rows are labelled as not like for
// like rather than ranked; the counters say by how much.
void CompareTriangles(benchmark::State& state, bool linear) {
    static std::optional<Agreement> checked[2];
    std::optional<Agreement>& a = checked[linear];
    if (!a) {
        const TriangleSet& t = GetTriangles();
        std::vector<uint32_t> bg(kDestW * kDestH, kBackground);
        MemoryImage ours;
        ours.SetPixels(bg.data(), kDestW, kDestH, true);
        ours.DrawTexturedTriangles(&GetScene().source, reinterpret_cast<const TexVertex(*)[3]>(t.ours.data()),
                                   kTriangles, kClip, Color::White, 0, 0, 0, linear);
        SdlTarget sdl(GetScene(), linear);
        SDL_RenderGeometry(sdl.renderer, sdl.texture, t.sdl.data(), static_cast<int>(t.sdl.size()), nullptr, 0);
        SDL_RenderFlush(sdl.renderer);
        std::vector<uint32_t> peer(bg.size());
        for (int y = 0; y < kDestH; ++y)
            std::memcpy(&peer[size_t(y) * kDestW], static_cast<const uint8_t*>(sdl.dest->pixels) + y * sdl.dest->pitch,
                        kDestW * 4);
        a = Compare(ours.GetPixels(), peer.data(), peer.size(), kTolerance);
    }
    state.counters["maxdiff"] = a->maxDiff;
    state.counters["far_px"] = double(a->far);
    if (double(a->far) > kOutlineShare * kTriangleArea)
        state.SetLabel("not like for like: the outputs differ");
}

void Vell_Triangles(benchmark::State& state) {
    Scene& s = GetScene();
    const TriangleSet& t = GetTriangles();
    const bool linear = state.range(0) != 0;
    CompareTriangles(state, linear);
    const auto* tris = reinterpret_cast<const TexVertex(*)[3]>(t.ours.data());
    for (auto _ : state)
        s.dest.DrawTexturedTriangles(&s.source, tris, kTriangles, kClip, Color::White, 0, 0, 0, linear);
    SetRate(state, kTriangleArea);
}

void SDL_Triangles_RenderGeometry(benchmark::State& state) {
    CompareTriangles(state, state.range(0) != 0);
    SdlTarget sdl(GetScene(), state.range(0) != 0);
    const TriangleSet& t = GetTriangles();
    for (auto _ : state) {
        SDL_RenderGeometry(sdl.renderer, sdl.texture, t.sdl.data(), static_cast<int>(t.sdl.size()), nullptr, 0);
        SDL_RenderFlush(sdl.renderer);
    }
    SetRate(state, kTriangleArea);
}

// The same two draws with the kernels narrowed to one path (0 scalar, 1 SSE2, 2 AVX2): what each path is worth.
void Vell_KernelPath(benchmark::State& state) {
    using BlitKernels::KernelPath;
    const KernelPath path = static_cast<KernelPath>(state.range(1));
    if (BlitKernels::SetKernelPath(path) != path) {
        BlitKernels::SetKernelPath(BlitKernels::BestKernelPath());
        state.SkipWithError("this processor lacks the path");
        return;
    }
    Scene& s = GetScene();
    const TriangleSet& t = GetTriangles();
    const auto* tris = reinterpret_cast<const TexVertex(*)[3]>(t.ours.data());
    const bool rotate = state.range(0) == 0;
    state.SetLabel(rotate ? "rotate + scale" : "triangles, linear");
    for (auto _ : state) {
        if (rotate)
            OursRotateScale(s, s.dest);
        else
            s.dest.DrawTexturedTriangles(&s.source, tris, kTriangles, kClip, Color::White, 0, 0, 0, true);
    }
    BlitKernels::SetKernelPath(BlitKernels::BestKernelPath());
    SetRate(state, rotate ? kRotatedArea : kTriangleArea);
}

} // namespace

BENCHMARK(Vell_RotateScale_BltMatrix)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pixman_RotateScale_Bilinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(SDL_RotateScale_RenderCopyEx)->Unit(benchmark::kMicrosecond);
BENCHMARK(Vell_Rotate_BltRotated)->Unit(benchmark::kMicrosecond);
// Arguments: destination side, fast (nearest) or filtered.
BENCHMARK(Vell_Stretch)->ArgsProduct({{400, 160}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(Pixman_Stretch)->ArgsProduct({{400, 160}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(SDL_Stretch_BlitScaled)->Args({400})->Args({160})->Unit(benchmark::kMicrosecond);
BENCHMARK(SDL_Stretch_RenderCopyLinear)->Args({400})->Args({160})->Unit(benchmark::kMicrosecond);
// Argument: linear sampling.
BENCHMARK(Vell_Triangles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SDL_Triangles_RenderGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Arguments: draw (0 rotate + scale, 1 linear triangles), kernel path.
BENCHMARK(Vell_KernelPath)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
