/*
 * Lets resource, font and particle code reach the application through narrow interfaces, mostly by
 * forwarding each call to it. Fonts go to the image-font loaders instead, and raw pixels come
 * straight from ImageLib without creating a display image. The only state is the application
 * pointer, which must stay valid while calls arrive.
 */
#include "engine/app/AppResourceHost.h"

#include "engine/app/VellAppBase.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

SharedImageHandle AppResourceHost::GetSharedImage(const std::string& path, const std::string& variant, bool* isNew) {
    return mApp->GetSharedImage(path, variant, isNew);
}

// Has no effect while the entry's reference count is above zero.
void AppResourceHost::DropSharedImage(const std::string& path, const std::string& variant) {
    mApp->DropSharedImage(path, variant);
}

// Analysis is on here, whereas files loaded through the shared table skip it.
std::unique_ptr<MemoryImage> AppResourceHost::LoadImage(const std::string& path) {
    return mApp->LoadImageFile(path, true);
}

bool AppResourceHost::Is3DAccelerated() const { return mApp->Is3DAccelerated(); }

SoundManager* AppResourceHost::GetSoundManager() { return mApp->GetSoundManager(); }

Font* AppResourceHost::MakeDescriptorFont(const std::string& path) { return LoadDescriptorImageFont(this, path); }

Font* AppResourceHost::MakeWidthsFont(MemoryImage* image, const std::string& widthsPath) {
    return LoadWidthsImageFont(image, widthsPath);
}

void AppResourceHost::ApplyFontTags(Font* font, const std::vector<std::string>& tags) {
    ApplyImageFontTags(font, tags);
}

void AppResourceHost::PopupError(const std::string& text) { mApp->PopupError(text); }

// Looks up the empty variant. A failed load keeps its table entry, so asking again does not retry
// the file while that entry remains.
bool AppResourceHost::GetSharedImage(const std::string& path, SharedImageHandle* handle, bool* isNew) {
    *handle = mApp->GetSharedImage(path, std::string(), isNew);
    return handle->GetImage() != nullptr;
}

bool AppResourceHost::FileExists(const std::string& path) { return mApp->FileExists(path); }

std::unique_ptr<Image> AppResourceHost::LoadImageFile(const std::string& path) { return mApp->LoadImageFile(path, true); }

std::vector<uint32_t> AppResourceHost::LoadImagePixels(const std::string& path, int& width, int& height) {
    ImageLib::ImagePtr file = ImageLib::LoadImageFile(path);
    // On failure width and height keep the caller's values.
    if (file == nullptr) return {};
    width = file->mWidth;
    height = file->mHeight;
    // Widening before the multiplication keeps large images from overflowing int.
    return std::vector<uint32_t>(file->GetBits(), file->GetBits() + static_cast<size_t>(width) * height);
}

void AppResourceHost::ShowMessage(const std::string& text, const std::string& caption) { mApp->MsgBox(text, caption); }

} // namespace Vell
