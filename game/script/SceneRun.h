#pragma once
// A scene run without window or application: loads a scene folder as the entry scene and runs a number of
// updates with the script's share of each, printing a transcript of what the script did. The scriptrun tool is
// this function; the language's golden tests compare its transcripts.
#include <ostream>
#include <string>
#include <vector>

namespace Vell {

// Arguments: SCENE_FOLDER --updates N [--post U:NAME]... [--seed S]. Returns the process exit code: 0 after a
// run, 1 when the scene did not load, 2 for bad arguments.
int RunSceneTranscript(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace Vell
