// The scene's tables: construction, destruction and the small records. Objects are made in QuestObjects.cpp, images
// in QuestImages.cpp.
#include "engine/widgets/FlashWidget.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleSystem.h"
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/GameApp.h"
#include "game/scene/WInput.h"
#include "game/script/Quest.h"
#include <climits>
#include <cmath>

namespace Vell {

Quest::Quest(GameApp* app, int stackIndex, QuestHost* host) : mApp(app), mHost(host) {
    if (!mHost) mHost = app;
    if (!mHost) {
        mOwnHost = std::make_unique<StandaloneQuestHost>();
        mHost = mOwnHost.get();
    }
    mObjectCount = 0;
    mObjectMap.clear();
    MakeObject(std::string(), "NULL_OBJ", false, false);
    mStackIndex = stackIndex;
    mScratch.assign(65535, ' ');
    mStringMap.clear();
    SetString("NULL_STR", "NULL_STR");
    mItString = -1;
    mItObject = -1;
    for (std::string& word : mWords) word.reserve(128);
    mTeSk = std::make_unique<TeSk>();
}

Quest::~Quest() {
    DeleteEditorList();
    for (int k = 0; k < kLoggedCounters; ++k) mHost->LogLine(StrFormat("%d -- %d", k, mCommandUsage[k]));
    mLogicRunning = 0;
    // A scene deleted without being discarded first must not leave its sounds playing nor keep what it loaded
    // (particle systems, Flash movies, images).
    StopAllSounds(false);
    UnloadScene();
    if (mMiniGames)
        mMiniGames->ForgetScene(this);
    delete mInput;
}

void Quest::ResetScene() {
    ResetRuntimeState();
    RetireLogic();
    if (mMiniGames)
        mMiniGames->ForgetScene(this);
    mTeSk->Reset(this);
    mInventoryShown = true;
}

void QuestCounter::SetValue(double value) {
    mDouble = value;
    mValue = TruncToInt(value);
}

double Clamp(double value, double lo, double hi) { return value < lo ? lo : (value > hi ? hi : value); }

int RoundToInt(double value) { return TruncToInt(std::nearbyint(value)); }

int TruncToInt(double value) {
    // The negated test keeps NaN out as well.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<int>(value);
}

bool StringsEqual(const std::string& a, const std::string& b) { return a == b; }

} // namespace Vell
