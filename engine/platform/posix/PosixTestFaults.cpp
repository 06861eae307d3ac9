/*
 * Caps the size of the files this process may write, through RLIMIT_FSIZE.
 */
#include "engine/platform/TestFaults.h"
#include <sys/resource.h>

namespace Vell {

bool LimitFileSizeForTest(std::uint64_t bytes) {
    // The hard limit is set too, so an unprivileged process cannot raise it again.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace Vell
