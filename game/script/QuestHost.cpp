/*
 * Answers a scene's file, log and message requests without an application. File bytes pass through
 * a vector into the caller's string, and warnings join errors in EchoScriptError, whose base
 * version writes them out.
 */
#include "game/script/QuestHost.h"
#include "engine/foundation/PakInterface.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "game/scene/Scramble.h"
#include <cstdio>
#include <vector>

namespace Vell {

// Tests by opening, so a file that exists but cannot be opened counts as missing.
bool StandaloneQuestHost::SceneFileExists(const std::string& path) {
    PakFile* file = PakOpen(path.c_str(), "rb");
    if (!file) return false;
    PakClose(file);
    return true;
}

// On failure out keeps its old content, unlike in ReadScrambledSceneFile.
bool StandaloneQuestHost::ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) {
    std::vector<uint8_t> bytes;
    if (!PakReadFileUpTo(path, bytes, limit)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Assigns out even on failure, so callers must go by the result, not by the text.
bool StandaloneQuestHost::ReadScrambledSceneFile(const std::string& path, std::string& out, size_t limit) {
    std::vector<uint8_t> bytes;
    const bool ok = ReadDescrambledFile(path, bytes, nullptr, kScrambleKey, limit);
    out.assign(bytes.begin(), bytes.end());
    return ok;
}

std::unique_ptr<MemoryImage> StandaloneQuestHost::LoadSceneImage(const std::string& /*path*/) { return nullptr; }

int StandaloneQuestHost::ShowBox(const std::string& text, const std::string& caption, unsigned flags) {
    return ShowMessageBox(nullptr, text, caption, flags);
}

void StandaloneQuestHost::LogLine(const std::string& text) {
    if (FileSystem::Exists(mLogPath)) AppendLogLine(mLogPath, text);
}

// The text is an argument, not the format, so a percent sign in a script line prints as written.
void QuestHost::EchoScriptError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void StandaloneQuestHost::EchoScriptError(const std::string& text) {
    if (mEchoErrors) QuestHost::EchoScriptError(text);
}

// Recorded before the echo, so mWarnings fills even with mEchoErrors off.
void StandaloneQuestHost::ScriptWarning(const std::string& line) {
    mWarnings.push_back(line);
    EchoScriptError(line);
}

void AppendLogLine(const std::string& path, const std::string& text) {
    const std::string line = text + "\r\n";
    FileSystem::AppendToFile(path, line.data(), line.size());
}

} // namespace Vell
