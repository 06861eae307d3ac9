#pragma once
// An image that draws nothing but notes where each drawing would land on it, and whether a part of that drawing,
// cut off by a clip, would come out as the same pixels as when drawn whole: a copy at whole pixels does; a stretch,
// a sub-pixel or turned blit does not, since its sampling starts from where the clip cuts it.
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/Rect.h"

namespace Vell {

class DrawnAreaImage : public Image {
public:
    struct Area {
        Rect mRect;
        bool mCuttable;
    };
    DrawnAreaImage(int width, int height);

    bool FillPolygon(const Point* points, int count, const Rect* clip, const Color& color, int drawMode, int tx,
                     int ty, int unused) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpans(const Span* spans, int count, const Color& color, int drawMode) override;
    void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                               const uint8_t* coverage, int coverX, int coverY, int coverPitch, int unused) override;
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
              int drawMode) override;
    void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch) override;
    void BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                   int drawMode, const Rect& srcRect, bool blend) override;
    void DrawTexturedTriangles(Image* texture, const TexVertex (*triangles)[3], int count, const Rect& clip,
                               const Color& color, int drawMode, float tx, float ty, bool blend) override;
    void DrawTexturedTrianglesZ(Image* texture, const TexVertexZ (*triangles)[3], int count, const Rect& clip,
                                const Color& color, int drawMode, float tx, float ty, bool blend) override;
    void BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, bool fastStretch) override;

    std::vector<Area> mAreas;

private:
    void Note(const Rect& rect, bool cuttable);
};

} // namespace Vell
