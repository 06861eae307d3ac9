// Thousands of seeded random fills and blits, in every mode and path, reduced to one checksum that must equal the
// scalar reference's.
#include <random>
#include <vector>

#include "engine/graphics/MemoryImage.h"
#include "tests/graphics/GraphicsTestHost.h"
#include "tests/graphics/ScalarReference.h"

using namespace Vell;

namespace {

// Sprites like game art: mostly opaque or clear with soft edges, or translucent all over.
std::vector<uint32_t> MakeSprite(std::mt19937& rng, int w, int h, bool translucent) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (uint32_t& p : px) {
        const uint32_t rgb = rng() & 0xFFFFFF;
        const int kind = static_cast<int>(rng() % 10);
        uint32_t a = translucent ? 1 + rng() % 254 : (kind < 5 ? 255 : kind < 8 ? 0 : rng() % 256);
        p = a << 24 | rgb;
    }
    return px;
}

struct Sprite {
    std::unique_ptr<MemoryImage> image;
    Reference::Pixels ref;
    bool hasAlpha = false;
};

} // namespace

class RandomBlitTest : public GraphicsTest {};

TEST_F(RandomBlitTest, ChecksumMatchesScalarReference) {
    std::mt19937 mt(20261214);
    // Draws are taken one statement at a time: the order in which a call's arguments are evaluated differs between
    // compilers, and the run must be the same everywhere.
    const auto next = [&mt](unsigned n) { return static_cast<int>(mt() % n); };
    const auto rng = [&mt] { return mt(); };
    const int W = 97, H = 83;
    std::vector<Sprite> sprites;
    for (int i = 0; i < 6; ++i) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        Sprite s;
        s.ref = {w, h, MakeSprite(mt, w, h, i % 3 == 2)};
        s.image = std::make_unique<MemoryImage>();
        ASSERT_TRUE(s.image->SetPixels(s.ref.p.data(), w, h, true));
        s.hasAlpha = s.image->mHasAlpha;
        if (i % 2 == 1)
            s.image->ConvertToPalette(); // fits only when the sprite is small; either form must draw the same
        sprites.push_back(std::move(s));
    }

    MemoryImage dest;
    dest.Create(W, H);
    Reference::Pixels ref{W, H, std::vector<uint32_t>(static_cast<size_t>(W) * H, 0)};
    bool refFlagsCurrent = false; // mirrors the rule: the fast path needs current flags that say opaque
    bool refOpaque = false;

    auto randomColor = [&]() {
        if (rng() % 2)
            return Color::White;
        const int r = next(256), g = next(256), b = next(256), a = next(256);
        return Color(r, g, b, a);
    };

    int fastPathBlits = 0, otherBlits = 0;
    for (int op = 0; op < 6000; ++op) {
        // Each phase starts from an opaque, analysed screen, and makes holes in it only towards its end.
        if (op % 2000 == 0) {
            dest.FillRect(Rect(0, 0, W, H), Color(10, 20, 30), 0);
            dest.AnalyseAlpha();
            Reference::FillRect(ref, 0, 0, W, H, 10, 20, 30, 255);
            refFlagsCurrent = refOpaque = true;
        }
        int kind = static_cast<int>(rng() % 20);
        if (kind == 1 && op % 2000 < 1500)
            kind = 3;
        if (kind == 0) {
            const int rx = next(W), ry = next(H), rw = next(30), rh = next(30);
            const Rect c = Rect(rx, ry, rw, rh).Intersection(Rect(0, 0, W, H));
            const int red = next(256), green = next(256), blue = next(256);
            const int alpha = next(3) == 0 ? 255 : next(256);
            const Color col(red, green, blue, alpha);
            dest.FillRect(c, col, 0);
            Reference::FillRect(ref, c.mX, c.mY, c.mWidth, c.mHeight, col.mRed, col.mGreen, col.mBlue, col.mAlpha);
        } else if (kind == 1) {
            const int cx = next(W), cy = next(H);
            const Rect c = Rect(cx, cy, 5, 5).Intersection(Rect(0, 0, W, H));
            dest.ClearRect(c);
            for (int y = c.mY; y < c.mY + c.mHeight; ++y)
                for (int x = c.mX; x < c.mX + c.mWidth; ++x)
                    ref.at(x, y) = 0;
            refFlagsCurrent = false;
        } else if (kind == 2) {
            dest.AnalyseAlpha();
            refFlagsCurrent = true;
            refOpaque = Reference::IsOpaque(ref);
        } else {
            Sprite& s = sprites[rng() % sprites.size()];
            const int sx = static_cast<int>(rng() % s.ref.width), sy = static_cast<int>(rng() % s.ref.height);
            const int sw = next(static_cast<unsigned>(s.ref.width - sx + 1));
            const int sh = next(static_cast<unsigned>(s.ref.height - sy + 1));
            const Rect src(sx, sy, sw, sh);
            const int x = static_cast<int>(rng() % (W + 40)) - 20, y = static_cast<int>(rng() % (H + 40)) - 20;
            const Color col = randomColor();
            const int mode = rng() % 3 == 0 ? 1 : 0;
            dest.Blt(s.image.get(), x, y, src, col, mode);
            // The reference draws the clipped part.
            const int left = std::max(x, 0), top = std::max(y, 0);
            const int right = std::min(x + src.mWidth, W), bottom = std::min(y + src.mHeight, H);
            if (right > left && bottom > top) {
                (refFlagsCurrent && refOpaque && mode == 0 && col.IsWhite() ? fastPathBlits : otherBlits)++;
                const int cx = src.mX + left - x, cy = src.mY + top - y;
                if (mode == 0)
                    Reference::BltNormal(ref, s.ref, left, top, cx, cy, right - left, bottom - top, col.mRed,
                                         col.mGreen, col.mBlue, col.mAlpha, refFlagsCurrent && refOpaque);
                else
                    Reference::BltAdditive(ref, s.ref, left, top, cx, cy, right - left, bottom - top, col.mRed,
                                           col.mGreen, col.mBlue, col.mAlpha, s.hasAlpha);
            }
        }
        // Drawing keeps an opaque destination opaque, so flags that were current and opaque stay so.
        if (kind != 2 && !(refFlagsCurrent && refOpaque))
            refFlagsCurrent = false;
    }

    EXPECT_GT(fastPathBlits, 400);
    EXPECT_GT(otherBlits, 500);
    const uint64_t ours = Reference::Checksum(dest.GetPixels(), dest.GetPixelCount());
    const uint64_t theirs = Reference::Checksum(ref.p.data(), ref.p.size());
    EXPECT_EQ(ours, theirs);
    if (ours != theirs) {
        for (size_t i = 0; i < ref.p.size(); ++i)
            if (dest.GetPixels()[i] != ref.p[i]) {
                ADD_FAILURE() << "first difference at " << i % W << "," << i / W << std::hex << ": "
                              << dest.GetPixels()[i] << " vs " << ref.p[i];
                break;
            }
    }
}
