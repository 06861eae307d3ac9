#pragma once
// The accelerated renderer the display draws its 3-D frames with: textured and coloured triangle lists, lines, two
// blend modes and two filters, rendering into a 32-bit ARGB target that the display copies to and from its draw
// surface. The SDL back end uses SDL's software renderer on a memory surface, so it runs without any window; an
// accelerated SDL renderer on a window renders into a target texture and is read back the same way.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vell {

struct RenderVertex {
    float x = 0, y = 0; // pixel centres lie on half-integers, as in SDL
    uint32_t color = 0xFFFFFFFF; // ARGB, modulates the texel
    float u = 0, v = 0;
};

struct RenderCaps {
    int minWidth = 1, minHeight = 1, maxWidth = 1024, maxHeight = 1024;
    int maxAspect = 0; // 0: no limit
    std::string name;  // the renderer's own name: the adapter identity
};

using RenderTextureId = uint32_t; // 0: none

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual RenderCaps Caps() const = 0;
    // A texture of 32-bit ARGB texels; 0 when it could not be made.
    virtual RenderTextureId CreateTexture(int width, int height) = 0;
    virtual bool UpdateTexture(RenderTextureId texture, const uint32_t* argb, int pitchWords) = 0;
    virtual void DestroyTexture(RenderTextureId texture) = 0;
    // Replaces the whole target with these pixels (the display's draw surface as it stands).
    virtual bool Upload(const uint32_t* argb, int pitchWords) = 0;
    // Copies the whole target out as ARGB words with alpha 255.
    virtual bool ReadBack(uint32_t* argb, int pitchWords) = 0;
    virtual void Clear(uint32_t argb) = 0;
    virtual void SetAdditive(bool additive) = 0;
    virtual void SetLinearFilter(bool linear) = 0;
    // Triangle lists; texture 0 draws the vertex colours alone.
    virtual bool DrawTriangles(RenderTextureId texture, const RenderVertex* vertices, int count) = 0;
    virtual bool DrawLine(float x1, float y1, float x2, float y2, uint32_t argb) = 0;
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

protected:
    int mWidth = 0, mHeight = 0;
};

// A renderer with a target of this size: on `window` (an SDL window) with an accelerated renderer when one is given
// and works, else SDL's software renderer on a memory surface. Null when neither can start.
std::unique_ptr<RenderDevice> CreateRenderDevice(void* window, int width, int height);

// Test hook: the next `count` texture creations fail (a device out of texture memory).
void FailNextTextureCreations(int count);

} // namespace Vell
