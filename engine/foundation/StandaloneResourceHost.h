#pragma once
// ResourceHost for programs and tests without an application: images are loaded through the image readers into
// MemoryImages and shared by path and variant for the host's life; the sound manager is whatever the owner
// installs (none by default); bitmap fonts come from factories the owner installs, and without one every
// descriptor or widths-file font fails to load.
//
// The host owns its shared images, so it must outlive every manager and handle that uses it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/foundation/ResourceManager.h"

namespace Vell {

class StandaloneResourceHost : public ResourceHost {
public:
    using DescriptorFontFactory = std::function<Font*(const std::string& path)>;
    using WidthsFontFactory = std::function<Font*(MemoryImage* image, const std::string& widthsPath)>;
    using FontTagger = std::function<void(Font* font, const std::vector<std::string>& tags)>;

    StandaloneResourceHost();
    ~StandaloneResourceHost() override;

    SharedImageHandle GetSharedImage(const std::string& path, const std::string& variant, bool* isNew) override;
    void DropSharedImage(const std::string& path, const std::string& variant) override;
    std::unique_ptr<MemoryImage> LoadImage(const std::string& path) override;
    bool Is3DAccelerated() const override { return mIs3D; }
    SoundManager* GetSoundManager() override { return mSoundManager; }
    Font* MakeDescriptorFont(const std::string& path) override;
    Font* MakeWidthsFont(MemoryImage* image, const std::string& widthsPath) override;
    void ApplyFontTags(Font* font, const std::vector<std::string>& tags) override;

    bool mIs3D = false;
    SoundManager* mSoundManager = nullptr; // not owned
    DescriptorFontFactory mDescriptorFontFactory;
    WidthsFontFactory mWidthsFontFactory;
    FontTagger mFontTagger;

private:
    struct Entry;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Entry>> mSharedImages;
};

} // namespace Vell
