/*
 * Plays songs by id through a library whose functions are looked up by name at run time, and mixes
 * what it renders into the sound device's output. Create takes a reference to that library and
 * initialises it, the constructor starts it and attaches the output stream, and the destructor
 * undoes these four steps in reverse. A song is held in the song table as either a stream handle
 * or a module handle, and the playback methods make their library calls from inside a table
 * callback. Fades are only recorded by FadeIn, FadeOut and FadeOutAll; Update has to be called
 * repeatedly to carry them out.
 */
#include "engine/audio/StreamMusicInterface.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/PakInterface.h"
#include "engine/platform/SharedModule.h"
#include "engine/platform/SoundDevice.h"

#include <mutex>
#include <vector>

namespace Vell {

namespace {

// kRampAndSurround already contains the kRamp bit: 0x8200 is 0x8000 | 0x200.
constexpr uint32_t kLoop = 4, kRamp = 0x200, kRampAndSurround = 0x8200;
constexpr uint32_t kActivePlaying = 1, kActivePaused = 3;
constexpr uint32_t kConfigBuffer = 0, kConfigStreamVolume = 5, kConfigMusicVolume = 6;

SharedMusicLibrary<StreamMusicLibrary> gStreamLibrary;

// Leaves fn null when the symbol is missing. Optional entry points pass a null error, so their
// absence leaves no message behind.
template <typename Fn> bool Resolve(const SharedModule& module, const char* name, Fn& fn, std::string* error) {
    fn = reinterpret_cast<Fn>(module.Symbol(name));
    if (!fn && error) *error = std::string(name) + " function not found in " + kStreamMusicModule;
    return fn != nullptr;
}

std::unique_ptr<StreamMusicLibrary> LoadStreamLibrary(std::string& error, std::string_view folder) {
    auto lib = std::make_unique<StreamMusicLibrary>();
    lib->mModule = SharedModule::Open(kStreamMusicModule, folder);
    if (!lib->mModule) {
        error = std::string("Can't find ") + kStreamMusicModule + ".";
        return nullptr;
    }
    const SharedModule& m = *lib->mModule;
    std::string* e = &error;
    // The && chain stops at the first missing symbol, so the error names that one and is not
    // overwritten by later lookups.
    const bool required =
        Resolve(m, "VMA_GetVersion", lib->GetVersion, e) && Resolve(m, "VMA_Init", lib->Init, e) &&
        Resolve(m, "VMA_Free", lib->Free, e) && Resolve(m, "VMA_Start", lib->Start, e) &&
        Resolve(m, "VMA_Stop", lib->Stop, e) && Resolve(m, "VMA_ChannelStop", lib->ChannelStop, e) &&
        Resolve(m, "VMA_ChannelPlay", lib->ChannelPlay, e) && Resolve(m, "VMA_ChannelPause", lib->ChannelPause, e) &&
        Resolve(m, "VMA_ChannelSetAttributes", lib->ChannelSetAttributes, e) &&
        Resolve(m, "VMA_ChannelSetPosition", lib->ChannelSetPosition, e) &&
        Resolve(m, "VMA_ChannelSetFlags", lib->ChannelSetFlags, e) &&
        Resolve(m, "VMA_ChannelIsActive", lib->ChannelIsActive, e) && Resolve(m, "VMA_MusicLoad", lib->MusicLoad, e) &&
        Resolve(m, "VMA_MusicFree", lib->MusicFree, e) &&
        Resolve(m, "VMA_StreamCreateFile", lib->StreamCreateFile, e) &&
        Resolve(m, "VMA_StreamFree", lib->StreamFree, e) &&
        Resolve(m, "VMA_MusicSetAttribute", lib->MusicSetAttribute, e) &&
        Resolve(m, "VMA_ErrorGetCode", lib->ErrorGetCode, e) && Resolve(m, "VMA_Render", lib->Render, e);
    if (!required) return nullptr;
    Resolve(m, "VMA_SetGlobalVolumes", lib->SetGlobalVolumes, nullptr);
    Resolve(m, "VMA_SetVolume", lib->SetVolume, nullptr);
    // Either volume function alone is enough to accept the library; with neither, loading fails
    // even though all the required symbols were found.
    if (!lib->SetGlobalVolumes && !lib->SetVolume) {
        error = std::string("Neither VMA_SetGlobalVolumes or VMA_SetVolume found in ") + kStreamMusicModule;
        return nullptr;
    }
    // The presence of VMA_SetConfig decides which interface is used from here on: the load flags,
    // the extra play flags and the way SetVolume works all follow this flag.
    lib->mNewerInterface = Resolve(m, "VMA_SetConfig", lib->SetConfig, nullptr);
    Resolve(m, "VMA_GetConfig", lib->GetConfig, nullptr);
    return lib;
}

// Truncates toward zero and does not clamp: 0.5 gives 50, 0.999 gives 99 and 1.5 gives 150.
int Percent(double volume) { return int(volume * 100.0); }

} // namespace

// The folder and the error are used only if the loader runs; each successful call needs one
// ReleaseStreamMusicLibrary.
StreamMusicLibrary* AcquireStreamMusicLibrary(std::string& error, std::string_view folder) {
    return gStreamLibrary.Acquire([&] { return LoadStreamLibrary(error, folder); });
}

void ReleaseStreamMusicLibrary() { gStreamLibrary.Release(); }

// The library's mix, added into the device's output block.
class StreamMusicOutput : public SoundStream {
public:
    explicit StreamMusicOutput(StreamMusicLibrary* lib) : mLib(lib) {}
    // The rate can be ignored because Create initialised the library with the device's own output
    // rate.
    void MixInto(float* out, int frames, uint32_t /*outputRate*/) override { mLib->Render(out, frames); }
    bool ResumesDevice() const override { return true; }

private:
    StreamMusicLibrary* mLib;
};

std::unique_ptr<StreamMusicInterface> StreamMusicInterface::Create(SoundDevice* device, std::string& error,
                                                                   std::string_view folder) {
    if (!device) {
        error = "No sound device.";
        return nullptr;
    }
    StreamMusicLibrary* lib = AcquireStreamMusicLibrary(error, folder);
    if (!lib) return nullptr;
    // The library mixes at the device's own rate so its blocks add straight into the device's.
    if (!lib->Init(1, device->OutputRate(), 0, nullptr, nullptr)) {
        // No object exists yet whose destructor would give the reference back, so it is returned
        // here.
        ReleaseStreamMusicLibrary();
        error = std::string("Can't start ") + kStreamMusicModule + ".";
        return nullptr;
    }
    return std::unique_ptr<StreamMusicInterface>(new StreamMusicInterface(lib, device));
}

StreamMusicInterface::StreamMusicInterface(StreamMusicLibrary* lib, SoundDevice* device)
    : mLib(lib), mDevice(device), mOutput(std::make_unique<StreamMusicOutput>(lib)) {
    if (mLib->mNewerInterface) mLib->SetConfig(kConfigBuffer, 2000);
    mLib->Start();
    mGlobalVolumeScale = 40;
    mModuleLoadFlags = mLib->mNewerInterface ? kLoop | kRamp : kLoop;
    // Attached last, so the device cannot ask for a block before the library has been started.
    mDevice->AddStream(mOutput.get());
}

void StreamMusicInterface::PlayChannel(uint32_t channel, int restart) {
    mDevice->Resume();
    mLib->ChannelPlay(channel, restart);
}

StreamMusicInterface::~StreamMusicInterface() {
    // Detached first, so that the device no longer calls Render once the library is stopped and
    // freed.
    mDevice->RemoveStream(mOutput.get());
    mLib->Stop();
    mLib->Free();
    ReleaseStreamMusicLibrary();
}

bool StreamMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    // Tested first so that a reload does not decode a song it would then have to throw away.
    if (mSongs.Contains(songId)) return true;
    const auto dot = fileName.rfind('.');
    // Lower-casing makes "Song.OGG" a stream like "song.ogg"; a name without a dot gets an empty
    // extension and is loaded as a module.
    const std::string ext = dot == std::string::npos ? std::string() : StringToLower(fileName.substr(dot + 1));
    // Songs are read through the archives and handed over as bytes, so music inside "main.pak" plays as well.
    std::vector<uint8_t> data;
    if (!PakReadWholeFileWithin(fileName, data, kMaxMusicFileBytes) || data.empty()) return false;
    SongInfo song;
    if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        song.mStream = mLib->StreamCreateFile(1, data.data(), 0, data.size(), 0);
        if (!song.mStream) return false;
    } else {
        // MusicLoad takes a 32-bit length, so a larger file is refused rather than passed with a
        // truncated size.
        if (data.size() > UINT32_MAX) return false;
        song.mModule = mLib->MusicLoad(1, data.data(), 0, uint32_t(data.size()), mModuleLoadFlags, 0);
        if (!song.mModule) return false;
    }
    // In both cases the id now holds a song, so the result is still true; only the surplus handle
    // is freed.
    if (!mSongs.Insert(songId, song)) FreeSong(song); // another thread took the id meanwhile
    return true;
}

