#include "engine/foundation/StandaloneResourceHost.h"

#include "engine/graphics/FontData.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

struct StandaloneResourceHost::Entry {
    SharedImage mShared;
    std::unique_ptr<MemoryImage> mImage;
};

namespace {

// A bitmap font whose data did not load is no font at all to the manager, which then reports the failure.
Font* KeepIfLoaded(std::unique_ptr<ImageFont> font) {
    return font->mFontData != nullptr && font->mFontData->mInitialized ? font.release() : nullptr;
}

} // namespace

StandaloneResourceHost::StandaloneResourceHost()
    : mDescriptorFontFactory([](const std::string& path) {
          return KeepIfLoaded(std::make_unique<ImageFont>(static_cast<FontHost*>(nullptr), path));
      }),
      mWidthsFontFactory([](MemoryImage* image, const std::string& widthsPath) {
          return KeepIfLoaded(std::make_unique<ImageFont>(image, widthsPath));
      }),
      mFontTagger([](Font* font, const std::vector<std::string>& tags) {
          auto* imageFont = dynamic_cast<ImageFont*>(font);
          if (imageFont == nullptr) return;
          for (const std::string& tag : tags) imageFont->AddTag(tag);
          imageFont->Prepare();
      }) {}
StandaloneResourceHost::~StandaloneResourceHost() = default;

std::unique_ptr<MemoryImage> StandaloneResourceHost::LoadImage(const std::string& path) {
    ImageLib::ImagePtr file = ImageLib::LoadImageFile(path);
    if (file == nullptr) return nullptr;
    auto image = std::make_unique<MemoryImage>();
    if (!image->SetPixels(file->GetBits(), file->mWidth, file->mHeight, true)) return nullptr;
    image->mFilePath = path;
    return image;
}

SharedImageHandle StandaloneResourceHost::GetSharedImage(const std::string& path, const std::string& variant,
                                                         bool* isNew) {
    *isNew = false;
    SharedImageHandle handle;
    auto key = std::make_pair(path, variant);
    auto it = mSharedImages.find(key);
    if (it == mSharedImages.end() || it->second->mImage == nullptr) {
        std::unique_ptr<MemoryImage> image = LoadImage(path);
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

Font* StandaloneResourceHost::MakeDescriptorFont(const std::string& path) {
    return mDescriptorFontFactory ? mDescriptorFontFactory(path) : nullptr;
}

Font* StandaloneResourceHost::MakeWidthsFont(MemoryImage* image, const std::string& widthsPath) {
    return mWidthsFontFactory ? mWidthsFontFactory(image, widthsPath) : nullptr;
}

void StandaloneResourceHost::ApplyFontTags(Font* font, const std::vector<std::string>& tags) {
    if (mFontTagger) mFontTagger(font, tags);
}

} // namespace Vell
