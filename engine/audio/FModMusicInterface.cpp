/*
 * Plays music through a sound library that is loaded at run time and shared by its users, with its
 * entry points looked up by name. A song is either a module, driven by the library's music calls,
 * or a sample or stream, which plays on the channel whose number is the song id; the load methods
 * settle the kind and the playback methods branch on mModule. FadeIn and FadeOut record a fade in
 * the song and Update carries it on, so Update has to be called regularly while music fades. Each
 * acquire of the library is paired with one release.
 */
#include "engine/audio/FModMusicInterface.h"

#include "engine/audio/SoundFiles.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/PakInterface.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/SharedModule.h"
#include "engine/platform/SoundDevice.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Vell {

namespace {

constexpr unsigned kLoopOff = 1, kLoopNormal = 2, k8Bits = 0x08, kMono = 0x20, kLoadMemory = 0x8000;

// The whole file through the archives, if the library can take its size.
static_assert(kMaxMusicFileBytes <= size_t(INT32_MAX), "the library takes a song's size as an int");
// An empty file counts as a failed read. The size limit is what makes the casts of data.size() to
// int in LoadMusic and LoadCachedSample lossless.
bool ReadSong(const std::string& name, std::vector<uint8_t>& data) {
    return PakReadWholeFileWithin(name, data, kMaxMusicFileBytes) && !data.empty();
}

const char* Bytes(const std::vector<uint8_t>& data) { return reinterpret_cast<const char*>(data.data()); }

// One library serves the whole process: the music interface and the sound manager both acquire it
// here, and each gives back its own hold through ReleaseFmodInstance.
SharedMusicLibrary<FmodLibrary> gFmodLibrary;

// The module's table of entry points by decorated name.
struct ModuleExport {
    const char* mName;
    void* mEntry;
};

// Looks up entry points in a chain of calls and remembers whether one was missing. The error text
// names the first missing function, since later failures leave it alone. A module without the
// table leaves mTable null, so the first lookup already fails. The error string is held by
// reference and must outlive the chain.
class Resolver {
public:
    Resolver(const SharedModule& module, std::string& error) : mError(error) {
        using TableFn = const ModuleExport* (*)();
        if (auto table = reinterpret_cast<TableFn>(module.Symbol("VellModuleExports"))) mTable = table();
    }
    template <typename Fn> Resolver& operator()(const char* name, Fn& fn) {
        fn = nullptr;
        for (const ModuleExport* e = mTable; e && e->mName; ++e)
            if (std::strcmp(e->mName, name) == 0) fn = reinterpret_cast<Fn>(e->mEntry);
        if (!fn && mOk) {
            mError = std::string("\"") + name + "\" function not found in " + kFmodModule;
            mOk = false;
        }
        return *this;
    }
    bool Ok() const { return mOk; }

private:
    const ModuleExport* mTable = nullptr;
    std::string& mError;
    bool mOk = true;
};

// Lets the sound device pull the library's mix as one of its streams. The library owns this object
// through mOutput, so the plain pointer back to it does not dangle.
class FmodOutput : public SoundStream {
public:
    explicit FmodOutput(FmodLibrary* lib) : mLib(lib) {}
    void MixInto(float* out, int frames, uint32_t outputRate) override { mLib->Mix(out, frames, outputRate); }

private:
    FmodLibrary* mLib;
};

std::unique_ptr<FmodLibrary> LoadFmodLibrary(std::string& error, std::string_view folder) {
    auto lib = std::make_unique<FmodLibrary>();
    lib->mModule = SharedModule::Open(kFmodModule, folder);
    if (!lib->mModule) {
        error = std::string("Can't find ") + kFmodModule + ".";
        return nullptr;
    }
    FmodLibrary& l = *lib;
    Resolver r(*lib->mModule, error);
    r("_VSOUND_SetBufferSize@4", l.SetBufferSize)("_VSOUND_SetHWND@4", l.SetHWND)("_VSOUND_Init@12", l.Init)(
        "_VSOUND_Close@0", l.Close)("_VSOUND_Sample_Load@16", l.Sample_Load)("_VSOUND_Sample_Alloc@28",
                                                                            l.Sample_Alloc)(
        "_VSOUND_Sample_Free@4", l.Sample_Free)("_VSOUND_Sample_Lock@28", l.Sample_Lock)(
        "_VSOUND_Sample_Unlock@20", l.Sample_Unlock)("_VSOUND_Sample_SetLoopPoints@12", l.Sample_SetLoopPoints)(
        "_VSOUND_Sample_GetLength@4", l.Sample_GetLength)("_VSOUND_Sample_GetDefaults@20", l.Sample_GetDefaults)(
        "_VSOUND_Sample_GetMode@4", l.Sample_GetMode)("_VSOUND_PlaySound@8", l.PlaySound)(
        "_VSOUND_StopSound@4", l.StopSound)("_VSOUND_SetVolume@8", l.SetVolume)("_VSOUND_SetPaused@8", l.SetPaused)(
        "_VSOUND_SetLoopMode@8", l.SetLoopMode)("_VSOUND_IsPlaying@4", l.IsPlaying)(
        "_VSOUND_Stream_OpenFile@12", l.Stream_OpenFile)("_VSOUND_Stream_Close@4", l.Stream_Close)(
        "_VSOUND_Stream_Play@8", l.Stream_Play)("_VSOUND_Mix@12", l.Mix)("_VMUSIC_LoadSong@4", l.Music_LoadSong)(
        "_VMUSIC_LoadSongEx@24", l.Music_LoadSongEx)(
        "_VMUSIC_FreeSong@4", l.Music_FreeSong)("_VMUSIC_PlaySong@4", l.Music_PlaySong)(
        "_VMUSIC_StopSong@4", l.Music_StopSong)("_VMUSIC_SetLooping@8", l.Music_SetLooping)(
        "_VMUSIC_SetOrder@8", l.Music_SetOrder)("_VMUSIC_SetPaused@8", l.Music_SetPaused)(
        "_VMUSIC_SetMasterVolume@8", l.Music_SetMasterVolume)("_VMUSIC_IsPlaying@4", l.Music_IsPlaying);
    // One missing function rejects the whole library, so the code that uses it can call its entry
    // points without testing them for null.
    if (!r.Ok()) return nullptr;
    // The pointer stays right when lib is returned, because moving a unique_ptr does not move the
    // object it owns.
    lib->mOutput = std::make_unique<FmodOutput>(lib.get());
    return lib;
}

// Truncates toward zero, so 127.9 becomes 127.
int Scaled(double value) { return int(value); }

} // namespace

