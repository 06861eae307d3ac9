/*
 * Turns the numbered scene objects into a jigsaw: Start records how the pieces lie relative to
 * each other in the scene, scatters them, and play consists of bringing them back into those
 * relations. Each piece belongs to one group, which moves as a unit; groups merge until one holds
 * all the pieces. A press lifts the front piece's group, moves carry it, and a release only starts
 * the lowering, so joining happens in StepF when the group has landed. mHeld therefore stays set
 * from the press until the landing. Stop writes the final positions back to the scene's objects.
 */
#include "game/minigames/MGPuzzle.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Transform2D.h"
#include "game/minigames/PieceScatter.h"
#include "game/scene/GameApp.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// The object of the number in its plain or zero-padded form, with the name found; -1 when neither exists.
int FindNumbered(Quest& scene, const char* prefix, int n, std::string& name) {
    // The plain form wins when both exist: for 5 the names tried are "MG_p_5" and then "MG_p_05".
    for (const std::string& candidate : {StrFormat("%s%d", prefix, n), StrFormat("%s0%d", prefix, n)}) {
        const int object = scene.FindObjectQuiet(candidate);
        if (object > 0) {
            name = candidate;
            return object;
        }
    }
    return -1;
}

} // namespace

// A piece without a picture counts as 0 wide, and as 0 high below, so it can be neither clicked
// nor lined up by its size.
int MGPuzzle::Width(int piece) const {
    const Image* image = mPieces[static_cast<size_t>(piece)].mImage;
    return image ? image->GetWidth() : 0;
}

int MGPuzzle::Height(int piece) const {
    const Image* image = mPieces[static_cast<size_t>(piece)].mImage;
    return image ? image->GetHeight() : 0;
}

// Whole rectangles are compared, so transparent margins count as part of a piece.
bool MGPuzzle::Overlap(int a, int b) const {
    const Piece& p = mPieces[static_cast<size_t>(a)];
    const Piece& q = mPieces[static_cast<size_t>(b)];
    return PiecesOverlap({p.mX, p.mY, Width(a), Height(a)}, {q.mX, q.mY, Width(b), Height(b)});
}

void MGPuzzle::StartCommand(Quest& quest) {
    // Two words are the command's name and one parameter. The flag has to be set before Start,
    // which hands it to the scattering.
    mOverlapAllowed = quest.mWordCount == 2;
    if (mOverlapAllowed && quest.Word(1) != "overlap")
        quest.ReportError("Parameter for 'start_mg_puzzle' may be 'overlap' only");
    Start();
}

void MGPuzzle::Start() {
    mDone = false;
    mPieces.clear();
    mGroups.clear();
    mOrder.clear();
    mHeld = -1;
    mMoveCount = 0;
    Quest* scene = BindScene();
    if (!scene)
        return;
    Image* missing = mApp ? mApp->mResources.mImage404 : nullptr;
    std::string error;
    // The numbering must have no gaps: with pieces 1, 2 and 4 the search ends at 3 and the game
    // has two pieces.
    for (int n = 1;; ++n) {
        std::string name;
        const int object = FindNumbered(*scene, "MG_p_", n, name);
        if (object < 0)
            break;
        // Tested only after a piece was found, so exactly kCapacity pieces are still accepted.
        if (n > kCapacity) {
            error = StrFormat("the scene has more than %d pieces", kCapacity);
            break;
        }
        const QuestObject& o = scene->mObjects[static_cast<size_t>(object)];
        Piece piece;
        piece.mName = name;
        piece.mImage = o.mImage;
        // The object's first corner in the scene is taken as the piece's place in the finished
        // picture.
        piece.mX = static_cast<int>(o.mCorners[0].mX);
        piece.mY = static_cast<int>(o.mCorners[0].mY);
        std::string shadowName;
        const int shadow = FindNumbered(*scene, "MG_s_", n, shadowName);
        piece.mShadow = shadow > 0 ? scene->mObjects[static_cast<size_t>(shadow)].mImage : missing;
        mPieces.push_back(std::move(piece));
    }
    const int count = static_cast<int>(mPieces.size());
    const int areaHeight = scene->Config().mMiniGameY;
    // There must be room left to scatter in: with a width of 800 and a margin of 10, a piece 780
    // wide leaves 0 and is refused.
    for (int p = 0; p < count && error.empty(); ++p)
        if (mWidth - 2 * mMargin - Width(p) <= 0 || areaHeight - Height(p) - 2 * mMargin <= 0)
            error = StrFormat("piece %d does not fit the scatter area (%d by %d less the margin %d)", p + 1, mWidth,
                              areaHeight, mMargin);
    if (!error.empty()) {
        // The pieces go before Stop is called, so that Stop finds nothing to write back into the
        // scene.
        mPieces.clear();
        scene->ReportError("Puzzle mini-game does not start: " + error);
        if (IsRunning())
            Stop();
        return;
    }
    for (int p = 0; p < count; ++p) {
        Piece& piece = mPieces[static_cast<size_t>(p)];
        piece.mGroup = p;
        piece.mOffsetX.resize(static_cast<size_t>(count));
        piece.mOffsetY.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            // Keeps the wanted distance from piece k: pieces at x = 100 and x = 160 store -60 and
            // 60 for each other. This has to happen before the scattering overwrites the
            // positions.
            piece.mOffsetX[static_cast<size_t>(k)] = piece.mX - mPieces[static_cast<size_t>(k)].mX;
            piece.mOffsetY[static_cast<size_t>(k)] = piece.mY - mPieces[static_cast<size_t>(k)].mY;
        }
        // At the start the group's number equals the piece's number, one piece to a group. mOrder
        // runs from back to front.
        mGroups.push_back({p});
        mOrder.push_back(p);
    }
    // The rectangles are in piece order, so the scattered positions can be copied back by the same
    // index.
    std::vector<ScatterRect> rects(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p)
        rects[static_cast<size_t>(p)] = {0, 0, Width(p), Height(p)};
    ScatterArea area;
    area.mWidth = mWidth;
    area.mHeight = areaHeight;
    area.mMargin = mMargin;
    area.mOverlapAllowed = mOverlapAllowed;
    ScatterPieces(rects, area);
    for (int p = 0; p < count; ++p) {
        mPieces[static_cast<size_t>(p)].mX = rects[static_cast<size_t>(p)].mX;
        mPieces[static_cast<size_t>(p)].mY = rects[static_cast<size_t>(p)].mY;
    }
    MiniGame::Start();
}

