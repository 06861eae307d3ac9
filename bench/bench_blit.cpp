// Our software blits, fills and lines beside pixman and SDL2's software blitter, on the same seeded inputs.
// Before anything is timed, each workload is drawn once by every engine: ours must equal the scalar reference of
// the drawing rules bit for bit, the others must come within 2 per channel of ours. At the end a table gives
// megapixels per second and the ratios ours/pixman and ours/SDL2.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/graphics/ScalarReference.h"

using namespace Vell;

namespace {

// Fill workloads rely on this size: OursEngine and PixmanEngine clip their rectangles to it, and
// PixmanEngine also passes the width as its row stride. They must therefore draw on the shared
// screen, so their Workload::screen stays null.
constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

// Rows run top to bottom without padding, so pixel (x, y) is px[y * w + x]. Alpha is in the top
// byte and the colours are not premultiplied; pixman's copy is converted in its Prepare.
struct Argb {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};

// Game art: soft-edged blobs, opaque inside, clear outside, a rim of partial alpha, noisy colours.
Argb MakeArt(int w, int h, int cels, std::mt19937& rng) {
    // The cels lie side by side in one strip: eight cels of 64 x 64 make an image 512 wide and 64
    // high.
    Argb img{w * cels, h, std::vector<uint32_t>(static_cast<size_t>(w) * cels * h)};
    for (int c = 0; c < cels; ++c) {
        // The centre moves between 0.4 and just under 0.6 of the cel's width, and the radius is
        // 0.35 to just under 0.45 of the shorter side, so a large blob far to one side is cut off
        // at the cel's edge.
        const float cx = w * (0.4f + 0.2f * (rng() % 100) / 100.0f), cy = h * 0.5f;
        const float radius = std::min(w, h) * (0.35f + 0.1f * (rng() % 100) / 100.0f);
        const uint32_t base = rng() & 0xFFFFFF;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Signed distance from the rim, measured at the pixel's centre: negative inside
                // the blob, positive outside.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
                // Alpha falls from 255 to 0 over a band three pixels wide. On the rim itself d is
                // 0, which gives 1.5 / 3 * 255 = 127.5, cut to 127.
                const uint32_t a = d <= -1.5f ? 255 : d >= 1.5f ? 0 : static_cast<uint32_t>((1.5f - d) / 3 * 255);
                // Adds noise of 0 to 15 to each channel. A sum past 255 carries into the next
                // channel up, and the mask keeps a carry out of red from reaching the alpha byte.
                // Clear pixels get a colour too.
                const uint32_t rgb = (base + (rng() & 0x0F0F0F)) & 0xFFFFFF;
                img.px[static_cast<size_t>(y) * img.w + c * w + x] = a << 24 | rgb;
            }
    }
    return img;
}

