/*
 * Serves images and bitmap fonts to a resource manager without an application behind it. Images
 * are read once per pair of path and variant and kept in a map, from which handles are given out;
 * DropSharedImage takes an entry out again once nothing refers to it. Font requests are passed to
 * replaceable functions, which the constructor sets to the image font loaders.
 */
#include "engine/foundation/StandaloneResourceHost.h"

#include "engine/graphics/ImageFont.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

// Handles point at mShared, which in turn points at the image owned beside it, so entries live on
// the heap and must not be removed while a handle is in use.
struct StandaloneResourceHost::Entry {
    SharedImage mShared;
    std::unique_ptr<MemoryImage> mImage;
};

StandaloneResourceHost::StandaloneResourceHost()
    : mDescriptorFontFactory([](const std::string& path) { return LoadDescriptorImageFont(nullptr, path); }),
      mWidthsFontFactory(LoadWidthsImageFont), mFontTagger(ApplyImageFontTags) {}
// Defined here because destroying the map needs the complete Entry type.
StandaloneResourceHost::~StandaloneResourceHost() = default;

std::unique_ptr<MemoryImage> StandaloneResourceHost::LoadImage(const std::string& path) {
    return LoadMemoryImage(path, true);
}

SharedImageHandle StandaloneResourceHost::GetSharedImage(const std::string& path, const std::string& variant,
                                                         bool* isNew) {
    *isNew = false;
    SharedImageHandle handle;
    // The variant does not affect what is read; it only separates the copies, so changing the
    // pixels of one variant leaves the others alone.
    auto key = std::make_pair(path, variant);
    auto it = mSharedImages.find(key);
    if (it == mSharedImages.end() || it->second->mImage == nullptr) {
        std::unique_ptr<MemoryImage> image = LoadImage(path);
        // Nothing is stored on a failure, so the next request tries the file again.
        if (image == nullptr) return handle;
        auto entry = std::make_unique<Entry>();
        entry->mImage = std::move(image);
        entry->mShared.mImage = entry->mImage.get();
        it = mSharedImages.insert_or_assign(key, std::move(entry)).first;
        *isNew = true;
    }
    handle.AssignShared(&it->second->mShared);
    return handle;
}

void StandaloneResourceHost::DropSharedImage(const std::string& path, const std::string& variant) {
    auto it = mSharedImages.find(std::make_pair(path, variant));
    // An entry with references left is kept, since erasing it would leave those handles dangling;
    // an unknown key is ignored.
    if (it != mSharedImages.end() && it->second->mShared.mRefCount == 0) mSharedImages.erase(it);
}

Font* StandaloneResourceHost::MakeDescriptorFont(const std::string& path) {
    // An owner may clear the function, and the null returned then counts as a failed load.
    return mDescriptorFontFactory ? mDescriptorFontFactory(path) : nullptr;
}

Font* StandaloneResourceHost::MakeWidthsFont(MemoryImage* image, const std::string& widthsPath) {
    return mWidthsFontFactory ? mWidthsFontFactory(image, widthsPath) : nullptr;
}

void StandaloneResourceHost::ApplyFontTags(Font* font, const std::vector<std::string>& tags) {
    if (mFontTagger) mFontTagger(font, tags);
}

} // namespace Vell
