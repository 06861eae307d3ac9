// Plays an arbitrary comic scene: the input is the scene file, read and normalised as the game reads it, typed with
// every command it holds, clicked and moved over at fixed updates and drawn once at the end. Pictures are small
// plain images; names that do not begin with "i" are missing, so the stand-in picture is used.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/UCD.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class FuzzHost : public Vell::UCDHost {
public:
    uint32_t Now() override { return mNow; }
    bool FileExists(const std::string& name) override { return name == "f.ucd" || name.size() % 3 == 0; }
    bool ReadFileUpTo(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) override {
        if (name != "f.ucd")
            return false;
        bytes.assign(mFile.begin(), mFile.begin() + static_cast<std::ptrdiff_t>(std::min(limit, mFile.size())));
        return true;
    }
    void ShowMessage(const std::string&, const std::string&) override {}
    std::unique_ptr<Vell::MemoryImage> LoadImage(const std::string& name) override {
        if (name != "images/404" && (name.empty() || name[0] != 'i'))
            return nullptr;
        auto image = std::make_unique<Vell::MemoryImage>();
        const int side = 3 + static_cast<int>(name.size() % 40);
        image->Create(side, side);
        std::fill_n(image->GetPixels(), side * side, 0x80FFFFFFu + static_cast<uint32_t>(name.size()));
        image->MarkPixelsChanged();
        return image;
    }
    int MeasureWrappedHeight(const std::string& text, int width) override {
        return 14 * (1 + static_cast<int>(text.size()) / std::max(width / 7, 1));
    }
    bool SceneVisible() override { return true; }
    void PostToScene(const std::string&) override {}
    int StartSound(int id) override { return id % 2 == 0 ? 0 : ++mSounds; }
    bool SoundPlaying(int instance) override { return (mNow / 100 + static_cast<uint32_t>(instance)) % 4 != 0; }

    uint32_t mNow = 0;
    int mSounds = 0;
    std::vector<uint8_t> mFile;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzHost host;
    static Vell::MemoryImage screen;
    static const bool made = screen.Create(200, 150);
    (void)made;
    host.mFile.assign(data, data + size);
    host.mNow = 0;
    Vell::UCD ucd(host);
    ucd.Resize(0, 0, 800, 600);
    ucd.PlayScene("f");
    Vell::Graphics g(&screen);
    for (int tick = 0; tick < 40 && !ucd.State().empty(); ++tick) {
        host.mNow += 10;
        ucd.UpdateF(1.0f);
        if (tick % 5 == 4) {
            const int x = (tick * 37) % 800, y = (tick * 53) % 600;
            ucd.MouseMove(x, y);
            ucd.MouseDown(x, y, 0, 1);
            ucd.MouseUp(x, y, 0, 1);
        }
        if (tick == 10)
            ucd.Draw(&g); // from here on typing wraps words ahead
    }
    ucd.DrawCharacters(&g);
    ucd.Draw(&g);
    return 0;
}
