/*
 * Runs a repeat-the-sequence game as a two-state machine that advances by one action per update.
 * Init reads the phase lengths, draws the sequences and opens phase 0; after that DoUpdateF hands
 * each step to StepPlaying or StepRepeating, which switch mState between them. Switches are stored
 * from 0 but reach the script counted from 1, so stored 4 is shown, and expected back, as 5. Init
 * must run before the first step, as it fills mLengths and mSequences.
 */
#include "game/minigames/MgLogicTank3.h"

#include "engine/foundation/Common.h"
#include "game/script/Quest.h"

#include <vector>

namespace Vell {

namespace {

const char* const kLengthCounters[] = {"03_PH1_NUM_SEQ", "03_PH2_NUM_SEQ", "03_PH3_NUM_SEQ"};

} // namespace

void c_MgLogicTank3::Init() {
    for (int p = 0; p < kPhases; ++p) {
        int length = GetCounter(kLengthCounters[p]);
        // A phase draws its switches without repetition from eleven: a longer one would draw from nothing.
        if (length < 0 || length > kSwitches) {
            mQuest->ReportError(StrFormat("%s must be 0 to %d, found %d", kLengthCounters[p], kSwitches, length));
            length = length < 0 ? 0 : kSwitches;
        }
        mLengths[p] = length;
    }
    BuildSequences();
    mState = 0;
    mPhase = 0;
    SetCounter("03_CURRENT_PHASE_cpp", 1);
    mPosition = 0;
    mRepeated = 0;
    AddNote("03_PLAYING_SW_cpp");
}

void c_MgLogicTank3::BuildSequences() {
    for (int p = 0; p < kPhases; ++p) {
        std::vector<int> left;
        for (int s = 0; s < kSwitches; ++s)
            left.push_back(s);
        for (int j = 0; j < mLengths[p]; ++j) {
            int b = 0;
            // The range shrinks with the list: the third draw of a phase picks among 9 switches.
            DrawRandom(static_cast<int>(left.size()), "a switch of the sequence", b);
            mSequences[p][j] = left[static_cast<size_t>(b)];
            left.erase(left.begin() + b);
        }
    }
}

void c_MgLogicTank3::StepPlaying() {
    if (mPosition == mLengths[mPhase]) {
        mState = 1;
        Run("forget 03_PLAYING_SW_cpp");
        AddNote("03_REPEATING_SW_cpp");
        mRepeated = 0;
        return;
    }
    Post("03_SW_MUST_PLAY_cpp");
    SetCounter("03_PLAY_THIS_SW_cpp", mSequences[mPhase][mPosition] + 1);
    ++mPosition;
}

void c_MgLogicTank3::StepRepeating() {
    // The test for -1 comes first so that mLengths is not indexed with it. A phase of length 0
    // passes through here without a click.
    if (mPhase == -1 || mRepeated == mLengths[mPhase]) {
        mState = 0;
        Run("forget 03_REPEATING_SW_cpp");
        mPosition = 0;
        mPhase = mPhase == -1 ? 0 : mPhase + 1;
        SetCounter("03_CURRENT_PHASE_cpp", mPhase + 1);
        // There is no fourth phase to play: the game rests until the script ends it.
        if (mPhase != kFinished)
            AddNote("03_PLAYING_SW_cpp");
        return;
    }
    if (!mQuest->EvalCondition("03_USER_CLICKED_SW"))
        return;
    // Forgotten before the click is judged, so that one click is not counted again at the next
    // step.
    Run("forget 03_USER_CLICKED_SW");
    const int clicked = GetCounter("03_THIS_SW_CLICKED");
    if (clicked == mSequences[mPhase][mRepeated] + 1) {
        ++mRepeated;
        Post(mRepeated == mLengths[mPhase] ? "03_REPEATING_SUCCESS_cpp" : "03_URSER_CLICKED_RIGHT_cpp");
    } else {
        Post("03_REPEATING_FAILED_cpp");
        BuildSequences();
        // The next step turns -1 into phase 0 and sets the phase counter back to 1.
        mPhase = -1;
    }
}

void c_MgLogicTank3::DoUpdateF(float /*step*/) {
    // mPhase is 3 here, one past the end of mLengths and mSequences, so neither step function may
    // run.
    if (mPhase == kFinished)
        return;
    if (mState == 0)
        StepPlaying();
    else
        StepRepeating();
}

} // namespace Vell
