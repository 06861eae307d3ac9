#pragma once
// Real failures on demand, for tests that must see the error paths of file writes: after this call no file of the
// process can grow beyond the given size, and a write past it fails (as on a full disk) instead of ending the process.
// Meant for a test's child process (a death test), since it cannot be undone.
#include <cstdint>

namespace Vell {

bool LimitFileSizeForTest(std::uint64_t bytes);

} // namespace Vell
