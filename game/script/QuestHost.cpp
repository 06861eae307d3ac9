#include "game/script/QuestHost.h"
#include "engine/foundation/PakInterface.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include <cstdio>

namespace Vell {

namespace {

bool ReadWholePakFile(const std::string& path, std::string& out) {
    PakFile* file = PakOpen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = false;
    long length = -1;
    if (PakSeek(file, 0, SEEK_END) == 0) length = PakTell(file);
    if (length >= 0 && PakSeek(file, 0, SEEK_SET) == 0) {
        out.resize(static_cast<size_t>(length));
        ok = PakRead(out.data(), 1, out.size(), file) == out.size();
    }
    PakClose(file);
    if (!ok) out.clear();
    return ok;
}

} // namespace

bool StandaloneQuestHost::SceneFileExists(const std::string& path) {
    PakFile* file = PakOpen(path.c_str(), "rb");
    if (!file) return false;
    PakClose(file);
    return true;
}

bool StandaloneQuestHost::ReadSceneFile(const std::string& path, std::string& out) {
    return ReadWholePakFile(path, out);
}

bool StandaloneQuestHost::ReadScrambledSceneFile(const std::string& /*path*/, std::string& out) {
    out.clear();
    return false;
}

std::unique_ptr<MemoryImage> StandaloneQuestHost::LoadSceneImage(const std::string& /*path*/) { return nullptr; }

int StandaloneQuestHost::ShowBox(const std::string& text, const std::string& caption, unsigned flags) {
    return ShowMessageBox(nullptr, text, caption, flags);
}

void StandaloneQuestHost::LogLine(const std::string& text) {
    if (!FileSystem::Exists(mLogPath)) return;
    if (std::FILE* file = std::fopen(mLogPath.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fwrite("\r\n", 1, 2, file);
        std::fclose(file);
    }
}

} // namespace Vell