FmodLibrary* TryAcquireFmodInstance(std::string& error, std::string_view folder) {
    return gFmodLibrary.Acquire([&] { return LoadFmodLibrary(error, folder); });
}

// Does not return without a library, which is why mLib is used unchecked in this class. On failure
// the process ends with code 0 after the message; _Exit runs no destructors and need not flush
// open streams, hence the fflush before it.
FmodLibrary* AcquireFmodInstance(std::string_view folder) {
    std::string error;
    if (FmodLibrary* lib = TryAcquireFmodInstance(error, folder)) return lib;
    ShowMessageBox(nullptr, error, "Error", MB_ICONERROR);
    std::fflush(nullptr);
    std::_Exit(0);
}

void ReleaseFmodInstance() { gFmodLibrary.Release(); }

FModMusicInterface::FModMusicInterface(std::string_view moduleFolder) : mLib(AcquireFmodInstance(moduleFolder)) {}

FModMusicInterface::~FModMusicInterface() {
    // The songs stay with the library, which frees them all when it is closed.
    ReleaseFmodInstance();
}

// Takes over the song's handle either way. The load methods return true even when the id was
// taken, so true does not prove that the new song is the one under that id.
void FModMusicInterface::Insert(int songId, const SongInfo& song) {
    // An id keeps the song it has; the one just made is not kept.
    if (!mSongs.Insert(songId, song)) FreeSong(song);
}

void FModMusicInterface::FreeSong(const SongInfo& song) {
    if (song.mSample) mLib->Sample_Free(song.mSample);
    if (song.mModule) mLib->Music_FreeSong(song.mModule);
    if (song.mStream) mLib->Stream_Close(song.mStream);
}

