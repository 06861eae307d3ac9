#pragma once
// Images that several users load by the same name are loaded once and shared. The host keeps one SharedImage
// record per shared image; users hold SharedImageHandles, which count their reference on the record or hold an
// unshared image instead. No handle ever deletes an image: unshared images belong to whoever made them, shared
// ones to the host, which purges unreferenced records later (the last release only raises its purge flag).
// The loading thread and the main thread copy and release handles of one record, and the loading thread fills the
// image in while the main thread may already read it, so the count and the pointer are atomic.
#include <atomic>

namespace Vell {

class Image;
class MemoryImage;

struct SharedImage {
    std::atomic<Image*> mImage{nullptr};
    std::atomic<int> mRefCount{0};
};

class SharedImageHandle {
public:
    SharedImage* mSharedImage = nullptr;
    Image* mUnsharedImage = nullptr;

    SharedImageHandle() = default;
    SharedImageHandle(const SharedImageHandle& other);
    SharedImageHandle& operator=(const SharedImageHandle& other);
    ~SharedImageHandle() { Release(); }

    void Release();
    // Takes the other's record only; its unshared image is not taken.
    void Assign(const SharedImageHandle& other);
    void AssignShared(SharedImage* shared);
    void AssignUnshared(Image* image);

    Image* GetImage() const;
    // The images held in handles always are MemoryImages; anything else gives null.
    MemoryImage* AsMemoryImage() const;
    Image* GetSharedImage() const { return mSharedImage != nullptr ? mSharedImage->mImage.load() : nullptr; }
};

} // namespace Vell
