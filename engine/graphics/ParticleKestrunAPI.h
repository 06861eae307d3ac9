#pragma once
// The engine's one implementation of the particle host interface: sprites come from the application's image
// loading and particles are drawn onto the current drawing context.
//
// The adapter reaches the application and the drawing context through two narrow interfaces, ParticleHost and
// ParticleDrawTarget, which name exactly the operations it uses; GraphicsParticleTarget bridges to a Graphics.
#include "engine/graphics/Color.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ParticleSystemAPI.h"
#include "engine/graphics/Transform2D.h"
#include <memory>
#include <string>
#include <vector>

namespace Vell {

// What the adapter needs of the application.
class ParticleHost {
public:
    virtual ~ParticleHost() = default;
    // The demo-synchronised existence check, so that playback sees the same answer.
    virtual bool FileExists(const std::string& path) = 0;
    // The application's image loading; null when the file cannot be read.
    virtual std::unique_ptr<Image> LoadImageFile(const std::string& path) = 0;
    // The file's pixels straight from the image decoder (0xAARRGGBB, rows from the top); empty on failure.
    virtual std::vector<uint32_t> LoadImagePixels(const std::string& path, int& width, int& height) = 0;
    // A message box without owner, with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// The drawing-context operations the adapter draws with; the meanings are those of the drawing context's own
// operations of the same names (coordinates translated and clipped by the context, image draws colourised with
// the current colour only while colourising is on).
class ParticleDrawTarget {
public:
    virtual ~ParticleDrawTarget() = default;
    virtual void SetDrawMode(int mode) = 0;
    virtual void SetColor(const Color& color) = 0;
    virtual void SetColorizeImages(bool colorize) = 0;
    virtual void FillRect(int x, int y, int width, int height) = 0;
    virtual void DrawImageStretched(Image* image, int x, int y, int width, int height) = 0;
    virtual void DrawImageStretchedSrc(Image* image, const Rect& dest, const Rect& src) = 0;
    virtual void DrawImageTransform(Image* image, const Transform2D& transform, int x, int y) = 0;
    virtual void DrawImageTransformSrc(Image* image, const Transform2D& transform, const Rect& src, int x,
                                       int y) = 0;
};

// The drawing context itself as the adapter's target.
class GraphicsParticleTarget : public ParticleDrawTarget {
public:
    explicit GraphicsParticleTarget(Graphics* graphics) : mGraphics(graphics) {}
    void SetDrawMode(int mode) override { mGraphics->SetDrawMode(mode); }
    void SetColor(const Color& color) override { mGraphics->SetColor(color); }
    void SetColorizeImages(bool colorize) override { mGraphics->SetColorizeImages(colorize); }
    void FillRect(int x, int y, int width, int height) override { mGraphics->FillRect(x, y, width, height); }
    void DrawImageStretched(Image* image, int x, int y, int width, int height) override {
        mGraphics->DrawImageStretched(image, x, y, width, height);
    }
    void DrawImageStretchedSrc(Image* image, const Rect& dest, const Rect& src) override {
        mGraphics->DrawImageStretchedSrc(image, dest, src);
    }
    void DrawImageTransform(Image* image, const Transform2D& transform, int x, int y) override {
        mGraphics->DrawImageTransform(image, transform, static_cast<float>(x), static_cast<float>(y));
    }
    void DrawImageTransformSrc(Image* image, const Transform2D& transform, const Rect& src, int x, int y) override {
        mGraphics->DrawImageTransformSrc(image, transform, src, static_cast<float>(x), static_cast<float>(y));
    }

private:
    Graphics* mGraphics;
};

// Draws nothing: notes the screen rectangle every particle would cover (a little generously, so that filtering at
// an edge stays inside), to know where particles were and will be. `mUnknown` when a drawing's extent could not be
// told.
class ParticleBoundsTarget : public ParticleDrawTarget {
public:
    void SetDrawMode(int) override {}
    void SetColor(const Color&) override {}
    void SetColorizeImages(bool) override {}
    void FillRect(int x, int y, int width, int height) override { Note(Rect(x, y, width, height)); }
    void DrawImageStretched(Image*, int x, int y, int width, int height) override { Note(Rect(x, y, width, height)); }
    void DrawImageStretchedSrc(Image*, const Rect& dest, const Rect&) override { Note(dest); }
    void DrawImageTransform(Image* image, const Transform2D& transform, int x, int y) override;
    void DrawImageTransformSrc(Image* image, const Transform2D& transform, const Rect& src, int x, int y) override;

    std::vector<Rect> mRects;
    bool mUnknown = false;

private:
    void Note(const Rect& r);
    void NoteTransformed(const Rect& src, const Transform2D& transform, int x, int y);
};

// Where the sprite and mask loads of one effect answer while a caller that knows where the effect came from (a script
// statement) routes them: it holds the names the file gives to its own rules and says what went wrong at its place.
class ParticleImageRoute {
public:
    virtual ~ParticleImageRoute() = default;
    // The file a name from the effect leads to; false refuses the name (the route has said why).
    virtual bool ImagePath(const std::string& name, std::string& path) = 0;
    // A message the adapter would show in a box: its text and caption.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // The file is there but gave no image (too large for the image loader, damaged).
    virtual void ImageNotLoaded(const std::string& path) = 0;
};

class ParticleKestrunAPI : public ParticleSystemAPI {
public:
    // One loaded sprite or mask.
    class KestrunImage : public ParticleSystemAPI::Image {
    public:
        KestrunImage(std::unique_ptr<Vell::Image> image, std::string path, ParticleHost* host);
        int GetWidth() const override { return mImage ? mImage->GetWidth() : 0; }
        int GetHeight() const override { return mImage ? mImage->GetHeight() : 0; }
        // Decodes the file again, as the loaded image may keep no pixels of its own (a display surface).
        std::vector<uint32_t> GetPixelCopy() const override;
        std::string GetFileName() const override { return mPath; }
        Vell::Image* GetImage() const { return mImage.get(); }

    private:
        std::unique_ptr<Vell::Image> mImage;
        std::string mPath;
        ParticleHost* mHost;
    };

    explicit ParticleKestrunAPI(ParticleHost* host) : mHost(host) {}
    // Leaves the current drawing context with colourising off.
    ~ParticleKestrunAPI() override;

    // The context to draw on; the caller sets it before drawing a system and turns colourising on.
    void SetGraphics(ParticleDrawTarget* graphics) { mGraphics = graphics; }
    ParticleDrawTarget* GetGraphics() const { return mGraphics; }

    // While set, sprite and mask loads answer to the route instead of the host alone. Clear it when the load is
    // over.
    void SetImageRoute(ParticleImageRoute* route) { mRoute = route; }

    std::unique_ptr<ParticleSystemAPI::Image> LoadImage(const std::string& fileName) override;
    void SetBlendMode(int mode) override;
    void SetColor(float r, float g, float b, float a) override;
    void FillRect(int x, int y, int width, int height) override;
    void DrawImageRect(ParticleSystemAPI::Image* image, const Rect& dest, const Rect& src) override;
    void DrawImageStretched(ParticleSystemAPI::Image* image, int x, int y, int width, int height) override;
    void DrawImageRotScaledSrc(ParticleSystemAPI::Image* image, int x, int y, float angle, float scale,
                               const Rect& src) override;
    void DrawImageRotScaled(ParticleSystemAPI::Image* image, int x, int y, float angle, float scale) override;

private:
    ParticleHost* mHost;
    ParticleDrawTarget* mGraphics = nullptr;
    ParticleImageRoute* mRoute = nullptr;
};

} // namespace Vell
