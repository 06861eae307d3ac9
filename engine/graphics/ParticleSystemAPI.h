#pragma once
// The particle system's only view of the engine: it loads its images and draws through this interface, so the
// simulation can run against any drawing target (the engine adapter, a recording fake in tests, a demo rasteriser).
#include "engine/graphics/Rect.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vell {

class ParticleSystemAPI {
public:
    // A sprite or spawn mask as the host loaded it.
    class Image {
    public:
        virtual ~Image() = default;
        virtual int GetWidth() const = 0;
        virtual int GetHeight() const = 0;
        // width x height 0xAARRGGBB pixels, rows from the top; empty when the pixels cannot be had.
        virtual std::vector<uint32_t> GetPixelCopy() const = 0;
        virtual std::string GetFileName() const = 0;
    };

    virtual ~ParticleSystemAPI() = default;
    virtual std::unique_ptr<Image> LoadImage(const std::string& fileName) = 0;
    // 1 additive, anything else normal.
    virtual void SetBlendMode(int mode) = 0;
    // Components 0..1.
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual void FillRect(int x, int y, int width, int height) = 0;
    virtual void DrawImageRect(Image* image, const Rect& dest, const Rect& src) = 0;
    virtual void DrawImageStretched(Image* image, int x, int y, int width, int height) = 0;
    virtual void DrawImageRotScaledSrc(Image* image, int x, int y, float angle, float scale, const Rect& src) = 0;
    virtual void DrawImageRotScaled(Image* image, int x, int y, float angle, float scale) = 0;
};

} // namespace Vell
