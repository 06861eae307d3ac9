#pragma once
// Music on the sample-and-module library ("libvellmusic_b.so"): tracker modules through its music functions, and
// whole decoded samples (or streams) on the library's numbered channels, a song on the channel numbered by its id.
// Ogg songs loaded as samples are decoded once into a plain WAV file in the cache folder and read from there after;
// a song may be an intro and a loop joined into one sample whose loop repeats after the intro. Songs are read through
// the archives and handed to the library as bytes, so music inside "main.pak" plays as well.
//
// The library is one process-wide object shared by reference count with the sound manager, which starts the
// library's output (Init) and carries its mix on the sound device when it is made with the library option; this back
// end never starts the library itself. A missing module or entry point shows an error box and ends the process.
#include "engine/audio/MusicInterface.h"
#include "engine/audio/MusicSongs.h"

#include <memory>
#include <string>
#include <string_view>

namespace Vell {

class SharedModule;
class SoundStream;

inline constexpr const char* kFmodModule = "libvellmusic_b.so";

// Objects of the library, only ever passed back to it.
struct FmodSample;
struct FmodStream;
struct FmodSong;

struct FmodLibrary {
    std::unique_ptr<SharedModule> mModule;
    std::unique_ptr<SoundStream> mOutput; // the library's mix, for the sound device's stream hook
    int (*SetBufferSize)(int milliseconds) = nullptr;
    int (*SetHWND)(void* window) = nullptr;
    int (*Init)(int mixRate, int maxChannels, unsigned flags) = nullptr;
    void (*Close)() = nullptr;
    FmodSample* (*Sample_Load)(int index, const char* name, unsigned mode, int length) = nullptr;
    FmodSample* (*Sample_Alloc)(int index, int length, unsigned mode, int rate, int volume, int pan,
                                int priority) = nullptr;
    int (*Sample_Free)(FmodSample*) = nullptr;
    int (*Sample_Lock)(FmodSample*, int offset, int length, void** first, void** second, unsigned* firstLength,
                       unsigned* secondLength) = nullptr;
    int (*Sample_Unlock)(FmodSample*, void* first, void* second, unsigned firstLength, unsigned secondLength) = nullptr;
    int (*Sample_SetLoopPoints)(FmodSample*, int start, int length) = nullptr;
    unsigned (*Sample_GetLength)(FmodSample*) = nullptr;
    int (*Sample_GetDefaults)(FmodSample*, int* rate, int* volume, int* pan, int* priority) = nullptr;
    unsigned (*Sample_GetMode)(FmodSample*) = nullptr;
    int (*PlaySound)(int channel, FmodSample*) = nullptr;
    int (*StopSound)(int channel) = nullptr;
    int (*SetVolume)(int channel, int volume) = nullptr;
    int (*SetPaused)(int channel, signed char paused) = nullptr;
    int (*SetLoopMode)(int channel, unsigned mode) = nullptr;
    int (*IsPlaying)(int channel) = nullptr;
    FmodStream* (*Stream_OpenFile)(const char* name, unsigned mode, int length) = nullptr;
    int (*Stream_Close)(FmodStream*) = nullptr;
    int (*Stream_Play)(int channel, FmodStream*) = nullptr;
    void (*Mix)(float* out, int frames, unsigned rate) = nullptr;
    FmodSong* (*Music_LoadSong)(const char* name) = nullptr;
    FmodSong* (*Music_LoadSongEx)(const char* nameOrData, int offset, int length, unsigned mode, int* sampleList,
                                  int sampleCount) = nullptr;
    int (*Music_FreeSong)(FmodSong*) = nullptr;
    int (*Music_PlaySong)(FmodSong*) = nullptr;
    int (*Music_StopSong)(FmodSong*) = nullptr;
    int (*Music_SetLooping)(FmodSong*, unsigned char mode) = nullptr;
    int (*Music_SetOrder)(FmodSong*, int order) = nullptr;
    int (*Music_SetPaused)(FmodSong*, unsigned char paused) = nullptr;
    int (*Music_SetMasterVolume)(FmodSong*, int volume) = nullptr;
    int (*Music_IsPlaying)(FmodSong*) = nullptr;
};

// Takes a reference to the process's library, loading it from `folder` (the executable's when empty) on first use.
// Null with the message to show when the module or one of its entry points is missing.
FmodLibrary* TryAcquireFmodInstance(std::string& error, std::string_view folder = {});
// The same, but a missing module or entry point shows the message (caption "Error") and ends the process with 0.
FmodLibrary* AcquireFmodInstance(std::string_view folder = {});
void ReleaseFmodInstance();

class FModMusicInterface : public MusicInterface {
public:
    explicit FModMusicInterface(std::string_view moduleFolder = {});
    ~FModMusicInterface() override;

    // Ogg, MP3 and WAV files (by extension, any letter case) are streams; anything else is a tracker module.
    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void Update() override;
    bool IsFading() override { return mSongs.AnyFading(); }

    // An intro and a loop (names without extension, Ogg files) joined into one sample whose loop part repeats; both
    // must have the same rate and format.
    virtual bool LoadMusicWithIntro(int songId, const std::string& introName, const std::string& loopName, bool loop);
    // A song played as a sample: the Ogg file `name` + ".ogg", through the cache.
    virtual bool LoadSample(int songId, const std::string& name, bool loop);

    // The sample of `name` + ".ogg": from its cache file when there is one, else decoded and then written there.
    FmodSample* LoadCachedSample(const std::string& name);
    // The cache file of a sample name: the cache folder + the name's file name without folders and extension + ".wav".
    static std::string CachePath(const std::string& name);
    // The song's current volume (0 when there is no such song).
    double GetSongVolume(int songId);

private:
    struct SongInfo : SongFade {
        FmodSample* mSample = nullptr; // a sample song
        FmodSong* mModule = nullptr;   // a tracker module
        FmodStream* mStream = nullptr; // a stream song
        bool mLoop = false;            // samples: whether the song repeats
    };

    void Insert(int songId, const SongInfo& song);
    void ApplyVolume(int songId, const SongInfo& song);
    void StopSong(int songId, SongInfo& song);
    void FreeSong(const SongInfo& song);
    // Samples and streams play on the channel numbered by the song id.
    void StartChannel(int songId, const SongInfo& song);

    FmodLibrary* mLib;
    SongTable<SongInfo> mSongs;
    int mModuleVolumeScale = 100;
    int mSampleVolumeScale = 100;
};

} // namespace Vell
