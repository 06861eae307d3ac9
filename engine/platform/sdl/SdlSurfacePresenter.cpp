// Presentation through an SDL streaming texture in the surface's own pixel format, scaled to the window with the
// logical size kept (bars when the window's shape differs). With SDL's dummy video driver it runs headless.
#include <SDL.h>

#include <cstring>

#include "engine/platform/AdapterIdentity.h"
#include "engine/platform/SurfacePresenter.h"

namespace Vell {

namespace {

Uint32 SdlFormatOf(SurfaceFormat format) {
  if (format == kFormatR5G6B5) return SDL_PIXELFORMAT_RGB565;
  if (format == kFormatX1R5G5B5) return SDL_PIXELFORMAT_RGB555;
  if (format == kFormatX8R8G8B8) return SDL_PIXELFORMAT_RGB888;
  if (format == kFormatR8G8B8) return SDL_PIXELFORMAT_RGB24;
  return SDL_PIXELFORMAT_UNKNOWN;
}

// True when the renderer draws through OpenGL that the processor emulates (a virtual X server, a machine without a
// graphics driver). Uploading a frame, drawing it as a textured quad and reading it back into the window then costs
// several times what SDL's own software renderer pays to put the same pixels in the window surface.
bool IsEmulatedGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  return IsSoftwareRenderer(QueryAdapterIdentity(info.name).description);
}

class SdlSurfacePresenter final : public SurfacePresenter {
public:
  ~SdlSurfacePresenter() override {
    if (mTexture) SDL_DestroyTexture(mTexture);
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
    if (mOwnWindow && mWindow) SDL_DestroyWindow(mWindow);
    if (mOwnVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(void* window, const char* title, int width, int height, bool software) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
      mOwnVideo = true;
    }
    mWindow = static_cast<SDL_Window*>(window);
    if (!mWindow) {
      mWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
      if (!mWindow) return false;
      mOwnWindow = true;
    }
    if (!software) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
    if (software || (mRenderer && IsEmulatedGl(mRenderer))) {
      if (mRenderer) SDL_DestroyRenderer(mRenderer);
      mRenderer = nullptr;
      // The software renderer draws into the window surface, which SDL would otherwise keep in a texture of the
      // same emulated GL; the plain window surface goes to the X server as it is.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!mRenderer) {
      mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
      // SDL's software renderer stretches a texture quickly only when it already has the window's pixel format;
      // with any other it converts and stretches pixel by pixel. Frames are converted once on upload instead.
      if (mRenderer) mUploadFormat = SDL_GetWindowPixelFormat(mWindow);
    }
    return mRenderer != nullptr;
  }

protected:
  bool Upload(const uint8_t* bits, int pitch, SurfaceFormat format, int width, int height) override {
    const Uint32 sdlFormat = SdlFormatOf(format);
    if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN) return false;
    const bool convert = mUploadFormat != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(mUploadFormat) &&
                         SDL_BITSPERPIXEL(mUploadFormat) >= 15 && mUploadFormat != sdlFormat;
    const Uint32 textureFormat = convert ? mUploadFormat : sdlFormat;
    if (!mTexture || width != mTextureWidth || height != mTextureHeight || textureFormat != mTextureFormat) {
      if (mTexture) SDL_DestroyTexture(mTexture);
      mTexture = SDL_CreateTexture(mRenderer, textureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
      if (!mTexture) return false;
      mTextureWidth = width;
      mTextureHeight = height;
      mTextureFormat = textureFormat;
      SDL_RenderSetLogicalSize(mRenderer, width, height);
    }
    if (convert) {
      void* pixels = nullptr;
      int texturePitch = 0;
      if (SDL_LockTexture(mTexture, nullptr, &pixels, &texturePitch) != 0) return false;
      const int converted =
          SDL_ConvertPixels(width, height, sdlFormat, bits, pitch, textureFormat, pixels, texturePitch);
      SDL_UnlockTexture(mTexture);
      if (converted != 0) return false;
    } else if (SDL_UpdateTexture(mTexture, nullptr, bits, pitch) != 0) {
      return false;
    }
    return true;
  }

  bool Show() override {
    // Bars are cleared only where there can be any: a picture of the window's own size covers all of it.
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(mRenderer, &outputWidth, &outputHeight) != 0 || outputWidth != mTextureWidth ||
        outputHeight != mTextureHeight) {
      SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
      SDL_RenderClear(mRenderer);
    }
    SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    SDL_RenderPresent(mRenderer);
    return true;
  }

private:
  SDL_Window* mWindow = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  SDL_Texture* mTexture = nullptr;
  int mTextureWidth = 0, mTextureHeight = 0;
  Uint32 mTextureFormat = SDL_PIXELFORMAT_UNKNOWN;
  Uint32 mUploadFormat = SDL_PIXELFORMAT_UNKNOWN;  // the software renderer's: frames are converted to it on upload
  bool mOwnWindow = false;
  bool mOwnVideo = false;
};

}  // namespace

std::unique_ptr<SurfacePresenter> CreateSdlSurfacePresenter(void* window, const char* title, int width, int height,
                                                            bool software) {
  auto presenter = std::make_unique<SdlSurfacePresenter>();
  if (!presenter->Open(window, title, width, height, software)) return nullptr;
  return presenter;
}

}  // namespace Vell
