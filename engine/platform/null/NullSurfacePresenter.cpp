// Headless presentation: frames are kept for LastFrame and shown nowhere.
#include "engine/platform/SurfacePresenter.h"

namespace Vell {

namespace {
class NullSurfacePresenter final : public SurfacePresenter {
protected:
    bool Show(const uint8_t*, int, SurfaceFormat, int, int) override { return true; }
};
} // namespace

std::unique_ptr<SurfacePresenter> CreateNullSurfacePresenter() { return std::make_unique<NullSurfacePresenter>(); }

} // namespace Vell
