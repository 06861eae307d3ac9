#pragma once
// The accelerated renderer the display draws its 3-D frames with: textured and coloured triangle lists, lines, two
// blend modes and two filters, rendering into a target of the display's size.
//
// Without a window the SDL back end uses SDL's software renderer. Made on the display's draw surface memory, it draws
// straight into it, so a frame needs no copies at all; otherwise it draws on a memory surface of its own. With a real
// video driver an accelerated renderer (on the given window, or on a hidden window of its own) renders into a target
// texture that is uploaded from and read back into the draw surface.
//
// Triangles are queued and sent in batches: one call per run of the same texture, blend mode and filter. Anything that
// reads or replaces the target, or changes a queued texture, sends the queue first.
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

// Pixels owned by the caller (the display's draw surface) in their own layout: 32-bit XRGB, 24-bit RGB or 16-bit
// 565 / 555, described by the depth and the colour masks.
struct RenderTargetMemory {
    uint8_t* bits = nullptr;
    int pitch = 0; // bytes from one row to the next
    int bitsPerPixel = 32;
    uint32_t redMask = 0xFF0000, greenMask = 0x00FF00, blueMask = 0x0000FF;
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
    // Replaces the whole target with these pixels.
    virtual bool Upload(const uint32_t* argb, int pitchWords) = 0;
    // Copies the whole target out as ARGB words with alpha 255.
    virtual bool ReadBack(uint32_t* argb, int pitchWords) = 0;
    virtual void Clear(uint32_t argb) = 0;
    virtual void SetAdditive(bool additive) = 0;
    virtual void SetLinearFilter(bool linear) = 0;
    // Triangle lists; texture 0 draws the vertex colours alone.
    virtual bool DrawTriangles(RenderTextureId texture, const RenderVertex* vertices, int count) = 0;
    virtual bool DrawLine(float x1, float y1, float x2, float y2, uint32_t argb) = 0;

    // True when the device draws straight into the memory it was made on: its target needs no upload or read-back.
    virtual bool DrawsInPlace() const { return false; }
    // Sends everything queued and waits until it is drawn; false when any of it failed.
    virtual bool Finish() { return true; }
    // The whole target from or into pixels in the caller's layout (through ARGB words unless the device does better).
    virtual bool UploadFrom(const RenderTargetMemory& from);
    virtual bool ReadBackInto(const RenderTargetMemory& to);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Draw calls the device has made for queued triangles (tests read it).
    int BatchesSent() const { return mBatchesSent; }

protected:
    int mWidth = 0, mHeight = 0;
    int mBatchesSent = 0;
};

// A renderer with a target of this size: on `window` (an SDL window) with an accelerated renderer when one is given
// and works; else, when SDL has a real video driver, an accelerated renderer on a hidden window of its own; else SDL's
// software renderer, drawing straight into `memory` when it is given (it must outlive the device and hold width x
// height pixels) or on a memory surface of its own. Null when none can start.
std::unique_ptr<RenderDevice> CreateRenderDevice(void* window, int width, int height,
                                                 const RenderTargetMemory* memory = nullptr);

// Test hook: the next `count` texture creations fail (a device out of texture memory).
void FailNextTextureCreations(int count);
// Test hook: the renderers started in this process so far.
int RenderDevicesStarted();

} // namespace Vell