void MGPuzzle::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    Quest* scene = Scene();
    if (mDone || !scene)
        return;
    scene->Post("mg_puzzle_click");
    // The count tells MouseUp what sort of press this was: 0 for a press with a piece already in
    // hand, mClickMoves for one that may pick a piece up.
    mMoveCount = 0;
    // A press while a piece is in hand leaves the count at 0, so that the release puts the piece down.
    if (mHeld >= 0)
        return;
    // The drawing order is walked from its end, so the piece in front is tried first.
    for (auto it = mOrder.rbegin(); it != mOrder.rend(); ++it) {
        const int p = *it;
        const Piece& piece = mPieces[static_cast<size_t>(p)];
        const int u = x - piece.mX, v = y - piece.mY;
        if (u <= 0 || v <= 0 || u >= Width(p) || v >= Height(p))
            continue;
        auto* image = dynamic_cast<MemoryImage*>(piece.mImage);
        // A pixel whose alpha is 128 or less lets the press through to the piece below. A picture
        // whose pixels cannot be read is solid over its whole rectangle.
        if (image && (image->GetPixels()[static_cast<size_t>(v * image->GetWidth() + u)] >> 24) <= 128)
            continue;
        mHeld = p;
        // The whole group rises and moves to the end of the drawing order, in front of the others.
        // The erase invalidates the iterator of the outer loop, which is why that loop has to be
        // left right afterwards.
        for (const int member : mGroups[static_cast<size_t>(piece.mGroup)]) {
            mPieces[static_cast<size_t>(member)].mLiftRate = mLiftSpeed;
            mOrder.erase(std::find(mOrder.begin(), mOrder.end(), member));
            mOrder.push_back(member);
        }
        // Remembers where the piece was gripped, so that it does not jump to the pointer on the
        // first move.
        mGrabX = x - piece.mX;
        mGrabY = y - piece.mY;
        break;
    }
    mMoveCount = mClickMoves;
}

// Rebuilds the group from one member's position and the stored distances. The anchor's distance to
// itself is 0, so it stays put and may be part of the loop.
void MGPuzzle::PlaceGroup(int group, int around) {
    const Piece& anchor = mPieces[static_cast<size_t>(around)];
    for (const int member : mGroups[static_cast<size_t>(group)]) {
        Piece& piece = mPieces[static_cast<size_t>(member)];
        piece.mX = anchor.mX + piece.mOffsetX[static_cast<size_t>(around)];
        piece.mY = anchor.mY + piece.mOffsetY[static_cast<size_t>(around)];
    }
}

// One member on the inner area is enough, and each axis can be tested alone. With both flags the
// same piece must pass on both axes; two pieces passing one axis each do not count.
bool MGPuzzle::GroupInside(int group, bool alongX, bool alongY) const {
    for (const int member : mGroups[static_cast<size_t>(group)]) {
        const Piece& p = mPieces[static_cast<size_t>(member)];
        const bool inX = p.mX + Width(member) > kInnerEdge && p.mX < mWidth - kInnerEdge;
        const bool inY = p.mY + Height(member) > kInnerEdge && p.mY < mHeight - kInnerEdge;
        if ((!alongX || inX) && (!alongY || inY))
            return true;
    }
    return false;
}

