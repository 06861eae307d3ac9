#include "engine/platform/SoundDevice.h"
#include <SDL.h>
#include <cstdio>
#include <dlfcn.h>

namespace Vell {
namespace {

// ALSA writes every step of a failed device search to stderr itself: a machine without a sound card gets eight lines
// about card '0' that mean only that the game runs silent. While SDL looks for a device, ALSA's library (SDL loads it
// by name, and a second load shares its state) reports to a handler that drops them; the game then says in one line
// whether it runs silent, and afterwards ALSA's messages reach stderr again.
class QuietAlsaSearch {
public:
    QuietAlsaSearch() : mLibrary(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        if (mLibrary) mSetHandler = reinterpret_cast<SetHandler>(dlsym(mLibrary, "snd_lib_error_set_handler"));
        if (mSetHandler) mSetHandler(&Drop);
    }
    ~QuietAlsaSearch() {
        if (mSetHandler) mSetHandler(nullptr);  // ALSA's own handler again
        if (mLibrary) dlclose(mLibrary);
    }
    QuietAlsaSearch(const QuietAlsaSearch&) = delete;
    QuietAlsaSearch& operator=(const QuietAlsaSearch&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Drop(const char*, int, const char*, int, const char*, ...) {}
    void* mLibrary;
    SetHandler mSetHandler = nullptr;
};

// The SDL audio device pulls the mix on its own thread; SDL converts it if the hardware wants another format.
class SdlSoundDevice : public SoundDevice {
public:
    bool Open() {
        const QuietAlsaSearch quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        mSubsystem = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(OutputRate());
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlSoundDevice::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) return false;
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    ~SdlSoundDevice() override {
        // Closing waits for a running callback, so nothing mixes once the buffers go.
        if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
        if (mSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool IsAudible() const override { return mDevice != 0; }

protected:
    void SetOutputPaused(bool paused) override { SDL_PauseAudioDevice(mDevice, paused ? 1 : 0); }

private:
    static void Callback(void* userdata, Uint8* stream, int length) {
        static_cast<SdlSoundDevice*>(userdata)->Render(reinterpret_cast<int16_t*>(stream), length / 4);
    }

    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystem = false;
};

} // namespace

std::unique_ptr<SoundDevice> CreateSdlSoundDevice() {
    auto device = std::make_unique<SdlSoundDevice>();
    if (!device->Open()) {
        std::fprintf(stderr, "No sound device opened (%s): the game runs silent.\n", SDL_GetError());
        return nullptr;
    }
    return device;
}

} // namespace Vell
