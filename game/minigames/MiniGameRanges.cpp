#include "game/minigames/MiniGameRanges.h"

#include "engine/foundation/Common.h"

#include <cmath>

namespace Vell {

namespace {

std::string RangeText(const NumberRange& r) {
    return StrFormat("%s %g and at most %g", r.mAboveLow ? "above" : "at least", r.mLow, r.mHigh);
}

} // namespace

void ReportOutOfRange(Quest& q, const std::string& what, const NumberRange& range, const std::string& found,
                      const char* outcome) {
    q.ReportError(StrFormat("'%s': %s must be %s; found %s, %s", q.Word(0).c_str(), what.c_str(),
                            RangeText(range).c_str(), found.c_str(), outcome));
}

bool RangedDouble(Quest& q, int word, const char* what, const NumberRange& range, double& out) {
    double value = std::nan("");
    q.ArgToDouble(q.Word(word), value);
    if (std::isfinite(value) && range.Holds(value)) {
        out = value;
        return true;
    }
    ReportOutOfRange(q, what, range, "'" + q.Word(word) + "'");
    return false;
}

bool RangedInt(Quest& q, int word, const char* what, const NumberRange& range, int& out) {
    int value = 0;
    q.ArgToInt(q.Word(word), value);
    if (range.Holds(value)) {
        out = value;
        return true;
    }
    ReportOutOfRange(q, what, range, "'" + q.Word(word) + "'");
    return false;
}

} // namespace Vell
