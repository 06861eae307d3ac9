/*
 * Carries the particle system's image loads and draws over to the host and the current draw
 * target. LoadImage wraps a sprite in a KestrunImage, and the draw methods unwrap it again,
 * dropping the draw when there is no sprite or no target. The bounds target does the opposite of
 * drawing: it turns the same calls into a list of widened rectangles.
 */
#include "engine/graphics/ParticleKestrunAPI.h"
#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// A component 0..1 as 0..255, rounded. Effect files may hold any number, so the result is kept to the channel's
// range rather than handed to the rasterisers as it is.
int ToChannel(float v) {
    // Written as a negated test so that NaN ends here too, as converting it to int would be
    // undefined. A half gives 127.5 + 0.5, so 128.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<int>(v * 255 + 0.5f);
}

// The sprite behind a particle image; null for an image that did not come from this adapter or has none.
Image* EngineImage(ParticleSystemAPI::Image* image) {
    auto* kestrun = dynamic_cast<ParticleKestrunAPI::KestrunImage*>(image);
    return kestrun ? kestrun->GetImage() : nullptr;
}

// The angle is in radians, and the same factor on both axes keeps the sprite's proportions.
Transform2D RotScale(float angle, float scale) {
    Transform2D transform;
    transform.RotateRad(angle);
    transform.Scale(scale, scale);
    return transform;
}

} // namespace

// The host pointer is kept for GetPixelCopy, so the host must outlive the image.
ParticleKestrunAPI::KestrunImage::KestrunImage(std::unique_ptr<Vell::Image> image, std::string path,
                                               ParticleHost* host)
    : mImage(std::move(image)), mPath(std::move(path)), mHost(host) {}

std::vector<uint32_t> ParticleKestrunAPI::KestrunImage::GetPixelCopy() const {
    if (!mHost) return {};
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = mHost->LoadImagePixels(mPath, width, height);
    // The product is taken in size_t so that large dimensions do not overflow int. A buffer
    // shorter than the picture is refused, a longer one is cut to size, and callers can index by
    // row * width.
    const size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    if (count == 0 || pixels.size() < count) return {};
    pixels.resize(count);
    return pixels;
}

// Touches the target, so one that is destroyed before the adapter has to be cleared with
// SetGraphics(nullptr) first.
ParticleKestrunAPI::~ParticleKestrunAPI() {
    if (mGraphics) mGraphics->SetColorizeImages(false);
}

// Null means no host, a name the route refused, or a missing file. A file that exists but does not
// decode still gives an object, with width and height 0, so callers must check the size as well.
std::unique_ptr<ParticleSystemAPI::Image> ParticleKestrunAPI::LoadImage(const std::string& fileName) {
    if (!mHost) return nullptr;
    std::string path = fileName;
    if (mRoute && !mRoute->ImagePath(fileName, path)) return nullptr;
    if (!mHost->FileExists(path)) {
        // The message carries the name as the effect file wrote it, not the path the route made of
        // it.
        if (mRoute) mRoute->ShowMessage(fileName, "No such PS image");
        else mHost->ShowMessage(fileName, "No such PS image");
        return nullptr;
    }
    std::unique_ptr<Vell::Image> image = mHost->LoadImageFile(path);
    if (!image && mRoute) mRoute->ImageNotLoaded(path);
    return std::make_unique<KestrunImage>(std::move(image), path, mHost);
}

void ParticleKestrunAPI::SetBlendMode(int mode) {
    // Mode 1 adds; any other value draws normally.
    if (mGraphics) mGraphics->SetDrawMode(mode == 1 ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL);
}

void ParticleKestrunAPI::SetColor(float r, float g, float b, float a) {
    if (mGraphics) mGraphics->SetColor(Color(ToChannel(r), ToChannel(g), ToChannel(b), ToChannel(a)));
}

void ParticleKestrunAPI::FillRect(int x, int y, int width, int height) {
    if (mGraphics) mGraphics->FillRect(x, y, width, height);
}

// Empty and negative sizes leave no rectangle. A 10 by 10 square at (5, 5) is noted as 14 by 14 at
// (3, 3).
void ParticleBoundsTarget::Note(const Rect& r) {
    constexpr int kMargin = 2;
    if (r.mWidth > 0 && r.mHeight > 0)
        mRects.emplace_back(r.mX - kMargin, r.mY - kMargin, r.mWidth + 2 * kMargin, r.mHeight + 2 * kMargin);
}

void ParticleBoundsTarget::NoteTransformed(const Rect& src, const Transform2D& t, int x, int y) {
    // The reach below is worked out from the scale and translation fields alone, which is not
    // attempted for a complex transform. The flag stays set, so the rectangles are then no full
    // account of what was drawn.
    if (t.mComplex) {
        mUnknown = true;
        return;
    }
    // Every texel lies within the half diagonal of the picture plus the pre-translation from the point the transform
    // turns and scales about, which lands at the post-translation.
    const double scale = std::max({1.0, double(std::fabs(t.mScaleX)), double(std::fabs(t.mScaleY))});
    // The factor is at least 1, so a shrunken sprite is bounded by its full size. A 32 by 32
    // picture at half scale reaches 22.6 + 1 = 23.6; drawn at x 100 it spans 76 to 125, which Note
    // widens by 2 on each side.
    const double reach =
        (std::hypot(src.mWidth * 0.5, src.mHeight * 0.5) + std::fabs(t.mTransX1) + std::fabs(t.mTransY1)) * scale + 1;
    const double cx = x + double(t.mTransX2) + 0.5, cy = y + double(t.mTransY2) + 0.5;
    const int left = int(std::floor(cx - reach)), top = int(std::floor(cy - reach));
    Note(Rect(left, top, int(std::ceil(cx + reach)) - left + 1, int(std::ceil(cy + reach)) - top + 1));
}

void ParticleBoundsTarget::DrawImageTransform(Image* image, const Transform2D& transform, int x, int y) {
    // The size is read from the image, so a null one has to be passed over; the variant with a
    // source rectangle does not need it.
    if (image) NoteTransformed(Rect(0, 0, image->GetWidth(), image->GetHeight()), transform, x, y);
}

void ParticleBoundsTarget::DrawImageTransformSrc(Image*, const Transform2D& transform, const Rect& src, int x,
                                                 int y) {
    NoteTransformed(src, transform, x, y);
}

void ParticleKestrunAPI::DrawImageRect(ParticleSystemAPI::Image* image, const Rect& dest, const Rect& src) {
    Vell::Image* sprite = EngineImage(image);
    if (mGraphics && sprite) mGraphics->DrawImageStretchedSrc(sprite, dest, src);
}

void ParticleKestrunAPI::DrawImageStretched(ParticleSystemAPI::Image* image, int x, int y, int width, int height) {
    Vell::Image* sprite = EngineImage(image);
    if (mGraphics && sprite) mGraphics->DrawImageStretched(sprite, x, y, width, height);
}

void ParticleKestrunAPI::DrawImageRotScaledSrc(ParticleSystemAPI::Image* image, int x, int y, float angle,
                                               float scale, const Rect& src) {
    Vell::Image* sprite = EngineImage(image);
    if (mGraphics && sprite)
        mGraphics->DrawImageTransformSrc(sprite, RotScale(angle, scale), src, x, y);
}

void ParticleKestrunAPI::DrawImageRotScaled(ParticleSystemAPI::Image* image, int x, int y, float angle,
                                            float scale) {
    Vell::Image* sprite = EngineImage(image);
    if (mGraphics && sprite)
        mGraphics->DrawImageTransform(sprite, RotScale(angle, scale), x, y);
}

} // namespace Vell
