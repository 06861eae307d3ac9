#pragma once
// A 2D transform that keeps a cheap simple form (pre-translation, one rotation or one scale, post-translation) as
// long as it can, so that drawing can use a plain, rotated, mirrored or stretched blit instead of a matrix blit.
// The simple form is an accumulator, not a general composition; once complex, every step is composed exactly.
#include "engine/graphics/Matrix3.h"

namespace Vell {

class Transform2D {
public:
    Matrix3 mMatrix;
    bool mNeedCalcMatrix = true; // stale: recompose the matrix from the simple fields before use
    bool mComplex = false;
    bool mHaveRot = false;
    bool mHaveScale = false;
    float mTransX1 = 0; // pre-translation
    float mTransY1 = 0;
    float mTransX2 = 0; // post-translation
    float mTransY2 = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mRot = 0; // radians

    Transform2D() { Reset(); }

    // The matrix is left as it is; it is rebuilt on the next GetMatrix because the transform is stale.
    void Reset();
    void Translate(float tx, float ty);
    void RotateRad(float angle);
    void RotateDeg(float angle);
    void Scale(float sx, float sy);
    void MakeComplex();
    void UpdateMatrix();
    const Matrix3& GetMatrix();
};

} // namespace Vell
