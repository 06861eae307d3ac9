#include "game/minigames/DiceModel.h"

#include "engine/foundation/Common.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vell {

namespace {

constexpr int kMostVertexNumbers = 4;
constexpr int kMostFaceNumbers = 9;

bool InVertexNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e'; }
bool InFaceNumber(char c) { return (c >= '0' && c <= '9') || c == '-'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Up to four numbers of a v line into x, y, z, w; a run that is no plain decimal reads as 0. `plain` is cleared when
// a number is written in a form this reader cannot read: an exponent, or a word such as "nan" or "inf" among the
// numbers (after the line's keyword).
Vector4 VertexNumbers(const std::string& line, bool& plain) {
    float values[kMostVertexNumbers] = {};
    int count = 0;
    plain = true;
    const size_t keywordEnd = std::min(line.find_first_of(" \t"), line.size());
    for (size_t i = 0; i < line.size() && count < kMostVertexNumbers;) {
        if (!InVertexNumber(line[i])) {
            if (i > keywordEnd && IsLetter(line[i]))
                plain = false;
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && InVertexNumber(line[i]))
            ++i;
        double value = 0;
        plain = StringToDouble(std::string_view(line).substr(start, i - start), value) && plain;
        values[count++] = static_cast<float>(value);
    }
    return {values[0], values[1], values[2], values[3]};
}

// Whether a 1-based index names an entry of a list of that size.
bool Fits(int index, size_t size) { return index >= 1 && static_cast<size_t>(index) <= size; }

struct Lists {
    std::vector<Vector4> mPositions;
    std::vector<bool> mFar; // per position: out of reach
    std::vector<Vector4> mTexCoords;
    std::vector<Vector4> mNormals;
};

// A face line into a triangle; false for a face the model cannot use.
enum class Face { Read, Unusable, Far };

// The line as written, for a message: no longer than a box line reads well.
std::string Written(const std::string& line) {
    constexpr size_t kMostShown = 40;
    std::string shown = line.substr(0, line.size() - 1); // without the blank the reader appends
    if (shown.size() > kMostShown)
        shown = shown.substr(0, kMostShown) + "...";
    return shown;
}

bool InReach(const Vector4& p) {
    for (float c : {p.x, p.y, p.z})
        if (!(std::fabs(c) <= kDiceModelReach))
            return false;
    return true;
}

Face ReadFace(const std::string& line, const Lists& lists, DiceTriangle& t) {
    int slashes = 0;
    for (char c : line)
        slashes += c == '/';
    if (slashes != 3 && slashes != 6)
        return Face::Unusable;
    int numbers[kMostFaceNumbers] = {};
    int count = 0;
    for (size_t i = 0; i < line.size() && count < kMostFaceNumbers;) {
        if (!InFaceNumber(line[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && InFaceNumber(line[i]))
            ++i;
        StringToInt(std::string_view(line).substr(start, i - start), numbers[count++]);
    }
    const bool withNormals = slashes == 6;
    const int perCorner = withNormals ? 3 : 2;
    if (count < 3 * perCorner)
        return Face::Unusable;
    for (int k = 0; k < 3; ++k) {
        const int a = numbers[k * perCorner], b = numbers[k * perCorner + 1];
        if (!Fits(a, lists.mPositions.size()) || !Fits(b, lists.mTexCoords.size()))
            return Face::Unusable;
        t.mP[k] = lists.mPositions[static_cast<size_t>(a - 1)];
        const Vector4& tc = lists.mTexCoords[static_cast<size_t>(b - 1)];
        t.mU[k] = tc.x;
        t.mV[k] = 1 - tc.y;
        if (withNormals) {
            const int c = numbers[k * perCorner + 2];
            if (!Fits(c, lists.mNormals.size()))
                return Face::Unusable;
            t.mN[k] = lists.mNormals[static_cast<size_t>(c - 1)];
        }
    }
    t.mHasNormals = withNormals;
    for (int k = 0; k < 3; ++k)
        if (lists.mFar[static_cast<size_t>(numbers[k * perCorner] - 1)])
            return Face::Far;
    return Face::Read;
}

} // namespace

float Vector4::Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

void Vector4::Normalise() {
    const float length = Length();
    if (length != 0)
        *this *= 1 / length;
}

Vector4 operator*(const Vector4& v, const Matrix4& m) {
    Vector4 out;
    float* o[4] = {&out.x, &out.y, &out.z, &out.w};
    for (int j = 0; j < 4; ++j)
        *o[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
    return out;
}

int ReadDiceModel(std::string_view text, std::vector<DiceTriangle>& out, DiceModelFar* far) {
    Lists lists;
    const size_t first = out.size();
    int skipped = 0;
    std::string line;
    int lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        ++lineNumber;
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        line.clear();
        for (size_t i = at; i < end; ++i)
            if (text[i] != '\r')
                line += text[i];
        at = end + 1;
        // Every line ends in a blank, so the last number of a line is ended like the others.
        line += ' ';
        if (line[0] == 'v') {
            bool plain = true;
            Vector4 v = VertexNumbers(line, plain);
            if (line[1] == 't') {
                lists.mTexCoords.push_back(v);
            } else if (line[1] == 'n') {
                lists.mNormals.push_back(v);
            } else {
                v.w = 1;
                lists.mPositions.push_back(v);
                // A corner written as "1e30" or "nan" would read as 0 and shrink the die silently: it is out of
                // reach as much as one that reads too large.
                lists.mFar.push_back(!plain || !InReach(v));
                if (far && lists.mFar.back() && far->mLine == 0) {
                    far->mLine = lineNumber;
                    far->mWritten = Written(line);
                }
            }
        } else if (line[0] == 'f') {
            DiceTriangle t;
            const Face face = ReadFace(line, lists, t);
            if (face == Face::Read)
                out.push_back(t);
            else if (face == Face::Unusable)
                ++skipped;
            else if (far)
                ++far->mFaces;
        }
    }
    for (size_t i = first; i < out.size(); ++i) {
        DiceTriangle& t = out[i];
        t.mFaceNormal = (t.mP[1] - t.mP[0]).Cross(t.mP[2] - t.mP[0]);
        t.mFaceNormal.Normalise();
        t.mFaceNormal.w = 0;
    }
    return skipped;
}

} // namespace Vell