// The text after the last dot, in lower case, picks the player: "Theme.OGG" gives "ogg" and opens
// as a stream, while other endings, or none, are loaded as a module. Nothing is inserted unless
// the library returned a handle.
bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : StringToLower(fileName.substr(dot + 1));
    std::vector<uint8_t> data;
    if (!ReadSong(fileName, data)) return false;
    const int size = int(data.size());
    SongInfo song;
    if (ext == "wav" || ext == "ogg" || ext == "mp3") song.mStream = mLib->Stream_OpenFile(Bytes(data), kLoadMemory, size);
    else song.mModule = mLib->Music_LoadSongEx(Bytes(data), 0, size, kLoadMemory, nullptr, 0);
    if (!song.mStream && !song.mModule) return false;
    Insert(songId, song);
    return true;
}

// Without an application-data folder the result is a relative path under "cached/"; the sound
// manager, by contrast, leaves its cache folder empty in that case.
std::string FModMusicInterface::CachePath(const std::string& name) {
    std::string folder = GetAppDataFolder();
    if (!folder.empty()) folder = AddTrailingSlash(folder);
    return folder + "cached/" + GetPathFileName(name, true) + ".wav";
}

// Returns a sample the caller must free or put into a song, or null. The cached wave is tried
// first; otherwise the name with ".ogg" is decoded and its samples are saved for the next load.
// Failing to lock the sample costs the cache file, not the song.
FmodSample* FModMusicInterface::LoadCachedSample(const std::string& name) {
    const std::string cachePath = FileSystem::ResolvePath(CachePath(name));
    // Inside the application-data folder, private as that is (and made again as such when it went).
    MakeFolderPath(GetPathFolder(cachePath), 0700);
    // The cache file is trusted as it is: it is written whole or not at all.
    if (FmodSample* cached = mLib->Sample_Load(-1, cachePath.c_str(), 0, 0)) return cached;
    std::vector<uint8_t> source;
    if (!ReadSong(name + ".ogg", source)) return nullptr;
    FmodSample* sample = mLib->Sample_Load(-1, Bytes(source), kLoadMemory, int(source.size()));
    if (!sample) return nullptr;
    PcmFormat format;
    const unsigned mode = mLib->Sample_GetMode(sample);
    format.mChannels = (mode & kMono) ? 1 : 2;
    format.mBits = (mode & k8Bits) ? 8 : 16;
    int rate = 0;
    mLib->Sample_GetDefaults(sample, &rate, nullptr, nullptr, nullptr);
    // A negative rate would turn into a huge unsigned number, so it is raised to 0.
    format.mRate = uint32_t(std::max(rate, 0));
    // The library counts a sample's length in frames but locks it by bytes. The 64-bit product
    // lets the test below catch a size that would not fit the int passed to Sample_Lock.
    const uint64_t bytes = uint64_t(mLib->Sample_GetLength(sample)) * format.BlockAlign();
    void *first = nullptr, *second = nullptr;
    unsigned firstLength = 0, secondLength = 0;
    if (bytes > 0 && bytes <= uint64_t(INT32_MAX) &&
        mLib->Sample_Lock(sample, 0, int(bytes), &first, &second, &firstLength, &secondLength)) {
        const std::vector<uint8_t> wave = BuildPlainWave(format, static_cast<const uint8_t*>(first), firstLength);
        FileSystem::WriteFileAtomic(cachePath, wave.data(), wave.size());
        // The unlock comes after the write because first points into the sample's own memory.
        mLib->Sample_Unlock(sample, first, second, firstLength, secondLength);
    }
    return sample;
}

bool FModMusicInterface::LoadSample(int songId, const std::string& name, bool loop) {
    SongInfo song;
    song.mSample = LoadCachedSample(name);
    if (!song.mSample) return false;
    song.mLoop = loop;
    Insert(songId, song);
    return true;
}

