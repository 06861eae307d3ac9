#pragma once
// Parameter words that a mini-game can only be played within a range of. A number outside it is refused with a box
// naming the command and the range (the script error adds its file and line), and the game keeps the value it had,
// so a set-up mistake never strands the player or hands out a win nobody played. A word that is no number has the
// conversion's own box and stands for 0, taken where the range holds 0 and otherwise refused without a second box.
#include "game/script/Quest.h"

namespace Vell {

// The logical screen every game draws on and takes its pointer from.
inline constexpr int kGameScreenWidth = 800;
inline constexpr int kGameScreenHeight = 600;

struct NumberRange {
    double mLow;
    double mHigh;
    bool mAboveLow = false; // the low end itself is outside

    bool Holds(double v) const { return (mAboveLow ? v > mLow : v >= mLow) && v <= mHigh; }
};

// Reads word `word` of the running statement into `out` when it lies in the range; otherwise leaves `out` as it was
// and reports (unless the conversion has). True when taken.
bool RangedDouble(Quest& q, int word, const char* what, const NumberRange& range, double& out);
bool RangedInt(Quest& q, int word, const char* what, const NumberRange& range, int& out);

// The refusal box for a value the caller found outside the range by its own test.
void ReportOutOfRange(Quest& q, const std::string& what, const NumberRange& range, const std::string& found,
                      const char* outcome = "not taken");
// For a game that takes any value: the author hears, the game says nothing and takes it as it is.
void WarnOutOfRange(Quest& q, const std::string& what, const NumberRange& range, const std::string& found,
                    const char* outcome);

} // namespace Vell
