#pragma once
// The render checks that decide whether the accelerated renderer may draw: five small scenes drawn on a 100 x 100
// target and read back, each compared with the colour it must give.
#include <string>

namespace Vell {

class RenderDevice;

struct D3DTestResult {
    std::string failure; // 3-D must not be used
    std::string warning; // 3-D works, but something looked wrong
};

// Runs the alpha, additive, alpha-add, alpha-modulated and clipping checks in that order on `device` (whose target
// must be at least 64 x 64), stopping at the first failure.
D3DTestResult RunRenderChecks(RenderDevice& device);

} // namespace Vell
