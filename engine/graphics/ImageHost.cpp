/*
 * Resolves the process-wide host through one atomic pointer and keeps the standalone host's image
 * set behind a recursive lock. Images are held as bare pointers that are neither owned nor
 * dereferenced here.
 */
#include "engine/graphics/ImageHost.h"
#include <atomic>

namespace Vell {
namespace {

std::atomic<ImageHost*> gCurrentHost{nullptr};

} // namespace

ImageHost::ImageHost() {
    // The index is the sum of two channels: 200 + 100 = 300 reads 255, and the largest sum, 510,
    // still fits.
    for (int i = 0; i < 512; ++i)
        mSaturationTable[i] = static_cast<uint8_t>(i < 256 ? i : 255);
}

ImageHost* ImageHost::GetCurrent() {
    // Pairs with the release store in SetCurrent: a thread that sees the pointer also sees the
    // host's construction finished before it was set.
    ImageHost* host = gCurrentHost.load(std::memory_order_acquire);
    if (host != nullptr)
        return host;
    // Never destroyed: images that outlive static destruction may still unregister.
    static StandaloneImageHost* fallback = new StandaloneImageHost;
    return fallback;
}

void ImageHost::SetCurrent(ImageHost* host) { gCurrentHost.store(host, std::memory_order_release); }

StandaloneImageHost::StandaloneImageHost() : mDisplay(NativeDisplay::Make888()) {}

void StandaloneImageHost::AddMemoryImage(MemoryImage* image) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mImages.insert(image);
}

void StandaloneImageHost::RemoveMemoryImage(MemoryImage* image) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mImages.erase(image);
    // Counted even when the image was not in the set.
    Remove3DData(image);
}

void StandaloneImageHost::Remove3DData(MemoryImage*) { mRemove3DCount++; }

bool StandaloneImageHost::ReadTexturePieces(MemoryImage*) { return false; }

size_t StandaloneImageHost::GetImageCount() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mImages.size();
}

bool StandaloneImageHost::HasImage(const MemoryImage* image) const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mImages.count(image) != 0;
}

} // namespace Vell
