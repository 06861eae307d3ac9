#pragma once
// Music on the stream-and-module library ("libvellmusic_a.so"): Ogg, MP3 and WAV songs are streams, anything else
// is a tracker module. The library is loaded once per process from the executable's folder and shared by reference
// count; its output is one SoundStream on the application's sound device.
#include "engine/audio/MusicInterface.h"
#include "engine/audio/MusicSongs.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Vell {

class SharedModule;
class SoundDevice;
class SoundStream;

inline constexpr const char* kStreamMusicModule = "libvellmusic_a.so";

struct StreamMusicLibrary {
    std::unique_ptr<SharedModule> mModule;
    bool mNewerInterface = false; // VMA_SetConfig exists
    uint32_t (*GetVersion)() = nullptr;
    int (*Init)(int device, uint32_t freq, uint32_t flags, void* window, void* clsid) = nullptr;
    int (*Free)() = nullptr;
    int (*Start)() = nullptr;
    int (*Stop)() = nullptr;
    int (*SetVolume)(uint32_t volume) = nullptr;
    int (*SetGlobalVolumes)(int musics, int samples, int streams) = nullptr;
    int (*SetConfig)(uint32_t option, uint32_t value) = nullptr;
    uint32_t (*GetConfig)(uint32_t option) = nullptr;
    int (*ChannelStop)(uint32_t) = nullptr;
    int (*ChannelPlay)(uint32_t, int restart) = nullptr;
    int (*ChannelPause)(uint32_t) = nullptr;
    int (*ChannelSetAttributes)(uint32_t, int freq, int volume, int pan) = nullptr;
    int (*ChannelSetPosition)(uint32_t, uint64_t) = nullptr;
    int (*ChannelSetFlags)(uint32_t, uint32_t) = nullptr;
    uint32_t (*ChannelIsActive)(uint32_t) = nullptr;
    uint32_t (*MusicLoad)(int mem, const void* file, uint64_t offset, uint32_t length, uint32_t flags,
                          uint32_t freq) = nullptr;
    int (*MusicFree)(uint32_t) = nullptr;
    uint32_t (*StreamCreateFile)(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags) = nullptr;
    int (*StreamFree)(uint32_t) = nullptr;
    int (*MusicSetAttribute)(uint32_t, uint32_t attrib, uint32_t value) = nullptr;
    int (*ErrorGetCode)() = nullptr;
    void (*Render)(float* out, int frames) = nullptr;
};

// Takes a reference to the process's library, loading it from `folder` (the executable's when empty) on first use.
// Null with the message to show when the module or one of its entry points is missing.
StreamMusicLibrary* AcquireStreamMusicLibrary(std::string& error, std::string_view folder = {});
void ReleaseStreamMusicLibrary();

class StreamMusicInterface : public MusicInterface {
public:
    // Null with the message to show when the library cannot be loaded or started; `device` carries the output.
    static std::unique_ptr<StreamMusicInterface> Create(SoundDevice* device, std::string& error,
                                                        std::string_view folder = {});
    ~StreamMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int songId, double amplify) override;
    void Update() override;
    bool IsFading() override { return mSongs.AnyFading(); }

    // The song's current volume (0 when there is no such song); for the fades' callers and tests.
    double GetSongVolume(int songId);

private:
    struct SongInfo : SongFade {
        uint32_t mModule = 0; // 0 for a stream
        uint32_t mStream = 0; // 0 for a module
        uint32_t Channel() const { return mModule ? mModule : mStream; }
    };

    StreamMusicInterface(StreamMusicLibrary* lib, SoundDevice* device);
    void ApplyVolume(const SongInfo& song);
    // Starts the channel, waking the device's output first should it have paused in the silence.
    void PlayChannel(uint32_t channel, int restart);
    void PlayModuleFrom(const SongInfo& song, int offset, bool noLoop, uint32_t extraFlags);
    void PlayStream(const SongInfo& song, int offset, bool noLoop);
    // Called with the song table held.
    void StopSong(SongInfo& song);
    void FreeSong(SongInfo& song);

    StreamMusicLibrary* mLib;
    SoundDevice* mDevice;
    std::unique_ptr<SoundStream> mOutput;
    SongTable<SongInfo> mSongs;
    int mGlobalVolumeScale = 40;
    uint32_t mModuleLoadFlags = 4;
};

} // namespace Vell
