#include "engine/display/D3DTester.h"

#include <vector>

#include "engine/platform/RenderDevice.h"

namespace Vell {

namespace {

struct Pass {
    uint32_t texel, vertex;
};

int SquaredDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int s = 0; s < 24; s += 8) {
        const int d = int(a >> s & 0xFF) - int(b >> s & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Draws a 64 x 64 image at (x, y) with one vertex colour.
void DrawBlock(RenderDevice& device, RenderTextureId texture, const std::vector<uint32_t>& pixels, float x, float y,
               uint32_t vertex) {
    device.UpdateTexture(texture, pixels.data(), 64);
    const RenderVertex lt{x, y, vertex, 0, 0}, lb{x, y + 64, vertex, 0, 1}, rt{x + 64, y, vertex, 1, 0},
        rb{x + 64, y + 64, vertex, 1, 1};
    const RenderVertex list[6] = {lt, lb, rt, rt, lb, rb};
    device.DrawTriangles(texture, list, 6);
}

std::vector<uint32_t> Frame(RenderDevice& device) {
    std::vector<uint32_t> frame(size_t(device.Width()) * size_t(device.Height()));
    device.ReadBack(frame.data(), device.Width());
    return frame;
}

struct Check {
    bool additive;
    Pass first, second;
    uint32_t expected;
    const char* failure;
    const char* warning;
};

} // namespace

D3DTestResult RunRenderChecks(RenderDevice& device) {
    D3DTestResult result;
    const RenderTextureId texture = device.CreateTexture(64, 64);
    if (texture == 0) {
        result.failure = "DXError - CreateSurface (TextureSurface1): no texture";
        return result;
    }
    // Blending with a source alpha factor and a destination of one is the renderer's additive mode.
    const Check checks[] = {
        {false, {0xFF0000FF, 0xFFFFFFFF}, {0x80FF0000, 0xFFFFFFFF}, 0x7F007F, "Alpha blend Not Supported",
         "Alpha blend test not uniform."},
        {true, {0xFF404040, 0xFFFFFFFF}, {0xFF404040, 0xFFFFFFFF}, 0x808080, "Additive blend not supported.",
         "Additive blend test not uniform."},
        {true, {0xFF404040, 0xFFFFFFFF}, {0x80808080, 0xFFFFFFFF}, 0x808080, "AlphaAdd blend not supported.",
         "AlphaAdd blend test not uniform."},
        {false, {0xFF0000FF, 0xFFFFFFFF}, {0xFFFF0000, 0x80FFFFFF}, 0x7F007F, "AlphaModulated blend not supported.",
         "AlphaModulated blend test not uniform."},
    };
    for (const Check& c : checks) {
        device.Clear(0xFF000000);
        device.SetAdditive(c.additive);
        for (const Pass& p : {c.first, c.second})
            DrawBlock(device, texture, std::vector<uint32_t>(64 * 64, p.texel), 0, 0, p.vertex);
        const auto frame = Frame(device);
        bool error = false, uniform = true;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const uint32_t p = frame[size_t(y) * size_t(device.Width()) + size_t(x)];
                if (SquaredDistance(p, c.expected) > 768) error = true;
                if ((p & 0xFFFFFF) != (frame[0] & 0xFFFFFF)) uniform = false;
            }
        if (error) {
            result.failure = c.failure;
            device.DestroyTexture(texture);
            return result;
        }
        if (!uniform) result.warning = c.warning;
    }
    // Clipping: stripes drawn two pixels up and left of the target's corner.
    device.Clear(0xFF000000);
    device.SetAdditive(false);
    std::vector<uint32_t> stripes(64 * 64);
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i % 2) ? 0xFFFFFFFF : 0xFF000000;
    DrawBlock(device, texture, stripes, -2, -2, 0xFFFFFFFF);
    const auto frame = Frame(device);
    for (int y = 0; y < 62; ++y)
        for (int x = 0; x < 62; ++x) {
            const uint32_t want = (x % 2) ? 0xFFFFFF : 0;
            if (SquaredDistance(frame[size_t(y) * size_t(device.Width()) + size_t(x)], want) > 768)
                result.warning = "Clip problem detected.";
        }
    device.DestroyTexture(texture);
    return result;
}

} // namespace Vell
