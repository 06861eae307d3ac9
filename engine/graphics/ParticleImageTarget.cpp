/*
 * Draws particles straight onto one image without a drawing context. The setters in the header
 * store mode, colour and colourise flag, and each draw reads that state, so it must be set before
 * the draws it is meant for.
 */
#include "engine/graphics/ParticleImageTarget.h"

namespace Vell {

// The destination must not be null, as its size is read here; it is not owned and must outlive the
// target.
ParticleImageTarget::ParticleImageTarget(Image* destination)
    : mDestination(destination), mClip(0, 0, destination->GetWidth(), destination->GetHeight()) {}

void ParticleImageTarget::FillRect(int x, int y, int width, int height) {
    if (mColor.mAlpha == 0) return;
    // On a 100 by 100 image, a 20 by 10 fill at (-5, 0) becomes 15 by 10 at (0, 0).
    Rect rect = Rect(x, y, width, height).Intersection(mClip);
    if (!rect.IsEmpty()) mDestination->FillRect(rect, mColor, mDrawMode);
}

void ParticleImageTarget::DrawImageStretched(Image* image, int x, int y, int width, int height) {
    DrawImageStretchedSrc(image, Rect(x, y, width, height), Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

void ParticleImageTarget::DrawImageStretchedSrc(Image* image, const Rect& dest, const Rect& src) {
    mDestination->StretchBlt(image, dest, src, mClip, ImageColor(), mDrawMode, false);
}

void ParticleImageTarget::DrawImageTransform(Image* image, const Transform2D& transform, int x, int y) {
    DrawImageTransformSrc(image, transform, Rect(0, 0, image->GetWidth(), image->GetHeight()), x, y);
}

void ParticleImageTarget::DrawImageTransformSrc(Image* image, const Transform2D& transform, const Rect& src, int x,
                                                int y) {
    Transform2D composed = transform;
    mDestination->BltMatrix(image, static_cast<float>(x), static_cast<float>(y), composed.GetMatrix(), mClip,
                            ImageColor(), mDrawMode, src, false);
}

} // namespace Vell
