/*
 * Plain two- and three-component float vectors that start at zero.
 */
#pragma once

namespace Vell {

struct Vector2 {
    float mX = 0;
    float mY = 0;
};

struct Vector3 {
    float mX = 0;
    float mY = 0;
    float mZ = 0;
};

} // namespace Vell
