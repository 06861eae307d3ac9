#pragma once
// Music by song id. This base class is the silent back end (no music option, or no library): it accepts every call
// and plays nothing; the library back ends derive from it. Volumes are 0..1; offsets are -1 for "where the song is",
// otherwise an order number for a tracker module or a byte position for a stream; speeds are volume change per
// Update call.
#include <cstddef>
#include <string>

namespace Vell {

// The music libraries take no song file larger than this (256 MiB), so the back ends read no more: a larger file is
// refused before any of it is read.
inline constexpr size_t kMaxMusicFileBytes = size_t(256) << 20;
// Why the back ends refuse a song file for its size ("it is N bytes, more than ..."), read through the archives; ""
// for a file within the cap or one that cannot be opened.
std::string MusicFileSizeRefusal(const std::string& fileName);

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    // False when the file cannot be loaded; an id that already has a song keeps it.
    virtual bool LoadMusic(int /*songId*/, const std::string& /*fileName*/) { return false; }
    virtual void PlayMusic(int /*songId*/, int /*offset*/ = 0, bool /*noLoop*/ = false) {}
    virtual void StopMusic(int /*songId*/) {}
    virtual void PauseMusic(int /*songId*/) {}
    virtual void ResumeMusic(int /*songId*/) {}
    virtual void StopAllMusic() {}
    virtual void UnloadMusic(int /*songId*/) {}
    virtual void UnloadAllMusic() {}
    virtual void PauseAllMusic() {}
    virtual void ResumeAllMusic() {}
    virtual void FadeIn(int /*songId*/, int /*offset*/ = -1, double /*speed*/ = 0.002, bool /*noLoop*/ = false) {}
    virtual void FadeOut(int /*songId*/, bool /*stopWhenFaded*/ = true, double /*speed*/ = 0.004) {}
    virtual void FadeOutAll(bool /*stopWhenFaded*/ = true, double /*speed*/ = 0.004) {}
    virtual void SetSongVolume(int /*songId*/, double /*volume*/) {}
    virtual void SetSongMaxVolume(int /*songId*/, double /*volume*/) {}
    virtual bool IsPlaying(int /*songId*/) { return false; }
    virtual void SetVolume(double volume) { mVolume = volume; }
    virtual void SetMusicAmplify(int /*songId*/, double /*amplify*/) {}
    // Called once per update.
    virtual void Update() {}
    // True while a fade moves some song's volume on each Update.
    virtual bool IsFading() { return false; }

    double GetVolume() const { return mVolume; }

protected:
    double mVolume = 1.0;
};

} // namespace Vell
