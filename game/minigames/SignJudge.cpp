/*
 * Judges a drawn sign against a pattern picture by counting which pattern pixels were drawn over.
 * ParseSignConfig turns text into a three by three table of ranges, CountSign tallies the pixels
 * by pattern colour, and SignMatches derives nine values from the tally and tests each against its
 * range. The functions share no state.
 */
#include "game/minigames/SignJudge.h"

#include "engine/graphics/MemoryImage.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Vell {

namespace {

// Splits at the separator; a trailing separator ends the last item rather than opening an empty one.
std::vector<std::string> Split(const std::string& text, char separator, bool trailingEnds) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // With trailingEnds, "a|b|" gives two parts and an empty text none. Without it, "5:" gives "5"
    // and an empty part, which passes the count check for a range and reaches toInt.
    if (!trailingEnds || start < text.size())
        parts.push_back(text.substr(start));
    return parts;
}

} // namespace

bool ParseSignConfig(const std::string& text, const std::function<int(const std::string&)>& toInt, SignConfig& out,
                     std::string& error) {
    const std::vector<std::string> entries = Split(text, '|', true);
    if (entries.size() != 3) {
        error = "it needs three entries separated by '|'";
        return false;
    }
    for (size_t e = 0; e < 3; ++e) {
        const std::vector<std::string> ranges = Split(entries[e], ',', false);
        if (ranges.size() != 3) {
            error = "each entry needs three ranges separated by ','";
            return false;
        }
        for (size_t r = 0; r < 3; ++r) {
            const std::vector<std::string> ends = Split(ranges[r], ':', false);
            if (ends.size() != 2) {
                error = "each range is min:max";
                return false;
            }
            // Ranges are stored as they are read, so after a false return out may be partly
            // overwritten.
            out[e][r] = {toInt(ends[0]), toInt(ends[1])};
        }
    }
    return true;
}

// (px, py) is where the pattern's top-left lies in the drawing. Pattern pixels beyond the drawing,
// or all of them without a drawing, are tallied as not drawn.
SignCounts CountSign(Image* pattern, Image* drawing, int px, int py) {
    SignCounts c;
    auto* pat = dynamic_cast<MemoryImage*>(pattern);
    auto* draw = dynamic_cast<MemoryImage*>(drawing);
    const uint32_t* patBits = pat ? pat->GetPixels() : nullptr;
    const uint32_t* drawBits = draw ? draw->GetPixels() : nullptr;
    if (!patBits)
        return c;
    for (int i = 0; i < pat->mHeight; ++i) {
        for (int j = 0; j < pat->mWidth; ++j) {
            // The pattern's own alpha is masked off, so a transparent black pixel still counts as
            // black. Anything but pure black or white is grey, even 0x010101.
            const uint32_t rgb = patBits[static_cast<size_t>(i) * static_cast<size_t>(pat->mWidth) +
                                         static_cast<size_t>(j)] & 0x00FFFFFFu;
            const int u = px + j, v = py + i;
            const bool drawn = drawBits && u >= 0 && v >= 0 && u < draw->mWidth && v < draw->mHeight &&
                               (drawBits[static_cast<size_t>(v) * static_cast<size_t>(draw->mWidth) +
                                         static_cast<size_t>(u)] >> 24) != 0;
            if (rgb == 0) {
                ++c.mBlack;
                c.mBlackDrawn += drawn;
            } else if (rgb == 0x00FFFFFFu) {
                ++c.mWhite;
                c.mWhiteDrawn += drawn;
            } else {
                ++c.mGrey;
                c.mGreyDrawn += drawn;
            }
        }
    }
    return c;
}

int SignPercent(int64_t part, int64_t whole) {
    // A colour absent from the pattern gives 0 percent, so its range must include 0 for the sign
    // to pass.
    if (whole <= 0)
        return 0;
    return static_cast<int>(std::lround(100.0f * static_cast<float>(part) / static_cast<float>(whole)));
}

bool SignMatches(const SignCounts& c, const SignConfig& config) {
    const auto clampInt = [](int64_t v) { return static_cast<int>(v > INT32_MAX ? INT32_MAX : v); };
    const int64_t hits = c.Hits();
    // The rows are pixel counts, the percentage of each colour's pixels drawn, and each colour's
    // share of the hits; the columns are black, grey and white, in the order of the config text.
    // With 5 of 200 white pixels drawn and Hits() at 100, the white column reads 5, 3 (2.5 rounded
    // up) and 5.
    const int values[3][3] = {
        {clampInt(c.mBlackDrawn), clampInt(c.mGreyDrawn), clampInt(c.mWhiteDrawn)},
        {SignPercent(c.mBlackDrawn, c.mBlack), SignPercent(c.mGreyDrawn, c.mGrey), SignPercent(c.mWhiteDrawn, c.mWhite)},
        {SignPercent(c.mBlackDrawn, hits), SignPercent(c.mGreyDrawn, hits), SignPercent(c.mWhiteDrawn, hits)}};
    for (size_t e = 0; e < 3; ++e)
        for (size_t r = 0; r < 3; ++r)
            if (!config[e][r].Holds(values[e][r]))
                return false;
    return true;
}

} // namespace Vell
