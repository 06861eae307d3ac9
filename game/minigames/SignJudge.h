#pragma once
// How a drawn sign is judged against its pattern, apart from the scene so that it can be checked on its own: the
// pattern's pixels fall in three classes (black: the sign's line; white: outside it; any other colour: the tolerance
// band), the drawing's pixels count where their alpha is not 0, and nine counts and percentages must each lie in a
// configured range.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Vell {

class Image;

struct SignRange {
    int mMin = 0;
    int mMax = 0;
    bool Holds(int value) const { return mMin <= value && value <= mMax; }
};

// Per entry (absolute counts, percentages of each class, shares of all hits) the ranges for black, grey and white.
using SignConfig = std::array<std::array<SignRange, 3>, 3>;

struct SignCounts {
    int64_t mBlack = 0, mBlackDrawn = 0;
    int64_t mGrey = 0, mGreyDrawn = 0;
    int64_t mWhite = 0, mWhiteDrawn = 0;
    int64_t Hits() const { return mBlackDrawn + mGreyDrawn + mWhiteDrawn; }
};

// Reads "min:max,min:max,min:max|...|...|" (three entries of three ranges; a final '|' may follow). Numbers are
// converted by `toInt`. False, with the reason, for any other shape.
bool ParseSignConfig(const std::string& text, const std::function<int(const std::string&)>& toInt, SignConfig& out,
                     std::string& error);

// Counts over the pattern's box: pattern pixel (j, i) against drawing pixel (px + j, py + i); drawing pixels outside
// the drawing count as not drawn.
SignCounts CountSign(Image* pattern, Image* drawing, int px, int py);

// part / whole as a rounded percentage; a class without pixels gives 0, so its test passes exactly when its range
// holds 0.
int SignPercent(int64_t part, int64_t whole);

// All nine tests.
bool SignMatches(const SignCounts& counts, const SignConfig& config);

} // namespace Vell
