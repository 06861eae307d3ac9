#pragma once
// What the library music back ends keep alike per song id: the song's volume and its fade, and the table of songs,
// which the loading thread fills while the main loop plays, fades and updates them, so every use holds its lock.
#include <map>
#include <memory>
#include <mutex>

namespace Vell {

// A process-wide music library object shared by reference count: made by the first Acquire, deleted with the last
// Release (never at process exit, when a sound thread may still be mixing through it).
template <typename Library> class SharedMusicLibrary {
public:
    // `load` () -> std::unique_ptr<Library>, run only when there is no object yet; null when it fails.
    template <typename Load> Library* Acquire(Load&& load) {
        std::lock_guard lock(mMutex);
        if (!mLibrary) mLibrary = load().release();
        if (!mLibrary) return nullptr;
        ++mRefs;
        return mLibrary;
    }
    void Release() {
        std::lock_guard lock(mMutex);
        if (!mLibrary || --mRefs > 0) return;
        delete mLibrary;
        mLibrary = nullptr;
    }

private:
    std::mutex mMutex;
    Library* mLibrary = nullptr;
    int mRefs = 0;
};

struct SongFade {
    double mVolume = 0.0;
    double mVolumeStep = 0.0; // change per update; 0 = no fade
    double mVolumeCap = 1.0;
    bool mStopWhenFaded = false;

    void StartFadeOut(double speed, bool stopWhenFaded) {
        mVolumeStep = -speed;
        mStopWhenFaded = stopWhenFaded;
    }

    enum class Step { None, Changed, Stop };
    // One update of a fade: the volume moves by its step and is held at the cap or at 0, where the fade ends; Stop
    // when it crossed 0 with stop-when-faded set (the caller stops the song, then applies the volume as for Changed).
    Step Advance() {
        if (mVolumeStep == 0) return Step::None;
        mVolume += mVolumeStep;
        if (mVolume > mVolumeCap) {
            mVolume = mVolumeCap;
            mVolumeStep = 0;
        } else if (mVolume < 0) {
            mVolume = 0;
            mVolumeStep = 0;
            if (mStopWhenFaded) return Step::Stop;
        }
        return Step::Changed;
    }
};

template <typename Song> class SongTable {
public:
    // Runs fn on the song under the id while holding the table; nothing when there is none. Returns whether there was.
    template <typename Fn> bool With(int songId, Fn&& fn) {
        std::lock_guard lock(mMutex);
        const auto it = mSongs.find(songId);
        if (it == mSongs.end()) return false;
        fn(it->second);
        return true;
    }
    template <typename Fn> void ForEach(Fn&& fn) {
        std::lock_guard lock(mMutex);
        for (auto& [id, song] : mSongs) fn(id, song);
    }
    // One update of every song's fade: stop(id, song) when it faded out with stop-when-faded set, then apply(id, song)
    // for every song whose volume moved.
    template <typename StopFn, typename ApplyFn> void UpdateFades(StopFn&& stop, ApplyFn&& apply) {
        ForEach([&](int songId, Song& song) {
            const SongFade::Step step = song.Advance();
            if (step == SongFade::Step::None) return;
            if (step == SongFade::Step::Stop) stop(songId, song);
            apply(songId, song);
        });
    }
    bool AnyFading() {
        std::lock_guard lock(mMutex);
        for (const auto& [id, song] : mSongs)
            if (song.mVolumeStep != 0) return true;
        return false;
    }
    bool Contains(int songId) {
        std::lock_guard lock(mMutex);
        return mSongs.count(songId) != 0;
    }
    // False, leaving the table as it was, when the id already has a song.
    bool Insert(int songId, const Song& song) {
        std::lock_guard lock(mMutex);
        return mSongs.emplace(songId, song).second;
    }
    template <typename Fn> void Erase(int songId, Fn&& beforeErase) {
        std::lock_guard lock(mMutex);
        const auto it = mSongs.find(songId);
        if (it == mSongs.end()) return;
        beforeErase(it->second);
        mSongs.erase(it);
    }
    // Runs fn on every song, then empties the table.
    template <typename Fn> void Clear(Fn&& fn) {
        std::lock_guard lock(mMutex);
        for (auto& [id, song] : mSongs) fn(song);
        mSongs.clear();
    }
    double Volume(int songId) {
        std::lock_guard lock(mMutex);
        const auto it = mSongs.find(songId);
        return it == mSongs.end() ? 0.0 : it->second.mVolume;
    }

private:
    std::mutex mMutex;
    std::map<int, Song> mSongs;
};

} // namespace Vell
