// Renders one scene headless: loads SCENE_FOLDER (its init, local and game scripts), runs N updates of the scene,
// posting the given names before the updates they are due in, and writes the frame after the last one as a PNG.
//
//   scene_render SCENE_FOLDER --updates N OUT.png [--post U:NAME]...
//
// A name posted for update U is in the message set when update U runs its script pass (updates count from 1).
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "game/script/Quest.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vell;

// Reads the scene's pictures through the archive-aware image readers and draws texts with one system font.
class RenderHost : public StandaloneQuestHost {
public:
    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override {
        for (const char* extension : {"", ".png", ".jpg", ".tga", ".gif"}) {
            ImageLib::ImagePtr decoded = ImageLib::LoadImageFile(path + extension);
            if (!decoded)
                continue;
            auto image = std::make_unique<MemoryImage>();
            if (!image->SetPixels(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true))
                return nullptr;
            return image;
        }
        return nullptr;
    }
    int ShowBox(const std::string& text, const std::string& caption, unsigned) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return 1; // OK: go on
    }
    Font* GetFont(int) override { return &mFont; }

    SysFont mFont{"DejaVu Sans", 12};
};

int Usage(std::FILE* out = stderr) {
    std::fprintf(out, "usage: scene_render SCENE_FOLDER --updates N OUT.png [--post U:NAME]...\n");
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (ToolArgs::AsksForHelp(argc, argv)) return Usage(stdout);
    std::string folder, out;
    long updates = -1;
    std::vector<std::pair<long, std::string>> posts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--updates" && i + 1 < argc) {
            char* end = nullptr;
            updates = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || updates < 0 || updates > 10000000)
                return Usage();
        } else if (arg == "--post" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const size_t colon = spec.find(':');
            char* end = nullptr;
            const long at = colon == std::string::npos ? -1 : std::strtol(spec.c_str(), &end, 10);
            if (colon == std::string::npos || end != spec.c_str() + colon || at < 1 || colon + 1 >= spec.size())
                return Usage();
            posts.emplace_back(at, spec.substr(colon + 1));
        } else if (folder.empty()) {
            folder = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            return Usage();
        }
    }
    if (folder.empty() || out.empty() || updates < 0)
        return Usage();
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';

    RenderHost host;
    auto quest = std::make_unique<Quest>(nullptr, 0, &host);
    quest->Resize(0, 0, 800, 600);
    quest->ResetScene();
    if (!quest->LoadScene(nullptr, folder)) {
        std::fprintf(stderr, "scene_render: no game script in %s\n", folder.c_str());
        return 1;
    }
    for (long u = 1; u <= updates; ++u) {
        for (const auto& [at, name] : posts)
            if (at == u)
                quest->Post(name);
        quest->UpdateF(1.0f);
    }
    MemoryImage frame;
    if (!frame.Create(800, 600))
        return 1;
    std::fill_n(frame.GetPixels(), 800 * 600, 0xFF000000u);
    frame.MarkPixelsChanged();
    Graphics g(&frame);
    quest->Draw(&g);
    ImageLib::Image png;
    if (!png.Allocate(800, 600))
        return 1;
    const uint32_t* pixels = frame.GetPixels();
    for (int i = 0; i < 800 * 600; ++i)
        png.GetBits()[i] = pixels[i] | 0xFF000000u;
    if (!ImageLib::WritePNGImage(out, png)) {
        std::fprintf(stderr, "scene_render: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
