/*
 * Works out how road pieces connect and moves the scene objects that show them. Openings,
 * ForwardEntry, ForwardExit and DotPose share one convention, quarter turns running
 * counter-clockwise on screen, and must change together or cars would leave the drawn road. A path
 * goes from list text through ListItems and ReadPathDots to CarDrive::DriveToDot, which asks
 * DotPose for a place and hands it to RotateObject and MoveObject. Objects are named by slot in
 * the scene's table, where 0 stands for a missing one.
 */
#include "game/minigames/RoadPieces.h"

#include "engine/foundation/Common.h"
#include "game/minigames/MgLogicBase.h"
#include "game/script/Quest.h"

#include <cmath>

namespace Vell::Road {

namespace {

// Below this a slide speed counts as none, as the script's own moves have it.
constexpr double kTiny = 1e-10;

} // namespace

// No board limits are applied, so the caller checks the new cell. A side of -1, as SideOf gives
// for cells that are not neighbours, changes nothing.
void StepToward(int side, int& column, int& row) {
    switch (side) {
    case kUp:
        --row;
        break;
    case kRight:
        ++column;
        break;
    case kDown:
        ++row;
        break;
    case kLeft:
        --column;
        break;
    default:
        break;
    }
}

int SideOf(int c1, int r1, int c2, int r2) {
    if (r1 == r2 && c2 == c1 + 1) return kRight;
    if (r1 == r2 && c2 == c1 - 1) return kLeft;
    if (c1 == c2 && r2 == r1 + 1) return kDown;
    if (c1 == c2 && r2 == r1 - 1) return kUp;
    return -1;
}

int Rounded(double value) { return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0; }

int QuarterTurn(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    // The remainder is taken before the cast so that a huge angle still fits an int. It keeps its
    // sign, hence the + 4 below: -90 gives -1, then 3, then 270.
    const double quarters = std::fmod(std::round(degrees / 90.0), 4.0);
    return (static_cast<int>(quarters) + 4) % 4 * 90;
}

unsigned Openings(Shape shape, int rotation) {
    // The mask wraps whole turns both ways: 360 gives 4 and so 0, -90 gives -1 and so 3.
    const int quarter = (rotation / 90) & 3;
    switch (shape) {
    case Shape::Cross:
        return 15u;
    case Shape::Line:
        return quarter % 2 == 0 ? Bit(kUp) | Bit(kDown) : Bit(kLeft) | Bit(kRight);
    // Each entry is the one before it turned counter-clockwise: up and right become left and up.
    case Shape::Corner: {
        static constexpr unsigned kCorner[4] = {Bit(kUp) | Bit(kRight), Bit(kUp) | Bit(kLeft), Bit(kDown) | Bit(kLeft),
                                                Bit(kDown) | Bit(kRight)};
        return kCorner[quarter];
    }
    }
    return 0;
}

int ForwardEntry(int rotation) {
    static constexpr int kEntry[4] = {kUp, kLeft, kDown, kRight};
    return kEntry[(rotation / 90) & 3];
}

// For a corner, the entry and exit at a rotation are the two sides that Openings gives: at 90, in
// from the left and out at the top. Other shapes are driven straight through.
int ForwardExit(Shape shape, int rotation) {
    if (shape == Shape::Corner) {
        static constexpr int kExit[4] = {kRight, kUp, kLeft, kDown};
        return kExit[(rotation / 90) & 3];
    }
    return Opposite(ForwardEntry(rotation));
}

// Empty fields are kept although empty items are dropped: "1,2||3," gives {1, 2} and {3, ""}, so
// callers can check the number of fields.
std::vector<std::vector<std::string>> ListItems(const std::string& text) {
    std::vector<std::vector<std::string>> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos) bar = text.size();
        if (bar > start) {
            std::vector<std::string> fields;
            size_t from = start;
            while (true) {
                const size_t comma = text.find(',', from);
                if (comma == std::string::npos || comma >= bar) {
                    fields.push_back(text.substr(from, bar - from));
                    break;
                }
                fields.push_back(text.substr(from, comma - from));
                from = comma + 1;
            }
            items.push_back(std::move(fields));
        }
        // With no bar left, bar is the text's size, so this step goes past the end and stops the
        // loop.
        start = bar + 1;
    }
    return items;
}

