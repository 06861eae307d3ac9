#pragma once
// The application as the resource manager, the bitmap fonts and the particle adapter see it: shared images from the
// application's table, images loaded the application's way, its demo-synchronised file checks, its sound manager and
// its message boxes.
#include "engine/foundation/ResourceManager.h"
#include "engine/graphics/FontData.h"
#include "engine/graphics/ParticleKestrunAPI.h"

namespace Vell {

class VellAppBase;

class AppResourceHost : public ResourceHost, public FontHost, public ParticleHost {
public:
    explicit AppResourceHost(VellAppBase* app) : mApp(app) {}

    SharedImageHandle GetSharedImage(const std::string& path, const std::string& variant, bool* isNew) override;
    void DropSharedImage(const std::string& path, const std::string& variant) override;
    std::unique_ptr<MemoryImage> LoadImage(const std::string& path) override;
    bool Is3DAccelerated() const override;
    SoundManager* GetSoundManager() override;
    Font* MakeDescriptorFont(const std::string& path) override;
    Font* MakeWidthsFont(MemoryImage* image, const std::string& widthsPath) override;
    void ApplyFontTags(Font* font, const std::vector<std::string>& tags) override;

    void PopupError(const std::string& text) override;
    bool GetSharedImage(const std::string& path, SharedImageHandle* handle, bool* isNew) override;

    bool FileExists(const std::string& path) override;
    std::unique_ptr<Image> LoadImageFile(const std::string& path) override;
    std::vector<uint32_t> LoadImagePixels(const std::string& path, int& width, int& height) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

private:
    VellAppBase* mApp;
};

} // namespace Vell
