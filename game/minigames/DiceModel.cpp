#include "game/minigames/DiceModel.h"

#include "engine/foundation/Common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace Vell {

namespace {

constexpr int kMostVertexNumbers = 4;
constexpr int kMostFaceNumbers = 9;

// How far a number may lie from what the reader makes of it, in model units (a fiftieth of a pixel on the screen) or
// texture widths: an exporter's "-1.4e-07", read as 0, is that number.
constexpr double kHair = 0.001;

bool InVertexNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e'; }
bool InFaceNumber(char c) { return (c >= '0' && c <= '9') || c == '-'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Whether a run that the plain conversion does not take whole (and so reads as 0) is written as a number within a
// hair of 0: "-1.4e-07" is, "5e-1", "1e30" and "1.2.3" are not.
bool TinyAsWritten(std::string_view run) {
    const char* end = run.data() + run.size();
    double written = 0;
    const auto [stop, error] = std::from_chars(run.data(), end, written);
    if (stop != end)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Past what a double holds: tiny when the exponent is negative and the digits before it are a number.
        const size_t e = run.find('e');
        double digits = 0;
        return e != std::string_view::npos && e + 1 < run.size() && run[e + 1] == '-' &&
               std::from_chars(run.data(), run.data() + e, digits).ec == std::errc{};
    }
    return error == std::errc{} && std::fabs(written) <= kHair;
}

// Whether a letter between two numbers (or after the keyword) stands where a number belongs: a word such as "nan"
// or "inf". Letters glued to the end of a number with digits before ("1.0f") are its suffix, unless they glue it to
// the next number as well: "1E5" and "1.0E-5" read as two numbers; after a lone sign ("-inf") they are the word.
bool WordBetween(const std::string& line, size_t from, size_t to, bool afterNumber, bool beforeNumber) {
    size_t at = from;
    if (afterNumber) {
        while (at < to && !IsSpaceOrTab(line[at]))
            ++at;
        if (at == to && beforeNumber)
            at = from;
    }
    for (; at < to; ++at)
        if (IsLetter(line[at]))
            return true;
    return false;
}

// Letters that join two numbers without a blank between them.
bool Glued(const std::string& line, size_t from, size_t to) {
    bool letter = false;
    for (size_t at = from; at < to; ++at) {
        if (IsSpaceOrTab(line[at]))
            return false;
        letter = letter || IsLetter(line[at]);
    }
    return letter;
}

// Up to four numbers of a v line into x, y, z, w: each maximal run of number characters converted as it stands, so
// that a run the conversion does not take whole reads as 0. `asWritten` tells whether the first `used` of them are
// the numbers the line writes; it is cleared by a word where one of them belongs, by a run that is no number at all,
// by a run read as 0 where it means more, and by a number that a letter splits in two. Whatever stands after them (a
// comment, numbers the die does not use) is left alone.
Vector4 VertexNumbers(const std::string& line, int used, bool& asWritten) {
    struct Run {
        size_t mStart = 0;
        size_t mEnd = 0;
    };
    Run runs[kMostVertexNumbers + 1];
    const auto hasDigit = [&line](const Run& run) {
        return std::any_of(line.begin() + static_cast<std::ptrdiff_t>(run.mStart),
                           line.begin() + static_cast<std::ptrdiff_t>(run.mEnd),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    int count = 0;
    for (size_t i = 0; i < line.size() && count <= kMostVertexNumbers;) {
        if (!InVertexNumber(line[i])) {
            ++i;
            continue;
        }
        runs[count].mStart = i;
        while (i < line.size() && InVertexNumber(line[i]))
            ++i;
        runs[count++].mEnd = i;
    }
    float values[kMostVertexNumbers] = {};
    asWritten = true;
    const size_t keywordEnd = std::min(line.find_first_of(" \t"), line.size());
    for (int k = 0; k < count && k < kMostVertexNumbers; ++k) {
        const std::string_view run = std::string_view(line).substr(runs[k].mStart, runs[k].mEnd - runs[k].mStart);
        double value = 0;
        const bool whole = StringToDouble(run, value);
        values[k] = static_cast<float>(value);
        if (k >= used)
            continue;
        const size_t gap = k == 0 ? keywordEnd : runs[k - 1].mEnd;
        if ((!whole && !TinyAsWritten(run)) ||
            (gap < runs[k].mStart && WordBetween(line, gap, runs[k].mStart, k > 0 && hasDigit(runs[k - 1]), true)))
            asWritten = false;
    }
    if (count > used && used > 0 && Glued(line, runs[used - 1].mEnd, runs[used].mStart))
        asWritten = false;
    // After the last number it uses, the line holds a word where a number belongs when it gives too few numbers, or
    // when that number is a lone sign or point with the word after it ("-inf" reads as 0).
    const int taken = std::min(count, used);
    const bool lastHasDigit = taken > 0 && hasDigit(runs[taken - 1]);
    if ((count < used || (taken > 0 && !lastHasDigit)) &&
        WordBetween(line, taken > 0 ? runs[taken - 1].mEnd : keywordEnd, count > used ? runs[used].mStart : line.size(),
                    lastHasDigit, false))
        asWritten = false;
    return {values[0], values[1], values[2], values[3]};
}

// Whether a 1-based index names an entry of a list of that size.
bool Fits(int index, size_t size) { return index >= 1 && static_cast<size_t>(index) <= size; }

struct Lists {
    std::vector<Vector4> mPositions;
    std::vector<bool> mFarCorner; // per position: out of reach
    std::vector<Vector4> mTexCoords;
    std::vector<bool> mFarTexture; // per texture coordinate: out of reach
    std::vector<Vector4> mNormals;
};

// A face line into a triangle; how a face the model cannot use, or leaves out, fails.
enum class Face { Read, Unusable, FarCorner, FarTexture };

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

// A coordinate past the texture's edges is drawn with the edge (exporters write them for repeated textures); one
// that is no finite number, or one thousands of pictures away, can only be a damaged line.
bool TextureInReach(const Vector4& t) {
    for (float c : {t.x, t.y})
        if (!(std::fabs(c) <= kDiceTextureReach))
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
        if (lists.mFarCorner[static_cast<size_t>(numbers[k * perCorner] - 1)])
            return Face::FarCorner;
    for (int k = 0; k < 3; ++k)
        if (lists.mFarTexture[static_cast<size_t>(numbers[k * perCorner + 1] - 1)])
            return Face::FarTexture;
    return Face::Read;
}

void NoteFar(DiceModelFarLines& lines, bool isFar, int lineNumber, const std::string& line) {
    if (isFar && lines.mLine == 0) {
        lines.mLine = lineNumber;
        lines.mWritten = Written(line);
    }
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
            // Normals only shade the die, and the shade is clamped: they are read as they stand.
            const bool isTexture = line[1] == 't', isNormal = line[1] == 'n';
            bool asWritten = true;
            Vector4 v = VertexNumbers(line, isTexture ? 2 : isNormal ? 0 : 3, asWritten);
            if (isTexture) {
                lists.mTexCoords.push_back(v);
                lists.mFarTexture.push_back(!asWritten || !TextureInReach(v));
                if (far)
                    NoteFar(far->mTexture, lists.mFarTexture.back(), lineNumber, line);
            } else if (isNormal) {
                lists.mNormals.push_back(v);
            } else {
                v.w = 1;
                lists.mPositions.push_back(v);
                // A corner written as "nan" or "1e30" would read as another number or as 0 and move or shrink the
                // die silently: it is out of reach as much as one that reads too large.
                lists.mFarCorner.push_back(!asWritten || !InReach(v));
                if (far)
                    NoteFar(far->mCorners, lists.mFarCorner.back(), lineNumber, line);
            }
        } else if (line[0] == 'f') {
            DiceTriangle t;
            const Face face = ReadFace(line, lists, t);
            if (face == Face::Read)
                out.push_back(t);
            else if (face == Face::Unusable)
                ++skipped;
            else if (far)
                ++(face == Face::FarCorner ? far->mCorners : far->mTexture).mFaces;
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
