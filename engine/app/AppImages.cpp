// The application's images: walks over the set of all images, file loading onto the display, the shared-image
// table and its purge, and copies.
#include "engine/app/VellAppBase.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

namespace {

// The loading thread adds images while the main thread walks the set, so every walk holds the lock.
template <typename Op>
void ForEachImage(CriticalSection& lock, const std::set<MemoryImage*>& images, Op op) {
    std::lock_guard<CriticalSection> guard(lock);
    for (MemoryImage* image : images) op(*image);
}

} // namespace

void VellAppBase::ReleaseNativeImageData() {
    ForEachImage(ImageLock(), mMemoryImages, [](MemoryImage& image) { image.FreeNativeData(); });
}

void VellAppBase::ReleaseDerivedImageData() {
    ForEachImage(ImageLock(), mMemoryImages, [](MemoryImage& image) { image.FreeAllBuffers(); });
}

void VellAppBase::ReinitialiseImages() {
    ForEachImage(ImageLock(), mMemoryImages, [](MemoryImage& image) { image.Reinitialise(); });
}

// Images belong on the display; one made before the display exists stays a plain software image.
std::unique_ptr<MemoryImage> VellAppBase::NewDisplayImage() {
    return mDisplay ? mDisplay->CreateImage() : std::make_unique<MemoryImage>(this);
}

std::unique_ptr<MemoryImage> VellAppBase::LoadImageFile(const std::string& fileName, bool analyse) {
    return LoadMemoryImage(fileName, analyse, [this] { return NewDisplayImage(); });
}

SharedImageHandle VellAppBase::GetSharedImage(const std::string& fileName, const std::string& variant, bool* isNew) {
    SharedImageHandle handle;
    SharedImage* record = nullptr;
    bool inserted = false;
    {
        std::lock_guard<CriticalSection> lock(ImageLock());
        const auto [entry, added] =
            mSharedImages.try_emplace(std::make_pair(StringToUpper(fileName), StringToUpper(variant)));
        record = &entry->second;
        inserted = added;
        handle.AssignShared(record);
    }
    if (isNew != nullptr) *isNew = inserted;
    if (!inserted) return handle;

    // Loading happens outside the lock so that the main thread keeps drawing while the loading thread decodes.
    std::unique_ptr<MemoryImage> image;
    if (!fileName.empty() && fileName[0] == '!') image = NewDisplayImage();
    else image = LoadImageFile(fileName, false);
    std::lock_guard<CriticalSection> lock(ImageLock());
    record->mImage = image.release();
    return handle;
}

void VellAppBase::DropSharedImage(const std::string& fileName, const std::string& variant) {
    std::lock_guard<CriticalSection> lock(ImageLock());
    const auto entry = mSharedImages.find(std::make_pair(StringToUpper(fileName), StringToUpper(variant)));
    if (entry == mSharedImages.end() || entry->second.mRefCount != 0) return;
    delete entry->second.mImage;
    mSharedImages.erase(entry);
}

void VellAppBase::CleanSharedImages() {
    std::lock_guard<CriticalSection> lock(ImageLock());
    if (!mSharedImagesPurge) return;
    for (auto entry = mSharedImages.begin(); entry != mSharedImages.end();) {
        if (entry->second.mRefCount == 0) {
            delete entry->second.mImage;
            entry = mSharedImages.erase(entry);
        } else {
            ++entry;
        }
    }
    mSharedImagesPurge = false;
}

void VellAppBase::DeleteSharedImages() {
    std::lock_guard<CriticalSection> lock(ImageLock());
    for (auto& [key, record] : mSharedImages) {
        delete record.mImage;
        record.mImage = nullptr;
    }
    mSharedImages.clear();
}

size_t VellAppBase::GetSharedImageCount() {
    std::lock_guard<CriticalSection> lock(ImageLock());
    return mSharedImages.size();
}

std::unique_ptr<MemoryImage> VellAppBase::CopyImageRect(Image* source, const Rect& rect) {
    std::unique_ptr<MemoryImage> copy = NewDisplayImage();
    copy->Create(rect.mWidth, rect.mHeight);
    Graphics graphics(copy.get());
    graphics.DrawImage(source, -rect.mX, -rect.mY);
    copy->CopyAttributes(*source);
    return copy;
}

std::unique_ptr<MemoryImage> VellAppBase::CopyImage(Image* source) {
    return CopyImageRect(source, Rect(0, 0, source->mWidth, source->mHeight));
}

} // namespace Vell
