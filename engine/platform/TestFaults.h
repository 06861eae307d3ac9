#pragma once
// Real failures on demand, for tests that must see the error paths of file writes: after this call no file of the
// process can grow beyond the given size. A write past it fails (as on a full disk) in a process that installed the
// crash signals as the program does (InstallCrashSignals ignores SIGXFSZ); any other process it ends. Meant for a
// test's child process (a death test), since it cannot be undone.
#include <cstdint>

namespace Vell {

bool LimitFileSizeForTest(std::uint64_t bytes);

} // namespace Vell
