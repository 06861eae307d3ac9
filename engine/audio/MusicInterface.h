#pragma once
// Music by song id. This base class is the silent back end (no music option, or no library): it accepts every call
// and plays nothing; the library back ends derive from it.
#include <string>

namespace Vell {

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    // False when the file cannot be loaded; the silent back end loads nothing.
    virtual bool LoadMusic(int /*songId*/, const std::string& /*fileName*/) { return false; }
    virtual void UnloadMusic(int /*songId*/) {}
    // offset -1 = from the start; speed is the volume step per update.
    virtual void FadeIn(int /*songId*/, int /*offset*/, double /*speed*/, bool /*noLoop*/) {}
    virtual void FadeOutAll(bool /*stopWhenFaded*/, double /*speed*/) {}
    virtual void SetVolume(double volume) { mVolume = volume; }
    virtual void StopAllMusic() {}
    // Called once per update.
    virtual void Update() {}

    double GetVolume() const { return mVolume; }

protected:
    double mVolume = 1.0;
};

} // namespace Vell
