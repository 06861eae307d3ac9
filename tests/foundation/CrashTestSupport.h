#pragma once
// For the crash tests' child processes: the report goes to a test folder and the report "window" is a shell that
// keeps a copy of the state it was handed, for the parent to read.
#include "engine/foundation/CrashReport.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace VellTest {

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void SendCrashReportTo(const std::filesystem::path& folder) {
    Vell::SetCrashReportFolder(folder.string());
    Vell::SetCrashWindowProgram(
        {"/bin/sh", "-c", "cp \"${1#-crashwindow=}\" \"$0\"", (folder / "window.txt").string()});
}

} // namespace VellTest