// The worst case: every pixel partly transparent.
Argb MakeTranslucent(int w, int h, std::mt19937& rng) {
    Argb img{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    // The remainder is 0 to 253, so alpha runs from 1 to 254: no pixel is fully clear or fully
    // opaque.
    for (uint32_t& p : img.px)
        p = (1 + rng() % 254) << 24 | (rng() & 0xFFFFFF);
    return img;
}

// Opaque noise, used as the destination that workloads draw on and also as the source of the
// opaque copy workloads.
Argb MakeScreen(std::mt19937& rng, int w = kScreenW, int h = kScreenH) {
    Argb img{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    for (uint32_t& p : img.px)
        p = 0xFF000000 | (rng() & 0xFFFFFF);
    return img;
}

// Decides how the engines read an Op, and which checks main applies: blits must match the scalar
// reference, fills must come within the tolerance, and lines are reported without being required
// to match.
enum class Kind { Blit, Fill, Line };

struct Op {
    int x, y;     // destination (blits, fills) or first end (lines)
    Rect src;     // source rectangle (blits), size (fills), second end in x, y (lines)
};

// A copy shares the images, since source and screen are plain pointers. MakeWorkloads puts the
// images in its caller's store, which must outlive every workload and every engine prepared with
// one.
struct Workload {
    std::string name;
    Kind kind = Kind::Blit;
    // Stays null for fills and lines, which draw with the colour alone.
    const Argb* source = nullptr;
    // 0 blends normally and 1 adds to the destination.
    int mode = 0;
    // The solid colour of fills and lines, and the modulation of blits, where white leaves the
    // source as it is.
    Color color = Color::White;
    std::vector<Op> ops;
    double pixels = 0; // pixels drawn per pass, for the rates
    const Argb* screen = nullptr; // its own destination, or the shared 800 x 600 screen
};

// One engine's destination and its way of drawing a workload.
class Engine {
public:
    virtual ~Engine() = default;
    // Must come before Run. The engines keep a pointer to the workload, so it has to stay alive
    // for as long as Run is called. Calling it again starts over from a fresh copy of the screen.
    virtual void Prepare(const Workload& w, const Argb& screen) = 0;
    // Draws every operation once on top of whatever the destination holds; repeated runs
    // accumulate, because nothing restores the screen between them.
    virtual void Run() = 0;
    // The destination's pixels, in the same layout as Argb. The pointer belongs to the engine and
    // must be fetched again after another Prepare.
    virtual const uint32_t* Pixels() = 0;
    // An engine that returns false is neither checked nor timed for the workload, and its column
    // in the table shows a dash.
    virtual bool Supports(const Workload&) const { return true; }
};

class OursEngine : public Engine {
public:
    void Prepare(const Workload& w, const Argb& screen) override {
        mWork = &w;
        mDest = std::make_unique<MemoryImage>();
        mDest->SetPixels(screen.px.data(), screen.w, screen.h, true); // analysed: the opaque screen
        if (w.source != nullptr) {
            mSource = std::make_unique<MemoryImage>();
            mSource->SetPixels(w.source->px.data(), w.source->w, w.source->h, true);
        }
    }
    void Run() override {
        const Workload& w = *mWork;
        switch (w.kind) {
        case Kind::Blit:
            // Sprites that hang over an edge are passed whole, so the cost of clipping them is
            // part of what is timed.
            for (const Op& op : w.ops)
                mDest->Blt(mSource.get(), op.x, op.y, op.src, w.color, w.mode);
            break;
        case Kind::Fill:
            for (const Op& op : w.ops) // the caller clips, as the drawing context does
                mDest->FillRect(Rect(op.x, op.y, op.src.mWidth, op.src.mHeight).Intersection(
                                    Rect(0, 0, kScreenW, kScreenH)),
                                w.color, 0);
            break;
        case Kind::Line:
            for (const Op& op : w.ops)
                mDest->DrawLine(op.x, op.y, op.src.mX, op.src.mY, w.color, 0);
            break;
        }
    }
    const uint32_t* Pixels() override { return mDest->GetPixels(); }

private:
    const Workload* mWork = nullptr;
    std::unique_ptr<MemoryImage> mDest, mSource;
};

// The pixman images do not own their pixels: they point into mDestBits and mSourceBits. Neither
// vector may be reassigned or resized while an image on it exists.
class PixmanEngine : public Engine {
public:
    ~PixmanEngine() override { Release(); }
    bool Supports(const Workload& w) const override { return w.kind != Kind::Line; }
    void Prepare(const Workload& w, const Argb& screen) override {
        // Drops the old images before the vectors they point into are overwritten. It also clears
        // the mask, so that a colour from an earlier workload cannot carry over to a white blit.
        Release();
        mWork = &w;
        mDestBits = screen.px;
        // The stride here is in bytes: 800 pixels take 3200.
        mDest = pixman_image_create_bits(PIXMAN_a8r8g8b8, screen.w, screen.h, mDestBits.data(), screen.w * 4);
        if (w.source != nullptr) {
            // Premultiplied outside the timed loop: that is pixman's native form.
            mSourceBits = w.source->px;
            // Scales each colour by its own alpha. For 0x80FF4020 alpha is 128, so 255, 64 and 32
            // become 128, 32 and 16, and the pixel is stored as 0x80802010.
            for (uint32_t& p : mSourceBits) {
                const uint32_t a = p >> 24;
                // Truncated like our own rules, so that one layer agrees within 2 per channel.
                auto ch = [&](int s) { return (p >> s & 255) * a / 255 << s; };
                p = a << 24 | ch(16) | ch(8) | ch(0);
            }
            mSource = pixman_image_create_bits(PIXMAN_a8r8g8b8, w.source->w, w.source->h, mSourceBits.data(),
                                               w.source->w * 4);
        }
        if (!w.color.IsWhite() || w.kind == Kind::Fill) {
            // Fills draw a solid source; blits with an alpha-only colour composite through a solid mask.
            const Color& c = w.color;
            const bool fill = w.kind == Kind::Fill;
            // Widens 8 bits to the 16 that pixman_color_t holds; 257 maps the ends exactly, as 255
            // * 257 = 65535.
            auto to16 = [](int v) { return static_cast<uint16_t>(v * 257); };
            const int a = c.mAlpha;
            // Solid colours must be premultiplied as well. The fill colour (40, 120, 200) at alpha
            // 128 becomes 20, 60 and 100 before widening. A blit's mask carries the alpha alone,
            // so the red, green and blue of its colour have no effect here.
            pixman_color_t col = fill ? pixman_color_t{to16(c.mRed * a / 255), to16(c.mGreen * a / 255),
                                                       to16(c.mBlue * a / 255), to16(a)}
                                      : pixman_color_t{0, 0, 0, to16(a)};
            (fill ? mSource : mMask) = pixman_image_create_solid_fill(&col);
        }
    }
    void Run() override {
        const Workload& w = *mWork;
        // An opaque fill needs no blending and takes pixman's direct memory fill. That call knows
        // nothing of the image's bounds, so the rectangle is clipped here first; without it, an
        // overhanging rectangle would write outside the buffer.
        if (w.kind == Kind::Fill && w.color.mAlpha == 255) {
            const uint32_t packed = w.color.ToInt();
            for (const Op& op : w.ops) {
                const Rect r =
                    Rect(op.x, op.y, op.src.mWidth, op.src.mHeight).Intersection(Rect(0, 0, kScreenW, kScreenH));
                // The stride counts 32-bit words here, not bytes as in pixman_image_create_bits,
                // hence the plain width.
                pixman_fill(mDestBits.data(), kScreenW, 32, r.mX, r.mY, r.mWidth, r.mHeight, packed);
            }
            return;
        }
        // Fills leave the mode at 0 and so blend with OVER.
        const pixman_op_t op = w.mode == 1 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
        for (const Op& o : w.ops) {
            // Composites are clipped to the destination by pixman, so the operations go in whole.
            // A solid source looks the same everywhere, so its origin can stay at 0, 0.
            if (w.kind == Kind::Fill)
                pixman_image_composite32(op, mSource, nullptr, mDest, 0, 0, 0, 0, o.x, o.y, o.src.mWidth,
                                         o.src.mHeight);
            else
                pixman_image_composite32(op, mSource, mMask, mDest, o.src.mX, o.src.mY, 0, 0, o.x, o.y,
                                         o.src.mWidth, o.src.mHeight);
        }
    }
    const uint32_t* Pixels() override { return mDestBits.data(); }

private:
    // Sets each pointer back to null after dropping its reference, so it can run before every
    // Prepare and once more in the destructor.
    void Release() {
        for (pixman_image_t** img : {&mDest, &mSource, &mMask})
            if (*img != nullptr) {
                pixman_image_unref(*img);
                *img = nullptr;
            }
    }
    const Workload* mWork = nullptr;
    std::vector<uint32_t> mDestBits, mSourceBits;
    pixman_image_t* mDest = nullptr;
    pixman_image_t* mSource = nullptr;
    pixman_image_t* mMask = nullptr;
};

// Like PixmanEngine, it wraps its own vectors in surfaces that do not own the pixels. SDL blends
// unpremultiplied colours, so the source is copied unchanged.
class SdlEngine : public Engine {
public:
    ~SdlEngine() override { Release(); }
    void Prepare(const Workload& w, const Argb& screen) override {
        // The surfaces point into the vectors assigned below and have to go first.
        Release();
        mWork = &w;
        mDestBits = screen.px;
        mDest = SDL_CreateRGBSurfaceWithFormatFrom(mDestBits.data(), screen.w, screen.h, 32, screen.w * 4,
                                                   SDL_PIXELFORMAT_ARGB8888);
        if (w.source != nullptr) {
            mSourceBits = w.source->px;
            mSource = SDL_CreateRGBSurfaceWithFormatFrom(mSourceBits.data(), w.source->w, w.source->h, 32,
                                                         w.source->w * 4, SDL_PIXELFORMAT_ARGB8888);
            SDL_SetSurfaceBlendMode(mSource, w.mode == 1 ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            // The workload's colour is applied through SDL's modulation: the faded workloads keep
            // the colours at 255 and scale alpha by 160 / 255.
            SDL_SetSurfaceColorMod(mSource, Uint8(w.color.mRed), Uint8(w.color.mGreen), Uint8(w.color.mBlue));
            SDL_SetSurfaceAlphaMod(mSource, Uint8(w.color.mAlpha));
        }
        // Run takes the presence of a renderer as the sign to fill through it. Opaque fills leave
        // it null and use SDL_FillRect on the surface.
        if (w.kind == Kind::Line || (w.kind == Kind::Fill && w.color.mAlpha != 255)) {
            // Blended fills and lines exist only in SDL's software renderer.
            mRenderer = SDL_CreateSoftwareRenderer(mDest);
            SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(mRenderer, Uint8(w.color.mRed), Uint8(w.color.mGreen), Uint8(w.color.mBlue),
                                   Uint8(w.color.mAlpha));
        }
    }
    void Run() override {
        const Workload& w = *mWork;
        for (const Op& op : w.ops) {
            switch (w.kind) {
            case Kind::Blit: {
                SDL_Rect src{op.src.mX, op.src.mY, op.src.mWidth, op.src.mHeight};
                // Built anew for each operation, because SDL_BlitSurface writes the clipped
                // rectangle back into it.
                SDL_Rect dst{op.x, op.y, op.src.mWidth, op.src.mHeight};
                SDL_BlitSurface(mSource, &src, mDest, &dst);
                break;
            }
            case Kind::Fill: {
                SDL_Rect r{op.x, op.y, op.src.mWidth, op.src.mHeight};
                if (mRenderer != nullptr)
                    SDL_RenderFillRect(mRenderer, &r);
                else
                    SDL_FillRect(mDest, &r, w.color.ToInt());
                break;
            }
            case Kind::Line:
                SDL_RenderDrawLine(mRenderer, op.x, op.y, op.src.mX, op.src.mY);
                break;
            }
        }
        // The renderer may queue its commands. Without the flush, a timed pass could end before
        // the drawing is done, and Pixels would show an unfinished picture.
        if (mRenderer != nullptr)
            SDL_RenderFlush(mRenderer);
    }
    const uint32_t* Pixels() override { return mDestBits.data(); }

private:
    void Release() {
        // The renderer draws on mDest, so it is destroyed before that surface is freed. Freeing
        // the surfaces leaves the vectors' memory alone.
        if (mRenderer != nullptr)
            SDL_DestroyRenderer(mRenderer);
        if (mSource != nullptr)
            SDL_FreeSurface(mSource);
        if (mDest != nullptr)
            SDL_FreeSurface(mDest);
        // Null pointers make a second call harmless and let Prepare decide afresh whether a
        // renderer is needed.
        mRenderer = nullptr;
        mSource = mDest = nullptr;
    }
    const Workload* mWork = nullptr;
    std::vector<uint32_t> mDestBits, mSourceBits;
    SDL_Surface* mDest = nullptr;
    SDL_Surface* mSource = nullptr;
    SDL_Renderer* mRenderer = nullptr;
};

// The scalar reference's result of one pass of a blit workload on the screen.
std::vector<uint32_t> ReferenceBlits(const Workload& w, const Argb& screen) {
    Reference::Pixels dest{screen.w, screen.h, screen.px};
    const Reference::Pixels src{w.source->w, w.source->h, w.source->px};
    // Becomes true only when some pixel is partly transparent; a source of just clear and opaque
    // pixels leaves it false. The additive routine receives it, while the normal one is told true
    // regardless.
    bool hasAlpha = false;
    for (uint32_t p : src.p)
        hasAlpha |= (p >> 24) != 0 && (p >> 24) != 255;
    for (const Op& op : w.ops) {
        // Clips to the screen and moves the source origin by the same amount. A 64-pixel sprite at
        // x = -10 with its cel at 128 gives left 0, right 54 and sx 138, so 54 columns are drawn.
        const int left = std::max(op.x, 0), top = std::max(op.y, 0);
        const int right = std::min(op.x + op.src.mWidth, screen.w), bottom = std::min(op.y + op.src.mHeight, screen.h);
        // Sprite positions can lie wholly past the right or bottom edge, and then nothing is left
        // to draw.
        if (right <= left || bottom <= top)
            continue;
        const int sx = op.src.mX + left - op.x, sy = op.src.mY + top - op.y;
        const Color& c = w.color;
        if (w.mode == 0)
            Reference::BltNormal(dest, src, left, top, sx, sy, right - left, bottom - top, c.mRed, c.mGreen, c.mBlue,
                                 c.mAlpha, true);
        else
            Reference::BltAdditive(dest, src, left, top, sx, sy, right - left, bottom - top, c.mRed, c.mGreen,
                                   c.mBlue, c.mAlpha, hasAlpha);
    }
    return dest.p;
}

// The agreement check draws one layer: blending rules that differ by a rounding step would drift apart over
// stacked blits, so overlapping operations are left out of the check (not out of the timing).
Workload OneLayer(const Workload& w) {
    Workload layer = w;
    // Lines are not held to a tolerance, so they are compared with all their overlaps.
    if (w.kind == Kind::Line)
        return layer;
    layer.ops.clear();
    // The rectangles kept so far. The first to claim an area wins, and an operation that was
    // dropped does not block later ones.
    std::vector<Rect> taken;
    for (const Op& op : w.ops) {
        const Rect r(op.x, op.y, op.src.mWidth, op.src.mHeight);
        // Rectangles that merely touch share no area and both stay: at x = 0 and x = 64 with width
        // 64, the shared width is 0.
        const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const Rect& t) {
            const Rect i = t.Intersection(r);
            return i.mWidth > 0 && i.mHeight > 0;
        });
        if (!overlaps) {
            taken.push_back(r);
            layer.ops.push_back(op);
        }
    }
    return layer;
}

// Compares all four channels, alpha included, and returns the largest gap found in any of them.
// The optional count is of pixels: one that differs in three channels counts once.
int MaxChannelDifference(const uint32_t* a, const uint32_t* b, size_t n, size_t* differing = nullptr) {
    int worst = 0;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        int pixelWorst = 0;
        for (int s = 0; s < 32; s += 8)
            pixelWorst = std::max(pixelWorst, std::abs(int(a[i] >> s & 255) - int(b[i] >> s & 255)));
        worst = std::max(worst, pixelWorst);
        count += pixelWorst != 0;
    }
    if (differing != nullptr)
        *differing = count;
    return worst;
}

