#pragma once
// The spinning ball that breakout and pong share: where it is and how fast it goes, its spin, the shape it touches
// things with, and its drawing. Positions are the ball's centre in screen pixels, speeds are pixels per step.
#include "engine/graphics/Rect.h"

#include <array>
#include <cmath>

namespace Vell {

class Graphics;
class Image;

struct SpinningBall {
    Image* mImage = nullptr;
    double mX = 0;
    double mY = 0;
    double mVX = 0;
    double mVY = 0;
    double mSpinSpeed = 4.0;  // degrees per step
    double mSpinAngle = 0;    // degrees

    // Puts the ball down at rest, unspun, at (x, y).
    void Rest(double x, double y);
    bool Resting() const { return mVX == 0 && mVY == 0; }
    // One step of spin, the angle brought back into 0..360.
    void Spin();
    void Move() {
        mX += mVX;
        mY += mVY;
    }
    // Half the image's width and height (integer divisions), the distances the walls keep from the centre.
    int HalfWidth() const;
    int HalfHeight() const;
    // The field's walls in the order right, left, top, bottom: the ball past one (nearer to it than half its size)
    // is sent back into the field from it. Tells which walls it was past, for the game's names.
    std::array<bool, 4> BounceOffWalls(double left, double top, double right, double bottom);

    // Whether the ball, put at (x, y), touches the target. The ball is the union of four rectangles, a rough disc
    // (a horizontal and a vertical line through the centre and two boxes at 60 degrees); edges that only meet do
    // not touch, and an empty target is never touched.
    bool TouchesAt(double x, double y, const Rect& target) const;
    bool Touches(const Rect& target) const { return TouchesAt(mX, mY, target); }

    // The image turned by the spin angle about its centre, the centre on the ball's position.
    void Draw(Graphics* g) const;
};

// A position truncated to whole pixels as a C cast would, but defined for every value: a script may set speeds that
// carry a ball far out, and NaN or a value beyond int would make the cast undefined.
inline int Truncated(double value) {
    if (!(value > -2147483648.0))
        return value != value ? 0 : -2147483647 - 1;
    if (!(value < 2147483647.0))
        return 2147483647;
    return static_cast<int>(value);
}

// The target rectangle of an image standing at (x, y): the position truncated, the image's size (empty without one).
Rect ImageBox(const Image* image, double x, double y);

} // namespace Vell
