/*
 * Each step mirrors the pointer by half the game's width and blends between the two points by
 * mFade, which is also the alpha of the copy. SecondPointer hands out the point of the last step,
 * whatever coordinates it is asked about.
 */
#include "game/minigames/MGCompare.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "game/minigames/PointerImages.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <algorithm>

namespace Vell {

namespace {

constexpr int kHalfLine = 400;
constexpr int kScreenHeight = 600;

} // namespace

void MGCompare::Start() {
    MiniGame::Start();
    mFade = 0;
}

bool MGCompare::SecondPointer(int /*x*/, int /*y*/, int& sx, int& sy) const {
    sx = mSecondX;
    sy = mSecondY;
    return true;
}

void MGCompare::StepF(float step) {
    int x = 0, y = 0;
    PointerPosition(*this, x, y);
    mRealX = x;
    mRealY = y;
    mSecondY = y;
    // While muted the second point lies on the real one; mFade keeps its value and goes on from
    // there afterwards.
    if (IsMuted()) {
        mSecondX = x;
        return;
    }
    const int half = mWidth / 2;
    const int other = x < kHalfLine ? x + half : x - half;
    if (y > kScreenHeight - mMargin) {
        if (mFade > 0)
            mFade = std::max(0.0, mFade - step * kFadeRate);
    } else if (mFade < 1) {
        mFade = std::min(1.0, mFade + step * kFadeRate);
    }
    // With a width of 800 and x 100, other is 500; a fade of 0.5 gives 300, a fade of 0 the real
    // x.
    mSecondX = TruncToInt((other - x) * mFade + x);
}

void MGCompare::Paint(Graphics* g) {
    Image* copy = mCursorCopy ? mCursorCopy : (mApp ? mApp->mResources.mCursorCopy : nullptr);
    if (!copy)
        return;
    g->SetColor(Color(255, 255, 255, TruncToInt(mFade * 255)));
    g->SetColorizeImages(true);
    g->DrawImage(copy, mSecondX - copy->GetWidth() / 2, mSecondY - copy->GetHeight() / 2);
    g->SetColorizeImages(false);
}

} // namespace Vell
