#pragma once
// The rules every file a game's data names is held to, shared by the scene scripts and the comic scenes: a name stays
// inside the game's folder, and a text file of script is read only up to a ceiling.
#include <cstddef>
#include <span>
#include <string>

namespace Vell {

// The most text one load of a scene script (with its includes), a scene's dialogs.info or a comic scene is read to.
inline constexpr size_t kMaxScriptBytes = 16u << 20;

// The path of a data name below `folder` ("" for the game's folder itself): '.' steps and doubled separators dropped,
// and a '..' step taken with the step before it, so that each file has one spelling. False (and no path) for an
// absolute name or one with a drive; a '..' that climbs above `folder` stays in the path, for GameFolderHolds to judge.
bool SpellGameFilePath(const std::string& name, const std::string& folder, std::string& path);

// Whether files lie inside the game's folder where they lead, symbolic links followed. The game's folder is the
// current one; a scene folder outside it (a tool run on any folder) is bounded by its own folder, given as `folder`.
bool GameFolderHolds(std::span<const std::string> files, const std::string& folder);

// The path of a data name, for a loader that opens the name with each of `endings` (none: the name as it stands):
// false for a name that leaves the game's folder, by its spelling or where any of those files leads.
bool GameFilePath(const std::string& name, const std::string& folder, std::string& path,
                  std::span<const char* const> endings = {});

// What is told of such a name.
std::string OutsideGameFolderMessage(const std::string& name);

} // namespace Vell
