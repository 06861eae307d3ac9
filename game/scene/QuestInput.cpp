// Scene input: mouse and key events become names in the message set, which the script tests on its next pass; the
// pointer drives hover, labels, the cursor shape, the inventory magnification and dragging items out of the
// inventory. The hit tests here are the ones every other scene part uses.
#include "engine/foundation/Common.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/TextEncoding.h"
#include "engine/widgets/WidgetManager.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameConfig.h"
#include "game/scene/WInput.h"
#include "game/script/Quest.h"

#include <cctype>
#include <cmath>

namespace Vell {

namespace {

// Compared with the low byte of a mask pixel in HitTestPixel: 20 misses, 21 hits.
constexpr int kMaskThreshold = 21;

// The split matters for clicks: HandleDrop only marks such an object pressed and MouseUp posts its
// "_is_clicked", while other scene objects post it on the press itself.
bool IsButton(const QuestObject& o) { return o.mHoverImage != nullptr || o.mPressedImage != nullptr; }

// The ARGB value of one pixel of an image held in memory; palette images are read through their colour table.
// False for images without pixels in memory and for points outside the image.
bool ReadPixel(const Image* image, int u, int v, uint32_t& argb) {
    // The cast also yields null for a null image, so callers may pass one and get false.
    const MemoryImage* memory = dynamic_cast<const MemoryImage*>(image);
    if (!memory || u < 0 || v < 0 || u >= memory->mWidth || v >= memory->mHeight)
        return false;
    // Pixels lie row by row: in an image 100 wide, point (5, 2) is at index 205. Both factors are
    // widened before the product, so it is not computed in int.
    const size_t at = static_cast<size_t>(v) * static_cast<size_t>(memory->mWidth) + static_cast<size_t>(u);
    if (memory->IsPalettised()) {
        argb = memory->mColorTable[memory->mColorIndices[at]];
        return true;
    }
    if (!memory->mBits)
        return false;
    argb = memory->mBits[at];
    return true;
}

void SetScaleTargets(QuestObject& o, double target) { o.mScaleTargetX = o.mScaleTargetY = target; }
void SetScaleSpeeds(QuestObject& o, double speed) { o.mScaleSpeedX = o.mScaleSpeedY = speed; }

// A latched toggle button stays down. HandleDrop flips mToggled on each press, so after the first
// press a release leaves mPressed set, and after the second it clears it.
void ReleaseButton(QuestObject& o) {
    if (!(o.mToggleMode && o.mToggled))
        o.mPressed = false;
}

// With the compare game running the scene handles the event once more at its second pointer, with the game hidden
// meanwhile so that the repeat is not repeated again.
template <typename Again> void RepeatForCompare(MiniGameSet& games, int x, int y, Again again) {
    // The repeat calls the same handler again and runs to its end before the outer call goes on
    // with the first point. The game is used without a null test, so SecondPointer may return true
    // only while the compare game exists.
    int sx = 0, sy = 0;
    if (!games.SecondPointer(x, y, sx, sy))
        return;
    MiniGame* compare = games.Game(MiniGameKind::Compare);
    compare->mVisible = false;
    again(sx, sy);
    compare->mVisible = true;
}

} // namespace

// The input widget is made once and kept: removal only takes it off the manager, and a later add
// puts the same one back.
void Quest::AddedToManager(WidgetManager* manager) {
    Widget::AddedToManager(manager);
    if (!mInput)
        mInput = new WInput(this);
    manager->AddWidget(mInput);
    mInput->Resize(0, 0, mWidth, mHeight);
}

void Quest::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    if (mInput && mInput->mWidgetManager)
        manager->RemoveWidget(mInput);
}

// An mLockX of -10000 means that no zone is set. The far edges lie outside: a zone at 100 with
// width 50 covers x from 100 to 149.
bool Quest::OutsideLockZone(int x, int y) const {
    if (mLockX == -10000)
        return false;
    return x < mLockX || x >= mLockX + mLockWidth || y < mLockY || y >= mLockY + mLockHeight;
}

// Object 0 is never hit, and neither is the excluded index; callers pass -1 to exclude nothing.
// The box is tested before the pixel because HitTestPixel accepts all points of an object that has
// neither mask nor pixel test.
bool Quest::HitTestObject(int index, int x, int y, int excluded) {
    if (index <= 0 || index >= mObjectCount || index == excluded)
        return false;
    const QuestObject& o = mObjects[static_cast<size_t>(index)];
    return o.mVisible && o.ContainsPoint(x, y) && HitTestPixel(o, x, y);
}