void MGPuzzle::MouseMove(int x, int y) {
    if (mDone || x < 0 || y < 0 || x > mWidth || y > mHeight - 20)
        return;
    ++mMoveCount;
    if (mHeld < 0)
        return;
    Piece& held = mPieces[static_cast<size_t>(mHeld)];
    // The group follows the pointer only once it has begun to rise and not while it is being put
    // down.
    if (!(held.mLift > 0 && held.mLiftRate >= 0))
        return;
    const int beforeX = held.mX, beforeY = held.mY;
    const int group = held.mGroup;
    held.mX = x - mGrabX;
    held.mY = y - mGrabY;
    PlaceGroup(group, mHeld);
    // Some piece of the group stays on the inner area: first each axis alone, then both together.
    if (!GroupInside(group, true, false)) {
        held.mX = beforeX;
        PlaceGroup(group, mHeld);
    }
    if (!GroupInside(group, false, true)) {
        held.mY = beforeY;
        PlaceGroup(group, mHeld);
    }
    if (!GroupInside(group, true, true)) {
        held.mX = beforeX;
        held.mY = beforeY;
        PlaceGroup(group, mHeld);
    }
}

void MGPuzzle::MouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {
    if (mDone)
        return;
    // A release right after the press is a click: the piece stays in hand and follows the pointer.
    if (mMoveCount >= mClickMoves && mMoveCount <= 2 * mClickMoves)
        return;
    // A rate of 0 means that the group is fully raised. A release while it is still rising is
    // ignored, and the piece stays in hand.
    if (mHeld >= 0 && mPieces[static_cast<size_t>(mHeld)].mLiftRate == 0)
        for (const int member : mGroups[static_cast<size_t>(mPieces[static_cast<size_t>(mHeld)].mGroup)])
            mPieces[static_cast<size_t>(member)].mLiftRate = -mLiftSpeed;
}

void MGPuzzle::StepF(float step) {
    for (Piece& piece : mPieces) {
        // The lift runs from 0, lying, to 1, fully raised: a rate of 0.1 takes ten steps of length
        // 1.
        piece.mLift += step * piece.mLiftRate;
        if (piece.mLiftRate < 0 && piece.mLift <= 0) {
            piece.mLift = 0;
            piece.mLiftRate = 0;
            // The first member to land does the joining for the group. JoinGroups reads mHeld, so
            // it is cleared only afterwards, and the members landing next then find nothing left
            // to join.
            if (mHeld >= 0) {
                JoinGroups();
                mHeld = -1;
            }
        } else if (piece.mLiftRate > 0 && piece.mLift >= 1) {
            piece.mLift = 1;
            piece.mLiftRate = 0;
        }
    }
}

void MGPuzzle::JoinGroups() {
    Quest* scene = Scene();
    const int g = mPieces[static_cast<size_t>(mHeld)].mGroup;
    std::vector<int>& mine = mGroups[static_cast<size_t>(g)];
    // Emptied groups keep their slot in mGroups, so the group numbers stored in the pieces stay
    // right and the references taken here are not invalidated.
    for (size_t h = 0; h < mGroups.size(); ++h) {
        std::vector<int>& other = mGroups[h];
        if (static_cast<int>(h) == g || other.empty())
            continue;
        bool joined = false;
        for (size_t a = 0; a < mine.size() && !joined; ++a) {
            const int p = mine[a];
            const Piece& pp = mPieces[static_cast<size_t>(p)];
            for (const int q : other) {
                const Piece& qq = mPieces[static_cast<size_t>(q)];
                // Two pieces fit when their actual distance is within the tolerance of the wanted
                // one on both axes: 63 instead of 60 passes a tolerance of 5. They must also
                // overlap, so pieces that line up without touching do not join.
                if (std::abs((pp.mX - qq.mX) - pp.mOffsetX[static_cast<size_t>(q)]) < mTolerance &&
                    std::abs((pp.mY - qq.mY) - pp.mOffsetY[static_cast<size_t>(q)]) < mTolerance && Overlap(q, p)) {
                    joined = true;
                    break;
                }
            }
        }
        if (!joined)
            continue;
        scene->Post("mg_puzzle_merged");
        // Taken before the list is cleared, because the snap below needs a member of the joined
        // group as its anchor.
        const int first = other.front();
        for (const int q : other) {
            mine.push_back(q);
            mPieces[static_cast<size_t>(q)].mGroup = g;
        }
        other.clear();
        // The held group snaps to the group it joined.
        PlaceGroup(g, first);
    }
    // The puzzle is solved when the held group contains all the pieces.
    if (static_cast<int>(mine.size()) != static_cast<int>(mPieces.size()) || mPieces.empty())
        return;
    scene->Post("mg_puzzle_done");
    mDone = true;
    const int ready = scene->FindObjectQuiet("MG_ready");
    if (ready > 0) {
        // The object for the finished picture is moved to the top left corner of the assembled
        // pieces, wherever the player built them.
        int left = mPieces[0].mX, top = mPieces[0].mY;
        for (const Piece& piece : mPieces) {
            left = std::min(left, piece.mX);
            top = std::min(top, piece.mY);
        }
        QuestObject& o = scene->mObjects[static_cast<size_t>(ready)];
        o.mX = o.mCorners[0].mX = left;
        o.mY = o.mCorners[0].mY = top;
    }
}

