// The road-building and pursuit logics set up from the input and run for a bounded number of scene updates with
// clicks and the script's signals from the input.
//
// Input: the first byte picks the game (even: road, odd: pursuit). Then lines "NAME VALUE" up to an empty line: a
// name beginning with '$' sets that text, any other name a counter; they are set over a playable default set-up, so
// the board sizes, path-dot texts, speed lists, houses and sides are the input's where it gives them. Every three
// bytes after the empty line are one update (150 at most): the mouse's x and y, and a byte whose top bit presses the
// button and whose low bits may name a signal.
#include "engine/platform/MessageBox.h"
#include "fuzz/FuzzQuietScene.h"
#include "game/script/Quest.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vell::Quest;

void Set(Quest& quest, const std::string& name, const std::string& value) {
    if (!name.empty() && name[0] == '$') {
        quest.SetString(name, value);
        return;
    }
    if (quest.FindCounterQuiet(name) <= 0) quest.Execute("make_counter " + name + " 0");
    const int slot = quest.FindCounterQuiet(name);
    if (slot <= 0) return;
    double number = 0;
    quest.ArgToDouble(value, number);
    quest.mCounters[static_cast<size_t>(slot)].SetValue(number);
}

const std::vector<std::pair<std::string, std::string>> kRoad = {
    {"FIELD_W", "4"},
    {"FIELD_H", "3"},
    {"START_ELEM_X", "0"},
    {"START_EMEM_Y", "2"},
    {"FIN_ELEM_X", "5"},
    {"FIN_ELEM_Y", "2"},
    {"FIELD_LEFT", "100"},
    {"FIELD_TOP", "100"},
    {"Q_0_TO_FIED_MOVE_SPEED", "3"},
    {"CAR_ELEM_X", "-1"},
    {"CAR_ELEM_Y", "2"},
    {"CAR_PATH_RELEASE_DOT", "2"},
    {"ON_FAIL_SCENARIO", "0"},
    {"TRASH_X", "4"},
    {"TRASH_Y", "3"},
    {"Q_0_AS_CURSOR_DELTA_X", "0"},
    {"Q_0_AS_CURSOR_DELTA_Y", "0"},
    {"$START_ELEM", "LINE"},
    {"$FIN_ELEM", "LINE"},
    {"$Q_0_IN_FIELD_SPEED", "50,2|1000,6"},
    {"$DOUBLE_VALS", "2|1|5|3"},
    {"$BLOCKED_ELEMS", "2,1"},
    {"$ROAD_ELEMS", "1,3,2,90"},
    {"$CAR_PATH_LINE", "16,0,0|16,16,0|16,32,0"},
    {"$CAR_PATH_CORNER", "16,0,0|20,12,45|32,16,90"},
    {"$Q_0_AS_CURSOR", "no"},
};
const std::vector<std::pair<std::string, std::string>> kPursuit = {
    {"CAR_MOVE_SPEED", "2"},
    {"CAR_STOP_POINT", "2"},
    {"Q_0_AS_CURSOR_DELTA_X", "0"},
    {"Q_0_AS_CURSOR_DELTA_Y", "0"},
    {"$GAME_INIT", "5|4|100|100|5|4|5"},
    {"$BLOCKED_ELEMS", "3,1"},
    {"$CAR_PATH_LINE", "16,0,0|16,16,0|16,32,0"},
    {"$CAR_PATH_CORNER", "16,0,0|20,12,45|32,16,90"},
    {"$PLAYER_INIT", "2|2|CROSS|0|2|1|2|LINE|90"},
    {"$COMP_INIT", "4|3|CROSS|0|3|5|3|LINE|90"},
};
const char* const kRoadSignals[] = {"RESTART_GAME_to_cpp", "START_CAR", "START_CAR_FAST", "MOVE_CAR_FAST_to_cpp",
                                    "TRASH_READY"};
const char* const kPursuitSignals[] = {"PLACEMENT_ANIM_END_to_cpp", "TRASH_READY"};

// A scene with the game's fixture objects and its default set-up, made once and put back after every input.
struct RoadScene {
    explicit RoadScene(bool road) : mQuest(nullptr, 0, &Host()) {
        Quest& q = mQuest;
        Vell::Image* const cell = Vell::Fuzz::Picture(32, 32);
        Vell::Image* const car = Vell::Fuzz::Picture(8, 8);
        for (const char* name : {"BLOCK_LINE", "BLOCK_CORNER", "BLOCK_CROSS", "CURSOR_LINE", "CURSOR_CORNER",
                                 "CURSOR_CROSS", "BLOCK_BLOCKED_01", "BLOCK_BLOCKED_02", "START_BLOCK", "FIN_BLOCK"})
            Vell::Fuzz::AddObject(q, name, cell);
        for (const char* name : {"CAR", "CAR_PL", "CAR_EV"}) Vell::Fuzz::AddObject(q, name, car);
        for (int k = 0; k < 8; ++k) Vell::Fuzz::AddObject(q, "Q_" + std::to_string(k), cell);
        for (const auto& [name, value] : road ? kRoad : kPursuit) Set(q, name, value);
        mSaved.Take(q);
    }

    static Vell::StandaloneQuestHost& Host() {
        static Vell::StandaloneQuestHost host;
        host.mEchoErrors = false;  // the boxes are answered at once; echoing each would cost more than the run
        return host;
    }

    Quest mQuest;
    Vell::Fuzz::SceneSnapshot mSaved;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = [] {
        Vell::SetMessageBoxHook([](const Vell::MessageBoxRequest&) { return Vell::IDOK; });
        return true;
    }();
    (void)hooked;
    static RoadScene roadScene(true), pursuitScene(false);
    if (size == 0) return 0;
    const bool road = (data[0] & 1) == 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t blank = input.find("\n\n");
    const std::string setUp = input.substr(0, blank);
    const std::string steps = blank == std::string::npos ? std::string() : input.substr(blank + 2);

    RoadScene& scene = road ? roadScene : pursuitScene;
    Quest& q = scene.mQuest;
    size_t start = 0;
    while (start < setUp.size()) {
        size_t end = setUp.find('\n', start);
        if (end == std::string::npos) end = setUp.size();
        const std::string line = setUp.substr(start, end - start);
        const size_t space = line.find(' ');
        if (space != std::string::npos && space > 0) Set(q, line.substr(0, space), line.substr(space + 1));
        start = end + 1;
    }

    q.Execute(road ? "mg_logic_init road auto_update_before_transforms"
                   : "mg_logic_init pursuit auto_update_before_transforms");
    // At most 150 updates: enough for a car to drive a few cells and a computer's turn, cheap enough per input.
    for (size_t i = 0; i + 2 < steps.size() && i < 3 * 150; i += 3) {
        const auto x = static_cast<uint8_t>(steps[i]), y = static_cast<uint8_t>(steps[i + 1]);
        const auto act = static_cast<uint8_t>(steps[i + 2]);
        q.mMouseX = x * 3;
        q.mMouseY = y * 2;
        if (act & 0x80) q.mButtonPressed[0] = true;
        const int signal = act & 0x0F;
        if (road && signal < 5) q.AddNote(kRoadSignals[signal]);
        if (!road && signal < 2) q.AddNote(kPursuitSignals[signal]);
        q.UpdateF(1.0f);
    }
    scene.mSaved.Restore(q);
    return 0;
}