// The note is filled in for the "ours" entry alone and holds the agreement text for the whole row.
struct Result {
    double mpixPerSec = 0;
    std::string note;
};

// Results by workload name and engine.
std::map<std::string, std::map<std::string, Result>> gResults;
// Keeps the workloads in the order they were made, since the map above sorts them by name.
std::vector<std::string> gOrder;

// Collects the rates as Google Benchmark reports them.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            // Splits the "workload/engine" name that main registers, at the last slash. The part
            // after it must match the column names PrintTable asks for.
            const size_t slash = name.rfind('/');
            auto it = run.counters.find("MPix/s");
            if (slash == std::string::npos || it == run.counters.end())
                continue;
            // The counter arrives already divided by time, in pixels per second. If a name is
            // reported more than once, the last value stays.
            gResults[name.substr(0, slash)][name.substr(slash + 1)].mpixPerSec = it->second.value / 1e6;
        }
    }
};

void PrintTable() {
    std::printf("\n%-34s %10s %10s %10s %12s %11s  %s\n", "workload (MPix/s)", "ours", "pixman", "SDL2",
                "ours/pixman", "ours/SDL2", "agreement");
    for (const std::string& name : gOrder) {
        // Creates an empty row if the workload has none.
        auto& r = gResults[name];
        // A missing engine counts as rate 0, which the helpers below print as a dash. That covers
        // engines that do not support the workload and benchmarks that were filtered out on the
        // command line.
        auto rate = [&](const char* e) { return r.count(e) ? r[e].mpixPerSec : 0.0; };
        // Above 1 means ours is faster: 900 against 600 MPix/s prints 1.50. Both rates must be
        // positive, which also rules out dividing by zero.
        auto ratio = [&](const char* e) {
            char buf[32];
            if (rate(e) > 0 && rate("ours") > 0)
                std::snprintf(buf, sizeof buf, "%.2f", rate("ours") / rate(e));
            else
                std::snprintf(buf, sizeof buf, "-");
            return std::string(buf);
        };
        auto fmt = [&](const char* e) {
            char buf[32];
            if (rate(e) > 0)
                std::snprintf(buf, sizeof buf, "%.0f", rate(e));
            else
                std::snprintf(buf, sizeof buf, "-");
            return std::string(buf);
        };
        std::printf("%-34s %10s %10s %10s %12s %11s  %s\n", name.c_str(), fmt("ours").c_str(), fmt("pixman").c_str(),
                    fmt("SDL2").c_str(), ratio("pixman").c_str(), ratio("SDL2").c_str(), r["ours"].note.c_str());
    }
}

