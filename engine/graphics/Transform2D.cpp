/*
 * Collects translation, rotation and scale in plain fields and builds the matrix from them only
 * when it is needed. A rotation meeting an existing scale, or a scale that breaks the simple
 * conditions, goes through MakeComplex, which writes the fields into the matrix once; from then on
 * until Reset, each step changes the matrix directly and the fields are no longer read.
 */
#include "engine/graphics/Transform2D.h"

namespace Vell {

void Transform2D::Reset() {
    mNeedCalcMatrix = true;
    mComplex = false;
    mHaveRot = false;
    mHaveScale = false;
    mTransX1 = mTransY1 = 0;
    mTransX2 = mTransY2 = 0;
    mScaleX = mScaleY = 1;
    mRot = 0;
}

void Transform2D::Translate(float tx, float ty) {
    if (mComplex) {
        mMatrix.Translate(tx, ty);
        return;
    }
    mNeedCalcMatrix = true;
    if (mHaveRot || mHaveScale) {
        mTransX2 += tx;
        mTransY2 += ty;
    } else {
        mTransX1 += tx;
        mTransY1 += ty;
    }
}

void Transform2D::RotateRad(float angle) {
    if (mComplex) {
        mMatrix.Rotate(angle);
    } else if (mHaveScale) {
        MakeComplex();
        mMatrix.Rotate(angle);
    } else {
        mRot += angle;
        mHaveRot = true;
        mNeedCalcMatrix = true;
    }
}

void Transform2D::RotateDeg(float angle) { RotateRad(angle * 3.1415927f / 180.0f); }

// A simple horizontal scale may turn negative only by becoming exactly -1 (a mirror); a simple vertical scale is
// never negative.
void Transform2D::Scale(float sx, float sy) {
    // A mirror after a stretch can qualify: with mScaleX at 2, an sx of -0.5 gives exactly -1.
    const bool staysSimple = !mComplex && !mHaveRot && mTransX1 == 0 && mTransY1 == 0 &&
                             (sx >= 0 || sx * mScaleX == -1) && sy >= 0;
    if (staysSimple) {
        mScaleX *= sx;
        mScaleY *= sy;
        mHaveScale = true;
        mNeedCalcMatrix = true;
        return;
    }
    MakeComplex();
    mMatrix.Scale(sx, sy);
}

void Transform2D::MakeComplex() {
    if (mComplex)
        return;
    mComplex = true;
    // Brings a stale matrix up to date now, because later steps multiply onto it and nothing
    // rebuilds it from the fields.
    UpdateMatrix();
}

void Transform2D::UpdateMatrix() {
    if (!mNeedCalcMatrix)
        return;
    mNeedCalcMatrix = false;
    mMatrix.LoadIdentity();
    mMatrix.m[0][2] = mTransX1;
    mMatrix.m[1][2] = mTransY1;
    if (mHaveScale) {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    } else if (mHaveRot) {
        mMatrix.Rotate(mRot);
    }
    if (mTransX2 != 0 || mTransY2 != 0)
        mMatrix.Translate(mTransX2, mTransY2);
}

const Matrix3& Transform2D::GetMatrix() {
    UpdateMatrix();
    return mMatrix;
}

} // namespace Vell