// A click mask takes precedence over the picture's own alpha. The caller must have tested the box
// already.
bool Quest::HitTestPixel(const QuestObject& o, int x, int y) {
    const bool useMask = o.mHasClickMask && o.mClickMask;
    if (!useMask && !o.mPixelTest)
        return true;
    int u, v;
    if (o.mBoxRotated) {
        // Back through the rotated box: the point's coordinates along the box's two edges, as fractions of the
        // image's full size.
        const double ax = o.mCorners[1].mX - o.mCorners[0].mX, ay = o.mCorners[1].mY - o.mCorners[0].mY;
        const double bx = o.mCorners[3].mX - o.mCorners[0].mX, by = o.mCorners[3].mY - o.mCorners[0].mY;
        const double px = x - o.mCorners[0].mX, py = y - o.mCorners[0].mY;
        // The point is solved as a sum of fractions of the two edges, with d as their cross
        // product. With edges (0,100) and (-50,0) and the point at (-25,50) from the corner, d is
        // 5000 and both fractions are 0.5, the middle of the image. A box collapsed to a line
        // gives d = 0, which would divide by zero, so it counts as a miss.
        const double d = ax * by - ay * bx;
        if (d == 0)
            return false;
        const int w = o.mImage ? o.mImage->GetWidth() : o.mWidth;
        const int h = o.mImage ? o.mImage->GetHeight() : o.mHeight;
        u = TruncToInt((px * by - py * bx) / d * w);
        v = TruncToInt((ax * py - ay * px) / d * h);
    } else {
        u = RoundToInt(x - o.mWorldX);
        v = RoundToInt(y - o.mWorldY);
    }
    uint32_t argb = 0;
    // The mask is read without a cel offset, so one mask serves all frames of an animated object.
    // A point outside the mask is a miss.
    if (useMask)
        return ReadPixel(o.mClickMask, u, v, argb) && static_cast<int>(argb & 0xFF) >= kMaskThreshold;
    if (!o.mImage)
        return false;
    if (o.mAnimated) {
        // Checked before the cel's offset is added, since a point past the object's size could
        // otherwise read a pixel of the next cel.
        if (u >= o.mWidth || v >= o.mHeight)
            return false;
        const Rect cel = o.mImage->GetCelRect(TruncToInt(o.mFrame));
        u += cel.mX;
        v += cel.mY;
    }
    // The alpha must exceed the threshold: at threshold 0 a fully transparent pixel misses and
    // alpha 1 hits.
    return ReadPixel(o.mImage, u, v, argb) && static_cast<double>(argb >> 24) > o.mAlphaThreshold;
}

// The editor may swallow the press, then the mini-games see it, then the scene. A lock silences
// the scene part alone; the button flags at the end are still set.
void Quest::MouseDown(int x, int y, int button, int clickCount) {
    if (EditorMouseDown(x, y, button))
        return;
    if (mMiniGames && !mHaltMiniGames) {
        mMiniGames->RouteMouseDown(x, y, button, clickCount);
        RepeatForCompare(*mMiniGames, x, y, [&](int sx, int sy) { MouseDown(sx, sy, button, clickCount); });
    }
    const bool locked = mLockTime > 0 || OutsideLockZone(x, y);
    if (!locked) {
        Post("mouse_down");
        // True means an item has just been picked up. Going on to HandleDrop would let the same
        // press drop it again. The button flags stay unset for such a press.
        if (HandleClick(x, y, button))
            return;
        HandleDrop(x, y, button);
    }
    if (button >= 0 && button < 3) {
        mButtonPressed[static_cast<size_t>(button)] = true;
        mButtonDown[static_cast<size_t>(button)] = true;
    }
}