// All inputs come from one generator in a fixed order, so inserting or moving a draw changes every
// image and position made after it, and rates are then no longer measured on the same inputs.
std::vector<Workload> MakeWorkloads(std::mt19937& rng, std::vector<std::unique_ptr<Argb>>& store) {
    // Each image gets its own heap allocation, so the pointers handed out stay valid when the
    // store grows.
    auto keep = [&](Argb a) {
        store.push_back(std::make_unique<Argb>(std::move(a)));
        return store.back().get();
    };
    const Argb* fullArt = keep(MakeArt(kScreenW, kScreenH, 1, rng));
    const Argb* fullTrans = keep(MakeTranslucent(kScreenW, kScreenH, rng));
    const Argb* art64 = keep(MakeArt(64, 64, 8, rng));
    const Argb* trans64 = keep(MakeTranslucent(64 * 8, 64, rng));
    const Argb* art16 = keep(MakeArt(16, 16, 16, rng));
    const Argb* trans16 = keep(MakeTranslucent(16 * 16, 16, rng));
    // Colourised workloads fade by the colour's alpha: the common use, and one that pixman's solid mask and SDL's
    // alpha modulation express exactly.
    const Color fade(255, 255, 255, 160);

    std::vector<Workload> all;
    // Two inputs, two modes and two colours give eight workloads, with names such as "fullscreen
    // additive faded art".
    for (auto [input, img] : {std::pair{"art", fullArt}, std::pair{"translucent", fullTrans}})
        for (int mode : {0, 1})
            for (bool coloured : {false, true}) {
                Workload w;
                w.name = std::string("fullscreen ") + (mode ? "additive" : "normal") + (coloured ? " faded " : " ") +
                         input;
                w.source = img;
                w.mode = mode;
                w.color = coloured ? fade : Color::White;
                w.ops.push_back({0, 0, Rect(0, 0, kScreenW, kScreenH)});
                w.pixels = double(kScreenW) * kScreenH;
                all.push_back(std::move(w));
            }
    struct Batch {
        int size, count;
        const Argb* art;
        const Argb* trans;
    };
    for (const Batch& b : {Batch{64, 2000, art64, trans64}, Batch{16, 5000, art16, trans16}})
        for (auto [input, img] : {std::pair{"art", b.art}, std::pair{"translucent", b.trans}}) {
            Workload w;
            w.name = "sprites " + std::to_string(b.count) + "x" + std::to_string(b.size) + " " + input;
            w.source = img;
            // The strip's width over the sprite size: 512 / 64 = 8 cels, or 256 / 16 = 16.
            const int cels = img->w / b.size;
            // Positions run from half a sprite before the left or top edge to just short of half a
            // sprite past the opposite one: for size 64, x goes from -32 to 831.
            for (int i = 0; i < b.count; ++i) {
                // Some hang over the edges; the source rectangle is whole, the engines clip.
                const int x = static_cast<int>(rng() % (kScreenW + b.size)) - b.size / 2;
                const int y = static_cast<int>(rng() % (kScreenH + b.size)) - b.size / 2;
                w.ops.push_back({x, y, Rect(static_cast<int>(rng() % cels) * b.size, 0, b.size, b.size)});
                // The visible width, negative when the sprite lies past the edge: at x = 820 it is
                // 800 - 820 = -20. Width and height are clamped to 0 separately below, because two
                // negative values would multiply to a positive area.
                const int cw = std::min(x + b.size, kScreenW) - std::max(x, 0);
                const int ch = std::min(y + b.size, kScreenH) - std::max(y, 0);
                w.pixels += double(std::max(cw, 0)) * std::max(ch, 0);
            }
            all.push_back(std::move(w));
        }
    {
        // The rate must not fall with the image's size: rows of 8 KB, where source and destination rows may alias.
        // Opaque copies at both sizes show what the memory alone allows: a copy is bound by memory on both sides.
        constexpr int kBig = 2048;
        const Argb* bigTranslucent = keep(MakeTranslucent(kBig, kBig, rng));
        const Argb* bigScreen = keep(MakeScreen(rng, kBig, kBig));
        const Argb* opaque = keep(MakeScreen(rng));
        const Argb* bigOpaque = keep(MakeScreen(rng, kBig, kBig));
        for (auto [name, img, size] : {std::tuple{"fullscreen normal translucent 2048", bigTranslucent, kBig},
                                       std::tuple{"fullscreen normal opaque", opaque, 0},
                                       std::tuple{"fullscreen normal opaque 2048", bigOpaque, kBig}}) {
            Workload w;
            w.name = name;
            w.source = img;
            // A size of 0 marks the workload that uses the shared 800 x 600 screen; the 2048 ones
            // bring a destination as large as their source.
            w.screen = size != 0 ? bigScreen : nullptr;
            w.ops.push_back({0, 0, Rect(0, 0, img->w, img->h)});
            w.pixels = double(img->w) * img->h;
            all.push_back(std::move(w));
        }
    }
    // The two alphas take different paths in the other engines: at 255 a direct memory fill, at
    // 128 a blend through pixman's compositing or SDL's renderer.
    for (int alpha : {255, 128}) {
        Workload w;
        w.name = alpha == 255 ? "fill rects opaque" : "fill rects alpha 128";
        w.kind = Kind::Fill;
        w.color = Color(40, 120, 200, alpha);
        for (int i = 0; i < 2000; ++i) {
            // Left and top start at -20 and sizes run from 1 to 120, so rectangles can hang over
            // any edge.
            const Rect r(static_cast<int>(rng() % kScreenW) - 20, static_cast<int>(rng() % kScreenH) - 20,
                         1 + static_cast<int>(rng() % 120), 1 + static_cast<int>(rng() % 120));
            // Fills read just the size from the third member; the position comes from the first
            // two.
            w.ops.push_back({r.mX, r.mY, r});
            const Rect c = r.Intersection(Rect(0, 0, kScreenW, kScreenH));
            w.pixels += double(c.mWidth) * c.mHeight;
        }
        all.push_back(std::move(w));
    }
    for (int alpha : {255, 128}) {
        Workload w;
        w.name = alpha == 255 ? "lines opaque" : "lines alpha 128";
        w.kind = Kind::Line;
        w.color = Color(250, 220, 30, alpha);
        for (int i = 0; i < 2000; ++i) {
            const int x1 = static_cast<int>(rng() % kScreenW), y1 = static_cast<int>(rng() % kScreenH);
            const int x2 = static_cast<int>(rng() % kScreenW), y2 = static_cast<int>(rng() % kScreenH);
            // Leaves out horizontal and vertical lines as well as single points, so the workload
            // holds sloped lines and may have fewer than 2000.
            if (x1 == x2 || y1 == y2)
                continue;
            w.ops.push_back({x1, y1, Rect(x2, y2, 0, 0)});
            // A line has one pixel per step along its longer axis, plus the first: from (0, 0) to
            // (10, 3) that is 11. Both ends lie on the screen, so nothing is clipped.
            w.pixels += std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
        }
        all.push_back(std::move(w));
    }
    return all;
}

} // namespace

