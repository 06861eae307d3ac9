// Headless presentation: frames are shown nowhere; LastFrame reads them from their surface like the others.
#include "engine/platform/SurfacePresenter.h"

namespace Vell {

namespace {
class NullSurfacePresenter final : public SurfacePresenter {
protected:
    bool Upload(const uint8_t*, int, SurfaceFormat, int, int, const std::vector<SurfaceRect>&) override {
        return true;
    }
};
} // namespace

std::unique_ptr<SurfacePresenter> CreateNullSurfacePresenter() { return std::make_unique<NullSurfacePresenter>(); }

} // namespace Vell
