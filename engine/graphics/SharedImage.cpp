/*
 * Keeps the count on a shared record in step with the handles that point at it. Assign and
 * AssignShared count the new record first, let Release drop the old one and store the pointer
 * last. A count that falls to zero makes Release ask the host for a purge.
 */
#include "engine/graphics/SharedImage.h"

#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage) {
    if (mSharedImage != nullptr)
        mSharedImage->mRefCount++;
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other) {
    Assign(other);
    return *this;
}

void SharedImageHandle::Release() {
    mUnsharedImage = nullptr;
    // Decrement and test are one atomic step, so of two threads dropping the last two references
    // exactly one sees zero.
    if (mSharedImage != nullptr && --mSharedImage->mRefCount == 0)
        ImageHost::GetCurrent()->SetSharedImagesPurge();
    mSharedImage = nullptr;
}

void SharedImageHandle::Assign(const SharedImageHandle& other) {
    if (&other == this) // releasing first would drop the very record about to be taken
        return;
    SharedImage* shared = other.mSharedImage;
    if (shared != nullptr)
        shared->mRefCount++; // before the release, so that a handle sharing the record cannot trigger a purge
    Release();
    mSharedImage = shared;
}

void SharedImageHandle::AssignShared(SharedImage* shared) {
    if (shared != nullptr)
        shared->mRefCount++;
    // This also clears an unshared image, which GetImage would otherwise prefer to the new record.
    Release();
    mSharedImage = shared;
}

void SharedImageHandle::AssignUnshared(Image* image) {
    Release();
    mUnsharedImage = image;
}

Image* SharedImageHandle::GetImage() const {
    if (mUnsharedImage != nullptr)
        return mUnsharedImage;
    return GetSharedImage();
}

MemoryImage* SharedImageHandle::AsMemoryImage() const { return dynamic_cast<MemoryImage*>(GetImage()); }

} // namespace Vell