void StreamMusicInterface::ApplyVolume(const SongInfo& song) {
    mLib->ChannelSetAttributes(song.Channel(), -1, Percent(song.mVolume), -101);
}

void StreamMusicInterface::PlayModuleFrom(const SongInfo& song, int offset, bool noLoop, uint32_t extraFlags) {
    const uint32_t channel = song.Channel();
    mLib->ChannelStop(channel);
    // Only the low 16 bits of the offset are kept, under a set top bit: offset 5 gives 0x80000005,
    // and -1 gives 0x8000FFFF.
    mLib->ChannelSetPosition(channel, 0x80000000ull | (uint32_t(offset) & 0xFFFF));
    // With looping on and extraFlags 0x8200, the newer interface gets 0x8204, while the older one
    // gets just 4.
    mLib->ChannelSetFlags(channel, (noLoop ? 0 : kLoop) | (mLib->mNewerInterface ? extraFlags : 0));
    PlayChannel(channel, 0);
}

void StreamMusicInterface::PlayStream(const SongInfo& song, int offset, bool noLoop) {
    const uint32_t channel = song.Channel();
    mLib->ChannelSetFlags(channel, noLoop ? 0 : kLoop);
    // An offset of -1 starts without a restart; 0 and above ask for one.
    PlayChannel(channel, offset != -1);
    // Set after the start, because the restart would otherwise discard the position. Offset 0
    // needs no call, as the restart already begins there.
    if (offset > 0) mLib->ChannelSetPosition(channel, uint64_t(offset));
}

void StreamMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    mSongs.With(songId, [&](SongInfo& song) {
        // Jumps straight to the song's cap and clears the step, which cancels a fade still in
        // progress.
        song.mVolume = song.mVolumeCap;
        song.mVolumeStep = 0;
        song.mStopWhenFaded = noLoop;
        ApplyVolume(song);
        mLib->ChannelStop(song.Channel());
        if (song.mModule) PlayModuleFrom(song, offset, noLoop, kRampAndSurround);
        else PlayStream(song, offset, noLoop);
    });
}

void StreamMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    mSongs.With(songId, [&](SongInfo& song) {
        // The volume is left alone, so the fade rises from wherever it stands: from silence after
        // StopMusic, or from the present level if a fade-out is interrupted.
        song.mVolumeStep = speed;
        song.mStopWhenFaded = noLoop;
        mLib->ChannelStop(song.Channel());
        ApplyVolume(song);
        // At -1 a module is simply restarted, with its position and flags not set here.
        if (song.mModule && offset == -1) PlayChannel(song.Channel(), 1);
        else if (song.mModule) PlayModuleFrom(song, offset, noLoop, kRamp);
        else PlayStream(song, offset, noLoop);
    });
}

void StreamMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed) {
    mSongs.With(songId, [&](SongInfo& song) {
        // A song already at volume 0 gets no downward step, though its stop setting is still
        // updated.
        if (song.mVolume != 0) song.mVolumeStep = -speed;
        song.mStopWhenFaded = stopWhenFaded;
    });
}

void StreamMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
    mSongs.ForEach([&](int, SongInfo& song) { song.StartFadeOut(speed, stopWhenFaded); });
}

void StreamMusicInterface::Update() {
    // The first callback silences a song whose fade calls for a stop; the second passes a changed
    // volume on to its channel.
    mSongs.UpdateFades([&](int, SongInfo& song) { mLib->ChannelStop(song.Channel()); },
                       [&](int, SongInfo& song) { ApplyVolume(song); });
}

void StreamMusicInterface::StopSong(SongInfo& song) {
    // With the volume at 0, a later FadeIn starts from silence and a FadeOut adds no step.
    song.mVolume = 0;
    mLib->ChannelStop(song.Channel());
}

