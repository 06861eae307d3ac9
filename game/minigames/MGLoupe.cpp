/*
 * Runs the magnifier: Start binds the scene's pictures and numbered objects, MouseMove places the
 * lens and has BuildLens compose it off screen, and the paint methods only draw the result.
 * MouseUp searches the picture around the click and rebuilds the lens when an object is found.
 * Positions are kept in picture pixels, while the lens, its mask and the hidden objects are in
 * enlarged pixels, so mScale converts between the two. mLens doubles as the sign that there is
 * something to show: without it no lens is built or drawn.
 */
#include "game/minigames/MGLoupe.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/GameInput.h"
#include "game/minigames/PointerImages.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

MGLoupe::MGLoupe(MiniGameSet& set) : MiniGame(set, MiniGameKind::Loupe) {}

// Defined here, where MemoryImage is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
MGLoupe::~MGLoupe() = default;

// The old targets and lens go first, so a start that fails below leaves neither behind.
void MGLoupe::Start() {
    mTargets.clear();
    mToFind = 0;
    mLens.reset();
    Quest* scene = BindScene();
    if (!scene)
        return;
    mPicture = ObjectImage(*scene, scene->find_obj("MG_BG"));
    mFrame = ObjectImage(*scene, scene->find_obj("MG_loupe_over"));
    mMask = ObjectImage(*scene, scene->find_obj("MG_loupe_mask"));
    const int hotX = scene->FindCounter("LOUPE_CURSOR_X"), hotY = scene->FindCounter("LOUPE_CURSOR_Y");
    mHotX = scene->mCounters[static_cast<size_t>(hotX)].mValue;
    mHotY = scene->mCounters[static_cast<size_t>(hotY)].mValue;
    mAlpha = 255;
    // Every lens size below divides by the scale or takes the mask's size: a set-up that would make that
    // meaningless stops here, as a script error.
    const char* fault = nullptr;
    // Written as a negation so that a NaN scale is refused too.
    if (!(mScale > 0))
        fault = "the lens scale must be above 0";
    else if (mLensWidth <= 0 || mLensHeight <= 0)
        fault = "the lens width and height must be above 0";
    else if (!mMask || mMask->GetWidth() <= 0 || mMask->GetHeight() <= 0)
        fault = "MG_loupe_mask needs a picture";
    else if (!mPicture)
        fault = "MG_BG needs a picture";
    // A restart can fail while the game is already running, so the running game is stopped here as
    // well.
    if (fault) {
        scene->ReportError(std::string("Loupe mini-game does not start: ") + fault);
        mPicture = mFrame = mMask = nullptr;
        if (IsRunning())
            Stop();
        return;
    }
    // The buffer takes the mask's size, not mLensWidth by mLensHeight, which only centre it on the
    // screen in Paint.
    mLens = NewClearPicture(mMask->GetWidth(), mMask->GetHeight());
    // Six name forms are tried for each number and the first one present decides the kind. The
    // numbers must run on without a gap: with objects 1, 2 and 4, the search ends at 3. Target j
    // therefore belongs to object number j + 1, which MouseUp relies on.
    for (int n = 1; n <= kMaxObjects; ++n) {
        static constexpr struct {
            const char* mForm;
            int mKind;
        } kForms[] = {{"MG_obj_%d", 0},   {"MG_obj_0%d", 0},   {"MG_obj_%d_b", 1},
                      {"MG_obj_0%d_b", 1}, {"MG_obj_%d_s", 2}, {"MG_obj_0%d_s", 2}};
        int object = 0, kind = 0;
        for (const auto& form : kForms) {
            object = scene->FindObjectQuiet(StrFormat(form.mForm, n));
            kind = form.mKind;
            if (object > 0)
                break;
        }
        if (object <= 0)
            break;
        mTargets.push_back({object, false, kind});
        if (kind == 0)
            ++mToFind;
    }
    MiniGame::Start();
    SetCursorKind(11);
}

void MGLoupe::Stop() {
    mLens.reset();
    MiniGame::Stop();
}

