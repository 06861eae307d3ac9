#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/platform/RenderDevice.h"

namespace Vell {

namespace {

std::atomic_int gFailTextures{0};
std::atomic_int gDevicesStarted{0};

// Queued geometry goes out once it holds this many vertices, so a long run of one texture stays bounded.
constexpr size_t kBatchVertices = 6 * 4096;

Uint32 SdlFormatOf(const RenderTargetMemory& memory) {
    return SDL_MasksToPixelFormatEnum(memory.bitsPerPixel, memory.redMask, memory.greenMask, memory.blueMask, 0);
}

bool IsHeadlessDriver(const char* name) {
    return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

bool SameVertex(const RenderVertex& a, const RenderVertex& b) {
    return a.x == b.x && a.y == b.y && a.color == b.color && a.u == b.u && a.v == b.v;
}

// True when the texture runs along the screen's axes between two corners of an upright rectangle: corners in one
// column share u and corners in one row share v.
bool TextureAlongAxes(const RenderVertex& p, const RenderVertex& q) {
    return (p.x != q.x || p.u == q.u) && (p.y != q.y || p.v == q.v);
}

// True when the texture of the strip a b c d is turned by about a quarter on the screen: along the edge where u
// changes most, the screen position changes more in y than in x.
bool TextureTurned(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
    const RenderVertex& q = std::abs(b.u - a.u) > std::abs(c.u - a.u) ? b : c;
    return std::abs(q.y - a.y) > std::abs(q.x - a.x);
}

// For the strip a b c d of an upright rectangle, which of its diagonals runs from the top left to the bottom right.
enum class Diagonal { None, AD, BC };
Diagonal TopLeftDiagonal(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c, const RenderVertex& d) {
    const bool upright = (a.x == b.x && c.x == d.x && a.y == c.y && b.y == d.y) ||
                         (a.y == b.y && c.y == d.y && a.x == c.x && b.x == d.x);
    if (!upright) return Diagonal::None;
    const float ad = std::min(a.x + a.y, d.x + d.y), bc = std::min(b.x + b.y, c.x + c.y);
    return ad < bc ? Diagonal::AD : Diagonal::BC;
}

class SdlRenderDevice : public RenderDevice {
public:
    ~SdlRenderDevice() override {
        for (auto& [id, texture] : mTextures) SDL_DestroyTexture(texture.texture);
        if (mTargetTexture) SDL_DestroyTexture(mTargetTexture);
        if (mRenderer) SDL_DestroyRenderer(mRenderer);
        if (mSurface) SDL_FreeSurface(mSurface);
        if (mOwnWindow) SDL_DestroyWindow(mOwnWindow);
        if (mOwnVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Start(void* window, int width, int height, const RenderTargetMemory* memory) {
        mWidth = width;
        mHeight = height;
        if (window) StartAccelerated(static_cast<SDL_Window*>(window));
        if (!mRenderer) StartOnOwnWindow();
        if (!mRenderer && !StartSoftware(memory)) return false;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(mRenderer, &info);
        mCaps.name = info.name ? info.name : "";
        mCaps.maxWidth = std::min(info.max_texture_width > 0 ? info.max_texture_width : 1024, 1024);
        mCaps.maxHeight = std::min(info.max_texture_height > 0 ? info.max_texture_height : 1024, 1024);
        SDL_SetRenderDrawBlendMode(mRenderer, mBlend);
        return true;
    }

    RenderCaps Caps() const override { return mCaps; }

    RenderTextureId CreateTexture(int width, int height) override {
        if (gFailTextures > 0) {
            --gFailTextures;
            return 0;
        }
        SDL_Texture* texture =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (!texture) return 0;
        const RenderTextureId id = ++mNextId;
        // SDL's software renderer maps texture coordinates onto texel indices 0 .. size - 1 rather than onto the
        // texture's full width: stretching them by size / (size - 1) puts each pixel centre on the texel it covers.
        const bool software = mSurface != nullptr;
        mTextures[id] = Texture{texture, software && width > 1 ? float(width) / float(width - 1) : 1.0f,
                                software && height > 1 ? float(height) / float(height - 1) : 1.0f, false};
        return id;
    }

    bool UpdateTexture(RenderTextureId id, const uint32_t* argb, int pitchWords) override {
        const Texture* texture = Find(id);
        if (!texture) return false;
        if (id == mBatchTexture) Send(); // what is queued shows the old texels
        if (SDL_UpdateTexture(texture->texture, nullptr, argb, pitchWords * 4) != 0) return false;
        int width = 0, height = 0;
        SDL_QueryTexture(texture->texture, nullptr, nullptr, &width, &height);
        bool opaque = true;
        for (int y = 0; y < height && opaque; ++y)
            opaque = std::all_of(argb + size_t(y) * size_t(pitchWords), argb + size_t(y) * size_t(pitchWords) + width,
                                 [](uint32_t p) { return p >> 24 == 0xFF; });
        mTextures[id].opaque = opaque;
        return true;
    }

    void DestroyTexture(RenderTextureId id) override {
        auto it = mTextures.find(id);
        if (it == mTextures.end()) return;
        if (id == mBatchTexture) Send();
        SDL_DestroyTexture(it->second.texture);
        mTextures.erase(it);
    }

    bool Upload(const uint32_t* argb, int pitchWords) override {
        Send();
        if (mSurface) {
            SDL_RenderFlush(mRenderer);
            return SDL_ConvertPixels(mWidth, mHeight, SDL_PIXELFORMAT_ARGB8888, argb, pitchWords * 4,
                                     mSurface->format->format, mSurface->pixels, mSurface->pitch) == 0;
        }
        return SDL_UpdateTexture(mTargetTexture, nullptr, argb, pitchWords * 4) == 0;
    }

    bool UploadFrom(const RenderTargetMemory& from) override {
        const Uint32 format = SdlFormatOf(from);
        if (format == SDL_PIXELFORMAT_UNKNOWN) return RenderDevice::UploadFrom(from);
        if (mInPlace && from.bits == mSurface->pixels) return Finish();
        Send();
        if (mSurface) {
            SDL_RenderFlush(mRenderer);
            return SDL_ConvertPixels(mWidth, mHeight, format, from.bits, from.pitch, mSurface->format->format,
                                     mSurface->pixels, mSurface->pitch) == 0;
        }
        mScratch.resize(size_t(mWidth) * size_t(mHeight));
        return SDL_ConvertPixels(mWidth, mHeight, format, from.bits, from.pitch, SDL_PIXELFORMAT_ARGB8888,
                                 mScratch.data(), mWidth * 4) == 0 &&
               Upload(mScratch.data(), mWidth);
    }

    bool ReadBack(uint32_t* argb, int pitchWords) override {
        Send();
        bool ok = SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb, pitchWords * 4) == 0;
        if (ok)
            for (int y = 0; y < mHeight; ++y)
                for (int x = 0; x < mWidth; ++x) argb[size_t(y) * size_t(pitchWords) + size_t(x)] |= 0xFF000000u;
        return ok;
    }

    bool ReadBackInto(const RenderTargetMemory& to) override {
        const Uint32 format = SdlFormatOf(to);
        if (format == SDL_PIXELFORMAT_UNKNOWN) return RenderDevice::ReadBackInto(to);
        if (mInPlace && to.bits == mSurface->pixels) return Finish();
        const bool sent = Send();
        return SDL_RenderReadPixels(mRenderer, nullptr, format, to.bits, to.pitch) == 0 && sent;
    }

    bool DrawsInPlace() const override { return mInPlace; }

    bool Finish() override {
        const bool ok = Send() && !mSendFailed;
        mSendFailed = false;
        SDL_RenderFlush(mRenderer);
        return ok;
    }

    void Clear(uint32_t argb) override {
        Send();
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(mRenderer, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), Uint8(argb >> 24));
        SDL_RenderClear(mRenderer);
        SDL_SetRenderDrawBlendMode(mRenderer, mBlend);
    }

    void SetAdditive(bool additive) override {
        const SDL_BlendMode blend = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        if (blend == mBlend) return;
        Send();
        mBlend = blend;
        SDL_SetRenderDrawBlendMode(mRenderer, mBlend);
    }

    void SetLinearFilter(bool linear) override {
        if (linear == mLinear) return;
        // A texture takes its filter when SDL draws it, not when it is queued: what is queued goes out first.
        Send();
        SDL_RenderFlush(mRenderer);
        mLinear = linear;
    }

    bool DrawTriangles(RenderTextureId id, const RenderVertex* vertices, int count) override {
        const Texture* texture = nullptr;
        if (id != 0 && !(texture = Find(id))) return false;
        bool ok = true;
        if (!mIndices.empty() && (id != mBatchTexture || mVertices.size() >= kBatchVertices)) ok = Send();
        mBatchTexture = id;
        const float scaleU = texture ? texture->scaleU : 1, scaleV = texture ? texture->scaleV : 1;
        // The software renderer fills an untextured rectangle blending normally whatever the blend mode.
        const bool rectangles = texture || mBlend == SDL_BLENDMODE_BLEND;
        auto put = [&](const RenderVertex& v) {
            SDL_Vertex out;
            out.position = {v.x, v.y};
            out.color = {Uint8(v.color >> 16), Uint8(v.color >> 8), Uint8(v.color), Uint8(v.color >> 24)};
            out.tex_coord = {std::clamp(v.u * scaleU, 0.0f, 1.0f), std::clamp(v.v * scaleV, 0.0f, 1.0f)};
            mBatchOpaque = mBatchOpaque && v.color >> 24 == 0xFF;
            mVertices.push_back(out);
        };
        for (int i = 0; i + 2 < count;) {
            const int base = int(mVertices.size());
            // A strip's two triangles (a b c, c b d) go out as four indexed corners. SDL's software renderer copies
            // such a quad as a rectangle, instead of filling two triangles, when it is an upright rectangle split
            // along its top-left to bottom-right diagonal: an upright one is split that way, which copies texel for
            // texel and keeps mirrors. The copy knows nothing of a texture turned by a quarter, so such a quad is
            // split along its other diagonal and filled as two triangles.
            if (i + 5 < count && SameVertex(vertices[i + 3], vertices[i + 2]) &&
                SameVertex(vertices[i + 4], vertices[i + 1])) {
                const RenderVertex &a = vertices[i], &b = vertices[i + 1], &c = vertices[i + 2], &d = vertices[i + 5];
                for (const RenderVertex* v : {&a, &b, &c, &d}) put(*v);
                bool splitAD = false;
                if (texture && TextureTurned(a, b, c)) {
                    // Whether or not the corners are exactly upright, the diagonal through the top-left corner is
                    // the one the renderer takes for a rectangle: split along the other.
                    const float sums[4] = {a.x + a.y, b.x + b.y, c.x + c.y, d.x + d.y};
                    const int topLeftCorner = int(std::min_element(sums, sums + 4) - sums);
                    splitAD = topLeftCorner == 1 || topLeftCorner == 2;
                } else if (rectangles) {
                    const Diagonal topLeft = TopLeftDiagonal(a, b, c, d);
                    const bool along = TextureAlongAxes(a, b) && TextureAlongAxes(a, c) && TextureAlongAxes(b, d) &&
                                       TextureAlongAxes(c, d);
                    splitAD = topLeft == Diagonal::AD && along;
                }
                if (splitAD)
                    mIndices.insert(mIndices.end(), {base, base + 2, base + 3, base, base + 3, base + 1});
                else
                    mIndices.insert(mIndices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
                i += 6;
            } else {
                for (int k = 0; k < 3; ++k) put(vertices[i + k]);
                mIndices.insert(mIndices.end(), {base, base + 1, base + 2});
                i += 3;
            }
        }
        return ok;
    }

    bool DrawLine(float x1, float y1, float x2, float y2, uint32_t argb) override {
        const bool sent = Send();
        SDL_SetRenderDrawColor(mRenderer, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), Uint8(argb >> 24));
        // SDL takes line ends as pixel indices (its accelerated renderers add the half pixel themselves).
        return SDL_RenderDrawLineF(mRenderer, x1 - 0.5f, y1 - 0.5f, x2 - 0.5f, y2 - 0.5f) == 0 && sent;
    }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        float scaleU = 1, scaleV = 1;
        bool opaque = false; // every texel has alpha 255
    };

    void StartAccelerated(SDL_Window* window) {
        mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!mRenderer) return;
        mTargetTexture =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, mWidth, mHeight);
        if (!mTargetTexture || SDL_SetRenderTarget(mRenderer, mTargetTexture) != 0) {
            if (mTargetTexture) SDL_DestroyTexture(mTargetTexture);
            mTargetTexture = nullptr;
            SDL_DestroyRenderer(mRenderer);
            mRenderer = nullptr;
        }
    }