// Joins the two parts into one new sample, so no second sample has to be started when the intro
// ends. The parts are temporary and are freed on each path out; the joined sample passes to the
// song.
bool FModMusicInterface::LoadMusicWithIntro(int songId, const std::string& introName, const std::string& loopName,
                                            bool loop) {
    FmodSample* intro = LoadCachedSample(introName);
    FmodSample* body = intro ? LoadCachedSample(loopName) : nullptr;
    auto freeParts = [&] {
        if (intro) mLib->Sample_Free(intro);
        if (body) mLib->Sample_Free(body);
    };
    int introRate = 0, bodyRate = 0;
    if (body) {
        mLib->Sample_GetDefaults(intro, &introRate, nullptr, nullptr, nullptr);
        mLib->Sample_GetDefaults(body, &bodyRate, nullptr, nullptr, nullptr);
    }
    const unsigned mode = intro ? mLib->Sample_GetMode(intro) : 0;
    // Raw sample data is copied, so rate and mode must match exactly. A missing body is tested
    // first, which keeps the null pointer from reaching Sample_GetMode.
    if (!body || introRate != bodyRate || mode != mLib->Sample_GetMode(body)) {
        freeParts();
        return false;
    }
    const unsigned introFrames = mLib->Sample_GetLength(intro), bodyFrames = mLib->Sample_GetLength(body);
    // A 16-bit stereo frame takes 2 x 2 = 4 bytes. An intro of 88200 frames and a body of 441000
    // then need 529200 x 4 = 2116800 bytes, and the body starts at byte 352800.
    const uint64_t frameBytes = ((mode & kMono) ? 1u : 2u) * ((mode & k8Bits) ? 1u : 2u);
    const uint64_t frames = uint64_t(introFrames) + bodyFrames;
    FmodSample* joined = frames * frameBytes <= uint64_t(INT32_MAX)
                             ? mLib->Sample_Alloc(-1, int(frames), mode | kLoopNormal, introRate, 255, 128, 0)
                             : nullptr;
    if (!joined) {
        freeParts();
        return false;
    }
    void *to = nullptr, *toSecond = nullptr;
    unsigned toLength = 0, toSecondLength = 0;
    if (mLib->Sample_Lock(joined, 0, int(frames * frameBytes), &to, &toSecond, &toLength, &toSecondLength)) {
        // Each part is copied after the one before, as far as the joined sample's first region reaches.
        unsigned at = 0;
        for (auto [part, partFrames] : {std::pair{intro, introFrames}, std::pair{body, bodyFrames}}) {
            const unsigned start = at;
            // The position moves on before the part is locked, so a part that cannot be locked
            // still leaves the next one at its proper place.
            at += unsigned(partFrames * frameBytes);
            void *from = nullptr, *fromSecond = nullptr;
            unsigned fromLength = 0, fromSecondLength = 0;
            if (!mLib->Sample_Lock(part, 0, int(partFrames * frameBytes), &from, &fromSecond, &fromLength,
                                   &fromSecondLength))
                continue;
            // The inner min keeps the unsigned subtraction from wrapping: with a region of 1000
            // bytes and a start of 1200 it gives 1000 - 1000 = 0, and nothing is copied.
            const unsigned n = std::min(fromLength, toLength - std::min(start, toLength));
            std::memcpy(static_cast<uint8_t*>(to) + start, from, n);
            mLib->Sample_Unlock(part, from, fromSecond, fromLength, fromSecondLength);
        }
        mLib->Sample_Unlock(joined, to, toSecond, toLength, toSecondLength);
    }
    freeParts();
    mLib->Sample_SetLoopPoints(joined, int(introFrames), int(bodyFrames));
    SongInfo song;
    song.mSample = joined;
    song.mLoop = loop;
    Insert(songId, song);
    return true;
}

// The song's volume, the overall volume and a scale for the kind of song are multiplied and then
// truncated. A module takes the result itself; for a sample or stream it goes to the channel
// numbered songId.
void FModMusicInterface::ApplyVolume(int songId, const SongInfo& song) {
    if (song.mModule)
        mLib->Music_SetMasterVolume(song.mModule, Scaled(song.mVolume * GetVolume() * mModuleVolumeScale));
    else mLib->SetVolume(songId, Scaled(GetVolume() * song.mVolume * mSampleVolumeScale));
}

// For samples and streams only; callers deal with modules beforehand, since a module here would
// pass a null stream.
void FModMusicInterface::StartChannel(int songId, const SongInfo& song) {
    if (song.mSample) mLib->PlaySound(songId, song.mSample);
    else mLib->Stream_Play(songId, song.mStream);
}

// Starts at the song's volume cap and cancels a fade under way by zeroing the step. The offset is
// an order position within a module and is ignored for samples and streams.
void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    mSongs.With(songId, [&](SongInfo& song) {
        song.mVolume = song.mVolumeCap;
        song.mVolumeStep = 0;
        if (song.mModule) {
            ApplyVolume(songId, song);
            mLib->Music_SetLooping(song.mModule, noLoop ? kLoopOff : kLoopNormal);
            mLib->Music_PlaySong(song.mModule);
            mLib->Music_SetOrder(song.mModule, offset);
            return;
        }
        StartChannel(songId, song);
        // A sample repeats as it was loaded; a stream as the caller asks.
        const bool loop = song.mSample ? song.mLoop : !noLoop;
        mLib->SetLoopMode(songId, loop ? kLoopNormal : kLoopOff);
        ApplyVolume(songId, song);
    });
}

