// Reads arbitrary demo files: the header and markers, every event of the stream, and a playback that walks the
// stream update by update, taking input events and asking for synchronised answers as a run would. A file that
// loads must also rebuild into one that loads with the same header.
#include "engine/app/DemoRecorder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DemoHeader header;
    Buffer events;
    std::string error;
    std::size_t brokenAt = 0;
    if (!ParseDemoFile(data, size, std::string(), header, events, error, &brokenAt)) {
        if (brokenAt > size) std::abort();
        return 0;
    }

    Buffer stream = events;
    std::int32_t tick = 0;
    DemoEvent event;
    int count = 0;
    while (ReadDemoEvent(stream, tick, event, error) && ++count < 100000) {
        if (event.mBitOffset < 0 || event.mBitOffset >= events.GetDataBitSize()) std::abort();
    }

    int update = 0;
    DemoRecorder player(&update);
    player.StartPlayback(header, events);
    // The event kinds decide what the run asks for next, so every path of the checks is reached.
    for (int step = 0; step < 100000 && !player.PlaybackEnded() && !player.Exhausted(); ++step) {
        if (!player.NextDue()) {
            ++update;
            continue;
        }
        const DemoEvent& next = player.Peek();
        bool ok = false;
        std::vector<std::uint8_t> answer;
        if (!next.mShort && next.mId >= DEMO_REGISTRY_READ && next.mId <= DEMO_DISPLAY_MODE && next.mId != 17)
            player.Replay(static_cast<DemoEventId>(next.mId), ok, answer);
        else if (step % 7 == 3)
            player.Replay(DEMO_FILE_EXISTS, ok, answer);  // a run that left the recorded path
        else
            player.TakeDue(event);
    }

    const std::vector<std::uint8_t> rebuilt = BuildDemoFile(header, events);
    DemoHeader again;
    Buffer againEvents;
    if (!ParseDemoFile(rebuilt.data(), rebuilt.size(), std::string(), again, againEvents, error)) std::abort();
    if (again.mSeed != header.mSeed || again.mMarkers.size() != header.mMarkers.size() ||
        again.mTotalUpdates != header.mTotalUpdates || againEvents.GetByteSize() != events.GetByteSize())
        std::abort();
    return 0;
}
