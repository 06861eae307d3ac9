// Presentation of the rectangles of a frame that changed. Without a graphics card's renderer a frame goes straight
// into the window's pixels (on an X server a picture shared with it, else SDL's window surface), scaled there when the
// window is larger; otherwise through an SDL streaming texture, scaled to the window with the logical size kept (bars
// when the window's shape differs). With SDL's dummy video driver it runs headless.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/platform/AdapterIdentity.h"
#include "engine/platform/CacheHints.h"
#include "engine/platform/SurfacePresenter.h"
#include "engine/platform/x11/X11SharedPicture.h"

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

SDL_Rect ToSdlRect(const SurfaceRect& r) { return SDL_Rect{r.left, r.top, r.Width(), r.Height()}; }

// Copies the changed rectangles of a frame into pixels of another layout, converting where the formats differ.
bool CopyRects(const uint8_t* bits, int pitch, Uint32 format, uint8_t* to, int toPitch, Uint32 toFormat,
               const std::vector<SurfaceRect>& changed) {
  const int fromBytes = SDL_BYTESPERPIXEL(format), toBytes = SDL_BYTESPERPIXEL(toFormat);
  for (const SurfaceRect& r : changed) {
    const uint8_t* from = bits + size_t(r.top) * size_t(pitch) + size_t(r.left) * size_t(fromBytes);
    uint8_t* into = to + size_t(r.top) * size_t(toPitch) + size_t(r.left) * size_t(toBytes);
    if (SDL_ConvertPixels(r.Width(), r.Height(), format, from, pitch, toFormat, into, toPitch) != 0) return false;
  }
  return true;
}

class SdlSurfacePresenter final : public SurfacePresenter {
public:
  ~SdlSurfacePresenter() override {
    // Once SDL video has ended, its connection to the X server is closed: only this process's side is let go.
    if (mShared && !SDL_WasInit(SDL_INIT_VIDEO)) mShared->LoseServer();
    mShared.reset();
    DropRenderer();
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
    if (software || !mRenderer || IsEmulatedGl(mRenderer)) {
      DropRenderer();
      mSoftware = true;
      // The window surface goes to the X server as it is, where SDL would otherwise keep it in a texture of the
      // same emulated GL.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      return KeepSharedPicture() || SDL_GetWindowSurface(mWindow) != nullptr;
    }
    return mRenderer != nullptr;
  }

protected:
  bool Upload(const uint8_t* bits, int pitch, SurfaceFormat format, int width, int height,
              const std::vector<SurfaceRect>& changed) override {
    const Uint32 sdlFormat = SdlFormatOf(format);
    if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN) return false;
    // Without a graphics card's renderer frames go straight into the window surface, rectangle by rectangle, scaled
    // here when the window is larger (full screen): no renderer, no texture. Whatever the window showed before this
    // way of drawing, or before it was resized, is unknown, so it starts whole.
    mWholeFrame.assign(1, SurfaceRect{0, 0, width, height});
    if (mSoftware) {
      const bool wasSurface = mUseSurface;
      DropRenderer();
      mUseSurface = true;
      WindowPixels target;
      if (!OpenWindowPixels(target)) {
        mUseSurface = false;
        return false;
      }
      const bool whole = !wasSurface || target.identity != mSurface || target.width != mSurfaceWidth ||
                         target.height != mSurfaceHeight || width != mFrameWidth || height != mFrameHeight;
      mSurface = target.identity;
      mSurfaceWidth = target.width;
      mSurfaceHeight = target.height;
      mFrameWidth = width;
      mFrameHeight = height;
      const std::vector<SurfaceRect>& rects = whole ? mWholeFrame : changed;
      bool copied = true;
      mRects.clear();
      if (target.width == width && target.height == height) {
        copied = CopyRects(bits, pitch, sdlFormat, target.pixels, target.pitch, target.format, rects);
        for (const SurfaceRect& r : rects) mRects.push_back(ToSdlRect(r));
      } else {
        if (whole)
          for (int y = 0; y < target.height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(target.pixels + size_t(y) * size_t(target.pitch)), target.width,
                        target.black);
        copied = ScaleRects(bits, pitch, sdlFormat, width, height, target, rects);
        if (whole) mRects.assign(1, SDL_Rect{0, 0, target.width, target.height});
      }
      CloseWindowPixels();
      return copied;
    }
    const bool wasTexture = !mUseSurface && mTexture;
    mUseSurface = false;
    mSurface = nullptr;
    if (!mRenderer) {
      mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
      if (!mRenderer) return false;
      // SDL's software renderer stretches a texture quickly only when it already has the window's pixel format;
      // with any other it converts and stretches pixel by pixel. Frames are converted once on upload instead.
      mUploadFormat = SDL_GetWindowPixelFormat(mWindow);
    }
    const bool convert = mUploadFormat != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(mUploadFormat) &&
                         SDL_BITSPERPIXEL(mUploadFormat) >= 15 && mUploadFormat != sdlFormat;
    const Uint32 textureFormat = convert ? mUploadFormat : sdlFormat;
    const std::vector<SurfaceRect>* rects = &changed;
    if (!wasTexture || width != mTextureWidth || height != mTextureHeight || textureFormat != mTextureFormat) {
      if (mTexture) SDL_DestroyTexture(mTexture);
      mTexture = SDL_CreateTexture(mRenderer, textureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
      if (!mTexture) return false;
      mTextureWidth = width;
      mTextureHeight = height;
      mTextureFormat = textureFormat;
      SDL_RenderSetLogicalSize(mRenderer, width, height);
      rects = &mWholeFrame;
    }
    for (const SurfaceRect& r : *rects) {
      const SDL_Rect area = ToSdlRect(r);
      const uint8_t* from = bits + size_t(r.top) * size_t(pitch) + size_t(r.left) * size_t(format.BytesPerPixel());
      void* pixels = nullptr;
      int texturePitch = 0;
      if (!convert) {
        if (SDL_UpdateTexture(mTexture, &area, from, pitch) != 0) return false;
        continue;
      }
      if (SDL_LockTexture(mTexture, &area, &pixels, &texturePitch) != 0) return false;
      const int converted =
          SDL_ConvertPixels(area.w, area.h, sdlFormat, from, pitch, textureFormat, pixels, texturePitch);
      SDL_UnlockTexture(mTexture);
      if (converted != 0) return false;
    }
    return true;
  }

