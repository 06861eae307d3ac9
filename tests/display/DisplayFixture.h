#pragma once
// A display on the simulated desktop, with an image host whose pixel layout is the display's, so that images build
// their native data in the surface format as they do in the application.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageHost.h"
#include "engine/platform/SurfaceDevice.h"

namespace Vell {

class DisplayImageHost : public StandaloneImageHost {
public:
    const NativeDisplay* GetNativeDisplay() const override {
        return mDisplay3 ? static_cast<const NativeDisplay*>(mDisplay3) : &mDisplay;
    }
    bool ReadTexturePieces(MemoryImage* image) override { return mDisplay3 && mDisplay3->ReadTexturePieces(image); }
    DDInterface* mDisplay3 = nullptr;
};

struct DisplayFormatCase {
    const char* name;
    int depth; // desktop depth: the display takes its format from it
    SurfaceFormat format;
};

inline const DisplayFormatCase kDisplayFormats[] = {
    {"888", 32, kFormatX8R8G8B8},
    {"565", 16, kFormatR5G6B5},
    {"555", 16, kFormatX1R5G5B5},
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        SurfaceMachine::Get().Reset();
        ImageHost::SetCurrent(&mHost);
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        mApp.mImageHost = &mHost;
    }
    void TearDown() override {
        mDisplay.reset();
        ImageHost::SetCurrent(nullptr);
        SurfaceMachine::Get().Reset();
    }

    // Starts a windowed display on a desktop of the given depth (and 16-bit layout).
    DisplayResult Start(int depth = 32, bool windowed = true, SurfaceFormat format = kFormatX8R8G8B8) {
        mDisplay.reset(); // a full-screen display puts the desktop back when it goes
        SurfaceMachine::Get().SetDesktop({1024, 768, depth});
        if (depth == 16) SurfaceMachine::Get().SetHighColorFormat(format.bitsPerPixel == 16 ? format : kFormatR5G6B5);
        mDisplay = std::make_unique<DDInterface>(&mApp);
        mDisplay->SetPresenter(CreateNullSurfacePresenter());
        mHost.mDisplay3 = mDisplay.get();
        return mDisplay->Init(nullptr, windowed);
    }
    DisplayResult Start(const DisplayFormatCase& c) { return Start(c.depth, true, c.format); }

    // An image of solid colour, made in memory.
    std::unique_ptr<DDImage> Solid(int w, int h, uint32_t argb) {
        auto image = std::make_unique<DDImage>(mDisplay.get());
        std::vector<uint32_t> bits(size_t(w) * h, argb);
        image->SetPixels(bits.data(), w, h, true);
        return image;
    }

    DisplayHost mApp;
    DisplayImageHost mHost;
    std::unique_ptr<DDInterface> mDisplay;
};

// Reads the raw pixel (x, y) of a display image's surface.
inline uint32_t SurfacePixel(DDImage& image, int x, int y) {
    Surface* s = image.mSurface.get();
    return s ? s->PixelAt(x, y) : 0xDEADBEEF;
}

// Writes raw pixels into a display image's surface (making it if needed).
inline void SetSurfacePixel(DDImage& image, int x, int y, uint32_t value) {
    ASSERT_TRUE(image.Lock());
    LockedSurface& l = image.mLockedSurfaceDesc;
    std::memcpy(l.bits + y * l.pitch + x * l.format.BytesPerPixel(), &value, l.format.BytesPerPixel());
    image.Unlock();
}

// A surface-backed image of the given size filled with one raw surface value.
inline void FillSurface(DDImage& image, uint32_t value) {
    ASSERT_TRUE(image.Lock());
    LockedSurface& l = image.mLockedSurfaceDesc;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            std::memcpy(l.bits + y * l.pitch + x * l.format.BytesPerPixel(), &value, l.format.BytesPerPixel());
    image.Unlock();
    image.DropMemoryCopies();
}

} // namespace Vell
