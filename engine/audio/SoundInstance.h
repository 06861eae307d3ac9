#pragma once
// One playback of one loaded sound, handed out by the sound manager, which keeps owning it: a caller either plays it
// with releaseWhenDone and forgets it, or keeps it and calls Release when done (the pointer is invalid afterwards).

namespace Vell {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0; // 0..1
    virtual void SetBasePan(int pan) = 0;
    virtual void SetGroup(int group) = 0;
    virtual int GetGroup() = 0;
    // Playback rate relative to the sound's own, in semitones (not cumulative).
    virtual void AdjustPitch(double steps) = 0;
    virtual void SetVolume(double volume) = 0; // 0..1
    // Hundredths of a decibel, -10000 full left .. 10000 full right, added to the base pan.
    virtual void SetPan(int pan) = 0;
    // Plays from the start; with releaseWhenDone the instance releases itself once it has ended.
    virtual bool Play(bool looping, bool releaseWhenDone) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

} // namespace Vell