bool Quest::HandleClick(int x, int y, int button) {
    const int draggedBefore = mDraggedObject;
    // All inventory items under the pointer post their names, overlapping ones included, whether
    // or not one is picked up below.
    for (int i = 1; i < mObjectCount; ++i) {
        QuestObject& o = mObjects[static_cast<size_t>(i)];
        if (!o.mInInventory || !HitTestObject(i, x, y, -1))
            continue;
        if (button == 0)
            Post(o.mName + "_is_clicked");
        else if (button == 1)
            Post(o.mName + "_is_rclicked");
    }
    // A pickup needs an empty hand. The loop goes on after a hit, so among overlapping items the
    // one with the highest index ends up in hand.
    if (button == 0 && mPickedObject == -1) {
        for (int i = 1; i < mObjectCount; ++i) {
            QuestObject& o = mObjects[static_cast<size_t>(i)];
            if (o.mIgnoresClicks || o.mFlightTime > 0 || !o.mInInventory || !o.mVisible || !o.mImage ||
                !o.ContainsPoint(x, y) || !HitTestPixel(o, x, y))
                continue;
            // The pointer jumps to the item, and UpdateHover then places the item at the pointer
            // less the grab offset: an item at x 200 with mGrabX 10 puts the pointer at 200 and is
            // itself moved to 190.
            WarpCursor(TruncToInt(o.mX), TruncToInt(o.mY));
            mGrabOffsetX = TruncToInt(o.mGrabX);
            mGrabOffsetY = TruncToInt(o.mGrabY);
            mDraggedObject = mPickedObject = i;
            o.mReturnTime = 0;
            o.mFlightTime = 0;
            o.mPathActive = false;
            o.mSlideSpeedX = o.mSlideSpeedY = 0;
            mHoverObject = -1;
            mLabelText.clear();
            mCursorKind = mWantedCursorKind = 2;
            if (mApp)
                mApp->SetCursorKind(2);
        }
    }
    return mDraggedObject != draggedBefore;
}

void Quest::HandleDrop(int x, int y, int button) {
    if (mLockTime != 0)
        return;
    // With an item in hand the press is a drop; otherwise it is a click on the scene.
    if (mPickedObject != -1 && mDraggedObject != -1) {
        QuestObject& d = mObjects[static_cast<size_t>(mDraggedObject)];
        const bool hasGroup = d.mTargetGroup > 0 && d.mTargetGroup < mObjectCount;
        if (button == 0) {
            bool ontoGroup = false;
            for (int t = 1; t < mObjectCount; ++t) {
                const QuestObject& target = mObjects[static_cast<size_t>(t)];
                // The dragged item is excluded because it lies under the pointer itself and would
                // be reported as its own target.
                if (target.mIgnoresClicks || !HitTestObject(t, x, y, mDraggedObject))
                    continue;
                // Membership is found by comparing addresses, and one hit target belonging to the
                // group is enough. An item with mDropOnGroupOnly but no valid group also stays in
                // hand after the left-button posts.
                if (d.mDropOnGroupOnly && hasGroup) {
                    const QuestObject& group = mObjects[static_cast<size_t>(d.mTargetGroup)];
                    for (int m = 0; m < group.mMemberCount && m < QuestObject::kMaxMembers; ++m)
                        ontoGroup = ontoGroup || group.mMembers[m] == &target;
                }
                Post(d.mName + "_on_" + target.mName);
                Post(d.mName + "_on");
                Post("on_" + target.mName);
            }
            // The script takes a drop onto the target group from here; the item stays in hand.
            if (ontoGroup || (d.mDropOnGroupOnly && !hasGroup))
                return;
        }
        // The right button drops too, but without the "_on_" names, which are posted for the left
        // button alone.
        if ((button == 0 || button == 1) && !d.mNeverDropped) {
            Post(d.mName + "_is_dropped");
            mDraggedObject = -1;
        }
    } else {
        // The walk starts at the end of mObjZBuf, as in UpdateHover. A left click passes through
        // to further objects until one with mStopsClicks takes it; a right click is not stopped.
        for (int k = mObjectCount - 1; k >= 0; --k) {
            QuestObject* o = mObjZBuf[static_cast<size_t>(k)];
            if (!o || o->mIgnoresClicks || o->mInInventory || !HitTestObject(o->mIndex, x, y, -1))
                continue;
            if (button == 0) {
                // An object the editor collects posts nothing and does not stop the click.
                if (EditorCollect(o->mIndex))
                    continue;
                if (IsButton(*o)) {
                    o->mPressed = true;
                    if (o->mToggleMode)
                        o->mToggled = !o->mToggled;
                } else {
                    Post(o->mName + "_is_clicked");
                }
                if (o->mStopsClicks)
                    break;
            } else if (button == 1) {
                Post(o->mName + "_is_rclicked");
            }
        }
    }
    // After a drop both are -1, which is what lets HandleClick pick up the next item.
    mPickedObject = mDraggedObject;
}

