#pragma once
// 3x3 float matrix, row-major. Every step goes in front of the existing matrix (M := step x M), so a sequence of
// calls applies its steps to a point in the order they were made.
#include "engine/graphics/Vector.h"

namespace Vell {

class Matrix3 {
public:
    float m[3][3];

    Matrix3() { LoadIdentity(); }

    void LoadIdentity();
    void Assign(const Matrix3& other) { *this = other; }
    // out = other x this
    void Multiply(const Matrix3& other, Matrix3& out) const;
    void Translate(float tx, float ty);
    void Rotate(float angle);
    void Scale(float sx, float sy);

    Vector2 TransformPoint(const Vector2& point) const;
    Vector3 TransformVector3(const Vector3& vector) const;

private:
    void PreMultiply(const Matrix3& step);
};

} // namespace Vell
