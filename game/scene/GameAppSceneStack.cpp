// The stack of up to 32 scenes: opening a scene above the current one, returning to a parent, closing the rest.
#include "engine/audio/MusicInterface.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

namespace Vell {

void GameApp::DiscardQuest(Quest* quest) {
    if (!quest) return;
    quest->StopAllSounds(false);
    quest->UnloadScene();
    for (Quest*& slot : mQuests) {
        if (slot == quest) slot = nullptr;
        else if (slot && slot->mParentQuest == quest) slot->mParentQuest = nullptr;
    }
    if (WidgetManager* manager = GetWidgetManager()) manager->RemoveWidget(quest);
    DeferWidgetDeletion(quest);
}

int GameApp::OpenQuest(const std::string& sceneName) {
    int slot = -1;
    for (int i = 0; i < kMaxQuests && slot < 0; ++i) {
        Quest* scene = mQuests[static_cast<size_t>(i)];
        // A scene that has been left waits for the end of its own update to go; its slot is not taken from it.
        if (!scene) slot = i;
        else if (scene == mCurrentQuest || scene->mLeftScene) continue;
        else if (i > mCurrentQuestIndex || scene->mSceneName == sceneName) {
            DiscardQuest(scene);
            slot = i;
        }
    }
    if (slot < 0) return -1;
    Quest* previous = mCurrentQuest;
    const int previousIndex = mCurrentQuestIndex;
    if (previous) previous->SetVisible(false);
    const int cursorKind = GetCursorKind();
    SetCursorKind(CURSOR_WAIT);
    mCurrentQuestIndex = slot;
    Quest* quest = MakeQuest(slot);
    mQuests[static_cast<size_t>(slot)] = quest;
    mCurrentQuest = quest;
    quest->ResetScene();
    WidgetManager* manager = GetWidgetManager();
    if (manager) manager->AddWidget(quest);
    quest->mSceneName = sceneName;
    if (!quest->LoadScene(previous, sceneName)) {
        // A scene that did not load is not kept: the player stays, visibly, where they were.
        DiscardQuest(quest);
        mCurrentQuest = previous;
        mCurrentQuestIndex = previousIndex;
        if (previous) {
            previous->SetVisible(true);
            if (manager) manager->SetFocus(previous);
        }
        SetCursorKind(cursorKind);
        return -2;
    }
    quest->Resize(0, 0, mWidth, mHeight);
    if (previous) previous->PauseAllSounds();
    quest->SetVisible(true);
    if (manager) {
        manager->SetFocus(quest);
        if (previous) manager->PutBehind(quest, previous);
    }
    return 0;
}

bool GameApp::ReturnToParentQuest() {
    Quest* child = mCurrentQuest;
    Quest* parent = child ? child->mParentQuest : nullptr;
    if (!parent) return false;
    child->SetVisible(false);
    child->PauseAllSounds();
    if (MusicInterface* music = GetMusicInterface()) {
        music->FadeOutAll(true, 0.004);
        music->FadeIn(parent->mMusicTrack, -1, 0.002, false);
    }
    parent->ReturnedTo(*child);
    mCurrentQuest = parent;
    mCurrentQuestIndex = parent->mStackIndex;
    if (WidgetManager* manager = GetWidgetManager()) manager->SetFocus(parent);
    return true;
}

void GameApp::CloseOtherQuests() {
    for (int i = 1; i < kMaxQuests; ++i) {
        Quest* scene = mQuests[static_cast<size_t>(i)];
        if (scene && scene != mCurrentQuest && !scene->mLeftScene) DiscardQuest(scene);
    }
}

} // namespace Vell
