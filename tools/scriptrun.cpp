// scriptrun SCENE_FOLDER --updates N [--post U:NAME]... [--seed S]: runs a scene folder without a window and
// prints what its script did, update by update.
#include "game/script/SceneRun.h"
#include <iostream>

int main(int argc, char** argv) {
    return Vell::RunSceneTranscript(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