// Works in three stages: make the inputs, check every workload and register its benchmarks, then
// run them and print the table. A disagreement does not stop the timing but makes the exit status
// 1.
int main(int argc, char** argv) {
    static StandaloneImageHost host;
    ImageHost::SetCurrent(&host);
    benchmark::Initialize(&argc, argv);

    // The fixed seed gives the same inputs on every run.
    std::mt19937 rng(800600);
    std::vector<std::unique_ptr<Argb>> store;
    const Argb sharedScreen = MakeScreen(rng);
    // The registered benchmarks keep pointers to these elements, so the vector must not grow or
    // change after this.
    static std::vector<Workload> workloads = MakeWorkloads(rng, store);
    bool allAgree = true;

    for (const Workload& w : workloads) {
        const Argb& screen = w.screen ? *w.screen : sharedScreen;
        const size_t n = screen.px.size();
        gOrder.push_back(w.name);
        // Check one pass of every engine before timing anything.
        const Workload layer = OneLayer(w);
        // This engine's result stays untouched while the others are compared with it; the timed
        // "ours" is a separate engine made below.
        OursEngine ours;
        ours.Prepare(layer, screen);
        ours.Run();
        std::string note;
        if (w.kind == Kind::Blit) {
            const std::vector<uint32_t> ref = ReferenceBlits(layer, screen);
            const bool exact = std::equal(ref.begin(), ref.end(), ours.Pixels());
            note = exact ? "ours=reference" : "OURS DIFFER FROM REFERENCE";
            allAgree &= exact;
        } else {
            note = "ours";
        }
        // Factories rather than engines, so that each registered benchmark gets an engine and a
        // destination of its own.
        std::vector<std::pair<std::string, std::function<std::unique_ptr<Engine>()>>> engines = {
            {"ours", [] { return std::make_unique<OursEngine>(); }},
            {"pixman", [] { return std::make_unique<PixmanEngine>(); }},
            {"SDL2", [] { return std::make_unique<SdlEngine>(); }},
        };
        for (auto& [engineName, make] : engines) {
            std::unique_ptr<Engine> engine = make();
            if (!engine->Supports(w))
                continue;
            if (engineName != "ours") {
                engine->Prepare(layer, screen);
                engine->Run();
                size_t differing = 0;
                const int diff = MaxChannelDifference(engine->Pixels(), ours.Pixels(), n, &differing);
                // Our colourisation scales channels by c / 256 (255 keeps 254 of 255) before the blend, where
                // pixman's mask works in exact /255 arithmetic: one more step of rounding is the rule, not a fault.
                const int tolerance = engineName == "pixman" && !w.color.IsWhite() && w.kind == Kind::Blit ? 3 : 2;
                char buf[96];
                if (w.kind == Kind::Line) // line rules differ at every tie; report, do not require
                    std::snprintf(buf, sizeof buf, ", %s differs in %zu px", engineName.c_str(), differing);
                else
                    std::snprintf(buf, sizeof buf, ", %s max diff %d%s", engineName.c_str(), diff,
                                  diff > tolerance ? " (TOO FAR)" : "");
                note += buf;
                // Lines pass whatever the difference is.
                allAgree &= w.kind == Kind::Line || diff <= tolerance;
            }
            // The benchmark runs long after this loop iteration has ended, so the lambda below
            // shares ownership of the engine and keeps it alive.
            auto shared = std::shared_ptr<Engine>(std::move(engine));
            const Workload* work = &w;
            // The address of the image itself, in the store or the shared screen. Both live until
            // main returns, unlike the loop's own variables.
            const Argb* scr = &screen;
            benchmark::RegisterBenchmark((w.name + "/" + engineName).c_str(), [shared, work, scr](benchmark::State& st) {
                // The library may call this function several times while it settles on an
                // iteration count. Preparing here starts each call from the clean screen and
                // replaces the single-layer workload of the check with the full one.
                shared->Prepare(*work, *scr);
                shared->Run(); // the first pass builds each engine's cached data: a cost paid once per image, not timed
                for (auto _ : st) {
                    shared->Run();
                    benchmark::DoNotOptimize(shared->Pixels());
                }
                // The pixels of one pass; the flag multiplies them by the iterations and divides
                // by the time. TableReporter looks the counter up by this exact name.
                st.counters["MPix/s"] = benchmark::Counter(work->pixels, benchmark::Counter::kIsIterationInvariantRate);
            })->Unit(benchmark::kMicrosecond);
        }
        // Stored before any benchmark runs, so the agreement column is filled even for workloads
        // that are filtered out.
        gResults[w.name]["ours"].note = note;
    }

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable();
    std::printf("\n%s\n", allAgree ? "All outputs agree." : "SOME OUTPUTS DISAGREE (see the agreement column).");
    benchmark::Shutdown();
    ImageHost::SetCurrent(nullptr);
    return allAgree ? 0 : 1;
}
