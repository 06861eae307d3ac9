#include "game/script/ScriptFiles.h"
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include <algorithm>
#include <string_view>
#include <vector>

namespace Vell {

bool SpellGameFilePath(const std::string& name, const std::string& folder, std::string& path) {
    path.clear();
    // Names come from scripts, comics, typed text and saved data: they may name files of the game's data only. A
    // '..' that climbs out of the folder stays in the path: where the path leads, links followed, decides whether it
    // is still inside the game's folder.
    const bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() >= 2 && name[1] == ':');
    if (absolute) return false;
    std::string relative;
    std::string climb;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string_view part(name.data() + start, end - start);
        if (part == "..") {
            const size_t last = relative.find_last_of('/');
            if (relative.empty()) climb += "../";
            else relative.resize(last == std::string::npos ? 0 : last);
        } else if (!part.empty() && part != ".") {
            if (!relative.empty()) relative += '/';
            relative += part;
        }
        start = end + 1;
    }
    path = folder + climb + relative;
    return true;
}

// The names' own spelling stays inside; a symbolic link on the way may still lead out, so the place each resolves to
// is what counts.
bool GameFolderHolds(std::span<const std::string> files, const std::string& folder) {
    const auto below = [](const std::string& place, const std::string& boundary) {
        return place.compare(0, boundary.size(), boundary) == 0 &&
               (place.size() == boundary.size() || boundary.back() == '/' || place[boundary.size()] == '/');
    };
    std::string boundary = FileSystem::CanonicalPath(".");
    if (!folder.empty()) {
        const std::string own = FileSystem::CanonicalPath(folder);
        if (!below(own, boundary)) boundary = own;
    }
    return std::all_of(files.begin(), files.end(),
                       [&](const std::string& file) { return below(FileSystem::CanonicalPath(file), boundary); });
}

bool GameFilePath(const std::string& name, const std::string& folder, std::string& path,
                  std::span<const char* const> endings) {
    bool inside = SpellGameFilePath(name, folder, path);
    if (inside) {
        std::vector<std::string> files;
        for (const char* ending : endings) files.push_back(path + ending);
        if (endings.empty()) files.push_back(path);
        inside = GameFolderHolds(files, folder);
    }
    if (!inside) path.clear();
    return inside;
}

std::string OutsideGameFolderMessage(const std::string& name) {
    return StrFormat("File name '%s' must stay inside the game's folder", name.c_str());
}

} // namespace Vell