// Unlike PlayMusic, this keeps the song's present volume as the starting point and does not
// restart a song that is already playing, so a fade-out can be turned round midway. An offset of
// -1 leaves a module's position alone.
void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    mSongs.With(songId, [&](SongInfo& song) {
        song.mVolumeStep = speed;
        if (song.mModule) {
            ApplyVolume(songId, song);
            mLib->Music_SetLooping(song.mModule, noLoop ? kLoopOff : kLoopNormal);
            if (!mLib->Music_IsPlaying(song.mModule)) mLib->Music_PlaySong(song.mModule);
            if (offset != -1) mLib->Music_SetOrder(song.mModule, offset);
            return;
        }
        if (!mLib->IsPlaying(songId)) StartChannel(songId, song);
        const bool loop = song.mSample ? song.mLoop : !noLoop;
        mLib->SetLoopMode(songId, loop ? kLoopNormal : kLoopOff);
        ApplyVolume(songId, song);
    });
}

// Nothing is sent to the library here; the volume changes and the final stop come from Update.
void FModMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed) {
    mSongs.With(songId, [&](SongInfo& song) { song.StartFadeOut(speed, stopWhenFaded); });
}

void FModMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
    mSongs.ForEach([&](int, SongInfo& song) { song.StartFadeOut(speed, stopWhenFaded); });
}

// UpdateFades works on the stored songs and is handed two callbacks, the first to stop a song and
// the second to send its new volume, because the library calls differ by kind of song.
void FModMusicInterface::Update() {
    mSongs.UpdateFades(
        [&](int songId, SongInfo& song) {
            if (song.mModule) mLib->Music_StopSong(song.mModule);
            else mLib->StopSound(songId);
        },
        [&](int songId, SongInfo& song) { ApplyVolume(songId, song); });
}

// The zeroed volume makes a later FadeIn rise from silence; PlayMusic is unaffected, as it goes
// back to the cap.
void FModMusicInterface::StopSong(int songId, SongInfo& song) {
    song.mVolume = 0;
    if (song.mModule) mLib->Music_StopSong(song.mModule);
    else mLib->StopSound(songId);
}

void FModMusicInterface::StopMusic(int songId) {
    mSongs.With(songId, [&](SongInfo& song) { StopSong(songId, song); });
}

void FModMusicInterface::StopAllMusic() {
    mSongs.ForEach([&](int songId, SongInfo& song) { StopSong(songId, song); });
}

void FModMusicInterface::PauseMusic(int songId) {
    mSongs.With(songId, [&](SongInfo& song) {
        if (song.mModule) mLib->Music_SetPaused(song.mModule, 1);
        else mLib->SetPaused(songId, 1);
    });
}

void FModMusicInterface::ResumeMusic(int songId) {
    mSongs.With(songId, [&](SongInfo& song) {
        if (song.mModule) mLib->Music_SetPaused(song.mModule, 0);
        else mLib->SetPaused(songId, 0);
    });
}

// Leaves mVolumeStep as it is, so this does not cancel a fade; PlayMusic does.
void FModMusicInterface::SetSongVolume(int songId, double volume) {
    mSongs.With(songId, [&](SongInfo& song) {
        song.mVolume = volume;
        ApplyVolume(songId, song);
    });
}

// A sample or stream song is asked of its channel; a module of the module.
bool FModMusicInterface::IsPlaying(int songId) {
    // Stays false when there is no song under the id for the lambda to ask.
    bool playing = false;
    mSongs.With(songId, [&](SongInfo& song) {
        playing = song.mModule ? mLib->Music_IsPlaying(song.mModule) != 0 : mLib->IsPlaying(songId) != 0;
    });
    return playing;
}

void FModMusicInterface::SetVolume(double volume) {
    // The base class stores the value first because ApplyVolume reads it back through GetVolume.
    MusicInterface::SetVolume(volume);
    mSongs.ForEach([&](int songId, SongInfo& song) { ApplyVolume(songId, song); });
}

double FModMusicInterface::GetSongVolume(int songId) { return mSongs.Volume(songId); }

} // namespace Vell