void MGLoupe::ForgetScene(const Quest* scene) {
    if (!scene || scene != Scene())
        return;
    mPicture = mFrame = mMask = nullptr;
    mTargets.clear();
    mToFind = 0;
    mLens.reset();
    MiniGame::ForgetScene(scene);
}

// The four edges multiply, so the lens fades faster in a corner. With the default edges, x = 5
// gives 0.5 in mid-height, and x = 5, y = 5 gives 0.25.
double MGLoupe::Fade(int x, int y) const {
    const auto band = [](int distance, int width) {
        // A band of 0 makes a hard edge: any positive distance gives 1, and the division is never
        // reached.
        return distance <= 0 ? 0.0 : (distance < width ? static_cast<double>(distance) / width : 1.0);
    };
    double d = band(x - mLeft.mAt, mLeft.mBand);
    d *= band(y - mTop.mAt, mTop.mBand);
    d *= band(mRight.mAt - x, mRight.mBand);
    d *= band(mBottom.mAt - y, mBottom.mBand);
    return d;
}

void MGLoupe::MouseMove(int x, int y) {
    PassMouseMoveToScene(x, y);
    // The raw position is kept apart from the clamped centre, because PointerOver must know when
    // the pointer is outside.
    mPointerX = x;
    mPointerY = y;
    const double d = Fade(x, y);
    mAlpha = TruncToInt(d * 255);
    SetCursorKind(d < 0.5 ? 0 : 11);
    if (!mLens || !(mScale > 0))
        return;
    const int w = mLens->mWidth, h = mLens->mHeight;
    // The centre stays half a visible part away from the screen's edges, so the lens does not look
    // past the picture area. A mask 90 wide at scale 3 shows 30 pixels, which keeps the centre at
    // least 15 from the left. If the part is wider than the screen, the left and top limits win.
    const int left = RoundToInt(w / (2 * mScale)), right = RoundToInt(kScreenRight - w / (2 * mScale));
    const int top = RoundToInt(h / (2 * mScale)), bottom = RoundToInt(kScreenBottom - h / (2 * mScale));
    mCentreX = std::max(left, std::min(x, right));
    mCentreY = std::max(top, std::min(y, bottom));
    BuildLens();
}

void MGLoupe::BuildLens() {
    Quest* scene = Scene();
    if (!mLens || !mPicture || !InItsScene())
        return;
    const int w = mLens->mWidth, h = mLens->mHeight;
    ClearPicture(*mLens);
    // The part of the picture under the lens: for a lens 90 wide at scale 3 and centre 100, it
    // starts at 85 and is 30 wide.
    const Rect part(TruncToInt(mCentreX - (w / 2) / mScale), TruncToInt(mCentreY - (h / 2) / mScale),
                    TruncToInt(w / mScale), TruncToInt(h / mScale));
    if (!StretchPart(*mLens, mPicture, part)) {
        Graphics g(mLens.get());
        g.DrawImageStretchedSrc(mPicture, Rect(0, 0, w, h), part);
    }
    // The lens's upper-left corner in enlarged pixels. In the same example it is 300 - 45 = 255,
    // so an object at picture x 90 (enlarged 270) appears 15 pixels into the lens. Object images
    // already have the enlarged size and are not stretched.
    const int originX = TruncToInt(mCentreX * mScale - w / 2), originY = TruncToInt(mCentreY * mScale - h / 2);
    for (const Target& t : mTargets) {
        const QuestObject& o = scene->mObjects[static_cast<size_t>(t.mObject)];
        auto* image = dynamic_cast<MemoryImage*>(o.mImage);
        if (!t.mFound && image)
            OverPart(*mLens, *image, -TruncToInt(mScale * o.mCorners[0].mX - originX),
                     -TruncToInt(mScale * o.mCorners[0].mY - originY));
    }
    // Must come last, so that the mask shapes the picture and the objects together.
    TakeAlpha(*mLens, mMask);
}

void MGLoupe::MouseDown(int x, int y, int button, int clickCount) { PassMouseDownToScene(x, y, button, clickCount); }

