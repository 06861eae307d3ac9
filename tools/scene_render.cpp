// Renders one scene headless as the game runs it: reads the game's configuration from the current folder, loads
// SCENE_FOLDER (its init, local and game scripts, pictures, sounds and effects), runs N updates of the scene,
// posting the given names before the updates they are due in, and writes the frame after the last one as a PNG.
//
//   scene_render SCENE_FOLDER --updates N OUT.png [--post U:NAME]...
//
// A name posted for update U is in the message set when update U runs its script pass (updates count from 1).
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vell;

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

    // Every box goes to the standard error stream and is answered "go on"; a script error's box names its place.
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "%s: %s\n", request.mCaption.c_str(), request.mText.c_str());
        return DefaultMessageBoxAnswer(request.mFlags);
    });
    HeadlessScene scene;
    scene.mHost.mEchoErrors = false;
    scene.mHost.mLogPath.clear();
    std::string problem;
    if (!scene.ReadConfig(problem)) {
        std::fprintf(stderr, "scene_render: %s\n", problem.c_str());
        return 1;
    }
    if (!scene.Load(folder)) {
        std::fprintf(stderr, "scene_render: no game script in %s\n", folder.c_str());
        return 1;
    }
    for (long u = 1; u <= updates; ++u) {
        for (const auto& [at, name] : posts)
            if (at == u)
                scene.mQuest->Post(name);
        scene.Update();
    }
    const std::unique_ptr<MemoryImage> frame = scene.DrawFrame();
    ImageLib::Image png;
    if (!frame || !png.Allocate(frame->GetWidth(), frame->GetHeight()))
        return 1;
    const int width = frame->GetWidth(), height = frame->GetHeight();
    const uint32_t* pixels = frame->GetPixels();
    for (int i = 0; i < width * height; ++i)
        png.GetBits()[i] = pixels[i] | 0xFF000000u;
    if (!ImageLib::WritePNGImage(out, png)) {
        std::fprintf(stderr, "scene_render: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
