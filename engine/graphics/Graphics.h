#pragma once
// The drawing context that widgets, fonts and the game draw through: one destination image and a current state
// (translation, scale, clip, colour, font, draw mode, flags), with a stack of saved states. Each operation
// translates its coordinates, clips them and calls one operation of the destination image. A Graphics owns neither
// its image nor its font.
//
// Integer coordinates are added to the float translation and the sum is truncated toward zero; float coordinates
// stay floats.
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TexVertex.h"
#include "engine/graphics/Transform2D.h"

namespace Vell {

class Font;

// Far past any image, and yet a size or an offset added to it stays inside an int.
inline constexpr int kFarthestPixel = 1 << 28;

// A drawing coordinate or size truncated toward zero to a whole pixel. Positions come from scripts, files and
// motion and may hold any number a float can: beyond kFarthestPixel they stop there, where they still draw nothing,
// and a NaN goes to the far left, where nothing is drawn either.
inline int PixelOf(double v) {
    if (!(v > -kFarthestPixel))
        return -kFarthestPixel;
    if (!(v < kFarthestPixel))
        return kFarthestPixel;
    return static_cast<int>(v);
}

// Whether the image is the display image drawn through the 3-D renderer; the display back end defines it.
bool Is3DTargetImage(const Image* image);

// Justification of the text operations; any value other than centred or right means left.
enum TextJustify : int { JUSTIFY_CENTER = 0, JUSTIFY_RIGHT = 1, JUSTIFY_LEFT = -1 };

// The part of a Graphics that is saved and restored.
class GraphicsState {
public:
    Image* mDestImage = &gEmptyImage;
    float mTransX = 0;
    float mTransY = 0;
    float mScaleX = 1; // scale of image draws with a source rectangle; changes only with the state
    float mScaleY = 1;
    float mScaleOrigX = 0;
    float mScaleOrigY = 0;
    Rect mClipRect;
    Color mColor = Color(0, 0, 0, 255);
    Font* mFont = nullptr;
    int mDrawMode = DRAWMODE_NORMAL;
    bool mColorizeImages = false;
    bool mFastStretch = false;
    bool mColourCodes = true; // the text operations read colour escapes
    bool mLinearBlend = false;
    bool mIs3D = false;

    void CopyFrom(const GraphicsState& other) { *this = other; }
};

class Graphics : public GraphicsState {
public:
    // No image: a scratch context on gEmptyImage with an empty clip, for measuring text.
    explicit Graphics(Image* destImage = nullptr);
    // The other's state, with an empty stack.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A new Graphics with this one's state, owned by the caller.
    Graphics* Create() const;

    void PushState();
    // Restores the last pushed state; nothing happens when none was pushed.
    void PopState();

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int mode) { mDrawMode = mode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetColorizeImages(bool on) { mColorizeImages = on; }
    bool GetColorizeImages() const { return mColorizeImages; }
    void SetFastStretch(bool on) { mFastStretch = on; }
    void SetLinearBlend(bool on) { mLinearBlend = on; }

    void Translate(int dx, int dy);
    void TranslateF(float dx, float dy);
    // The clip becomes its overlap with the translated rectangle; it only ever shrinks.
    void ClipRect(int x, int y, int width, int height);

    // Shapes.
    void ClearRect(int x, int y, int width, int height);
    void FillRect(int x, int y, int width, int height);
    void FillRectR(const Rect& rect) { FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    // An outline covering width + 1 by height + 1 pixels.
    void DrawRect(int x, int y, int width, int height);
    void DrawRectR(const Rect& rect) { DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawLineAA(int x1, int y1, int x2, int y2);
    // Cuts the line to the clip; false when nothing is left.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

    // Text: the baseline is at y; nothing without a font.
    void DrawString(const std::string& text, int x, int y);

    // Images.
    void DrawImage(Image* image, int x, int y);
    void DrawImageSrc(Image* image, int x, int y, const Rect& srcRect);
    void DrawImageMirror(Image* image, int x, int y);
    void DrawImageMirrorSrc(Image* image, int x, int y, const Rect& srcRect);
    void DrawImageStretched(Image* image, int x, int y, int width, int height);
    void DrawImageStretchedSrc(Image* image, const Rect& destRect, const Rect& srcRect);
    void DrawImageMirrorStretched(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageFSrc(Image* image, float x, float y, const Rect& srcRect);
    // Angles in radians; the centre is relative to the source rectangle's top-left. No rectangle: the whole image.
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                          const Rect* srcRect = nullptr);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                           const Rect* srcRect = nullptr);
    // The matrix maps the source rectangle centred on its own centre.
    void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y);
    // The image centred on the transformed origin: unfiltered on the integer path, filtered on the float path.
    void DrawImageTransform(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageTransformF(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageTransformSrc(Image* image, const Transform2D& transform, const Rect& srcRect, float x, float y);
    void DrawImageTransformFSrc(Image* image, const Transform2D& transform, const Rect& srcRect, float x, float y);
    void DrawTriangleTex(Image* texture, const TexVertex& v1, const TexVertex& v2, const TexVertex& v3);

    // Nine-patch boxes: corners drawn once, edges and centre tiled at full size and cut by the clip.
    void DrawNinePatch(Image* image, const Rect& destRect);
    void DrawNinePatchSrc(Image* image, const Rect& destRect, const Rect& srcRect);

    // Cels of the image's grid; a cel outside the grid draws nothing.
    void DrawImageCel(Image* image, int x, int y, int cel);
    void DrawImageCelRC(Image* image, int x, int y, int row, int col);
    void DrawImageCelStretched(Image* image, const Rect& destRect, int cel);
    void DrawImageCelStretchedRC(Image* image, const Rect& destRect, int row, int col);

    // Text with colour escapes: returns the width in pixels, escapes not counted. A negative length means up to
    // the end; an old colour of -1 means the current colour packed.
    int DrawColouredText(const std::string& text, int x, int y, int width, int justification, bool draw = true,
                         int start = 0, int length = -1, int oldColor = -1);
    // -1 when nothing is left of the range, else the width drawn.
    int DrawColouredTextRange(int length, int textLength, int start, const std::string& text, int x, int y, int width,
                              int justification, int oldColor);
    // Word-wrapped text in the rectangle's width; returns the height used. A line spacing of -1 means the font's.
    int DrawWrappedText(const std::string& text, const Rect& rect, int lineSpacing, int justification,
                        int* widest = nullptr);
    // The same with the first baseline at y.
    int DrawWrappedTextAt(int x, int y, const std::string& text, int width, int lineSpacing, int justification);
    // The height DrawWrappedText would use in this width, drawing nothing.
    int MeasureWrappedHeight(int width, const std::string& text, int lineSpacing, int* widest = nullptr);

private:
    const Color& ImageColor() const { return mColorizeImages ? mColor : Color::White; }
    int TruncX(int x) const { return PixelOf(static_cast<float>(x) + mTransX); }
    int TruncY(int y) const { return PixelOf(static_cast<float>(y) + mTransY); }
    void DrawImageTransformCore(const Rect& srcRect, const Transform2D& transform, Image* image, float x, float y,
                                bool floatPath);
    void DrawLineCore(int x1, int y1, int x2, int y2, bool antiAliased);

    std::vector<GraphicsState> mStateStack;
};

} // namespace Vell
