#include "game/minigames/MGFlashlight.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/PointerImages.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <algorithm>

namespace Vell {

namespace {

// A strip wider than tall holds square cels side by side.
void CutIntoCels(Image* image) {
    if (image && image->GetHeight() > 0 && image->GetWidth() > image->GetHeight()) {
        image->mNumCols = image->GetWidth() / image->GetHeight();
        image->mNumRows = 1;
    }
}

} // namespace

MGFlashlight::MGFlashlight(MiniGameSet& set) : MiniGame(set, MiniGameKind::Flashlight) {}

MGFlashlight::~MGFlashlight() = default;

void MGFlashlight::FreePictures() {
    mSpot.reset();
    mPicture.reset();
}

void MGFlashlight::Start() {
    FreePictures();
    mObjects.clear();
    mFound.clear();
    mHidden = 0;
    Quest* scene = BindScene();
    if (!scene)
        return;
    mDark = ObjectImage(*scene, scene->find_obj("MG_BG_dark"));
    mLight = ObjectImage(*scene, scene->find_obj("MG_BG_light"));
    mShape = ObjectImage(*scene, scene->find_obj("MG_flashlight"));
    mCover = ObjectImage(*scene, scene->find_obj("MG_flashlightover"));
    CutIntoCels(mCover);
    if (!mDark || !mLight || !mShape || mShape->GetWidth() <= 0 || mShape->GetHeight() <= 0) {
        // Without its pictures the game has nothing to show; the script has been told which object is missing.
        scene->ReportError("Flashlight mini-game does not start: it needs MG_BG_dark, MG_BG_light and MG_flashlight "
                           "with pictures");
        if (IsRunning())
            Stop();
        return;
    }
    mSpot = NewClearPicture(mShape->GetWidth(), mShape->GetHeight());
    mPicture = NewClearPicture(mWidth, mHeight);
    Graphics g(mPicture.get());
    for (int n = 1; n <= kMaxObjects; ++n) {
        const int object = scene->FindObjectQuiet(StrFormat("MG_obj_%d", n));
        if (object <= 0)
            break;
        mObjects.push_back(object);
        mFound.push_back(false);
        const QuestObject& o = scene->mObjects[static_cast<size_t>(object)];
        if (o.mImage)
            g.DrawImage(o.mImage, TruncToInt(o.mCorners[0].mX), TruncToInt(o.mCorners[0].mY));
    }
    // What was drawn through the Graphics must count in the picture's alpha when it is drawn from in turn.
    mPicture->MarkPixelsChanged();
    mHidden = static_cast<int>(mObjects.size());
    // An object numbered 0, or one past the first number missing, is drawn in the dark but can never be found; a
    // gap also ends the game at the objects before it.
    WarnUnboundNumbers(*scene, "MG_obj_", mHidden,
                       {"start_mg_flashlight", "objects", "object", "game", "it is never found"},
                       mHidden ? ": the game is won with the objects before it"
                               : ": the game has no object to find and is never won");
    // Where each object was copied, which a click is looked for in the box of where it stands: see CheckCopies.
    mCopies.clear();
    for (const int object : mObjects) {
        const QuestObject& o = scene->mObjects[static_cast<size_t>(object)];
        const bool boxless = std::all_of(std::begin(o.mCorners), std::end(o.mCorners),
                                         [](const QuestPoint& p) { return p.mX == 0 && p.mY == 0; });
        Copy copy{TruncToInt(o.mCorners[0].mX), TruncToInt(o.mCorners[0].mY), boxless, false};
        if (o.mImage)
            copy.mReach = PixelsFound(copy.mX, copy.mY, o.mImage->GetWidth(), o.mImage->GetHeight(), copy.mX, copy.mY);
        copy.mBoxX = copy.mX;
        copy.mBoxY = copy.mY;
        copy.mCovered = copy.mReach;
        mCopies.push_back(copy);
    }
    mStartPlace = scene->WarningPlace();
    mStartUpdate = scene->mUpdateCount;
    MiniGame::Start();
    SetCursorKind(11);
    int x = 0, y = 0;
    PointerPosition(*this, x, y);
    MouseMove(x, y);
}

void MGFlashlight::Stop() {
    FreePictures();
    MiniGame::Stop();
    // The game's scene gets a click at (0, 0) of its own, so that whatever it keeps pressed is let go; a scene
    // already left for another (a stop at a scene change) is not clicked behind the player's back.
    if (Quest* scene = Scene(); scene && scene->mVisible) {
        scene->MouseDown(0, 0, 0, 0);
        scene->MouseUp(0, 0, 0, 0);
    }
}

void MGFlashlight::ReloadCover(int object) {
    Quest* scene = Scene();
    if (!scene)
        return;
    mCover = ObjectImage(*scene, object);
    CutIntoCels(mCover);
}

int MGFlashlight::CelCount() const { return mCover ? std::max(1, mCover->mNumCols * mCover->mNumRows) : 1; }

// A position summed in steps of a tenth lands a hair below the whole number it stands for; the small allowance keeps
// each cel on screen for the intended number of steps.
int MGFlashlight::Cel() const { return TruncToInt(mAnim + 1e-9) % CelCount(); }

void MGFlashlight::MouseMove(int x, int y) {
    mPointerX = x;
    mPointerY = y;
    if (!mSpot || !mPicture)
        return;
    const int w = mSpot->mWidth, h = mSpot->mHeight;
    mLightX = std::clamp(x, w / 2, std::max(w / 2, kScreenRight - w / 2));
    mLightY = std::clamp(y, h / 2, std::max(h / 2, kScreenBottom - h / 2));
    const Rect part(mLightX - w / 2, mLightY - h / 2, w, h);
    if (!CopyPart(*mSpot, mLight, part.mX, part.mY)) {
        ClearPicture(*mSpot);
        Graphics g(mSpot.get());
        g.DrawImageSrc(mLight, 0, 0, part);
    }
    // The hidden objects over the lit part: composed here, the picture being the game's own and in memory.
    OverPart(*mSpot, *mPicture, part.mX, part.mY);
    TakeAlpha(*mSpot, mShape);
}

void MGFlashlight::Redraw(int x, int y, int width, int height) {
    Quest* scene = Scene();
    uint32_t* bits = mPicture->GetPixels();
    if (!scene || !bits)
        return;
    const Rect box = Rect(x, y, width, height).Intersection(Rect(0, 0, mPicture->mWidth, mPicture->mHeight));
    for (int v = box.mY; v < box.mY + box.mHeight; ++v)
        std::fill(bits + static_cast<size_t>(v) * static_cast<size_t>(mPicture->mWidth) + static_cast<size_t>(box.mX),
                  bits + static_cast<size_t>(v) * static_cast<size_t>(mPicture->mWidth) +
                      static_cast<size_t>(box.mX + box.mWidth),
                  0u);
    mPicture->MarkPixelsChanged();
    Graphics g(mPicture.get());
    g.ClipRect(box.mX, box.mY, box.mWidth, box.mHeight);
    for (size_t i = 0; i < mObjects.size(); ++i) {
        const QuestObject& o = scene->mObjects[static_cast<size_t>(mObjects[i])];
        if (!mFound[i] && o.mImage)
            g.DrawImage(o.mImage, TruncToInt(o.mCorners[0].mX), TruncToInt(o.mCorners[0].mY));
    }
    mPicture->MarkPixelsChanged();
}

void MGFlashlight::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) {
    Quest* scene = Scene();
    if (!scene || !mPicture)
        return;
    for (size_t i = 0; i < mObjects.size(); ++i) {
        if (mFound[i])
            continue;
        const QuestObject& o = scene->mObjects[static_cast<size_t>(mObjects[i])];
        if (!o.mImage)
            continue;
        const int cx = TruncToInt(o.mCorners[0].mX), cy = TruncToInt(o.mCorners[0].mY);
        const int w = o.mImage->GetWidth(), h = o.mImage->GetHeight();
        if (!(cx < x && x < cx + w && cy < y && y < cy + h) || AlphaAt(mPicture.get(), x, y) < kHitAlpha)
            continue;
        mFound[i] = true;
        Redraw(cx, cy, w, h);
        scene->Post(StrFormat("mg_flashlight_obj_%d_found", static_cast<int>(i) + 1));
        if (--mHidden == 0)
            scene->Post("mg_flashlight_done");
        MouseMove(mLightX, mLightY);
        // One find per click: an object that was under this one is found by the next click.
        return;
    }
}