std::vector<PathDot> ReadPathDots(c_MgLogicBase& logic, const std::string& name) {
    std::vector<PathDot> dots;
    Quest& quest = *logic.mQuest;
    // A copy: converting an item may run the expression language, which may write texts.
    const std::string text = logic.GetListVar(name);
    // A bad item is skipped and the rest keep their order, so the path only gets shorter.
    for (const std::vector<std::string>& item : ListItems(text)) {
        if (item.size() != 3) {
            quest.ReportError(StrFormat("A path dot of %s needs three numbers (x, y, angle); found %d", name.c_str(),
                                        static_cast<int>(item.size())));
            continue;
        }
        PathDot dot;
        quest.ArgToDouble(item[0], dot.mX);
        quest.ArgToDouble(item[1], dot.mY);
        quest.ArgToDouble(item[2], dot.mAngle);
        dots.push_back(dot);
    }
    if (dots.empty()) quest.ReportError(StrFormat("%s gives no path dots: the car cannot drive", name.c_str()));
    return dots;
}

// k must lie in 0 to count - 1, which DriveToDot checks. In a 60 by 60 cell at rotation 90, the
// dot (30, 0) at the top centre has the offset (0, -30) and lands at (0, 30), the left centre,
// where ForwardEntry puts the entry. The angle may pass 360; RotateObject folds it.
Pose DotPose(const std::vector<PathDot>& dots, int k, int rotation, bool reversed, int cellWidth, int cellHeight) {
    const int count = static_cast<int>(dots.size());
    const PathDot& dot = dots[static_cast<size_t>(reversed ? count - 1 - k : k)];
    const double cx = cellWidth / 2.0, cy = cellHeight / 2.0;
    const double dx = dot.mX - cx, dy = dot.mY - cy;
    Pose pose;
    switch ((rotation / 90) & 3) {
    case 1:
        pose.mX = cx + dy, pose.mY = cy - dx;
        break;
    case 2:
        pose.mX = cx - dx, pose.mY = cy - dy;
        break;
    case 3:
        pose.mX = cx - dy, pose.mY = cy + dx;
        break;
    default:
        pose.mX = dot.mX, pose.mY = dot.mY;
        break;
    }
    pose.mAngle = dot.mAngle + rotation + (reversed ? 180 : 0);
    return pose;
}

void MoveObject(QuestObject& o, double x, double y, double time) {
    o.mSlideTargetX = x;
    o.mSlideTargetY = y;
    const double dx = x - o.mX, dy = y - o.mY;
    const double rate = std::sqrt(dx * dx + dy * dy) / time;
    // Catches a time of zero, below zero or NaN, and one so small that the rate overflows. The
    // world position shifts by the same amount as the position, so the two keep their distance.
    if (!(time > 0) || !std::isfinite(rate)) {
        o.mWorldX += dx;
        o.mWorldY += dy;
        o.mX = x;
        o.mY = y;
        o.mSlideSpeedX = o.mSlideSpeedY = 0;
        return;
    }
    // Along the line, split between the axes by its slope, as the script's move does.
    const double theta = dx == 0 ? 3.14159265358979323846 / 2 : std::atan(dy / dx);
    // The speeds are magnitudes without direction; the direction lies in the target set above.
    // From (0, 0) to (30, 40) in a time of 2 the rate is 25, split into 15 and 20.
    o.mSlideSpeedX = std::fabs(std::cos(theta) * rate);
    o.mSlideSpeedY = std::fabs(std::sin(theta) * rate);
    // On a vertical move cos(theta) is a tiny remainder rather than exactly 0; this drops it.
    if (!(o.mSlideSpeedX >= kTiny)) o.mSlideSpeedX = 0;
    if (!(o.mSlideSpeedY >= kTiny)) o.mSlideSpeedY = 0;
}

// Target and rotation are set together, so no turn is left to make. An infinite angle makes fmod
// return NaN, which becomes 0.
void RotateObject(QuestObject& o, double angle) {
    const double turned = std::fmod(angle, 360.0);
    o.mRotation = o.mRotationTarget = std::isfinite(turned) ? turned : 0;
    o.mRotated = true;
}

void FadeOutObject(QuestObject& o, double time) {
    // From opacity 1 over a time of 2 the speed is -0.5. The object stays visible here; only the
    // immediate path below hides it.
    if (time > 0 && std::isfinite(-o.mOpacity / time)) {
        o.mOpacitySpeed = -o.mOpacity / time;
        return;
    }
    o.mOpacity = 0;
    o.mOpacitySpeed = 0;
    o.mVisible = false;
}

void SetTurn(QuestObject& o, double degrees) {
    o.mRotation = o.mRotationTarget = degrees;
    o.mRotationSpeed = 0;
    o.mRotated = true;
}

