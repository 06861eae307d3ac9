#pragma once
// A particle drawing target straight onto one image, for programs and tests that have no drawing context: no
// translation, the whole image as the clip, and each operation passed to the image the way the drawing context
// passes it (fills skip a clear colour, stretches go through StretchBlt, transforms through the matrix blit).
#include "engine/graphics/ParticleKestrunAPI.h"

namespace Vell {

class ParticleImageTarget : public ParticleDrawTarget {
public:
    explicit ParticleImageTarget(Image* destination);

    void SetDrawMode(int mode) override { mDrawMode = mode; }
    void SetColor(const Color& color) override { mColor = color; }
    void SetColorizeImages(bool colorize) override { mColorize = colorize; }
    void FillRect(int x, int y, int width, int height) override;
    void DrawImageStretched(Image* image, int x, int y, int width, int height) override;
    void DrawImageStretchedSrc(Image* image, const Rect& dest, const Rect& src) override;
    void DrawImageTransform(Image* image, const Transform2D& transform, int x, int y) override;
    void DrawImageTransformSrc(Image* image, const Transform2D& transform, const Rect& src, int x, int y) override;

    bool GetColorizeImages() const { return mColorize; }

private:
    const Color& ImageColor() const { return mColorize ? mColor : Color::White; }

    Image* mDestination;
    Rect mClip;
    Color mColor;
    int mDrawMode = DRAWMODE_NORMAL;
    bool mColorize = false;
};

} // namespace Vell
