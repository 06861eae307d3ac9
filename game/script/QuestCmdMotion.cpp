// Object transform and motion commands: rotation and pivot, scale, stretch, size and swing, placing, moving and the
// drawing order. The commands only set the fields; the scene update carries the changes out step by step.
//
// Every animated change divides by a time the script gives. A time of 0 or below (or one that is not a number)
// means "now": the target is taken at once, so no speed is ever infinite or NaN.
#include "engine/foundation/Common.h"
#include "engine/graphics/Image.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"
#include <cmath>

namespace Vell {

// Used by the commands that scale both axes alike. The speed is signed: a shrinking scale carries
// a negative one.
void QuestObject::SetScaleSpeed(double speed) { mScaleSpeedX = mScaleSpeedY = speed; }

void QuestObject::SetScaleTarget(double target) { mScaleTargetX = mScaleTargetY = target; }

// The vector runs from the pointer to the object's centre. With no angle offset, a pointer
// straight above the centre (smaller y) gives 0 and one straight below gives 180.
int PointerDirection(const Quest& q, const QuestObject& object) {
    double dx = object.mDrawOffsetX + object.mX + object.mWidth / 2 - q.mMouseX;
    double dy = object.mDrawOffsetY + object.mY + object.mHeight / 2 - q.mMouseY;
    // An object with a parent holds its position relative to it, so the parent's position is added
    // before the direction is measured. Slot 0 and negative indexes mean there is no parent here.
    if (object.mParent > 0 && object.mParent < q.mObjectCount) {
        dx += q.mObjects[static_cast<size_t>(object.mParent)].mX;
        dy += q.mObjects[static_cast<size_t>(object.mParent)].mY;
    }
    // atan(dx / dy) in whole degrees, taken from atan2 so that a pointer on the centre (0 / 0) or level with it
    // (x / 0) gives a number; the half turn for dy >= 0 is added as before.
    double r = std::atan2(dx, dy);
    // Coordinates that are not finite can turn r into NaN, and casting that to an integer is
    // undefined behaviour.
    if (!std::isfinite(r)) r = 0;
    // For dy < 0 atan2 lies a half turn away from atan(dx / dy). Taking it back leaves r between
    // -pi/2 and pi/2, the range the steps below expect: dx = 0, dy = -50 gives pi, then 0.
    if (dy < 0) r += r > 0 ? -3.14159265358979323846 : 3.14159265358979323846;
    long long angle = static_cast<long long>(r * 180 / 3.1415927);
    if (!(dy < 0)) angle += 180;
    angle += 180 - object.mAngleOffset;
    // The % operator keeps the sign of its left side, so a negative angle needs the second step.
    // With the pointer straight above and an offset of 400, angle is 0 + 180 + 180 - 400 = -40,
    // and the result is 320.
    return static_cast<int>(((angle % 360) + 360) % 360);
}

namespace {

// Slide speeds below this count as zero; see SpeedsAlongLine.
constexpr double kTiny = 1e-10;

// ----- rotation and pivot

bool CmdRotate(Quest& q) {
    // The word count includes the command itself, so 3 means a name and an angle. A handler
    // returns true even after a reported mistake.
    if (!HasWords(q, 3, "'rotate' requires an object name and an angle in degrees")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // fmod keeps the sign, so 725 becomes 5 and -450 becomes -90.
    const double angle = std::fmod(WordDouble(q, 2), 360.0);
    // fmod of an infinite or NaN angle is NaN, which is replaced by 0. Angle and target are set
    // together so that no turn is left between them.
    o.mRotation = o.mRotationTarget = std::isfinite(angle) ? angle : 0;
    o.mRotated = true;
    return true;
}

// Shared by both spin commands. The sign of the speed comes from the period, while direction is
// used for the relative "at" form. Without a mode and an angle the command changes the speed and
// leaves the target alone.
bool Spin(Quest& q, double direction, const char* missing) {
    if (!HasWords(q, 3, missing)) return true;
    QuestObject& o = ObjectWord(q, 1);
    const double period = WordDouble(q, 2);
    o.mRotated = true;
    // A negative period turns the other way; only 0 (no time at all) turns at once.
    double speed = 0;
    // The speed is a full circle divided by the period: a period of 4 gives 90 degrees per time
    // unit, and -4 gives -90.
    const bool timed = TimedRate(period < 0 ? -360 : 360, std::fabs(period), speed);
    o.mRotationSpeed = timed ? speed : 0;
    // The optional part is exactly two words, "to" or "at" and an angle.
    if (q.mWordCount == 5) {
        const std::string& mode = q.Word(3);
        const double angle = WordDouble(q, 4);
        if (mode == "to") {
            o.mRotationTarget = angle;
        } else if (mode == "at") {
            // Either way this is the current target, so relative turns add up even while one is
            // still running: at 30 on the way to 90, a counterclockwise "at 45" aims for 135, not
            // 75.
            const double from = o.mRotation == o.mRotationTarget ? o.mRotation : o.mRotationTarget;
            o.mRotationTarget = from + direction * angle;
            // Here the sign must follow the new target, not the period, or the object would turn
            // away from it. At 30 with a target of 135 the speed is made positive.
            o.mRotationSpeed = o.mRotation < o.mRotationTarget ? std::fabs(o.mRotationSpeed) : -std::fabs(o.mRotationSpeed);
        } else {
            q.ReportError("Only \"at\" or \"to\" can be used with \"spin\"");
            return true;
        }
        // With no usable period the object lands on the target straight away, and the zero speed
        // leaves nothing to run on.
        if (!timed) {
            o.mRotation = o.mRotationTarget;
            o.mRotationSpeed = 0;
        }
    }
    return true;
}

bool CmdSpinCCW(Quest& q) { return Spin(q, 1, "'spin_CCW' requires an object name and a period time for a full circle"); }
bool CmdSpinCW(Quest& q) { return Spin(q, -1, "'spin_CW' requires an object name and a period time for a full circle"); }

bool CmdRecenter(Quest& q) {
    if (!HasWords(q, 4, "'recenter' requires an objects name and a set of coordinates for a new center")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // The script counts the new centre from the object's corner, but the pivot is kept relative to
    // its middle. For a width of 200, an x of 50 is stored as -50, and 100 is stored as 0.
    o.mPivotX = WordDouble(q, 2) - o.mWidth / 2;
    o.mPivotY = WordDouble(q, 3) - o.mHeight / 2;
    o.mRotated = true;
    return true;
}

bool CmdResetRotationFlag(Quest& q) {
    if (!HasWords(q, 2, "'reset_rotation_flag' requires an objects name")) return true;
    // Rotate, the spins and recenter raise this flag. Angle, target, speed and pivot stay as they
    // are.
    ObjectWord(q, 1).mRotated = false;
    return true;
}

// ----- scale, stretch, swing

bool CmdRescale(Quest& q) {
    if (!HasWords(q, 3,
                  "'rescale' requires object name, X rescale and Y rescale or at least common scale for X and Y"))
        return true;
    QuestObject& o = ObjectWord(q, 1);
    if (q.Word(2) == "to") {
        if (!HasWords(q, 4, "'rescale' requires object name, X rescale and Y rescale or at least common scale for X and Y"))
            return true;
        const Image* image = o.mImage;
        // The picture's size is the divisor below, so a missing or empty picture is turned away
        // first and the scale goes back to 1.
        if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
            q.ReportError("'rescale to' works with pictures only. Selected object does not have one");
            o.mScaleX = o.mScaleY = 1;
            return true;
        }
        o.mScaleX = WordDouble(q, 3) / image->GetWidth();
        // The picture may hold several rows, and the wanted height is that of one row. A picture
        // 300 high with 3 rows has rows of 100, so a height of 50 gives 50 * 3 / 300 = 0.5. A row
        // count below 1 is taken as 1.
        o.mScaleY = WordDouble(q, 4) * std::max(image->mNumRows, 1) / image->GetHeight();
        return true;
    }
    o.mScaleX = WordDouble(q, 2);
    // With three words the one factor serves both axes.
    o.mScaleY = q.mWordCount == 3 ? o.mScaleX : WordDouble(q, 3);
    return true;
}

// One axis of a timed scale; at once when the time is not above 0.
void ScaleAxis(double& scale, double& speed, double& target, double to, double time) {
    target = to;
    // The rate is the signed distance over the time: from 1 to 3 in 4 gives 0.5, and from 3 to 1
    // gives -0.5. The difference must be taken before the scale itself is changed.
    if (!TimedRate(to - scale, time, speed)) {
        scale = to;
        speed = 0;
    }
}

const char kScaleMissing[] = "'scale' requires object name, new size in pixels a time of scale";

bool CmdScale(Quest& q) {
    if (!HasWords(q, 4, kScaleMissing)) return true;
    QuestObject& o = ObjectWord(q, 1);
    const double target = WordDouble(q, 2), time = WordDouble(q, 3);
    double speed = 0;
    // The X scale alone sets the speed that both axes share. From 1 to 2 in 4 time units both get
    // 0.25.
    if (!TimedRate(target - o.mScaleX, time, speed)) {
        o.mScaleX = o.mScaleY = target;
        speed = 0;
    }
    o.SetScaleSpeed(speed);
    o.SetScaleTarget(target);
    return true;
}

bool CmdScaleX(Quest& q) {
    if (!HasWords(q, 4, kScaleMissing)) return true;
    QuestObject& o = ObjectWord(q, 1);
    // The axis fields are passed by reference, so the Y scale and its motion stay untouched.
    ScaleAxis(o.mScaleX, o.mScaleSpeedX, o.mScaleTargetX, WordDouble(q, 2), WordDouble(q, 3));
    return true;
}

bool CmdScaleY(Quest& q) {
    if (!HasWords(q, 4, kScaleMissing)) return true;
    QuestObject& o = ObjectWord(q, 1);
    ScaleAxis(o.mScaleY, o.mScaleSpeedY, o.mScaleTargetY, WordDouble(q, 2), WordDouble(q, 3));
    return true;
}

// scale_in and scale_out: from where the scale is to 1 or 0 in the time.
bool ScaleFull(Quest& q, double target, const char* missing) {
    if (!HasWords(q, 3, missing)) return true;
    QuestObject& o = ObjectWord(q, 1);
    // An object that was faded out has to be opaque again, or its growth would not be seen.
    if (target > 0) o.mOpacity = 1;
    double speed = 0;
    // The rate is that of a whole change of 1, whatever the scale is now. A time of 2 gives 0.5
    // for scale_in and -0.5 for scale_out, so an object already at 0.5 has half the way to go at
    // the same speed.
    if (!TimedRate(target > 0 ? 1 : -1, WordDouble(q, 2), speed)) {
        o.mScaleX = o.mScaleY = target;
        speed = 0;
    }
    o.SetScaleSpeed(speed);
    o.SetScaleTarget(target);
    return true;
}

bool CmdScaleIn(Quest& q) { return ScaleFull(q, 1, "'scale_in' requires an object name and a time of a full scale"); }
bool CmdScaleOut(Quest& q) { return ScaleFull(q, 0, "'scale_out' requires an object name and a time of a full scale"); }

bool CmdStretch(Quest& q) {
    if (!HasWords(q, 4, "'stretch' reqiures an object name and at least a pare of new sizes")) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mStretching = true;
    if (q.Word(2) == "to") {
        const double w = WordDouble(q, 3), h = WordDouble(q, 4);
        // Targets are factors of the object's own size, so pixels are converted: a width of 200
        // stretched to 300 gives 1.5. A size of 0 cannot be divided by and gets the factor 1.
        o.mStretchTargetX = o.mWidth != 0 ? w / o.mWidth : 1;
        o.mStretchTargetY = o.mHeight != 0 ? h / o.mHeight : 1;
    } else {
        o.mStretchTargetX = WordDouble(q, 2);
        o.mStretchTargetY = WordDouble(q, 3);
    }
    // Without its time word the stretch is taken at once.
    const double time = q.mWordCount > 5 ? WordDouble(q, 5) : 0;
    // If either axis gets no rate, both are put on their targets and both speeds cleared, so one
    // cannot jump while the other still moves.
    if (!TimedRate(o.mStretchTargetX - o.mStretchX, time, o.mStretchSpeedX) ||
        !TimedRate(o.mStretchTargetY - o.mStretchY, time, o.mStretchSpeedY)) {
        o.mStretchX = o.mStretchTargetX;
        o.mStretchY = o.mStretchTargetY;
        o.mStretchSpeedX = o.mStretchSpeedY = 0;
    }
    return true;
}

bool CmdOscillate(Quest& q) {
    if (!HasWords(q, 4,
                  "Do you really need this 'oscillate'? Anyway it needs an object name, an amplitude and a period"))
        return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mOscAmplitude = WordDouble(q, 2);
    const double period = WordDouble(q, 3);
    double frequency = 0;
    // The frequency is one swing over the period, so a period of 4 gives 0.25. A period that gives
    // no rate leaves it at 0, though the swing is still marked as on.
    o.mOscFrequency = TimedRate(1, period, frequency) ? frequency : 0;
    o.mOscillating = true;
    return true;
}

// ----- position, size, drawing mode

bool CmdTport(Quest& q) {
    if (!HasWords(q, 4, "'tport' requires an object name and a pare of its new coordinates")) return true;
    // Texts and objects share this command. The word is tested for a text first, since texts live
    // in their own list and take whole coordinates.
    if (IsStringWord(q.Word(1))) {
        QuestString& s = q.mStrings[static_cast<size_t>(q.FindString(q.Word(1)))];
        s.mX = WordInt(q, 2);
        s.mY = WordInt(q, 3);
        return true;
    }
    QuestObject& o = ObjectWord(q, 1);
    // Position, world position and slide target move together. If the target kept its old value,
    // there would still be a distance to slide and the object could be pulled away again.
    o.mX = o.mWorldX = o.mSlideTargetX = WordDouble(q, 2);
    o.mY = o.mWorldY = o.mSlideTargetY = WordDouble(q, 3);
    return true;
}

bool CmdAlign(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 5, 6)) return true;
    if (q.Word(2) != "to") {
        q.ReportError("Right preposition for 'align' is 'to'");
        return true;
    }
    QuestObject& o = ObjectWord(q, 1);
    const std::string& side = q.Word(4);
    const int offset = q.mWordCount == 6 ? WordInt(q, 5) : 0;
    // The quiet lookup is used because word 3 may just as well be a plain coordinate, which is no
    // mistake. A result above 0 means an object was named.
    const int target = q.FindObjectQuiet(q.Word(3));
    if (target > 0) {
        if (side != "top") {
            q.ReportError("Non-implemented feature!");
            return true;
        }
        // Against its own parent the object's y is already relative, so the parent's top counts as
        // 0. With a height of 40 and an offset of 5, a parent gives -35, while another object at
        // world y 300 gives 265.
        if (target != o.mParent) o.mY = ObjectSlot(q, target).mWorldY - o.mHeight + offset;
        else o.mY = offset - o.mHeight;
        return true;
    }
    const int line = WordInt(q, 3);
    if (side == "top") o.mY = line + offset - o.mHeight;
    else if (side == "left") o.mX = line + offset - o.mWidth;
    else if (side == "bottom") o.mY = line + offset;
    else if (side == "right") o.mX = line + offset;
    return true;
}

bool CmdResize(Quest& q) {
    if (!HasWords(q, 3, "No parameters set for resizing")) return true;
    if (IsStringWord(q.Word(1))) {
        // For a text the size is its wrap width; further words are not read.
        q.mStrings[static_cast<size_t>(q.FindString(q.Word(1)))].mWrapWidth = WordInt(q, 2);
        return true;
    }
    QuestObject& o = ObjectWord(q, 1);
    // Fewer than five words means no time, so the size is set at once. With three words the height
    // stays as it is.
    if (q.mWordCount < 5) {
        o.mWidth = WordInt(q, 2);
        if (q.mWordCount == 4) o.mHeight = WordInt(q, 3);
        // Bringing the running value and the target to the new size, with speeds of 0, cancels a
        // timed resize that is still under way.
        o.mWidthValue = o.mWidthTarget = o.mWidth;
        o.mHeightValue = o.mHeightTarget = o.mHeight;
        o.mWidthSpeed = o.mHeightSpeed = 0;
        return true;
    }
    const double w = WordDouble(q, 2), h = WordDouble(q, 3), time = WordDouble(q, 4);
    // The size itself is whole, so the animated value is kept apart to hold fractions. It starts
    // from the size shown now.
    o.mWidthValue = o.mWidth;
    o.mHeightValue = o.mHeight;
    o.mWidthTarget = w;
    o.mHeightTarget = h;
    // From width 100 to 200 in 4 time units the speed is 25. One axis without a rate makes both
    // take their final size.
    if (!TimedRate(w - o.mWidth, time, o.mWidthSpeed) || !TimedRate(h - o.mHeight, time, o.mHeightSpeed)) {
        o.mWidthValue = w;
        o.mHeightValue = h;
        o.mWidth = TruncToInt(w);
        o.mHeight = TruncToInt(h);
        o.mWidthSpeed = o.mHeightSpeed = 0;
    }
    return true;
}

bool CmdSetDrawBlurry(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    QuestObject& o = ObjectWord(q, 1);
    const std::string& mode = q.Word(2);
    // The mode is stored as 0, 1 or 2. An unknown word is reported and the old mode stays.
    if (mode == "normal") o.mDrawQuality = 0;
    else if (mode == "always") o.mDrawQuality = 1;
    else if (mode == "never") o.mDrawQuality = 2;
    else
        q.ReportError(StrFormat("Unknown parameter '%s' found in 'float_draw' command. It can be only 'normal', "
                                "'always', or 'never'.",
                                mode.c_str()));
    return true;
}

// ----- motion

// Speeds along the line from the position to the target, so that both axes arrive together; v is the speed along
// the line.
void SpeedsAlongLine(QuestObject& o, double v) {
    const double dx = o.mSlideTargetX - o.mX, dy = o.mSlideTargetY - o.mY;
    // A vertical line would divide by zero, so its angle is given directly.
    const double theta = dx == 0 ? 3.14159265358979323846 / 2 : std::atan(dy / dx);
    // Slide speeds of objects are magnitudes without a sign. With dx = 30, dy = 40 and v = 10 they
    // are 6 and 8, and both axes need 5 time units.
    o.mSlideSpeedX = std::fabs(std::cos(theta) * v);
    o.mSlideSpeedY = std::fabs(std::sin(theta) * v);
    // The cosine of the rounded pi / 2 is not quite 0, so a vertical move would keep a tiny
    // sideways speed. The negated test also catches NaN, which fails any comparison.
    if (!(o.mSlideSpeedX >= kTiny)) o.mSlideSpeedX = 0;
    if (!(o.mSlideSpeedY >= kTiny)) o.mSlideSpeedY = 0;
}

// One axis of a move with its own time; at once when the time is not above 0.
void MoveAxis(double& position, double& world, double target, double& speed, double time) {
    if (!TimedRate(std::fabs(target - position), time, speed)) {
        // World position shifts by the same step as the local one, which keeps a parent's share in
        // it. This must come before position is overwritten, or the step would be 0.
        world += target - position;
        position = target;
        speed = 0;
    }
}

void MoveString(Quest& q, bool by, int k) {
    QuestString& s = q.mStrings[static_cast<size_t>(q.FindString(q.Word(1)))];
    // The word "by" takes up a place, so the coordinates and the time, whose index is k, sit one
    // word further on.
    const int x = WordInt(q, by ? 3 : 2), y = WordInt(q, by ? 4 : 3);
    s.mTargetX = by ? s.mX + x : x;
    s.mTargetY = by ? s.mY + y : y;
    // A missing time word reads as empty, and no time means "now".
    double time = 0;
    if (q.mWordCount > k) q.ArgToDouble(q.Word(k), time);
    // Unlike the slide speeds of objects, text speeds keep their sign: from 100 to 60 in 4 gives
    // -10.
    if (!TimedRate(s.mTargetX - s.mX, time, s.mSpeedX) || !TimedRate(s.mTargetY - s.mY, time, s.mSpeedY)) {
        s.mX = s.mTargetX;
        s.mY = s.mTargetY;
        s.mSpeedX = s.mSpeedY = 0;
    }
}

bool CmdMove(Quest& q) {
    if (!HasWords(q, 4, "'move' requires an least an object name, new pair of coordinates and a time of movement"))
        return true;
    const bool by = q.Word(2) == "by";
    if (by && q.mWordCount < 5) q.ReportError("No enough parameters for \"move by\" command");
    // Index of the first time word: "move obj 10 20 5" has it at 4, "move obj by 10 20 5" at 5.
    const int k = by ? 5 : 4;
    if (IsStringWord(q.Word(1))) {
        if (!by || q.mWordCount >= 5) MoveString(q, by, k);
        return true;
    }
    QuestObject& o = ObjectWord(q, 1);
    if (!by || q.mWordCount >= 5) {
        const double x = WordDouble(q, by ? 3 : 2), y = WordDouble(q, by ? 4 : 3);
        // A relative move counts from the present position, not from a target still being
        // approached: at x 100, "by 30" aims for 130.
        o.mSlideTargetX = by ? o.mX + x : x;
        o.mSlideTargetY = by ? o.mY + y : y;
    }
    // With at most one time word the object follows a straight line. With no time at all it moves
    // at speed 1 along that line.
    if (q.mWordCount <= k + 1) {
        double v = 1;
        if (q.mWordCount > k) {
            const double dx = o.mSlideTargetX - o.mX, dy = o.mSlideTargetY - o.mY;
            // Path length over time gives the speed along the line. For dx = 30, dy = 40 and a
            // time of 10 it is 50 / 10 = 5, which is then split into 3 and 4.
            if (!TimedRate(std::sqrt(dx * dx + dy * dy), WordDouble(q, k), v)) {
                // A time of 0 sends MoveAxis into its jump, so the world position is kept in step
                // as well.
                MoveAxis(o.mX, o.mWorldX, o.mSlideTargetX, o.mSlideSpeedX, 0);
                MoveAxis(o.mY, o.mWorldY, o.mSlideTargetY, o.mSlideSpeedY, 0);
                return true;
            }
        }
        SpeedsAlongLine(o, v);
        return true;
    }
    // Two time words give each axis its own time, so the path need not be straight.
    MoveAxis(o.mX, o.mWorldX, o.mSlideTargetX, o.mSlideSpeedX, WordDouble(q, k));
    MoveAxis(o.mY, o.mWorldY, o.mSlideTargetY, o.mSlideSpeedY, WordDouble(q, k + 1));
    return true;
}

bool CmdSetSpeed(Quest& q) {
    if (!HasWords(q, 3, "'set_speed' requires an object name and its new speed")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // Word 2 is a speed along the line, not a time. The slide target is kept, and the sign is
    // dropped because the speeds are stored as magnitudes.
    SpeedsAlongLine(o, WordDouble(q, 2));
    return true;
}

bool CmdSetOnRails(Quest& q) {
    if (!HasWords(q, 2, "'set_on_rails' requires an object name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // The command without a value switches the mode on.
    bool on = true;
    if (q.mWordCount >= 3) q.ArgToBool(q.Word(2), on);
    o.mFaceMovement = on;
    return true;
}

bool CmdMoveToCenter(Quest& q) {
    if (!HasWords(q, 4,
                  "'move_to_center' requires an object name, destination object name and a time of movement"))
        return true;
    const QuestObject& o = ObjectWord(q, 1);
    const QuestObject& other = ObjectWord(q, 2);
    const double time = WordDouble(q, 3);
    // This is the corner position at which both middles meet. With the other object at 100 and 200
    // wide and this one 50 wide, x is 100 + 100 - 25 = 175.
    const double x = other.mX + other.mWidth / 2 - o.mWidth / 2;
    const double y = other.mY + other.mHeight / 2 - o.mHeight / 2;
    // The work is left to "move" with a single time word, so both axes arrive together. The
    // numbers pass as text with two decimals, so a time of 0.004 becomes 0.00 and the object
    // jumps.
    q.ExecuteWords({"move", o.mName, StrFormat("%.2f", x), StrFormat("%.2f", y), StrFormat("%.2f", time)});
    return true;
}

// ----- drawing order

// The object's place in the drawing order, or -1 (after the lookup's report) for a name that has none.
int DrawPlace(Quest& q, const std::string& name) {
    const int place = q.FindObjectByScan(name);
    // Callers use the result directly as an index into mObjZBuf, so a place outside the list must
    // not get through.
    return place >= 0 && place < q.mObjectCount ? place : -1;
}

bool CmdToFront(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    const int n = DrawPlace(q, q.Word(1));
    if (n < 0) return true;
    QuestObject* object = q.mObjZBuf[static_cast<size_t>(n)];
    // The front is the end of the list. Those behind the gap move down one slot: moving B in A B C
    // D gives A C D B.
    for (int i = n; i + 1 < q.mObjectCount; ++i) q.mObjZBuf[static_cast<size_t>(i)] = q.mObjZBuf[static_cast<size_t>(i + 1)];
    q.mObjZBuf[static_cast<size_t>(q.mObjectCount - 1)] = object;
    return true;
}

bool CmdPut(Quest& q) {
    if (!HasWords(q, 4, "'put' requires two objects and a preposition: 'under' or 'over'")) return true;
    const std::string& how = q.Word(2);
    const bool under = how == "under";
    // An unknown preposition is reported and then handled as "over".
    if (!under && how != "over") q.ReportError("Only 'under' and 'over' allowed in 'put'");
    const int n = DrawPlace(q, q.Word(1));
    const int m = DrawPlace(q, q.Word(3));
    if (n < 0 || m < 0) return true;
    // The object is already the direct neighbour on the wanted side.
    if ((under && n == m - 1) || (!under && n == m + 1)) return true;
    // t is the last slot that belongs below the gap. For "under" the first entry it is -1, which
    // is fine because that case writes to t + 1.
    const int t = under ? m - 1 : m;
    auto& z = q.mObjZBuf;
    QuestObject* object = z[static_cast<size_t>(n)];
    // Moving up the list, the entries between slide down and the object lands on t. In A B C D E,
    // A under D has n = 0 and t = 2, giving B C A D E.
    if (n < t) {
        for (int i = n; i < t; ++i) z[static_cast<size_t>(i)] = z[static_cast<size_t>(i + 1)];
        z[static_cast<size_t>(t)] = object;
    } else if (n > t) {
        // Moving down the list, the copy runs from the top so that no entry is overwritten before
        // it is moved. In A B C D E, E over B has n = 4 and t = 1, giving A B E C D.
        for (int i = n; i > t + 1; --i) z[static_cast<size_t>(i)] = z[static_cast<size_t>(i - 1)];
        z[static_cast<size_t>(t + 1)] = object;
    }
    return true;
}

} // namespace

void AddMotionCommands(QuestCommandTable& table) {
    // The names are the words scripts use, so changing one here breaks the scripts that call it.
    table.Add({{"rotate", CmdRotate},
               {"spin_CCW", CmdSpinCCW},
               {"spin_CW", CmdSpinCW},
               {"recenter", CmdRecenter},
               {"reset_rotation_flag", CmdResetRotationFlag},
               {"rescale", CmdRescale},
               {"scale", CmdScale},
               {"scale_x", CmdScaleX},
               {"scale_y", CmdScaleY},
               {"scale_in", CmdScaleIn},
               {"scale_out", CmdScaleOut},
               {"stretch", CmdStretch},
               {"oscillate", CmdOscillate},
               {"tport", CmdTport},
               {"align", CmdAlign},
               {"resize", CmdResize},
               {"set_draw_blurry", CmdSetDrawBlurry},
               {"move", CmdMove},
               {"set_speed", CmdSetSpeed},
               {"set_on_rails", CmdSetOnRails},
               {"move_to_center", CmdMoveToCenter},
               {"to_front", CmdToFront},
               {"put", CmdPut}});
}

} // namespace Vell