    // With a video driver that can show windows, an accelerated renderer needs a window: a hidden one of its own.
    void StartOnOwnWindow() {
        if (IsHeadlessDriver(SDL_GetHint(SDL_HINT_VIDEODRIVER))) return;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        mOwnVideo = true;
        if (IsHeadlessDriver(SDL_GetCurrentVideoDriver())) return;
        mOwnWindow = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, mWidth, mHeight,
                                      SDL_WINDOW_HIDDEN);
        if (!mOwnWindow) return;
        StartAccelerated(mOwnWindow);
        if (!mRenderer) {
            SDL_DestroyWindow(mOwnWindow);
            mOwnWindow = nullptr;
        }
    }

    bool StartSoftware(const RenderTargetMemory* memory) {
        // The software renderer blends into 16- and 32-bit surfaces, so it can draw on the caller's own pixels.
        if (memory && memory->bits && (memory->bitsPerPixel == 16 || memory->bitsPerPixel == 32)) {
            const Uint32 format = SdlFormatOf(*memory);
            if (format != SDL_PIXELFORMAT_UNKNOWN)
                mSurface = SDL_CreateRGBSurfaceWithFormatFrom(memory->bits, mWidth, mHeight, memory->bitsPerPixel,
                                                              memory->pitch, format);
            mInPlace = mSurface != nullptr;
        }
        if (!mSurface) mSurface = SDL_CreateRGBSurfaceWithFormat(0, mWidth, mHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!mSurface) return false;
        mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        return mRenderer != nullptr;
    }

    const Texture* Find(RenderTextureId id) const {
        auto it = mTextures.find(id);
        return it == mTextures.end() ? nullptr : &it->second;
    }

    // Draws what is queued in one call.
    bool Send() {
        if (mIndices.empty()) return true;
        SDL_Texture* texture = nullptr;
        bool ok = true;
        if (mBatchTexture != 0) {
            const Texture* entry = Find(mBatchTexture);
            texture = entry ? entry->texture : nullptr;
            ok = texture != nullptr;
        }
        if (ok) {
            if (texture) {
                // Opaque texels under opaque vertex colours blend into a plain copy, which is much cheaper.
                const bool copy = mBlend == SDL_BLENDMODE_BLEND && mBatchOpaque && Find(mBatchTexture)->opaque;
                SDL_SetTextureBlendMode(texture, copy ? SDL_BLENDMODE_NONE : mBlend);
                SDL_SetTextureScaleMode(texture, mLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            }
            ++mBatchesSent;
            ok = SDL_RenderGeometry(mRenderer, texture, mVertices.data(), int(mVertices.size()), mIndices.data(),
                                    int(mIndices.size())) == 0;
        }
        mVertices.clear();
        mIndices.clear();
        mBatchOpaque = true;
        if (!ok) mSendFailed = true;
        return ok;
    }

    SDL_Surface* mSurface = nullptr; // the software renderer's target
    bool mInPlace = false;           // ... made on the caller's memory
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTargetTexture = nullptr;
    SDL_Window* mOwnWindow = nullptr;
    bool mOwnVideo = false;
    RenderCaps mCaps;
    SDL_BlendMode mBlend = SDL_BLENDMODE_BLEND;
    bool mLinear = false;
    std::unordered_map<RenderTextureId, Texture> mTextures;
    RenderTextureId mNextId = 0;
    // The queue: one texture, blend mode and filter.
    RenderTextureId mBatchTexture = 0;
    std::vector<SDL_Vertex> mVertices;
    std::vector<int> mIndices;
    bool mBatchOpaque = true; // every queued vertex colour has alpha 255
    bool mSendFailed = false;
    std::vector<uint32_t> mScratch;
};

} // namespace

std::unique_ptr<RenderDevice> CreateRenderDevice(void* window, int width, int height,
                                                 const RenderTargetMemory* memory) {
    if (width <= 0 || height <= 0) return nullptr;
    auto device = std::make_unique<SdlRenderDevice>();
    if (!device->Start(window, width, height, memory)) return nullptr;
    ++gDevicesStarted;
    return device;
}

void FailNextTextureCreations(int count) { gFailTextures = count; }

int RenderDevicesStarted() { return gDevicesStarted; }

} // namespace Vell
