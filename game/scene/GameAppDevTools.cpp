// What the developer tools of the scenes ask of the game application. Nothing here acts unless the configuration
// switched the debug mode on: a shipped game never writes the clipboard or reads its configuration again.
#include "engine/graphics/SysFont.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/DevWindows.h"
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

Font* GameApp::DeveloperFont() {
    if (!mDeveloperFont)
        mDeveloperFont = std::make_unique<SysFont>(kDevWindowFace, kDevWindowPoints);
    // A machine without any face to stand in draws with the game's own font.
    return mDeveloperFont->GetHeight() > 0 ? mDeveloperFont.get() : GetFont(FONT_DEFAULT);
}

void GameApp::ShowTextWindow(const std::string& text, const std::string& caption) {
    WidgetManager* manager = GetWidgetManager();
    if (!manager) {
        QuestHost::ShowTextWindow(text, caption);
        return;
    }
    auto* window = new TextWindow(caption, text, DeveloperFont());
    // The window opens over most of the screen; it can be moved and resized from there.
    window->Resize(32, 32, manager->mWidth - 64, manager->mHeight - 64);
    RunDevDialog(*this, window, window);
}

} // namespace Vell