  bool Show(const std::vector<SurfaceRect>&) override {
    if (mUseSurface && mShared) {
      mSharedRects.clear();
      for (const SDL_Rect& r : mRects) mSharedRects.push_back(SharedPictureRect{r.x, r.y, r.w, r.h});
      return mShared->Put(mSharedRects);
    }
    if (mUseSurface) return SDL_UpdateWindowSurfaceRects(mWindow, mRects.data(), int(mRects.size())) == 0;
    // The renderer scales the whole picture to the window (full screen): only the upload is spared.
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
  // Where frames go without a renderer: the picture shared with the X server when there is one, else SDL's window
  // surface (which SDL puts and then waits for the server to have read).
  struct WindowPixels {
    const void* identity = nullptr;  // another one than last time: the window shows something unknown
    uint8_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    uint32_t black = 0;  // the bars' colour in that format
  };

  // A picture shared with the X server of the window's present size; false without one.
  bool KeepSharedPicture() {
    int width = 0, height = 0;
    SDL_GetWindowSize(mWindow, &width, &height);
    if (mShared && (mShared->Width() != width || mShared->Height() != height)) mShared.reset();
    if (!mShared && !mSharedRefused) {
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (SDL_GetWindowWMInfo(mWindow, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        mShared = X11SharedPicture::Create(info.info.x11.display, info.info.x11.window, width, height);
      // Refused once (a server on another machine, a window of another depth), refused for good.
      mSharedRefused = !mShared;
    }
    return mShared != nullptr;
  }

  bool OpenWindowPixels(WindowPixels& target) {
    if (KeepSharedPicture()) {
      target = WindowPixels{mShared.get(), mShared->Pixels(), mShared->Pitch(), mShared->Width(), mShared->Height(),
                            SDL_PIXELFORMAT_RGB888};
      return true;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    mLocked = SDL_MUSTLOCK(surface) ? surface : nullptr;
    target = WindowPixels{surface, static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h,
                          surface->format->format, SDL_MapRGB(surface->format, 0, 0, 0)};
    return true;
  }

  void CloseWindowPixels() {
    if (mLocked) SDL_UnlockSurface(mLocked);
    mLocked = nullptr;
  }

  // Scales the changed rectangles into the window surface, the frame's shape kept and centred (bars where the
  // window's shape differs), each window pixel taking its nearest frame pixel; notes the window rectangles.
  bool ScaleRects(const uint8_t* bits, int pitch, Uint32 format, int width, int height, const WindowPixels& target,
                  const std::vector<SurfaceRect>& changed) {
    const double scale = std::min(double(target.width) / width, double(target.height) / height);
    const int shownWidth = std::max(1, int(width * scale)), shownHeight = std::max(1, int(height * scale));
    const int left = (target.width - shownWidth) / 2, top = (target.height - shownHeight) / 2;
    const Uint32 targetFormat = target.format;
    const int bytes = SDL_BYTESPERPIXEL(format);
    // A frame in the window's own format is read in place; another is converted a frame row at a time, and only
    // rows that some window row shows.
    const bool sameFormat = format == targetFormat;
    if (mColumnOf.size() != size_t(shownWidth) || mColumnsFor != width) {
      mColumnOf.resize(size_t(shownWidth));
      for (int x = 0; x < shownWidth; ++x) mColumnOf[size_t(x)] = int(int64_t(x) * width / shownWidth);
      mColumnsFor = width;
    }
    // The first window pixel whose nearest frame pixel is at or beyond `at`.
    auto firstShowing = [](int at, int shown, int frame) { return int((int64_t(at) * shown + frame - 1) / frame); };
    for (const SurfaceRect& r : changed) {
      const int x0 = firstShowing(r.left, shownWidth, width), x1 = firstShowing(r.right, shownWidth, width);
      const int y0 = firstShowing(r.top, shownHeight, height), y1 = firstShowing(r.bottom, shownHeight, height);
      if (x1 <= x0 || y1 <= y0) continue;
      if (!sameFormat) mRow.resize(size_t(r.Width()));
      // The window's picture is read by the server on another processor: none of its rows are at hand here.
      PrefetchRows(target.pixels + size_t(top + y0) * size_t(target.pitch) + size_t(left + x0) * 4, target.pitch,
                   size_t(x1 - x0) * 4, y1 - y0, true);
      const int* columnOf = mColumnOf.data();
      const uint32_t* shownRow = nullptr;  // the window row made last, from frame row `shownY`
      int shownY = -1;
      for (int y = y0; y < y1; ++y) {
        auto* into = reinterpret_cast<uint32_t*>(target.pixels + size_t(top + y) * size_t(target.pitch)) + left;
        const int sourceY = int(int64_t(y) * height / shownHeight);
        // Magnified, several window rows show one frame row: the first is made, the others copy it.
        if (sourceY == shownY) {
          std::memcpy(into + x0, shownRow, size_t(x1 - x0) * sizeof(uint32_t));
          continue;
        }
        const uint8_t* from = bits + size_t(sourceY) * size_t(pitch);
        const uint32_t* row = reinterpret_cast<const uint32_t*>(from);
        if (!sameFormat) {
          if (SDL_ConvertPixels(r.Width(), 1, format, from + size_t(r.left) * size_t(bytes), pitch, targetFormat,
                                mRow.data(), r.Width() * 4) != 0)
            return false;
          row = mRow.data() - r.left;
        }
        for (int x = x0; x < x1; ++x) into[x] = row[columnOf[x]];
        shownRow = into + x0;
        shownY = sourceY;
      }
      mRects.push_back(SDL_Rect{left + x0, top + y0, x1 - x0, y1 - y0});
    }
    return true;
  }

  void DropRenderer() {
    if (mTexture) SDL_DestroyTexture(mTexture);
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
    mTexture = nullptr;
    mRenderer = nullptr;
  }

  SDL_Window* mWindow = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  SDL_Texture* mTexture = nullptr;
  int mTextureWidth = 0, mTextureHeight = 0;
  Uint32 mTextureFormat = SDL_PIXELFORMAT_UNKNOWN;
  Uint32 mUploadFormat = SDL_PIXELFORMAT_UNKNOWN;  // the software renderer's: frames are converted to it on upload
  bool mSoftware = false;    // no renderer of the graphics card: frames go through the window surface
  bool mUseSurface = false;  // the last frame went into the window surface
  const void* mSurface = nullptr;      // the window pixels the last frame went into
  SDL_Surface* mLocked = nullptr;      // the window surface while frames are written into it
  std::unique_ptr<X11SharedPicture> mShared;
  bool mSharedRefused = false;
  std::vector<SharedPictureRect> mSharedRects;
  int mSurfaceWidth = 0, mSurfaceHeight = 0, mFrameWidth = 0, mFrameHeight = 0;
  std::vector<SurfaceRect> mWholeFrame;
  std::vector<SDL_Rect> mRects;  // what the last upload changed in the window surface
  std::vector<uint32_t> mRow;    // a frame row converted to the window's format
  std::vector<int> mColumnOf;    // the frame column each window column of the scaled picture shows
  int mColumnsFor = 0;           // the frame width mColumnOf was made for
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
