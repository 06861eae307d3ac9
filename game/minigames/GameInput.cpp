/*
 * Reads the pointer and buttons from state the input queue has already fed, and forwards a game's
 * releases and drags to the current scene, if there is one.
 */
#include "game/minigames/GameInput.h"

#include "engine/widgets/WidgetManager.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"

namespace Vell {

void PolledPointer(const Quest& scene, int& x, int& y) {
    if (scene.mWidgetManager) {
        x = scene.mWidgetManager->mLastMouseX;
        y = scene.mWidgetManager->mLastMouseY;
    } else {
        x = scene.mMouseX;
        y = scene.mMouseY;
    }
}

bool PolledButton(Quest& scene, int button) { return scene.mHost && scene.mHost->IsMouseButtonDown(button); }

void PassMouseUpToScene(MiniGame& game, int x, int y, int button, int clickCount) {
    // While mRouting is set, the scene handles the event itself afterwards; forwarding it too
    // would handle it twice.
    if (game.mSet->mRouting)
        return;
    if (Quest* scene = game.Scene())
        scene->MouseUp(x, y, button, clickCount);
}

void PassMouseDragToScene(MiniGame& game, int x, int y) {
    if (game.mSet->mRouting)
        return;
    if (Quest* scene = game.Scene())
        scene->MouseDrag(x, y);
}

} // namespace Vell