void Quest::MouseUp(int x, int y, int button, int clickCount) {
    if (mMiniGames && !mHaltMiniGames) {
        mMiniGames->RouteMouseUp(x, y, button, clickCount);
        RepeatForCompare(*mMiniGames, x, y, [&](int sx, int sy) { MouseUp(sx, sy, button, clickCount); });
    }
    if (mLockTime == 0)
        Post("mouse_up");
    // Runs even under a lock, so a button pressed before the lock can still be released and post
    // its click. The button number is not looked at. A button the pointer has left was normally
    // released by HandleOver already and posts nothing.
    for (int i = 1; i < mObjectCount; ++i) {
        QuestObject& o = mObjects[static_cast<size_t>(i)];
        if (!IsButton(o) || !o.mPressed || !HitTestObject(i, x, y, -1))
            continue;
        Post(o.mName + "_is_clicked");
        ReleaseButton(o);
    }
    // mButtonPressed is left as MouseDown set it; only the held state ends here.
    if (button >= 0 && button < 3)
        mButtonDown[static_cast<size_t>(button)] = false;
}

void Quest::MouseMove(int x, int y) {
    if (mMiniGames && !mHaltMiniGames) {
        mMiniGames->RouteMouseMove(x, y);
        RepeatForCompare(*mMiniGames, x, y, [&](int sx, int sy) { MouseMove(sx, sy); });
    }
    if (mLockTime == 0)
        Post("mouse_move");
    // A plain move is also handled as a drag, so "mouse_move" is followed by "mouse_drag" even
    // with no button held, except while the match-3 game runs.
    if (!(mMiniGames && mMiniGames->Running(MiniGameKind::Match3)))
        Quest::MouseDrag(x, y);
}

void Quest::MouseDrag(int x, int y) {
    if (mMiniGames && !mHaltMiniGames)
        mMiniGames->RouteMouseDrag(x, y);
    if (mLockTime == 0)
        Post("mouse_drag");
    if (mVisible)
        EditorDrag(x, y);
}

// Mini-games get the key even under a lock. The scene posts it twice, by letter and by number: 'a'
// gives "A_pressed" and "#97_pressed". Codes above 127 come out negative, so 0xE9 gives
// "#-23_pressed".
void Quest::KeyChar(char c) {
    if (mMiniGames)
        mMiniGames->RouteKeyChar(c);
    if (mLockTime != 0)
        return;
    Post(StrFormat("%c_pressed", UpperCase1252(c)));
    Post(StrFormat("#%d_pressed", static_cast<int>(static_cast<signed char>(c))));
}

void Quest::KeyDown(int key) { HandleDeveloperKey(key); }

void Quest::KeyUp(int key) {
    if (mLockTime != 0)
        return;
    // Takes a key code, not a character: 65 gives "A_unpressed" and "#65_unpressed". The mask
    // keeps the argument within the range toupper is defined for.
    Post(StrFormat("%c_unpressed", static_cast<char>(std::toupper(key & 0xFF))));
    Post(StrFormat("#%d_unpressed", key));
}

void Quest::WarpCursor(int x, int y) {
    // The recorded position moves at once, so that the drag that follows starts from the object even before the
    // system pointer's own move arrives, and a demo replays the same.
    if (mHost)
        mHost->WarpCursor(x, y);
    mMouseX = x;
    mMouseY = y;
    if (mWidgetManager) {
        mWidgetManager->mLastMouseX = x;
        mWidgetManager->mLastMouseY = y;
    }
}

void Quest::HandleOver(int x, int y) {
    if (mLockTime != 0)
        return;
    if (mDraggedObject > 0 && mDraggedObject < mObjectCount) {
        QuestObject& d = mObjects[static_cast<size_t>(mDraggedObject)];
        // "_is_over" needs the two bounds to collide, while "_is_in" needs the dragged item's
        // centre to hit the target. An item at x 100 and 40 wide is tested at 120, wherever the
        // pointer holds it.
        const int cx = RoundToInt(d.mWorldX + d.mWidth / 2), cy = RoundToInt(d.mWorldY + d.mHeight / 2);
        for (int t = 1; t < mObjectCount; ++t) {
            if (t == mDraggedObject)
                continue;
            QuestObject& target = mObjects[static_cast<size_t>(t)];
            if (CollideBound(d, target)) {
                Post(d.mName + "_is_over_" + target.mName);
                Post(d.mName + "_is_over");
                Post("is_over_" + target.mName);
            }
            if (HitTestObject(t, cx, cy, mDraggedObject)) {
                Post(d.mName + "_is_in_" + target.mName);
                Post(d.mName + "_is_in");
                Post("is_in_" + target.mName);
            }
        }
        // Focus is not updated during a drag, so mFocused keeps its earlier values until the hand
        // is empty.
        return;
    }
    for (int i = 1; i < mObjectCount; ++i) {
        QuestObject& o = mObjects[static_cast<size_t>(i)];
        if (HitTestObject(i, x, y, -1)) {
            Post(o.mName + "_is_focused");
            o.mFocused = true;
        } else {
            o.mFocused = false;
            // Leaving a held button releases it unless it is latched, so letting go elsewhere does
            // not click it.
            if (IsButton(o) && o.mPressed)
                ReleaseButton(o);
        }
    }
}

