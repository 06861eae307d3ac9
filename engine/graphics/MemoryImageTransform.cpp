// Software drawing that does not map source pixels one to one: sub-pixel, rotated, stretched, matrix and textured
// triangle drawing. Until those rasterisers land, each operation keeps the contract every caller relies on: the
// source is marked drawn-from, and nothing is drawn.
#include "engine/graphics/MemoryImage.h"

namespace Vell {

void MemoryImage::BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                       int drawMode) {
    BltRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BltRotated(Image* source, float, float, const Rect&, const Rect&, const Color&, int, double, float,
                             float) {
    if (source != nullptr)
        source->mDrawnFrom = true;
}

void MemoryImage::StretchBlt(Image* source, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {
    if (source != nullptr)
        source->mDrawnFrom = true;
}

void MemoryImage::BltMatrix(Image* source, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&,
                            bool) {
    if (source != nullptr)
        source->mDrawnFrom = true;
}

void MemoryImage::DrawTexturedTriangles(Image* texture, const TexVertex (*)[3], int, const Rect&, const Color&, int,
                                        float, float, bool) {
    if (texture != nullptr)
        texture->mDrawnFrom = true;
}

void MemoryImage::DrawTexturedTrianglesZ(Image* texture, const TexVertexZ (*)[3], int, const Rect&, const Color&, int,
                                         float, float, bool) {
    if (texture != nullptr)
        texture->mDrawnFrom = true;
    MarkPixelsChanged();
}

} // namespace Vell
