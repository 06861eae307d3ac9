#pragma once
// Checks of a scene's script that only the tools run: the game goes on without a word where they warn, and a check
// that asks the host about files would put those questions into a recorded demo.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vell {

class Quest;

// The strings a "switch_to" of the scene's script goes to ([switch_to $gm_here], the game menu's way back from the
// options screen), judged by the text they hold at the end of each update, whatever statement wrote it and when.
// Warns, at the statement that wrote it last, of a folder that holds no scene: the game tells it only when the change
// is made. Warns of a folder written before game.scr's first pass emptied it (in init.scr, above the game menu's
// include, by a delayed statement come due) while the string stays empty and a mini-game that a scene change stops
// runs: the options screen stops the game, and the way back to start it again is never taken. A state is judged
// once it has lasted kFleetingUpdates: one the scene mends within that (a way built over a few passes, written again
// as its game starts) is no state a player opens the menu and presses Options in. Each warning is told once a run.
class StringScenesCheck {
public:
    // After the scene's load, which noted its string writes (Quest::mNotingStringWrites): the strings its changes
    // go to.
    void Begin(const Quest& scene);
    // At the end of an update of the scene Begin took.
    void Judge(Quest& scene);

private:
    static constexpr int kFleetingUpdates = 10;
    struct Way {
        std::string mName;
        std::string mChange;  // where the "switch_to" is written
        // The state judged: the text held, and the update from which it has been held (0: a state of no fault).
        std::string mText;
        int mSince = 0;
    };
    const Quest* mScene = nullptr;
    std::vector<Way> mWays;
    std::map<std::string, bool> mScenes;  // folders asked about, and whether each holds a scene
    std::set<std::string> mTold;
};

} // namespace Vell