int MGFlashlight::PixelsFound(int copyX, int copyY, int width, int height, int boxX, int boxY) const {
    // As the click test has it: strictly inside the box, on a pixel of the picture opaque enough.
    const int left = std::max({copyX, boxX + 1, 0});
    const int right = std::min({copyX + width, boxX + width, mPicture->mWidth});
    const int top = std::max({copyY, boxY + 1, 0});
    const int bottom = std::min({copyY + height, boxY + height, mPicture->mHeight});
    int found = 0;
    for (int v = top; v < bottom; ++v)
        for (int u = left; u < right; ++u)
            found += AlphaAt(mPicture.get(), u, v) >= kHitAlpha;
    return found;
}

void MGFlashlight::CheckCopies(Quest& scene) {
    for (size_t i = 0; i < mObjects.size(); ++i) {
        Copy& copy = mCopies[i];
        const QuestObject& o = scene.mObjects[static_cast<size_t>(mObjects[i])];
        if (mFound[i] || copy.mTold || !o.mImage || copy.mReach == 0)
            continue;
        const int x = TruncToInt(o.mCorners[0].mX), y = TruncToInt(o.mCorners[0].mY);
        if (x != copy.mBoxX || y != copy.mBoxY) {
            copy.mBoxX = x;
            copy.mBoxY = y;
            copy.mCovered = PixelsFound(copy.mX, copy.mY, o.mImage->GetWidth(), o.mImage->GetHeight(), x, y);
        }
        if (copy.mCovered * 2 >= copy.mReach)
            continue;
        copy.mTold = true;
        // The statement that moved it last, or its parent.
        const Quest::ObjectMove* mover = nullptr;
        for (int k = mObjects[i], depth = 0; k > 0 && k < scene.mObjectCount && depth < 16; ++depth) {
            const auto noted = scene.mObjectMoves.find(k);
            if (noted != scene.mObjectMoves.end() && (!mover || noted->second.mSerial > mover->mSerial))
                mover = &noted->second;
            const int parent = scene.mObjects[static_cast<size_t>(k)].mParent;
            k = parent == k ? 0 : parent;
        }
        const std::string by = mover ? StrFormat("%s at %s", mover->mStatement.c_str(), mover->mPlace.c_str()) : "";
        const std::string part = StrFormat("a click finds it on only %d of its %d pixels", copy.mCovered, copy.mReach);
        // The scene computes an object's box in the update after the pass that loads or moves it: an object started
        // on before (from init.scr, or in game.scr's first pass) has none yet, and one moved in the pass that starts
        // the game (before the start or after it) still has the box of its old place. One still on its way, or
        // moved later, leaves its copy behind all the same.
        const bool atRest = o.mX == o.mSlideTargetX && o.mY == o.mSlideTargetY && !o.mPathActive;
        const char* name = o.mName.c_str();
        if (copy.mBoxless)
            scene.ReportWarningAt(mStartPlace,
                                  StrFormat("Warning: 'start_mg_flashlight' runs before the scene's update has placed "
                                            "%s: the game copies it at the screen's top-left corner, and %s where it "
                                            "stands: start the game once the scene is ready",
                                            name, copy.mCovered ? part.c_str() : "no click ever finds it"));
        else if (atRest && scene.mUpdateCount == mStartUpdate)
            scene.ReportWarningAt(
                mStartPlace,
                StrFormat("Warning: 'start_mg_flashlight' runs before the scene's update has moved the box of %s to "
                          "where %s: the game copies it at %d, %d, its old place, and %s: start the game in a later "
                          "pass than the move",
                          name, mover ? (by + " put it").c_str() : "it stands", copy.mX, copy.mY,
                          (copy.mCovered ? StrFormat("%s, where its box at %d, %d covers the copy", part.c_str(), x, y)
                                         : StrFormat("no click ever finds it there or at %d, %d", x, y))
                              .c_str()));
        else
            scene.ReportWarningAt(
                mStartPlace,
                StrFormat("Warning: %s moves while the flashlight game runs%s: 'start_mg_flashlight' copied it at %d, "
                          "%d, its box is at %d, %d now, and %s: start the game once it has come to rest, and move it "
                          "no more",
                          name, mover ? (", by " + by).c_str() : "", copy.mX, copy.mY, x, y,
                          copy.mCovered ? (part + ", where that box still covers the copy").c_str()
                                        : "no click on its copy finds it"));
    }
}

void MGFlashlight::StepF(float /*step*/) {
    if (Quest* scene = Scene())
        CheckCopies(*scene);
    mAnim += mSpeed;
    const int cels = CelCount();
    if (mAnim > cels)
        mAnim -= cels;
}

void MGFlashlight::Paint(Graphics* g) {
    if (mPointerX >= 0 && mPointerY >= 0 && mPointerX < mWidth && mPointerY < mHeight)
        SetCursorKind(11);
    if (mDark)
        g->DrawImage(mDark, 0, 0);
    if (mSpot)
        g->DrawImage(mSpot.get(), mLightX - mSpot->mWidth / 2, mLightY - mSpot->mHeight / 2);
    if (mCover) {
        const int cels = CelCount();
        g->DrawImageCel(mCover, mLightX - (mCover->GetWidth() / 2) / cels, mLightY - mCover->GetHeight() / 2,
                        Cel());
    }
}

} // namespace Vell
