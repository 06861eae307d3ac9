// The crash report's display and sound lines: SDL's version and the drivers it runs. Called inside the fault
// handler, so only calls that read SDL's state, and plain copies into the caller's buffers.
#include "engine/platform/CrashSignals.h"
#include <SDL.h>

namespace Vell {

namespace {

class FixedText {
public:
    FixedText(char* out, std::size_t size) : mOut(out), mSize(size) {
        if (mSize > 0) mOut[0] = '\0';
    }
    FixedText& operator<<(const char* text) {
        for (; text && *text && mUsed + 1 < mSize; ++text) mOut[mUsed++] = *text;
        if (mSize > 0) mOut[mUsed] = '\0';
        return *this;
    }
    FixedText& operator<<(unsigned value) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        char text[12];
        for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
        text[count] = '\0';
        return *this << text;
    }

private:
    char* mOut;
    std::size_t mSize;
    std::size_t mUsed = 0;
};

void Describe(char* out, std::size_t size, const SDL_version& version, const char* kind, const char* driver) {
    FixedText text(out, size);
    text << "SDL " << unsigned{version.major} << "." << unsigned{version.minor} << "." << unsigned{version.patch};
    if (driver) text << ", " << kind << " driver " << driver;
}

} // namespace

void DescribeCrashDrivers(char* display, std::size_t displaySize, char* sound, std::size_t soundSize) {
    SDL_version version;
    SDL_GetVersion(&version);
    // Asked of a subsystem that is not running, SDL would set its error text, which may allocate.
    Describe(display, displaySize, version, "video",
             SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr);
    Describe(sound, soundSize, version, "audio", SDL_WasInit(SDL_INIT_AUDIO) ? SDL_GetCurrentAudioDriver() : nullptr);
}

} // namespace Vell
