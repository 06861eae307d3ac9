#pragma once
// What images need of the application that owns them: the set of all images (registration happens under the
// display's lock, which the host takes), dropping an image's 3-D data, the 3-D flag, the display's pixel layout,
// the additive saturation table and the purge flag of the shared-image table.
//
// The application implements it for real. StandaloneImageHost serves programs and tests that run without one,
// and stands in whenever no host has been installed, so that an image made too early does not crash.
#include <cstdint>
#include <mutex>
#include <set>

#include "engine/graphics/NativeDisplay.h"

namespace Vell {

class MemoryImage;

class ImageHost {
public:
    ImageHost();
    virtual ~ImageHost() = default;
    ImageHost(const ImageHost&) = delete;
    ImageHost& operator=(const ImageHost&) = delete;

    virtual void AddMemoryImage(MemoryImage* image) = 0;
    // Unregisters the image and drops its 3-D data, under the display's lock.
    virtual void RemoveMemoryImage(MemoryImage* image) = 0;
    virtual void Remove3DData(MemoryImage* image) = 0;
    // Copies an image's texture pieces back into its ARGB pixels; false when that cannot be done.
    virtual bool ReadTexturePieces(MemoryImage* image) = 0;
    virtual bool Is3DAccelerated() const = 0;
    // The pixel layout of the application's display.
    virtual const NativeDisplay* GetNativeDisplay() const = 0;
    // Raised when the last handle on a shared image lets go; the host purges unreferenced images later.
    virtual void SetSharedImagesPurge() = 0;

    // 512 entries: 0-255 hold their index, 256-511 hold 255; one lookup saturates the sum of two channels.
    const uint8_t* GetSaturationTable() const { return mSaturationTable; }

    // The process-wide host that default-constructed images register with.
    static ImageHost* GetCurrent();
    static void SetCurrent(ImageHost* host);

private:
    uint8_t mSaturationTable[512];
};

// A complete host without a display: a 32-bit X8R8G8B8 layout, 3-D off, its own lock around the image set.
class StandaloneImageHost : public ImageHost {
public:
    StandaloneImageHost();

    void AddMemoryImage(MemoryImage* image) override;
    void RemoveMemoryImage(MemoryImage* image) override;
    void Remove3DData(MemoryImage* image) override;
    bool ReadTexturePieces(MemoryImage* image) override;
    bool Is3DAccelerated() const override { return mIs3D; }
    const NativeDisplay* GetNativeDisplay() const override { return &mDisplay; }
    void SetSharedImagesPurge() override { mPurgeCount++; }

    size_t GetImageCount() const;
    bool HasImage(const MemoryImage* image) const;

    NativeDisplay mDisplay;
    bool mIs3D = false;
    int mPurgeCount = 0; // how often the purge flag was raised
    int mRemove3DCount = 0;

private:
    mutable std::recursive_mutex mLock;
    std::set<const MemoryImage*> mImages;
};

} // namespace Vell
