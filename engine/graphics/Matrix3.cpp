/*
 * Builds affine 2D transforms one step at a time and applies them to points and vectors.
 * Translate, Rotate and Scale each write their entries into a fresh identity matrix and pass it to
 * PreMultiply, which has Multiply store the product back in the object itself.
 */
#include "engine/graphics/Matrix3.h"
#include <cmath>

namespace Vell {

void Matrix3::LoadIdentity() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix3::Multiply(const Matrix3& other, Matrix3& out) const {
    // Built apart from out, since PreMultiply passes this object as out and later sums still need
    // its old entries.
    Matrix3 result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.m[r][c] = other.m[r][0] * m[0][c] + other.m[r][1] * m[1][c] + other.m[r][2] * m[2][c];
    out = result;
}

void Matrix3::PreMultiply(const Matrix3& step) { Multiply(step, *this); }

void Matrix3::Translate(float tx, float ty) {
    Matrix3 step;
    step.m[0][2] = tx;
    step.m[1][2] = ty;
    PreMultiply(step);
}

// With y pointing down the screen, a positive angle turns +x towards the top of the screen.
void Matrix3::Rotate(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix3 step;
    step.m[0][0] = c;
    step.m[0][1] = s;
    step.m[1][0] = -s;
    step.m[1][1] = c;
    PreMultiply(step);
}

void Matrix3::Scale(float sx, float sy) {
    Matrix3 step;
    step.m[0][0] = sx;
    step.m[1][1] = sy;
    PreMultiply(step);
}

// Takes the point as (x, y, 1): after Translate(10, 0) and Scale(2, 2), (1, 1) becomes (22, 2).
Vector2 Matrix3::TransformPoint(const Vector2& p) const {
    return {m[0][0] * p.mX + m[0][1] * p.mY + m[0][2], m[1][0] * p.mX + m[1][1] * p.mY + m[1][2]};
}

Vector3 Matrix3::TransformVector3(const Vector3& v) const {
    return {m[0][0] * v.mX + m[0][1] * v.mY + m[0][2] * v.mZ, m[1][0] * v.mX + m[1][1] * v.mY + m[1][2] * v.mZ,
            m[2][0] * v.mX + m[2][1] * v.mY + m[2][2] * v.mZ};
}

} // namespace Vell