bool IsMoving(const QuestObject& o) { return o.mSlideSpeedX != 0 || o.mSlideSpeedY != 0 || o.mPathActive; }

void MakeCellObjects(Quest& quest, Cell& cell, int index, double x, double y) {
    const auto make = [&](const std::string& name) {
        // A grown count is the sign of success, and the new object is then taken from the old
        // count's slot. UpdateBounds comes last, after position and turn are set.
        const int before = quest.mObjectCount;
        quest.MakeObject(std::string(), name, false, false);
        if (quest.mObjectCount == before) return 0;
        QuestObject& o = quest.mObjects[static_cast<size_t>(before)];
        o.mX = x;
        o.mY = y;
        o.mOpacity = 1.0;
        SetTurn(o, 0);
        o.UpdateBounds();
        return before;
    };
    cell.mBack = make(StrFormat("ELEM_OLD_%d", index));
    cell.mFront = make(StrFormat("ELEM_%d", index));
}

bool RoomForObjects(Quest& quest, int count, const char* what) {
    // Comparing with the remaining room avoids a sum that could overflow. Each cell made by
    // MakeCellObjects takes two objects.
    if (count >= 0 && count <= Quest::kMaxObjects - quest.mObjectCount) return true;
    quest.ReportError(StrFormat("%s needs %d objects; the scene has room for %d more", what, count,
                                Quest::kMaxObjects - quest.mObjectCount));
    return false;
}

void KeepOldLook(Quest& quest, const Cell& cell) {
    const QuestObject& front = quest.mObjects[static_cast<size_t>(cell.mFront)];
    QuestObject& back = quest.mObjects[static_cast<size_t>(cell.mBack)];
    // A front without image leaves the back as it was, and the null object is never given a
    // picture.
    if (!front.mImage || cell.mBack == 0) return;
    back.SetImage(front.mImage);
    SetTurn(back, front.mRotation);
}

// Numbers are padded to two digits, and a gap ends the search: with 01, 02 and 04 present, only
// the first two are found.
std::vector<int> NumberedObjects(Quest& quest, const char* prefix) {
    std::vector<int> found;
    for (int k = 1;; ++k) {
        const int slot = quest.FindObjectQuiet(StrFormat("%s%.2d", prefix, k));
        if (slot <= 0) break;
        found.push_back(slot);
    }
    return found;
}

Image* HouseImage(c_MgLogicBase& logic, const std::vector<int>& houses) {
    int pick = 0;
    if (!logic.DrawRandom(static_cast<int>(houses.size()), "a house picture (BLOCK_BLOCKED_01 ...)", pick))
        return nullptr;
    return logic.mQuest->mObjects[static_cast<size_t>(houses[static_cast<size_t>(pick)])].mImage;
}

void CarDrive::DriveToDot(Quest& quest, int k, double time, int cellWidth, int cellHeight) {
    // The index is stored even past the last dot, so a caller can compare it with DotCount() to
    // see that the piece is finished.
    mDot = k;
    if (k < 0 || k >= DotCount()) return;
    QuestObject& car = quest.mObjects[static_cast<size_t>(mObject)];
    const Pose pose = DotPose(*mDots, k, mRotation, mReversed, cellWidth, cellHeight);
    RotateObject(car, pose.mAngle);
    // Half the car's size is taken off so that its centre meets the dot: a cell at 100, a dot at
    // 30 and a car 40 wide give x = 110.
    MoveObject(car, mLeft - car.mWidth / 2 + pose.mX, mTop - car.mHeight / 2 + pose.mY, time);
}

// Entry i + 1 must exist. To shift a whole queue, go from the head upward, since each call
// overwrites entry i; the last entry keeps its old content for the caller to refill. The turn
// comes from the queue record, not the object.
void TakeFromNext(Quest& quest, std::vector<QueueEntry>& queue, size_t i) {
    QuestObject& to = quest.mObjects[static_cast<size_t>(queue[i].mObject)];
    const QuestObject& from = quest.mObjects[static_cast<size_t>(queue[i + 1].mObject)];
    to.mX = from.mX;
    to.mY = from.mY;
    to.mSlideSpeedX = to.mSlideSpeedY = 0;
    to.SetImage(from.mImage);
    SetTurn(to, queue[i + 1].mRotation);
    queue[i].mKind = queue[i + 1].mKind;
    queue[i].mRotation = queue[i + 1].mRotation;
}

} // namespace Vell::Road
