#pragma once
// A playing (or ready to play) sound, handed out by the sound manager.

namespace Vell {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void SetPan(int pan) = 0;
    virtual void SetVolume(double volume) = 0;  // 0..1
    // Starts playing; with releaseWhenDone the instance frees itself when it ends.
    virtual bool Play(bool looping, bool releaseWhenDone) = 0;
    virtual bool IsPlaying() = 0;
    virtual void Release() = 0;
};

} // namespace Vell
