// Feeds arbitrary documents to the particle effect reader, then runs and draws whatever it accepted for a few
// steps, so that hostile settings are exercised in the simulation as well.
#include "engine/graphics/ParticleFile.h"
#include <cstddef>
#include <cstdint>

namespace {

class FuzzImage : public Vell::ParticleSystemAPI::Image {
public:
    explicit FuzzImage(std::string name) : mName(std::move(name)) {}
    int GetWidth() const override { return 8; }
    int GetHeight() const override { return mName.size() % 3 == 0 ? 0 : 4; }
    std::vector<uint32_t> GetPixelCopy() const override {
        std::vector<uint32_t> pixels(32, 0xFF000000u);
        for (size_t i = 0; i < pixels.size(); i += 1 + mName.size() % 5) pixels[i] = 0xFFFFFFFFu;
        return pixels;
    }
    std::string GetFileName() const override { return mName; }

private:
    std::string mName;
};

// Any name with an extension loads; the image's shape depends on the name so both frame paths get exercised.
class FuzzAPI : public Vell::ParticleSystemAPI {
public:
    std::unique_ptr<Image> LoadImage(const std::string& fileName) override {
        if (fileName.find('.') == std::string::npos) return nullptr;
        return std::make_unique<FuzzImage>(fileName);
    }
    void SetBlendMode(int) override {}
    void SetColor(float, float, float, float) override {}
    void FillRect(int, int, int, int) override {}
    void DrawImageRect(Image*, const Vell::Rect&, const Vell::Rect&) override {}
    void DrawImageStretched(Image*, int, int, int, int) override {}
    void DrawImageRotScaledSrc(Image*, int, int, float, float, const Vell::Rect&) override {}
    void DrawImageRotScaled(Image*, int, int, float, float) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzAPI api;
    std::string error;
    // The scene asks what a file leaves out, so the reader runs that way here too.
    Vell::ParticleFileNotes unread;
    auto system = Vell::LoadParticleData(reinterpret_cast<const char*>(data), size, &api, &error, &unread);
    if (!system) return 0;
    system->SetPosition(400, 300);
    for (int i = 0; i < 3; ++i) {
        system->Update(10);
        system->Draw(&api);
    }
    return 0;
}
