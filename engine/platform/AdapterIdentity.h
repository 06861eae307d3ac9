#pragma once
// Who does the drawing behind a renderer: the file of its driver and the name the driver gives its device. The
// capability test keys its cached answer on them and judges the card by them.
#include <memory>
#include <string>

namespace Vell {

struct AdapterIdentity {
    std::string driver;      // path of the library that draws; empty when none can be named
    std::string description; // the device's own name
};

// For a render device just made on this thread under this renderer name: an OpenGL renderer's context is then
// current, and its driver answers for itself. Other renderers are drawn by the SDL library.
AdapterIdentity QueryAdapterIdentity(const std::string& rendererName);

// True for the names drivers give a device the processor emulates (no graphics card draws).
bool IsSoftwareRenderer(const std::string& description);

// The renderer a render device made without a window would draw with, and its identity, found in a short-lived child
// process: the driver it loads to answer (an emulated GL is most of a process's memory) leaves with the child.
class AdapterProbe {
public:
    virtual ~AdapterProbe() = default;
    // Started before this process starts its video system, which the child must not share; null when that is up
    // already, the video driver shows nothing, or no child can be made.
    static std::unique_ptr<AdapterProbe> Start();
    // Waits for the child's answer; false when it made no device or gave no answer in time.
    virtual bool Take(std::string& renderer, AdapterIdentity& identity) = 0;
};

} // namespace Vell
