// The scene's side of its logic game: replacing, retiring and stepping it. A logic may replace itself, or have the
// scene reset under it, from a statement it runs; it is then deleted only after its own code has returned.
#include "game/minigames/MgLogicBase.h"
#include "game/script/Quest.h"

namespace Vell {

void Quest::SetLogic(c_MgLogicBase* logic) {
    RetireLogic();
    mLogicGame = logic;
}

void Quest::RetireLogic() {
    if (mLogicGame)
        mRetiredLogics.push_back(mLogicGame);
    mLogicGame = nullptr;
    if (mLogicRunning == 0)
        LogicFinished();
}

void Quest::LogicFinished() {
    if (mLogicRunning > 0)
        --mLogicRunning;
    if (mLogicRunning > 0)
        return;
    // A destructor may run statements that retire more; take the list first.
    while (!mRetiredLogics.empty()) {
        std::vector<c_MgLogicBase*> retired;
        retired.swap(mRetiredLogics);
        for (c_MgLogicBase* logic : retired)
            delete logic;
    }
}

void Quest::StepLogic(float step) {
    if (mLogicGame && mLogicGame->mAutoUpdate && !EvalCondition("PAUSE_CPP_LOGIC"))
        mLogicGame->Update(step);
}

} // namespace Vell
