// What the developer tools of the scenes ask of the game application. Nothing here acts unless the configuration
// switched the debug mode on: a shipped game never writes the clipboard or reads its configuration again.
#include "engine/widgets/WidgetManager.h"
#include "game/scene/GameApp.h"

namespace Vell {

bool GameApp::IsKeyDown(int key) {
    const WidgetManager* manager = GetWidgetManager();
    return manager && key >= 0 && key < static_cast<int>(manager->mKeyDown.size()) &&
           manager->mKeyDown[static_cast<size_t>(key)];
}

void GameApp::WriteClipboard(const std::string& text) {
    if (mConfig.mDebugMode)
        CopyToClipboard(text);
}

bool GameApp::ReloadConfig() { return mConfig.mDebugMode && LoadConfig(); }

} // namespace Vell
