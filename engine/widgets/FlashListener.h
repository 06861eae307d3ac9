#pragma once
#include <string>

namespace Vell {

class FlashListener {
public:
    virtual ~FlashListener() = default;
    // The movie stopped playing on its own while it was not paused.
    virtual void OnFlashMovieEnd(int /*id*/) {}
    // The movie sent a command.
    virtual void OnFlashCommand(int /*id*/, const std::string& /*command*/, const std::string& /*arguments*/) {}
};

} // namespace Vell
