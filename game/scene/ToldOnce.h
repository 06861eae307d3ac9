#pragma once
// The faults a script or comic has told its author already, by place and text: a faulty statement inside a loop, or
// in a script run every update, is told once and not on every round. A place is one statement, so that statements
// sharing a line each tell their own. A place whose text changes (a word filled in anew each round) is told once
// for each of its first few texts and then no more: what is kept grows with the script's statements, never with the
// time a scene runs.
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Vell {

template <class Place>
class ToldOnce {
public:
    // Enough for the different faults one statement can have (an effect file's notes each, and its words), and for
    // a few rounds of one whose words change.
    static constexpr std::size_t kTextsPerPlace = 24;

    // True the first time this place and text come; false when they were told already, or when the place has told
    // as many texts as it may.
    bool First(const Place& place, const std::string& text) {
        std::vector<std::string>& told = mTold[place];
        if (told.size() >= kTextsPerPlace || std::find(told.begin(), told.end(), text) != told.end()) return false;
        told.push_back(text);
        return true;
    }
    // The script is read anew: its places are new ones.
    void Forget() { mTold.clear(); }

private:
    std::map<Place, std::vector<std::string>> mTold;
};

} // namespace Vell