// Uses the recorded position, so hover can follow objects that move under a resting pointer.
void Quest::UpdateHover() { UpdateHover(mMouseX, mMouseY); }

void Quest::UpdateHover(int x, int y) {
    const GameConfig& config = Config();
    if (mCursorAnimImage) {
        const int cels = std::max(mCursorAnimImage->mNumCols, 1);
        // The cursor animation ends on its last cel: with 8 cels, at frame 7. The minimum of 1
        // keeps the remainder from dividing by zero.
        if (TruncToInt(mCursorFrame) % cels == cels - 1)
            mCursorAnimating = false;
    }
    if (mDraggedObject > 0 && mDraggedObject < mObjectCount) {
        QuestObject& d = mObjects[static_cast<size_t>(mDraggedObject)];
        d.mX = x - mGrabOffsetX;
        d.mY = y - mGrabOffsetY;
    }
    const bool locked = mLockTime > 0 || OutsideLockZone(x, y);
    // A running game that keeps the cursor shape decides it itself.
    const bool gameCursor = mMiniGames && mMiniGames->CursorHeld(false);
    const bool gameOrDiceCursor = mMiniGames && mMiniGames->CursorHeld(true);
    // The default shape is chosen first and the later steps override it; a dragged item has the
    // last word with kind 2. During a cursor animation the previous choice stands.
    if (!mCursorAnimating && !gameCursor)
        mWantedCursorKind = mCursorLetter == 'l' ? 0 : (mCursorLetter == 'n' ? 11 : 1);
    if (!locked)
        HandleOver(x, y);

    // Kept so that the end of this method can tell when the pointer has just left an object.
    const int previous = mHoverObject;
    mHoverObject = mHoveredInvObject = -1;
    mHoveredSlot = mLeftNeighbourSlot = mRightNeighbourSlot = -2;

    for (int i = 0; i < mInventoryCount; ++i) {
        QuestObject* item = mInventory[static_cast<size_t>(i)];
        if (!item || !item->mVisible || item->mTotalOpacity != 1 ||
            (mDraggedObject >= 0 && item->mIndex != mDraggedObject))
            continue;
        // Shrinking begins only once the scale equals a configured value exactly, so whatever
        // advances mScaleX must land on it. An item still under the pointer has its target set
        // back to the hover scale by the search below.
        if (item->mScaleX == config.mHoverScale) {
            SetScaleTargets(*item, 1);
            SetScaleSpeeds(*item, -config.mHoverScaleSpeed);
        } else if (item->mScaleX == config.mNeighbourScale) {
            SetScaleTargets(*item, 1);
            SetScaleSpeeds(*item, -config.mNeighbourScaleSpeed);
        }
    }

    // A pointer outside the lock zone hovers nothing: the search would otherwise find objects far from it.
    for (int k = locked ? -1 : mObjectCount - 1; k >= 0; --k) {
        QuestObject* o = mObjZBuf[static_cast<size_t>(k)];
        if (!o || o->mIndex < 0 || o->mIndex >= mObjectCount) {
            ReportError("WTF error: object is not in mObjZBuf");
            continue;
        }
        if (o->mIndex == 0 || !o->ContainsPoint(x, y))
            continue;
        // Blocks by its box alone, before visibility and pixels are looked at, and leaves nothing
        // hovered behind it.
        if (o->mStopsHover)
            break;
        // An inventory item that is away from its home position, such as one still travelling, is
        // not hovered.
        const bool atHome = o->mX == o->mHomeX && o->mY == o->mHomeY;
        const bool eligible = (o->mCursorMode > 0 && !o->mInInventory) ||
                              (o->mInInventory && o->mIndex != mDraggedObject && atHome);
        if (!eligible || !o->mVisible || !HitTestPixel(*o, x, y))
            continue;
        if (o->mInInventory && o->mTotalOpacity == 1 && mDraggedObject < 0) {
            for (int slot = 0; slot < kInvSlots; ++slot) {
                if (mInvSlots[static_cast<size_t>(slot)].mX != o->mX || o->mFlightTime != 0)
                    continue;
                mHoveredInvObject = o->mIndex;
                SetScaleSpeeds(*o, config.mHoverScaleSpeed);
                SetScaleTargets(*o, config.mHoverScale);
                mHoveredSlot = slot;
            }
        }
        if (o->mCursorMode > 0 && !o->mInInventory && o->IsReady() && !gameOrDiceCursor) {
            if (mCursorLetter == 'f') {
                mWantedCursorKind = 1;
            } else if (o->mCursorMode == 1 && mDraggedObject < 0) {
                if (o->mCursorLetter == 'l') {
                    mWantedCursorKind = 11;
                    // Restarting the frame on each pass would hold the animation at its first cel,
                    // so it is reset only when none is running.
                    if (!mCursorAnimating)
                        mCursorFrame = 0;
                    mCursorAnimating = true;
                } else {
                    mWantedCursorKind = 1;
                }
            }
        }
        mHoverObject = o->mIndex;
        // Compared by text, so moving between objects with the same label leaves the timers
        // running.
        if (o->mLabel != mLabelText) {
            mLabelDelay = mLabelTime = 0;
            mLabelText = o->mLabel;
            mHoverName = o->mName;
        }
        if (mLabelDelay == 0) {
            mLabelDelay = config.mLabelDelay;
            mLabelTime = 0;
            mLabelOnRight = x <= config.mLabelSide;
        }
        break;
    }

    double* shift = mApp ? mApp->mInvSlotShift.data() : mOwnSlotShift.data();
    for (int i = 0; i < mInventoryCount; ++i) {
        QuestObject* item = mInventory[static_cast<size_t>(i)];
        if (!item || !item->mVisible || item->mTotalOpacity != 1)
            continue;
        for (int slot = 0; slot < kInvSlots; ++slot) {
            const int slotX = mApp ? mApp->mInvSlots[static_cast<size_t>(slot)].first
                                   : mInvSlots[static_cast<size_t>(slot)].mX;
            if (slotX != item->mX)
                continue;
            const bool left = mHoveredSlot >= 0 && slot == mHoveredSlot - 1;
            const bool right = mHoveredSlot >= 0 && slot == mHoveredSlot + 1;
            // The shift moves one step per pass and is tested before the step, so it can pass the
            // limit by less than a step. With step 3 and limit 10 it runs 3, 6, 9, 12, and once
            // the slot is no neighbour, back through 9, 6, 3 to 0.
            if (left) {
                mLeftNeighbourSlot = slot;
                if (shift[slot] > -config.mSlotShiftMax)
                    shift[slot] -= config.mSlotShiftStep;
            } else if (right) {
                mRightNeighbourSlot = slot;
                if (shift[slot] < config.mSlotShiftMax)
                    shift[slot] += config.mSlotShiftStep;
            } else if (shift[slot] > 0) {
                shift[slot] -= config.mSlotShiftStep;
            } else if (shift[slot] < 0) {
                shift[slot] += config.mSlotShiftStep;
            }
            if (left || right) {
                // A neighbour that was itself hovered is too large and must shrink, while a
                // resting one must grow, hence the sign.
                const double speed = item->mScaleX > config.mNeighbourScale ? -config.mNeighbourScaleSpeed
                                                                            : config.mNeighbourScaleSpeed;
                SetScaleTargets(*item, config.mNeighbourScale);
                SetScaleSpeeds(*item, speed);
            }
        }
    }

    if (mHoverObject < 0 && previous >= 0) {
        // With a delay of 100 and a wait of 30, leaving at 70 or less grants the label its full
        // time and leaving at 71 gives none. The zeroed delay makes the next hover start afresh.
        mLabelTime = mLabelDelay <= config.mLabelDelay - config.mLabelWait ? config.mLabelTime : 0;
        mLabelDelay = 0;
    }
    if (mHideCursor && y < config.mMiniGameY && x >= 0 && y >= 0 && x < mWidth && y < mHeight)
        mWantedCursorKind = 11;
    if (mDraggedObject >= 0)
        mWantedCursorKind = 2;
}

} // namespace Vell