void MGPuzzle::Paint(Graphics* g) {
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (size_t p = 0; p < mPieces.size(); ++p) {
        const Piece& piece = mPieces[p];
        if (piece.mLift == 0)
            continue;
        const int w = Width(static_cast<int>(p)), h = Height(static_cast<int>(p));
        // The first raised piece sets the box. Starting from zeros instead would stretch it to the
        // screen's corner.
        if (!any)
            left = piece.mX, top = piece.mY, right = piece.mX + w, bottom = piece.mY + h;
        left = std::min(left, piece.mX), top = std::min(top, piece.mY);
        right = std::max(right, piece.mX + w), bottom = std::max(bottom, piece.mY + h);
        any = true;
    }
    const double k = mSizeChange;
    // Lying pieces are drawn first, so the raised group and its shadows come on top of them.
    for (const int p : mOrder)
        if (mPieces[static_cast<size_t>(p)].mLift == 0)
            g->DrawImage(mPieces[static_cast<size_t>(p)].mImage, mPieces[static_cast<size_t>(p)].mX,
                         mPieces[static_cast<size_t>(p)].mY);
    // All the shadows are drawn before any raised piece, so that no piece of the group is darkened
    // by its neighbour's shadow.
    for (const bool shadows : {true, false}) {
        for (const int p : mOrder) {
            const Piece& piece = mPieces[static_cast<size_t>(p)];
            if (piece.mLift == 0)
                continue;
            const double s = 1 + k * piece.mLift;
            double spreadX = 0, spreadY = 0;
            if (p != mHeld && mHeld >= 0) {
                // The distances within the group grow along with the pieces. With a size change of
                // 0.1 at full lift, a piece 60 pixels from the held one moves 6 further away, so
                // no seams open or overlap.
                spreadX = piece.mLift * k * piece.mOffsetX[static_cast<size_t>(mHeld)];
                spreadY = piece.mLift * k * piece.mOffsetY[static_cast<size_t>(mHeld)];
            }
            // A shadow shifts right and down with the lift. The pieces shift left and up by half
            // of the group's growth, so it swells around its middle: a group 200 wide grows by 20
            // and moves 10 to the left.
            double dx = 0, dy = 0;
            if (shadows)
                dx = dy = piece.mLift * mShadowOffset;
            else
                dx = -piece.mLift * (right - left) * k / 2, dy = -piece.mLift * (bottom - top) * k / 2;
            Transform2D transform;
            transform.Scale(static_cast<float>(s), static_cast<float>(s));
            // The translation names the centre of the enlarged picture, hence half the scaled size
            // added to its top left corner.
            transform.Translate(static_cast<float>(piece.mX + spreadX + dx + s * Width(p) / 2),
                                static_cast<float>(piece.mY + spreadY + dy + s * Height(p) / 2));
            g->DrawImageTransformF(shadows ? piece.mShadow : piece.mImage, transform, 0, 0);
        }
    }
}

void MGPuzzle::Stop() {
    // The objects are looked up again by the name stored at the start, and one that is gone is
    // passed over. They are shown at the players' last arrangement, so the picture stays on the
    // screen after the game.
    if (Quest* scene = Scene()) {
        for (const Piece& piece : mPieces) {
            const int object = scene->FindObjectQuiet(piece.mName);
            if (object <= 0)
                continue;
            QuestObject& o = scene->mObjects[static_cast<size_t>(object)];
            o.mX = o.mCorners[0].mX = piece.mX;
            o.mY = o.mCorners[0].mY = piece.mY;
            o.mVisible = true;
            o.mTotalOpacity = 1;
        }
    }
    MiniGame::Stop();
}

// The pieces hold pictures taken from that scene's objects, so they are dropped with it. Another
// scene's departure leaves them alone.
void MGPuzzle::ForgetScene(const Quest* scene) {
    if (scene && scene == Scene())
        mPieces.clear();
    MiniGame::ForgetScene(scene);
}

} // namespace Vell
