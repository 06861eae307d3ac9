#pragma once
// The faults a script or comic has told its author already, by place and text: a faulty statement inside a loop, or
// in a script run every update, is told once and not on every round. A place whose text changes (a word filled in
// anew each round) is told once for each text.
#include <set>
#include <string>
#include <utility>

namespace Vell {

template <class Place>
class ToldOnce {
public:
    // True the first time this place and text come; false when they were told already.
    bool First(const Place& place, const std::string& text) { return mTold.emplace(place, text).second; }
    // The script is read anew: its places are new ones.
    void Forget() { mTold.clear(); }

private:
    std::set<std::pair<Place, std::string>> mTold;
};

} // namespace Vell
