// Movies in the places of scene objects: the current scene's object owns its movie widget, which stays outside the
// widget tree and is drawn by the scene. Where no movie player exists the widget shows only its background, and the
// movie counts as one that ended at once.
#include "engine/widgets/FlashWidget.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

namespace Vell {

bool GameApp::AddFlashMovie(int object, const std::string& file, const Rect& place, bool transparent) {
    Quest* quest = mCurrentQuest;
    if (!quest || object < 0 || object >= quest->mObjectCount) return false;
    QuestObject& o = quest->mObjects[static_cast<std::size_t>(object)];
    o.mFlash = std::make_unique<FlashWidget>(object, quest);
    o.mFlash->Resize(place.mX, place.mY, place.mWidth, place.mHeight);
    o.mFlash->mVisible = false;
    if (transparent) o.mFlash->mBackgroundColor = Color(254, 0, 0, 0);
    o.mFlash->LoadMovie(file);
    o.mFlash->RestartMovie();
    return true;
}

void GameApp::RestartFlashMovie(int object) {
    Quest* quest = mCurrentQuest;
    if (!quest || object < 0 || object >= quest->mObjectCount) return;
    if (FlashWidget* flash = quest->mObjects[static_cast<std::size_t>(object)].mFlash.get()) flash->RestartMovie();
}

} // namespace Vell
