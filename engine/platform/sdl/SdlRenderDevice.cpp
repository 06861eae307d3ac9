#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "engine/platform/RenderDevice.h"

namespace Vell {

namespace {

std::atomic_int gFailTextures{0};

class SdlRenderDevice : public RenderDevice {
public:
    ~SdlRenderDevice() override {
        for (auto& [id, texture] : mTextures) SDL_DestroyTexture(texture);
        if (mTargetTexture) SDL_DestroyTexture(mTargetTexture);
        if (mRenderer) SDL_DestroyRenderer(mRenderer);
        if (mSurface) SDL_FreeSurface(mSurface);
    }

    bool Start(void* window, int width, int height) {
        mWidth = width;
        mHeight = height;
        if (window) {
            mRenderer = SDL_CreateRenderer(static_cast<SDL_Window*>(window), -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
            if (mRenderer) {
                mTargetTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                                   width, height);
                if (!mTargetTexture || SDL_SetRenderTarget(mRenderer, mTargetTexture) != 0) {
                    if (mTargetTexture) SDL_DestroyTexture(mTargetTexture);
                    mTargetTexture = nullptr;
                    SDL_DestroyRenderer(mRenderer);
                    mRenderer = nullptr;
                }
            }
        }
        if (!mRenderer) {
            mSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!mSurface) return false;
            mRenderer = SDL_CreateSoftwareRenderer(mSurface);
            if (!mRenderer) return false;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(mRenderer, &info);
        mCaps.name = info.name ? info.name : "";
        mCaps.maxWidth = std::min(info.max_texture_width > 0 ? info.max_texture_width : 1024, 1024);
        mCaps.maxHeight = std::min(info.max_texture_height > 0 ? info.max_texture_height : 1024, 1024);
        SetAdditive(false);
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
        SDL_SetTextureBlendMode(texture, mBlend);
        SDL_SetTextureScaleMode(texture, mLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        const RenderTextureId id = ++mNextId;
        mTextures[id] = texture;
        return id;
    }

    bool UpdateTexture(RenderTextureId id, const uint32_t* argb, int pitchWords) override {
        SDL_Texture* texture = Find(id);
        return texture && SDL_UpdateTexture(texture, nullptr, argb, pitchWords * 4) == 0;
    }

    void DestroyTexture(RenderTextureId id) override {
        auto it = mTextures.find(id);
        if (it == mTextures.end()) return;
        SDL_DestroyTexture(it->second);
        mTextures.erase(it);
    }

    bool Upload(const uint32_t* argb, int pitchWords) override {
        if (mSurface) {
            SDL_RenderFlush(mRenderer);
            for (int y = 0; y < mHeight; ++y)
                std::copy_n(argb + size_t(y) * size_t(pitchWords), mWidth,
                            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mSurface->pixels) +
                                                        size_t(y) * size_t(mSurface->pitch)));
            return true;
        }
        return SDL_UpdateTexture(mTargetTexture, nullptr, argb, pitchWords * 4) == 0;
    }

    bool ReadBack(uint32_t* argb, int pitchWords) override {
        bool ok = SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb, pitchWords * 4) == 0;
        if (ok)
            for (int y = 0; y < mHeight; ++y)
                for (int x = 0; x < mWidth; ++x) argb[size_t(y) * size_t(pitchWords) + size_t(x)] |= 0xFF000000u;
        return ok;
    }

    void Clear(uint32_t argb) override {
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(mRenderer, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), Uint8(argb >> 24));
        SDL_RenderClear(mRenderer);
        SDL_SetRenderDrawBlendMode(mRenderer, mBlend);
    }

    void SetAdditive(bool additive) override {
        mBlend = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        SDL_SetRenderDrawBlendMode(mRenderer, mBlend);
    }

    void SetLinearFilter(bool linear) override {
        if (linear == mLinear) return;
        // Batched geometry takes its filter when drawn: what is queued must go out with the old one.
        SDL_RenderFlush(mRenderer);
        mLinear = linear;
    }

    bool DrawTriangles(RenderTextureId id, const RenderVertex* vertices, int count) override {
        SDL_Texture* texture = nullptr;
        if (id != 0) {
            texture = Find(id);
            if (!texture) return false;
            SDL_SetTextureBlendMode(texture, mBlend);
            SDL_SetTextureScaleMode(texture, mLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        }
        // SDL's software renderer maps texture coordinates onto texel indices 0 .. size - 1 rather than onto the
        // texture's full width: stretching them by size / (size - 1) puts each pixel centre on the texel it covers.
        float scaleU = 1, scaleV = 1;
        if (texture && mSurface) {
            int tw = 0, th = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
            if (tw > 1) scaleU = float(tw) / float(tw - 1);
            if (th > 1) scaleV = float(th) / float(th - 1);
        }
        mVertices.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            const RenderVertex& v = vertices[i];
            SDL_Vertex& out = mVertices[size_t(i)];
            out.position = {v.x, v.y};
            out.color = {Uint8(v.color >> 16), Uint8(v.color >> 8), Uint8(v.color), Uint8(v.color >> 24)};
            out.tex_coord = {std::clamp(v.u * scaleU, 0.0f, 1.0f), std::clamp(v.v * scaleV, 0.0f, 1.0f)};
        }
        return SDL_RenderGeometry(mRenderer, texture, mVertices.data(), count, nullptr, 0) == 0;
    }

    bool DrawLine(float x1, float y1, float x2, float y2, uint32_t argb) override {
        SDL_SetRenderDrawColor(mRenderer, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), Uint8(argb >> 24));
        return SDL_RenderDrawLineF(mRenderer, x1, y1, x2, y2) == 0;
    }

private:
    SDL_Texture* Find(RenderTextureId id) const {
        auto it = mTextures.find(id);
        return it == mTextures.end() ? nullptr : it->second;
    }

    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTargetTexture = nullptr;
    RenderCaps mCaps;
    SDL_BlendMode mBlend = SDL_BLENDMODE_BLEND;
    bool mLinear = false;
    std::map<RenderTextureId, SDL_Texture*> mTextures;
    RenderTextureId mNextId = 0;
    std::vector<SDL_Vertex> mVertices;
};

} // namespace

std::unique_ptr<RenderDevice> CreateRenderDevice(void* window, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto device = std::make_unique<SdlRenderDevice>();
    if (!device->Start(window, width, height)) return nullptr;
    return device;
}

void FailNextTextureCreations(int count) { gFailTextures = count; }

} // namespace Vell
