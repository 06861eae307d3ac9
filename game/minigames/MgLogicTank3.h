#pragma once
// Repeat the sequence, over 11 switches in 3 phases: the game plays a random sequence of switches, one per step, and
// the player clicks the same switches in the same order. A wrong switch draws new sequences for every phase and
// starts again at phase 1. The game only decides: the script shows each switch, tells the game which one was
// clicked and steps it, so each step does exactly one thing.
#include "game/minigames/MgLogicBase.h"

namespace Vell {

class c_MgLogicTank3 : public c_MgLogicBase {
public:
    static constexpr int kPhases = 3;
    static constexpr int kSwitches = 11;
    // The phase after the third: the game waits there for the script to end it or to start it anew.
    static constexpr int kFinished = kPhases;

    void Init() override;
    void DoUpdateF(float step) override;
    // New sequences for all phases: each draws its switches without repetition.
    virtual void BuildSequences();

    int mSequences[kPhases][kSwitches] = {};
    int mPhase = 0;  // 0 to 2; -1 after a failure; kFinished after the third phase
    int mPosition = 0;
    int mRepeated = 0;
    int mState = 0;  // 0 playing the sequence, 1 the player repeats it
    int mLengths[kPhases] = {};

private:
    void StepPlaying();
    void StepRepeating();
};

} // namespace Vell