void StreamMusicInterface::FreeSong(SongInfo& song) {
    // Exactly one handle is non-zero, since LoadMusic drops a song whose handle came back as 0.
    if (song.mStream) mLib->StreamFree(song.mStream);
    else mLib->MusicFree(song.mModule);
}

void StreamMusicInterface::StopMusic(int songId) {
    mSongs.With(songId, [&](SongInfo& song) { StopSong(song); });
}

void StreamMusicInterface::StopAllMusic() {
    mSongs.ForEach([&](int, SongInfo& song) { StopSong(song); });
}

void StreamMusicInterface::UnloadMusic(int songId) {
    mSongs.Erase(songId, [&](SongInfo& song) {
        // The channel is stopped while its handle is still valid; after FreeSong it must not be
        // used again.
        StopSong(song);
        FreeSong(song);
    });
}

void StreamMusicInterface::UnloadAllMusic() {
    StopAllMusic();
    mSongs.Clear([&](SongInfo& song) { FreeSong(song); });
}

void StreamMusicInterface::PauseMusic(int songId) {
    mSongs.With(songId, [&](SongInfo& song) { mLib->ChannelPause(song.Channel()); });
}

void StreamMusicInterface::ResumeMusic(int songId) {
    // Passing 0 for restart continues from the paused position. Unlike ResumeAllMusic, this does
    // not check that the channel was paused.
    mSongs.With(songId, [&](SongInfo& song) { PlayChannel(song.Channel(), 0); });
}

void StreamMusicInterface::PauseAllMusic() {
    mSongs.ForEach([&](int, SongInfo& song) {
        if (mLib->ChannelIsActive(song.Channel()) == kActivePlaying) mLib->ChannelPause(song.Channel());
    });
}

void StreamMusicInterface::ResumeAllMusic() {
    mSongs.ForEach([&](int, SongInfo& song) {
        // Stopped songs stay stopped, but a song paused singly through PauseMusic is resumed along
        // with the rest.
        if (mLib->ChannelIsActive(song.Channel()) == kActivePaused) PlayChannel(song.Channel(), 0);
    });
}

void StreamMusicInterface::SetSongVolume(int songId, double volume) {
    mSongs.With(songId, [&](SongInfo& song) {
        // The cap is not applied here, and the next PlayMusic replaces this value with the cap.
        song.mVolume = volume;
        ApplyVolume(song);
    });
}

void StreamMusicInterface::SetSongMaxVolume(int songId, double volume) {
    mSongs.With(songId, [&](SongInfo& song) {
        song.mVolumeCap = volume;
        // Lowers the volume but never raises it: with a new cap of 0.5, a song at 0.8 drops to 0.5
        // and one at 0.3 stays there.
        if (song.mVolume > volume) song.mVolume = volume;
        ApplyVolume(song);
    });
}

bool StreamMusicInterface::IsPlaying(int songId) {
    bool playing = false;
    // A paused channel reports 3, not 1, and so counts as not playing.
    mSongs.With(songId, [&](SongInfo& song) { playing = mLib->ChannelIsActive(song.Channel()) == kActivePlaying; });
    return playing;
}

double StreamMusicInterface::GetSongVolume(int songId) { return mSongs.Volume(songId); }

void StreamMusicInterface::SetVolume(double volume) {
    MusicInterface::SetVolume(volume);
    if (mLib->mNewerInterface) {
        mLib->SetConfig(kConfigMusicVolume, uint32_t(Percent(volume)));
        mLib->SetConfig(kConfigStreamVolume, uint32_t(Percent(volume)));
    } else if (mLib->SetGlobalVolumes) {
        // The older interface takes a scaled value instead of a percentage: with the scale at 40,
        // a volume of 0.5 sends 20 for all three kinds, where the newer one would receive 50.
        const int v = int(mGlobalVolumeScale * volume);
        mLib->SetGlobalVolumes(v, v, v);
    }
}

void StreamMusicInterface::SetMusicAmplify(int songId, double amplify) {
    mSongs.With(songId, [&](SongInfo& song) {
        // Affects modules only; a stream is left unchanged. An amplify of 0.5 is sent as 50.
        if (song.mModule) mLib->MusicSetAttribute(song.mModule, 0, uint32_t(amplify * 100));
    });
}

} // namespace Vell
