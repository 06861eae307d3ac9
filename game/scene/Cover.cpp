/*
 * Runs a fade as a small state machine on the level and its speed: a nonzero speed shows the
 * widget and moves the level, and passing either end clamps it, stops the fade and, when asked to
 * report, posts the arrival.
 */
#include "game/scene/Cover.h"
#include "engine/graphics/Graphics.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

namespace Vell {

void Cover::Report(const char* name) {
    Quest* scene = mApp ? mApp->mCurrentQuest : mScene;
    if (mReport && scene) scene->Post(name);
}

void Cover::UpdateF(float /*step*/) {
    if (mSpeed == 0) return;
    SetVisible(true);
    mLevel += mSpeed;
    // Only passing an end stops the fade: at speed 5 from 0, the 51st update reaches 255 and the
    // 52nd, at 260, clamps and reports.
    if (mLevel < 0) {
        mLevel = 0;
        mSpeed = 0;
        SetVisible(false);
        Report("uncovered");
    } else if (mLevel > 255) {
        mLevel = 255;
        mSpeed = 0;
        Report("covered");
    }
    MarkDirty();
}

void Cover::Draw(Graphics* g) {
    g->SetColor(Color(0, 0, 0, static_cast<int>(mLevel)));
    g->SetColorizeImages(true);
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColorizeImages(false);
}

void Cover::MouseMove(int x, int y) {
    // The overlay lies over the scene; the lens must keep following the pointer under it.
    if (!mApp || !mApp->mMiniGames)
        return;
    if (mApp->mMiniGames->RunningHere(MiniGameKind::Loupe))
        mApp->mMiniGames->Game(MiniGameKind::Loupe)->MouseMove(x, y);
}

} // namespace Vell