void MGLoupe::MouseUp(int x, int y, int button, int clickCount) {
    PassMouseUpToScene(*this, x, y, button, clickCount);
    Quest* scene = Scene();
    if (!InItsScene() || !mMask || !(mScale > 0))
        return;
    // The hot spot's distance from the middle of the mask, turned into picture pixels: hot spot 60
    // in a mask 90 wide at scale 3 moves the search by 5.
    const int ox = RoundToInt((mHotX - mMask->GetWidth() / 2) / mScale);
    const int oy = RoundToInt((mHotY - mMask->GetHeight() / 2) / mScale);
    // Point k lies mSpiralA * k pixels out at an angle of k * mSpiralB radians, so the click point
    // itself is tried first. The defaults reach 11.5 pixels. The search goes on after a hit, so
    // one click can find several objects.
    for (int k = 0; k < mSpiralN; ++k) {
        const int px = TruncToInt(std::sin(k * mSpiralB) * mSpiralA * k + x + ox);
        const int py = TruncToInt(std::cos(k * mSpiralB) * mSpiralA * k + y + oy);
        for (size_t j = 0; j < mTargets.size(); ++j) {
            Target& t = mTargets[j];
            if (t.mKind != 0 || t.mFound)
                continue;
            const QuestObject& o = scene->mObjects[static_cast<size_t>(t.mObject)];
            if (!o.mImage)
                continue;
            const double objX = o.mCorners[0].mX, objY = o.mCorners[0].mY;
            const int bx = TruncToInt(objX), by = TruncToInt(objY);
            // The image is in enlarged pixels, so its size is divided by the scale: 60 wide at
            // scale 3 covers 20 picture pixels. The bounds are strict on both sides.
            if (!(bx < px && px < bx + o.mImage->GetWidth() / mScale && by < py && py < by + o.mImage->GetHeight() / mScale))
                continue;
            // The point is scaled back to an image pixel, and one with alpha of 128 or less does
            // not count as a hit.
            if (AlphaAt(o.mImage, TruncToInt(mScale * (px - objX)), TruncToInt(mScale * (py - objY))) <= 128)
                continue;
            t.mFound = true;
            // Rebuilds the lens at its present place; mFound is already set, so the object
            // disappears from it.
            MouseMove(mCentreX, mCentreY);
            const int number = static_cast<int>(j) + 1;
            scene->Post(StrFormat("mg_loupe_obj_%d_found", number));
            // Numbers below 10 are posted in both spellings, such as obj_3 and obj_03, matching
            // the two ways of naming objects.
            if (number < 10)
                scene->Post(StrFormat("mg_loupe_obj_0%d_found", number));
            // mFound keeps a target from being counted twice, so the count passes 0 once.
            if (--mToFind == 0)
                scene->Post("mg_loupe_done");
        }
    }
}

bool MGLoupe::PointerOver() const {
    // The pointer starts at -1, so no lens is drawn before the first mouse move.
    return mPointerX >= 0 && mPointerY >= 0 && mPointerX < mWidth && mPointerY < mHeight;
}

void MGLoupe::Paint(Graphics* g) {
    if (mPicture)
        g->DrawImage(mPicture, 0, 0);
    if (!mLens || !PointerOver())
        return;
    // White leaves the colours alone, so only the fade in mAlpha acts; colorizing is switched off
    // again for whatever is drawn next.
    g->SetColor(Color(255, 255, 255, mAlpha));
    g->SetColorizeImages(true);
    g->DrawImage(mLens.get(), mCentreX - mLensWidth / 2, mCentreY - mLensHeight / 2);
    g->SetColorizeImages(false);
}

void MGLoupe::PaintOver(Graphics* g) { DrawWhiteOverlay(g); }

void MGLoupe::DrawWhiteOverlay(Graphics* g) {
    if (!mFrame || !mLens || !PointerOver())
        return;
    g->SetColor(Color(255, 255, 255, mAlpha));
    g->SetColorizeImages(true);
    // The frame's pixel at (mHotX, mHotY) falls on the lens centre.
    g->DrawImage(mFrame, mCentreX - mHotX, mCentreY - mHotY);
    g->SetColorizeImages(false);
}

} // namespace Vell
