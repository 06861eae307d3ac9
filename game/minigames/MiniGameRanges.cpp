#include "game/minigames/MiniGameRanges.h"

#include "engine/foundation/Common.h"

#include <cmath>

namespace Vell {

namespace {

std::string RangeText(const NumberRange& r) {
    const char* low = r.mAboveLow ? "above" : "at least";
    if (std::isinf(r.mHigh)) return StrFormat("%s %g", low, r.mLow);
    return StrFormat("%s %g and at most %g", low, r.mLow, r.mHigh);
}

std::string OutOfRangeText(Quest& q, const std::string& what, const NumberRange& range, const std::string& found,
                           const char* outcome) {
    return StrFormat("'%s': %s must be %s; found %s, %s", q.Word(0).c_str(), what.c_str(), RangeText(range).c_str(),
                     found.c_str(), outcome);
}

} // namespace

void ReportOutOfRange(Quest& q, const std::string& what, const NumberRange& range, const std::string& found,
                      const char* outcome) {
    q.ReportError(OutOfRangeText(q, what, range, found, outcome));
}

void WarnOutOfRange(Quest& q, const std::string& what, const NumberRange& range, const std::string& found,
                    const char* outcome) {
    q.ReportWarning("Warning: " + OutOfRangeText(q, what, range, found, outcome));
}

namespace {

// A word the script's conversion cannot read has had its box and stands for the value the conversion gives (0), as
// for any other command; only a value the range refuses gets a box of its own, and only when the conversion has not
// already spoken.
template <typename T>
bool Ranged(Quest& q, int word, const char* what, const NumberRange& range, T& out,
            void (Quest::*convert)(const std::string&, T&)) {
    T value{};
    const unsigned errors = q.mErrorSerial;
    (q.*convert)(q.Word(word), value);
    if (std::isfinite(static_cast<double>(value)) && range.Holds(value)) {
        out = value;
        return true;
    }
    if (errors == q.mErrorSerial)
        ReportOutOfRange(q, what, range, "'" + q.Word(word) + "'");
    return false;
}

} // namespace

bool RangedDouble(Quest& q, int word, const char* what, const NumberRange& range, double& out) {
    return Ranged(q, word, what, range, out, &Quest::ArgToDouble);
}

bool RangedInt(Quest& q, int word, const char* what, const NumberRange& range, int& out) {
    return Ranged(q, word, what, range, out, &Quest::ArgToInt);
}

} // namespace Vell
