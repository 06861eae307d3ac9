#pragma once
// For the crash tests' child processes: the report goes to a test folder and the report "window" is a shell that
// keeps a copy of the state it was handed, for the parent to read.
#include "engine/foundation/CrashReport.h"
#include "tests/ReadText.h"
#include <filesystem>
#include <string>

namespace VellTest {

inline void SendCrashReportTo(const std::filesystem::path& folder) {
    Vell::SetCrashReportFolder(folder.string());
    Vell::SetCrashWindowProgram(
        {"/bin/sh", "-c", "cp \"${1#-crashwindow=}\" \"$0\"", (folder / "window.txt").string()});
}

} // namespace VellTest
