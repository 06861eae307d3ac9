#pragma once
// The die's model: small single-precision vectors and matrices, the triangle record, and the reader of the model file,
// a subset of the Wavefront OBJ text format (positions, texture coordinates, normals and triangular faces).
//
// The file is outside input. The reader takes at most four numbers on a v line and nine on an f line, checks every
// face index against its list as it stands when the face is read, and skips a face it cannot use (a slash count other
// than 3 or 6, too few numbers, an index outside its list), counting it so that the caller can say so once.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Vell {

struct Vector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    Vector4& operator+=(const Vector4& o) {
        x += o.x, y += o.y, z += o.z, w += o.w;
        return *this;
    }
    Vector4& operator*=(float s) {
        x *= s, y *= s, z *= s, w *= s;
        return *this;
    }
    Vector4 operator+(const Vector4& o) const { return Vector4(*this) += o; }
    Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vector4 operator*(float s) const { return Vector4(*this) *= s; }
    float Length() const;
    // A zero vector stays as it is.
    void Normalise();
    // Of the x, y, z parts; w of the result is 0.
    Vector4 Cross(const Vector4& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, 0}; }
};

// Row-major; a vector is transformed as a row vector (v * M).
struct Matrix4 {
    float m[4][4] = {};
};

Vector4 operator*(const Vector4& v, const Matrix4& m);

struct DiceTriangle {
    Vector4 mP[3];          // corner positions
    Vector4 mN[3];          // corner normals (when mHasNormals)
    Vector4 mFaceNormal;    // normalised, w 0
    bool mHasNormals = false;
    float mV[3] = {};       // texture v of the corners (1 - the file's second coordinate)
    float mU[3] = {};       // texture u of the corners
};

// A die is drawn 20 times its model size inside a tray of the screen: corners further out than this (or not numbers
// at all, or written in a form the reader takes as another number: "nan", "inf", an exponent that reads as 0 where
// it means more) would put the die off the screen, nowhere, or shrink it to a dot.
inline constexpr float kDiceModelReach = 10.0f;
// The model file's size bound. A die, however finely rounded, is a few thousand triangles and some hundred
// kilobytes of text; the die is drawn whole in software at every frame, so a model many times that size is refused.
inline constexpr size_t kDiceModelMaxBytes = 4u << 20;
// A texture coordinate names a place on the texture, 0 to 1 across it; past that the edge is drawn. A model that
// means its texture repeated writes a few widths, never a thousand.
inline constexpr float kDiceTextureReach = 1000.0f;

// The first line of one kind whose value lies out of reach, and the faces left out for such values.
struct DiceModelFarLines {
    int mFaces = 0;
    int mLine = 0;         // 1-based; 0: none
    std::string mWritten;  // that line as written, cut short when long
};

// Corners out of reach, and texture coordinates out of theirs, with the same exceptions.
struct DiceModelFar {
    DiceModelFarLines mCorners;
    DiceModelFarLines mTexture;
};

// Appends the model's triangles to `out` and returns the number of faces skipped as unusable (`far`, when given,
// tells of the faces left out for corners or texture coordinates out of reach, which are not counted there). Lines
// end at a line feed; carriage returns are dropped.
int ReadDiceModel(std::string_view text, std::vector<DiceTriangle>& out, DiceModelFar* far = nullptr);

} // namespace Vell
