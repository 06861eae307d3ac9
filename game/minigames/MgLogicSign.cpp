/*
 * Turns pointer movement into brush marks on a private picture and has each finished drawing
 * judged, pattern by pattern. Init reads the configurations, looks up the scene objects and swaps
 * the zone's picture for the drawing surface; the destructor swaps it back. DoUpdateF then runs a
 * small state machine: announce a pattern, wait for a press, draw while the button is held, judge
 * after release. DrawStroke and Judge both work in the zone's own coordinates and share mSurface
 * and mCurrent, so the surface may be wiped only after judging.
 */
#include "game/minigames/MgLogicSign.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/PointerImages.h"
#include "game/scene/GameApp.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <map>

namespace Vell {

namespace {

constexpr int kHiddenCursor = 11;
constexpr int kPointerCursor = 1;

// Each live drawing surface with the picture its zone showed before. A new sign logic is made before the one it
// replaces goes, so it may find the older one's surface in the zone: the zone's own picture is the older one's.
std::map<const Image*, Image*>& ZoneOwnImages() {
    static std::map<const Image*, Image*> images;
    return images;
}

} // namespace

c_MgLogicSign::c_MgLogicSign() = default;

c_MgLogicSign::~c_MgLogicSign() {
    // Without a surface there is no entry in the map and no zone was changed, so there is nothing
    // to undo.
    if (!mSurface)
        return;
    ZoneOwnImages().erase(mSurface);
    // The scene keeps DRAW_ZONE; it must not go on showing a picture that goes with this logic.
    if (mQuest && mZone > 0 && mZone < mQuest->mObjectCount) {
        QuestObject& zone = mQuest->mObjects[static_cast<size_t>(mZone)];
        // If a newer logic has already put its own surface here, the zone is left alone; restoring
        // now would hide that logic's drawing.
        if (zone.mImage == mSurface)
            zone.mImage = mZoneOwnImage;
    }
}

void c_MgLogicSign::Init() {
    Quest& q = *mQuest;
    mPenSpotX = GetCounter("CURSOR_PEN_SPOT_X");
    mPenSpotY = GetCounter("CURSOR_PEN_SPOT_Y");
    // Read for the set-up the scene declares; no rule of the drawing depends on them.
    for (const char* name : {"N_MOUSE_PNTS_TO_CREATE_PATH", "L_BETWEEN_2_POINTS_TO_SAVE_EM", "CURVE_PNT_RAND_ZONE_X",
                             "CURVE_PNT_RAND_ZONE_Y", "MOUSE_CURVE_MOVE_SPEED", "BIG_DOT_RESETS_PATH_ON_FAIL"})
        GetCounter(name);
    GetStringVar("$MOUSE_CURVE_TYPE");

    mConfigs.clear();
    for (int n = 1;; ++n) {
        const std::string name = StrFormat("$PAT_%.2d_CFG", n);
        if (q.FindStringQuiet(name) < 0)
            break;
        SignConfig config;
        std::string error;
        const std::string text = GetListVar(name);
        const auto toInt = [&q](const std::string& word) {
            int value = 0;
            q.ArgToInt(word, value);
            return value;
        };
        if (!ParseSignConfig(text, toInt, config, error)) {
            // A pattern without a readable configuration is not played, nor any after it.
            q.ReportError(StrFormat("%s: %s", name.c_str(), error.c_str()));
            // Stopping here keeps the lists in step: mConfigs[i] must belong to mPatterns[i],
            // since mCurrent indexes both. Skipping a bad entry would shift the later ones onto
            // the wrong patterns.
            break;
        }
        mConfigs.push_back(config);
    }

    mPen = q.find_obj("CURSOR_PEN");
    mWindow = q.find_obj("window_sign");
    mZone = q.find_obj("DRAW_ZONE");
    mBrush = q.find_obj("SIGN_BRUSH");
    mBigDot = q.find_obj("SIGN_DOT_BIG");
    mPatterns.clear();
    mPaths.clear();
    for (int n = 1;; ++n) {
        const int object = q.FindObjectQuiet(StrFormat("SIGN_PAT_%.2d", n));
        if (object <= 0)
            break;
        mPatterns.push_back(object);
    }
    for (int n = 1;; ++n) {
        const int object = q.FindObjectQuiet(StrFormat("SIGN_PATH_%.2d", n));
        if (object <= 0)
            break;
        mPaths.push_back(object);
    }

    if (mZone > 0) {
        QuestObject& zone = q.mObjects[static_cast<size_t>(mZone)];
        const int w = std::max(1, TruncToInt(zone.mWidth)), h = std::max(1, TruncToInt(zone.mHeight));
        // Suppose the zone first showed A and an older logic put S1 there, noted as S1 -> A. This
        // logic finds S1, looks it up and keeps A, so it never gives back a picture that went with
        // the older logic. A picture not in the map is the zone's own.
        const auto earlier = ZoneOwnImages().find(zone.mImage);
        mZoneOwnImage = earlier != ZoneOwnImages().end() ? earlier->second : zone.mImage;
        mSurface = static_cast<MemoryImage*>(OwnImage(NewClearPicture(w, h)));
        ZoneOwnImages()[mSurface] = mZoneOwnImage;
        zone.mImage = mSurface;
        mStroke = NewClearPicture(w, h);
    }
    mState = kIdle;
    mInitPending = true;
    mCurrent = 0;
}

void c_MgLogicSign::SetCursorKind(int kind) {
    mCursorKind = kind;
    if (mApp)
        mApp->SetCursorKind(kind);
}

int c_MgLogicSign::CursorKind() const { return mApp ? mApp->GetCursorKind() : mCursorKind; }

void c_MgLogicSign::WipeSurface() {
    if (mSurface)
        ClearPicture(*mSurface);
}

void c_MgLogicSign::DoUpdateF(float /*step*/) {
    Quest& q = *mQuest;
    mCurX = q.mMouseX;
    mCurY = q.mMouseY;
    // The signal is tested first so that it is used up even when a start is pending anyway; in the
    // other order it would be left over and restart things on the next update.
    if (ConsumeSignal("SIGN_LOGIC_INIT_to_cpp") || mInitPending) {
        if (mCurrent < PatternCount())
            mState = kAnnounce;
        // -1 means position unknown. It is copied into mPrevX at the end of the update, so the
        // next update draws nothing either, and no line runs in from where the pointer was before.
        mPrevX = mCurX = -1;
        mInitPending = false;
        q.mButtonPressed[0] = false;
        SetCursorKind(kHiddenCursor);
    } else {
        ConsumeSignal("SIGN_LOGIC_DEINIT_to_cpp");
    }

    if (mPen > 0) {
        QuestObject& pen = q.mObjects[static_cast<size_t>(mPen)];
        pen.mX = mCurX - mPenSpotX;
        pen.mY = mCurY - mPenSpotY;
        bool shown = false;
        if (CursorKind() != kPointerCursor && !q.mCursorAnimating && mWindow > 0) {
            const QuestObject& window = q.mObjects[static_cast<size_t>(mWindow)];
            shown = window.ContainsPoint(mCurX, mCurY) && q.HitTestPixel(window, mCurX, mCurY);
        }
        pen.mOpacity = shown ? 1.0 : 0.0;
        if (shown)
            q.mWantedCursorKind = kHiddenCursor;
    }

    if (mState == kAnnounce) {
        q.Post(StrFormat("SIGN_PREPARE_FOR_%.2d", mCurrent + 1));
        mState = kWaitPress;
    }
    if (mState == kWaitPress && q.mButtonPressed[0]) {
        mState = kDrawing;
        mDrawn = false;
    }
    if (mState == kDrawing) {
        if (q.mButtonDown[0]) {
            DrawStroke();
        } else if (mDrawn) {
            // Judging needs the surface as drawn, so the wipe comes after it. A press and release
            // without a stroke leaves mDrawn false, and the state stays at drawing, ready for the
            // next press.
            if (Judge()) {
                q.Post(StrFormat("SIGN_PATH_%.2d_DONE_cpp", mCurrent + 1));
                ++mCurrent;
                if (mCurrent < PatternCount()) {
                    mState = kAnnounce;
                } else {
                    mState = kIdle;
                    q.Post("SIGN_PATH_DONE_ALL_cpp");
                }
            } else {
                q.Post("SIGN_PATH_FAIL_cpp");
                mState = kWaitPress;
            }
            WipeSurface();
        }
    }
    mPrevX = mCurX;
    mPrevY = mCurY;
}

void c_MgLogicSign::DrawStroke() {
    Quest& q = *mQuest;
    if ((mPrevX == mCurX && mPrevY == mCurY) || mPrevX == -1 || mCurX == -1)
        return;
    if (!mSurface || !mStroke || mZone <= 0 || mCurrent >= PatternCount())
        return;
    const QuestObject& zone = q.mObjects[static_cast<size_t>(mZone)];
    const QuestObject& pattern = q.mObjects[static_cast<size_t>(mPatterns[static_cast<size_t>(mCurrent)])];
    const int ax = TruncToInt(mPrevX - zone.mWorldX), ay = TruncToInt(mPrevY - zone.mWorldY);
    const int bx = TruncToInt(mCurX - zone.mWorldX), by = TruncToInt(mCurY - zone.mWorldY);
    // Both ends must lie in the pattern's box. A segment that crosses its edge is dropped whole,
    // not clipped, and drawing resumes with the first segment that has both ends inside.
    const Rect box(TruncToInt(pattern.mWorldX - zone.mWorldX), TruncToInt(pattern.mWorldY - zone.mWorldY),
                   TruncToInt(pattern.mWidth), TruncToInt(pattern.mHeight));
    if (!box.Contains(ax, ay) || !box.Contains(bx, by))
        return;
    ClearPicture(*mStroke);
    {
        Graphics line(mStroke.get());
        line.DrawLine(ax, ay, bx, by);
    }
    Image* brush = mBrush > 0 ? q.mObjects[static_cast<size_t>(mBrush)].mImage : nullptr;
    const uint32_t* bits = mStroke->GetPixels();
    auto* memoryBrush = dynamic_cast<MemoryImage*>(brush);
    if (memoryBrush && bits) {
        const int halfW = brush->GetWidth() / 2, halfH = brush->GetHeight() / 2;
        // Only the line's own box can hold stroke pixels.
        const int top = std::max(0, std::min(ay, by)), bottom = std::min(mStroke->mHeight - 1, std::max(ay, by));
        const int left = std::max(0, std::min(ax, bx)), right = std::min(mStroke->mWidth - 1, std::max(ax, bx));
        // One brush stamp for each set line pixel, centred on it. From (10, 5) to (14, 7) the scan
        // covers columns 10 to 14 and rows 5 to 7, 15 pixels, and skips those the line left clear.
        for (int v = top; v <= bottom; ++v)
            for (int u = left; u <= right; ++u)
                if (bits[static_cast<size_t>(v) * static_cast<size_t>(mStroke->mWidth) + static_cast<size_t>(u)] != 0)
                    LayOver(*mSurface, *memoryBrush, u - halfW, v - halfH, false);
        mSurface->MarkPixelsChanged();
    }
    // Reached only for a segment inside the box, so a press spent wholly outside it is not judged.
    mDrawn = true;
}

bool c_MgLogicSign::Judge() {
    if (mCurrent >= PatternCount() || !mSurface || mZone <= 0)
        return false;
    const Quest& q = *mQuest;
    const QuestObject& zone = q.mObjects[static_cast<size_t>(mZone)];
    const QuestObject& pattern = q.mObjects[static_cast<size_t>(mPatterns[static_cast<size_t>(mCurrent)])];
    // The offset places the pattern on the surface: a pattern at (120, 80) and a zone at (100, 50)
    // give (20, 30).
    const SignCounts counts = CountSign(pattern.mImage, mSurface, TruncToInt(pattern.mWorldX - zone.mWorldX),
                                        TruncToInt(pattern.mWorldY - zone.mWorldY));
    return SignMatches(counts, mConfigs[static_cast<size_t>(mCurrent)]);
}

} // namespace Vell
