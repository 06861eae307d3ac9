#pragma once
#include <cstdint>

namespace Vell {

// The vertex of textured triangles; u and v are fractions of the texture's size, colour 0 means "no vertex colour".
struct TexVertex {
    float mX = 0;
    float mY = 0;
    float mU = 0;
    float mV = 0;
    uint32_t mColor = 0;
};

// The same with a depth after y.
struct TexVertexZ {
    float mX = 0;
    float mY = 0;
    float mZ = 0;
    float mU = 0;
    float mV = 0;
    uint32_t mColor = 0;
};

} // namespace Vell
