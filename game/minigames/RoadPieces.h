#pragma once
// What the road-building game and the pursuit game share: a board of cells shown by scene objects (a front object
// that shows the piece and a back object that keeps the previous look for the script's blend), pieces with their
// openings, the queue of pieces offered to the player, and a car that drives piece by piece along path dots.
//
// Both games move objects through the scene's own motion operations on the object records, never by composing
// script statements: an object name with blanks, quotes or brackets, or the null object's empty name, would change
// such a statement into another one.
#include <string>
#include <vector>

namespace Vell {

class Image;
class Quest;
class QuestObject;
class c_MgLogicBase;

namespace Road {

// The largest side either game accepts; the scene's object table bounds the board well below its square.
constexpr int kMaxSide = 1024;
// A world coordinate rounded to the nearest pixel; anything not finite reads 0.
int Rounded(double value);

// Sides of a cell; "up" is the row above.
enum Side : int { kUp = 0, kRight = 1, kDown = 2, kLeft = 3 };
constexpr unsigned Bit(int side) { return 1u << side; }
constexpr int Opposite(int side) { return (side + 2) & 3; }
// The cell one step toward the side.
void StepToward(int side, int& column, int& row);
// The side of (c1, r1) on which (c2, r2) lies when they are 4-neighbours, else -1.
int SideOf(int c1, int r1, int c2, int r2);
// The quarter turn (0, 90, 180 or 270) nearest to an angle in degrees; anything not finite reads 0.
int QuarterTurn(double degrees);

enum class Shape { Line, Corner, Cross };
// Openings as side bits. A line at 0 or 180 runs up-down, at 90 or 270 left-right; a corner opens up and right at
// 0, up and left at 90, down and left at 180, down and right at 270; a cross opens to all four sides.
unsigned Openings(Shape shape, int rotation);
// A line or corner driven forward is entered from this side (0 above, 90 left, 180 below, 270 right) ...
int ForwardEntry(int rotation);
// ... and left through this one.
int ForwardExit(Shape shape, int rotation);
// Entered from any side but its forward entry, a piece is driven reversed: its dots in reverse order, the car's
// angle turned by 180.
inline bool EnteredReversed(int entrySide, int rotation) { return entrySide != ForwardEntry(rotation); }
inline int ExitSide(Shape shape, int rotation, bool reversed) {
    return reversed ? ForwardEntry(rotation) : ForwardExit(shape, rotation);
}

// One point of a car's path through a piece at rotation 0, relative to the cell's top-left corner, with the car's
// angle there.
struct PathDot {
    double mX = 0;
    double mY = 0;
    double mAngle = 0;
};

// The items of a '|' list text, each split at ','; empty items are dropped.
std::vector<std::vector<std::string>> ListItems(const std::string& text);
// The "$" list of path dots ("x,y,angle" items). An item without three numbers is reported and left out; a list that
// gives no dot at all is reported too (the caller refuses to drive on it).
std::vector<PathDot> ReadPathDots(c_MgLogicBase& logic, const std::string& name);

struct Pose {
    double mX = 0;
    double mY = 0;
    double mAngle = 0;
};
// Dot k of a piece as the car meets it in a cell of that size: taken from the end when reversed, turned about the
// cell's centre by the rotation.
Pose DotPose(const std::vector<PathDot>& dots, int k, int rotation, bool reversed, int cellWidth, int cellHeight);

// The scene's motion operations, as the script's "move NAME X Y TIME", "rotate NAME ANGLE" and "fade_out NAME TIME"
// carry them out: a time of 0 or below takes the target at once.
void MoveObject(QuestObject& object, double x, double y, double time);
void RotateObject(QuestObject& object, double angle);
void FadeOutObject(QuestObject& object, double time);
// A rotation set without turning, as the games set their pieces.
void SetTurn(QuestObject& object, double degrees);
// Still sliding, turning or following a path.
bool IsMoving(const QuestObject& object);

// One board cell (or one of the road's start and finish cells beside the board).
struct Cell {
    int mKind = 0;
    int mColumn = 0;
    int mRow = 0;
    int mFront = 0; // object slots; 0 (the null object) when the scene had no room
    int mBack = 0;
    float mFadeDelay = 0;  // the road's clearing sweep
    int mVisit = 0;        // searches
    bool mBlocked = false; // a house
    bool mPrePlaced = false;
};

// Makes the cell's back and front objects "ELEM_OLD_<index>" and "ELEM_<index>" at (x, y), without image, inverse-
// mapped, with their boxes up to date.
void MakeCellObjects(Quest& quest, Cell& cell, int index, double x, double y);
// Whether the scene's object table holds `count` more objects; reported when it does not.
bool RoomForObjects(Quest& quest, int count, const char* what);
// The front's look moves to the back object, so the script can blend from the old look to the new one.
void KeepOldLook(Quest& quest, const Cell& cell);
// Objects "<prefix>01", "<prefix>02", ... up to the first missing one (looked up quietly).
std::vector<int> NumberedObjects(Quest& quest, const char* prefix);
// A random one of the house pictures; null (after the report) when the scene has none.
Image* HouseImage(c_MgLogicBase& logic, const std::vector<int>& houses);

// The piece a car drives now and where it is on it.
struct CarDrive {
    int mObject = 0;
    int mLeft = 0; // the cell's top-left corner
    int mTop = 0;
    Shape mShape = Shape::Line;
    int mRotation = 0;
    bool mReversed = false;
    int mDot = 0;
    const std::vector<PathDot>* mDots = nullptr;

    int DotCount() const { return mDots ? static_cast<int>(mDots->size()) : 0; }
    // Sends the car to dot k: turned at once, moved over the given time. A dot beyond the piece's only moves the
    // index.
    void DriveToDot(Quest& quest, int k, double time, int cellWidth, int cellHeight);
};

// A queue of pieces on objects "Q_0", "Q_1", ...; entry 0 is the head.
struct QueueEntry {
    int mKind = 0;
    int mRotation = 0; // also the object's; kept here so that a missing object loses nothing
    int mObject = 0;
};
// Entry i takes entry i + 1's position, picture, rotation and kind.
void TakeFromNext(Quest& quest, std::vector<QueueEntry>& queue, size_t i);

} // namespace Road
} // namespace Vell
