#include "engine/platform/SoundDevice.h"
#include <SDL.h>

namespace Vell {
namespace {

// The SDL audio device pulls the mix on its own thread; SDL converts it if the hardware wants another format.
class SdlSoundDevice : public SoundDevice {
public:
    bool Open() {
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
    if (!device->Open()) return nullptr;
    return device;
}

} // namespace Vell
