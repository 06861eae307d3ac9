// Renders one scene headless as the game runs it: reads the game's configuration from the current folder, loads
// SCENE_FOLDER (its init, local and game scripts, pictures, sounds and effects), runs N updates of the scene,
// posting the given names and clicking the given points before the updates they are due in, and writes the frame
// after the last one as a PNG. A comic file (.ucd) in the folder's place plays that comic over an empty scene, as
// scriptrun does. Errors go to the standard error stream as "FILE, line N: message"; a scene that raised one exits
// with 1, its frame written all the same.
//
//   scene_render SCENE_FOLDER|COMIC.ucd --updates N OUT.png [--post U:NAME]... [--click U:X,Y]...
//
// A name posted for update U is in the message set when update U runs its script pass (updates count from 1).
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vell;

int Usage(std::FILE* out = stderr) {
    std::fprintf(out, "usage: scene_render SCENE_FOLDER|COMIC.ucd --updates N OUT.png [--post U:NAME]... [--click U:X,Y]...\n");
    return out == stdout ? 0 : ToolArgs::kBadArguments;
}

} // namespace

int main(int argc, char** argv) {
    if (ToolArgs::AsksForHelp(argc, argv)) return Usage(stdout);
    SceneRunOptions options;
    std::string out, problem;
    const bool fit = ParseSceneRunOptions(std::vector<std::string>(argv + 1, argv + argc), options, problem,
                                          [&out](const std::string& arg) {
                                              if (!out.empty() || ToolArgs::IsOption(arg.c_str())) return false;
                                              out = arg;
                                              return true;
                                          });
    if (!fit || out.empty()) return Usage();

    // The game's application loads the JPEG 2000 codec as it starts: its scenes' .j2k and .jp2 pictures show here too.
    ImageLib::LoadJpeg2000Codec();
    HeadlessScene scene;
    scene.mHost.mLogPath.clear();
    scene.mHost.mErrorSink = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };
    // Every box is answered "go on"; a script error's box has said its line already, any other box is one too.
    SetMessageBoxHook([&scene](const MessageBoxRequest& request) {
        if (!(request.mFlags & MB_ICONERROR)) scene.mHost.ReportBox(request);
        return DefaultMessageBoxAnswer(request.mFlags);
    });
    if (!scene.ReadConfig(problem)) {
        std::fprintf(stderr, "scene_render: %s\n", problem.c_str());
        return ToolArgs::kFailed;
    }
    if (!LoadSceneOrComic(scene, options.mFolder)) {
        std::fprintf(stderr, "scene_render: %s did not load\n", options.mFolder.c_str());
        return ToolArgs::kFailed;
    }
    for (int u = 1; u <= options.mUpdates; ++u) RunSceneUpdate(scene, options, u);
    const std::unique_ptr<MemoryImage> frame = scene.DrawFrame();
    ImageLib::Image png;
    if (!frame || !png.Allocate(frame->GetWidth(), frame->GetHeight())) return ToolArgs::kFailed;
    const int width = frame->GetWidth(), height = frame->GetHeight();
    const uint32_t* pixels = frame->GetPixels();
    for (int i = 0; i < width * height; ++i) png.GetBits()[i] = pixels[i] | 0xFF000000u;
    if (!ImageLib::WritePNGImage(out, png)) {
        std::fprintf(stderr, "scene_render: cannot write %s\n", out.c_str());
        return ToolArgs::kFailed;
    }
    return scene.mHost.mErrorCount == 0 ? 0 : ToolArgs::kFailed;
}
