// No movie player exists on this platform: every request for a control is answered with none.
#include "engine/platform/FlashControl.h"
#include <utility>

namespace Vell {

namespace {
FlashControlFactory& Factory() {
    static FlashControlFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<FlashControl> CreateFlashControl() {
    if (Factory()) return Factory()();
    return nullptr;
}

FlashControlFactory SetFlashControlFactory(FlashControlFactory factory) {
    return std::exchange(Factory(), std::move(factory));
}

} // namespace Vell
