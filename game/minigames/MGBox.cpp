/*
 * Moves one scene object with the pointer and makes the objects it touches give way. Start gathers
 * the numbered objects, a press selects one and records the pointer, and each drag applies the
 * pointer's movement since the last one. The dragged object is tested against every other, but
 * pushed objects are not tested against each other. A move that would take an object out of the
 * area is taken back for that object.
 */
#include "game/minigames/MGBox.h"

#include "engine/foundation/Common.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <cmath>

namespace Vell {

void MGBox::Start() {
    mObjects.clear();
    if (Quest* scene = BindScene()) {
        for (int n = 1; static_cast<int>(mObjects.size()) < kCapacity; ++n) {
            // Numbers below ten may also be written with a leading zero, so both "MG_box_obj_3"
            // and "MG_box_obj_03" are found. The first number missing in both forms ends the list.
            int object = scene->FindObjectQuiet(StrFormat("MG_box_obj_%d", n));
            if (object < 0 && n < 10)
                object = scene->FindObjectQuiet(StrFormat("MG_box_obj_0%d", n));
            // A hidden object ends the list as a missing one does: the scene hides the crates it wants left out.
            if (object < 0 || !scene->mObjects[static_cast<size_t>(object)].mVisible)
                break;
            mObjects.push_back(object);
        }
    }
    if (mSelected >= static_cast<int>(mObjects.size()))
        mSelected = -1;
    MiniGame::Start();
}

void MGBox::Stop() {
    // The slots belong to the scene that bound them; nothing may move through them once the game is off.
    mObjects.clear();
    mSelected = -1;
    MiniGame::Stop();
}

void MGBox::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    Quest* scene = Scene();
    if (!scene)
        return;
    // From the top number down, so that of overlapping objects the lowest number is the one left selected.
    for (int n = static_cast<int>(mObjects.size()) - 1; n >= 0; --n) {
        if (scene->HitTestObject(mObjects[static_cast<size_t>(n)], x, y, -1)) {
            mSelected = n;
            mLastX = x;
            mLastY = y;
        }
    }
}

void MGBox::MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) { mSelected = -1; }

// Reads the corners, not the position, so UpdateBounds must run after a move and before this test.
// A corner exactly on the edge counts as inside.
bool MGBox::Inside(const QuestObject& o) const {
    for (const QuestPoint& c : o.mCorners)
        if (c.mX < mLeft || c.mX > mRight || c.mY < mTop || c.mY > mBottom)
            return false;
    return true;
}

void MGBox::MouseDrag(int x, int y) {
    Quest* scene = Scene();
    if (!scene || mSelected < 0 || mSelected >= static_cast<int>(mObjects.size()))
        return;
    // One slot that does not fit the current scene drops the whole drag before anything has moved.
    for (const int slot : mObjects)
        if (slot <= 0 || slot >= scene->mObjectCount)
            return;
    QuestObject& d = scene->mObjects[static_cast<size_t>(mObjects[static_cast<size_t>(mSelected)])];
    const double dx = x - mLastX, dy = y - mLastY;
    const double oldX = d.mX, oldY = d.mY;
    d.mX += dx;
    d.mY += dy;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The collision test below needs the bounds of the new position.
    d.UpdateBounds();
    scene->ApplyParentTransform(d);
    for (size_t n = 0; n < mObjects.size(); ++n) {
        if (static_cast<int>(n) == mSelected)
            continue;
        QuestObject& o = scene->mObjects[static_cast<size_t>(mObjects[n])];
        if (!scene->CollideBound(d, o))
            continue;
        const QuestPoint* k = o.mCorners;
        // The centre is corner 0 plus half of each edge leaving it, which also holds for a turned
        // object: corners 0, 1 and 3 at (100, 100), (140, 100) and (100, 120) give (120, 110).
        const double cx = k[0].mX + (k[1].mX - k[0].mX) / 2 + (k[3].mX - k[0].mX) / 2;
        const double cy = k[0].mY + (k[1].mY - k[0].mY) / 2 + (k[3].mY - k[0].mY) / 2;
        const double ox = cx - x, oy = cy - y;
        const double olength = std::sqrt(ox * ox + oy * oy);
        // This is close to the cosine between the drag and the line from the pointer to the
        // centre; the 0.01 keeps a zero-length drag from dividing by zero. A drag of (10, 0) with
        // the centre 20 straight to the side gives c = 0: a turn of 10.01 and no push. With the
        // centre 20 straight ahead, c is about 0.999, nearly all push.
        const double c = olength < kCentreLength ? 1.0 : (ox * dx + oy * dy) / (olength * (length + 0.01));
        const double cross = dy * ox - dx * oy;
        const double s = cross > 0 ? 1.0 : cross < 0 ? -1.0 : 0.0;
        const double beforeX = o.mX, beforeY = o.mY, beforeRotation = o.mRotation;
        o.mRotation += (length + 0.01) * s * (1 - c);
        o.mRotated = true;
        if (c >= 0) {
            o.mX += dx * c;
            o.mY += dy * c;
        } else {
            // With c negative, subtracting still moves the object along the drag, at half
            // strength: dx = 10 and c = -0.5 give +2.5.
            o.mX -= dx * c / 2;
            o.mY -= dy * c / 2;
        }
        o.UpdateBounds();
        if (!Inside(o)) {
            o.mX = beforeX;
            o.mY = beforeY;
            o.mRotation = beforeRotation;
        }
    }
    d.UpdateBounds();
    if (!Inside(d)) {
        d.mX = oldX;
        d.mY = oldY;
    }
    // Updated even when the move was taken back, so the next drag counts from where the pointer is
    // now and the object does not jump to catch up.
    mLastX = x;
    mLastY = y;
}

} // namespace Vell
