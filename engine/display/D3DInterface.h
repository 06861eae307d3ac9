#pragma once
// The accelerated renderer of the display: in 3-D mode every drawing operation on the screen image becomes textured
// or coloured triangles on the render device, and the finished scene is copied into the draw surface before the
// frame is presented like a software one. Images drawn here get a TextureData: a grid of texture pieces that together
// hold the image in one texture format, with a CPU copy of every piece so that the pixels can be read back.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TexVertex.h"
#include "engine/platform/RenderDevice.h"

namespace Vell {

class DDInterface;
class MemoryImage;
struct Point;

enum TextureFormat : uint32_t {
    TEXFMT_A8R8G8B8 = 1,
    TEXFMT_A4R4G4B4 = 2,
    TEXFMT_R5G6B5 = 4,
    TEXFMT_PAL8 = 8,
};

// Image texture hints.
enum : uint32_t {
    TEXHINT_POW2 = 0x01,
    TEXHINT_64 = 0x02,
    TEXHINT_PREFER_4444 = 0x04,
    TEXHINT_NO_565 = 0x08,
};

struct TextureLimits {
    int minWidth = 64, minHeight = 64, maxWidth = 64, maxHeight = 64;
    int aspect = 1;
    // From what a device reports: a maximum of 0 means no limits known (64 x 64, aspect 1); otherwise maximums are
    // lowered to 1024, minimums raised to 1, and an aspect of 0 means none.
    static TextureLimits FromDevice(int minW, int minH, int maxW, int maxH, int aspect);
};

// Texel conversions of one ARGB pixel and back.
uint32_t TexelFromArgb(uint32_t argb, uint32_t format);
uint32_t ArgbFromTexel(uint32_t texel, uint32_t format);
int TexelBytes(uint32_t format);

// The full piece length for a length below 1024: one power-of-two texture when that wastes at most 64 texels, else
// a power of two that leaves a last piece shorter than 64 or itself a power of two.
int TextureSplitLength(int length);
void GetTexturePieceSize(const TextureLimits& limits, int width, int height, bool powerOfTwo, uint32_t hints,
                         int& pieceWidth, int& pieceHeight);

struct TexturePiece {
    RenderTextureId texture = 0;
    int width = 0, height = 0;
    std::vector<uint32_t> texels; // the CPU copy, one word per texel in the texture format
};

struct TextureData {
    std::vector<TexturePiece> pieces; // row by row
    int width = 0, height = 0;
    int across = 0, down = 0;
    int pieceWidth = 64, pieceHeight = 64;
    int changeCount = -1;
    float maxU = 0, maxV = 0;
    uint32_t format = 0;
    uint32_t hints = 0;
    uint64_t byteSize = 0; // texture memory held, for the video statistics

    void LayOutPieces(const TextureLimits& limits, int imageWidth, int imageHeight, uint32_t imageHints);
    TexturePiece& At(int column, int row) { return pieces[size_t(row) * size_t(across) + size_t(column)]; }
};

struct D3DVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    uint32_t diffuse = 0, specular = 0;
    float u = 0, v = 0;
};

// Polygon clipping on one coordinate (0 x, 1 y, 2 z, 3 u, 4 v): Min keeps coordinate >= bound, Max keeps < bound.
void ClipVertexListMin(const std::vector<D3DVertex>& in, int coordinate, float bound, std::vector<D3DVertex>& out);
void ClipVertexListMax(const std::vector<D3DVertex>& in, int coordinate, float bound, std::vector<D3DVertex>& out);

class D3DInterface {
public:
    D3DInterface();
    ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Starts the renderer on the display's draw surface; false with the last error set.
    bool Init(DDInterface* display, void* window);
    // Starts on an explicit device (tests inject failures and limits through it).
    bool InitWithDevice(DDInterface* display, std::unique_ptr<RenderDevice> device);
    void Cleanup();
    bool BeginDraw();
    void Flush();
    void SetLinearFilter(bool linear);
    void SetDrawMode(int drawMode);

    bool PrepareImage(MemoryImage* image);
    void RemoveImage(MemoryImage* image);
    bool ReadTexturePieces(MemoryImage* image);
    uint64_t TextureBytes() const;
    size_t RegisteredImages() const { return mImages.size(); }
    RenderDevice* Device() const { return mDevice.get(); }

    // Drawing. The textured ones return false when the image could not be drawn here (no textures, no scene): the
    // caller then draws it in software.
    bool Blt(MemoryImage* image, float x, float y, const Rect& src, const Color& color, int drawMode, bool linear);
    bool BltF(MemoryImage* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
              int drawMode);
    bool BltMirror(MemoryImage* image, float x, float y, const Rect& src, const Color& color, int drawMode);
    bool StretchBlt(MemoryImage* image, const Rect& dest, const Rect& src, const Rect* clip, const Color& color,
                    int drawMode, bool fast, bool mirror);
    bool BltRotated(MemoryImage* image, float x, float y, const Rect& src, const Rect* clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY);
    bool BltMatrix(MemoryImage* image, const Rect* clip, const Color& color, int drawMode, const Rect& src,
                   const Matrix3& matrix, bool linear, float x, float y, bool centred);
    bool DrawTexturedTriangles(MemoryImage* image, const TexVertex (*triangles)[3], int count, const Color& color,
                               int drawMode, float x, float y, bool linear);
    bool DrawTexturedTrianglesZ(MemoryImage* image, const TexVertexZ (*triangles)[3], int count, const Color& color,
                                int drawMode, float x, float y, bool linear);
    bool DrawLine(const Color& color, int drawMode, double x1, double y1, double x2, double y2);
    bool FillRect(const Rect& rect, const Color& color, int drawMode);
    bool FillPolygon(const Point* points, int count, const Rect* clip, int drawMode, const Color& color, int tx,
                     int ty);

    // Records a falling-back image once per cause.
    void NoteFallback(const std::string& what);

    std::string mLastError;
    bool mRenderTargetLost = false;
    bool mDeviceLost = false; // set by tests and by a failing target upload: scenes cannot start
    bool mMinimized = false;
    TextureLimits mLimits;
    uint32_t mFormats = 0;
    std::vector<std::string> mLog;
    // Counters the tests read: uploads of pieces and primitives sent.
    int mUploads = 0;
    int mDrawCalls = 0;
    std::vector<int> mBatchSizes; // vertices per draw call, the latest calls last

private:
    bool EnsureTextures(TextureData& data, MemoryImage* image);
    bool CreateTextures(TextureData& data, MemoryImage* image);
    bool UploadPiece(TexturePiece& piece, int x, int y, const TextureData& data, MemoryImage* image);
    void DestroyData(TextureData* data);
    bool Textured(MemoryImage* image, int drawMode, bool linear, TextureData*& data);
    void Send(RenderTextureId texture, const D3DVertex* list, int count);
    void SendStrip(RenderTextureId texture, const D3DVertex (&strip)[4]);
    void SendFan(RenderTextureId texture, const D3DVertex* fan, int count);
    void DrawClipped(RenderTextureId texture, std::vector<D3DVertex> polygon, const Rect& clip);
    template <class V>
    bool Triangles(MemoryImage* image, const V (*triangles)[3], int count, const Color& color, int drawMode, float x,
                   float y, bool linear);

    DDInterface* mDisplay = nullptr;
    std::unique_ptr<RenderDevice> mDevice;
    int mWidth = 640, mHeight = 480;
    bool mSceneOpen = false;
    bool mLinear = false;
    std::set<MemoryImage*> mImages;
    std::vector<RenderVertex> mOut;
    std::vector<D3DVertex> mFan;
};

} // namespace Vell
