#include "engine/app/AppResourceHost.h"

#include "engine/app/VellAppBase.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

SharedImageHandle AppResourceHost::GetSharedImage(const std::string& path, const std::string& variant, bool* isNew) {
    return mApp->GetSharedImage(path, variant, isNew);
}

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

bool AppResourceHost::GetSharedImage(const std::string& path, SharedImageHandle* handle, bool* isNew) {
    *handle = mApp->GetSharedImage(path, std::string(), isNew);
    return handle->GetImage() != nullptr;
}

} // namespace Vell
