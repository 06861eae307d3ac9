// scriptrun SCENE_FOLDER --updates N [--post U:NAME]... [--seed S]: runs a scene folder without a window and
// prints what its script did, update by update.
#include "engine/graphics/ImageLib.h"
#include "game/script/SceneRun.h"
#include <iostream>

int main(int argc, char** argv) {
    // The game's application loads the JPEG 2000 codec as it starts: its scenes' .j2k and .jp2 pictures show here too.
    Vell::ImageLib::LoadJpeg2000Codec();
    const int status = Vell::RunSceneTranscript(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    Vell::ImageLib::FreeJpeg2000Codec();
    return status;
}
