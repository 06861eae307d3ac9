#include "engine/platform/Clock.h"
#include "engine/platform/SoundDevice.h"
#include <algorithm>

namespace Vell {
namespace {

// Plays nowhere, but lets the current tick source's time pass through the mixer so that buffers end and loop on time.
class NullSoundDevice : public SoundDevice {
public:
    NullSoundDevice() : mStart(ClockTicks()) {}

protected:
    void CatchUp() override {
        const uint64_t perSecond = std::max<uint64_t>(ClockTicksPerSecond(), 1);
        const uint64_t ticks = ClockTicks() - mStart;
        const uint64_t due = static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * OutputRate() / perSecond);
        if (due <= mRendered) return;
        // A long pause (a debugger, a suspended machine) is not worth more than a minute of mixing.
        const uint64_t frames = std::min<uint64_t>(due - mRendered, uint64_t(OutputRate()) * 60);
        RenderDiscard(frames);
        mRendered = due;
    }

private:
    uint64_t mStart;
    uint64_t mRendered = 0;
};

} // namespace

std::unique_ptr<SoundDevice> CreateNullSoundDevice() { return std::make_unique<NullSoundDevice>(); }

} // namespace Vell
