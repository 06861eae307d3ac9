// The board logics (buttons, tank3, sudoku, firefly) on a fixture scene whose counters and texts come from the
// input: board sizes, gaps, phase lengths, puzzle strings, the sudoku's rectangle and puzzle count. The input is
// lines:
//     NAME=VALUE    a counter (a whitelisted name without '$', VALUE an integer) or a text (a whitelisted '$' name)
//     init K        mg_logic_init of kind K % 4 (K odd numbers above 3 ask for auto-update)
//     click X Y     a left click as the scene gets it;  move X Y  the pointer only
//     note N        one of the games' script signals, N % their count
//     step          "mg_logic" as within one update;  update  a whole scene update (auto-update and timers)
//     stop, restart "stop_sudoku" and "restart_sudoku"
// The statement lists the buttons game runs are fixed: the script language has its own targets.
#include "engine/foundation/Common.h"
#include "fuzz/FuzzQuietScene.h"
#include "game/script/Quest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kKinds[] = {"buttons", "tank3", "sudoku", "firefly"};

const char* const kCounters[] = {"FIELD_LEFT", "FIELD_TOP", "ELEMS_DELTA_X", "ELEMS_DELTA_Y", "CHESS_QUEEN_START_X",
                                 "CHESS_QUEEN_START_Y", "CHESS_QUEENS_MAX", "FIELD_H", "FIELD_W", "TASK_ITERATIONS",
                                 "CHESS_QUEENS", "03_PH1_NUM_SEQ", "03_PH2_NUM_SEQ", "03_PH3_NUM_SEQ",
                                 "03_THIS_SW_CLICKED", "SUDOKU_FIELDS"};
const char* const kTexts[] = {"$INVERT_TYPE", "$DOUBLE_VALS", "$SUDOKU_RECT", "$GAMEPLAY_VARIANT", "$SUDOKU_FIELD_1",
                              "$SUDOKU_FIELD_2", "$SUDOKU_FIELD_SOL_1", "$SUDOKU_FIELD_SOL_2"};
const char* const kSignals[] = {"PREPARE_PAIRS_to_cpp", "PREPARE_INVERT_to_cpp", "REMOVE_HIGHLIGHTED_to_cpp",
                                "03_USER_CLICKED_SW", "REMOVE_LAST_NUMBER_to_cpp", "SUDOKU_HAPPY_END_to_cpp",
                                "w2_base_is_clicked"};

void Make(Vell::Quest& q, const std::string& name, int width, int height, double x = 0, double y = 0) {
    Vell::Fuzz::AddObject(q, name, Vell::Fuzz::Picture(width, height, 0xFF604020), x, y);
}

void Fixture(Vell::Quest& q) {
    Make(q, "STATE_A_OBJ", 10, 10);
    for (int k = 1; k <= 12; ++k)
        Make(q, Vell::StrFormat("STATE_P_%.2d_OBJ", k), 10, 10);
    for (int d = 0; d <= 9; ++d)
        Make(q, Vell::StrFormat("ELEM_%.2d", d), d == 0 ? 20 : 10, d == 0 ? 20 : 10);
    for (int d = 1; d <= 9; ++d)
        Make(q, Vell::StrFormat("ELEM_%.2d_PRN", d), 10, 10);
    Make(q, "S_FIELD", 180, 180);
    Make(q, "S_INPUT", 60, 60);
    Make(q, "S_INPUT_CLEAR", 60, 60);
    for (const char* name : {"INPUT_00", "WRONG_NUMBER", "INPUT_RIGHT", "INPUT_WRONG"})
        Make(q, name, 6, 6);
    for (int k = 1; k <= 9; ++k)
        for (const char* pattern : {"w2_sm_%.2d", "w2_%.2d", "fl_%.2d"})
            Make(q, Vell::StrFormat(pattern, k), 4, 4);
    for (int n = 1; n <= 4; ++n)
        Make(q, Vell::StrFormat("w2_list_%.2d", n), 20, 20, 100 * n, 400);
    for (const char* name : kCounters)
        q.Execute(std::string("make_counter ") + name + " 0");
    for (const char* name : {"03_PLAY_THIS_SW_cpp", "03_CURRENT_PHASE_cpp", "TRIES_COUNT"})
        q.Execute(std::string("make_counter ") + name + " 0");
    for (const char* name : kTexts)
        q.SetString(name, "");
    q.SetString("$CHESS_ANIM_ON", "post ON_cpp|tport _ELEM 1 1|");
    q.SetString("$CHESS_ANIM_OFF", "post OFF_cpp");
    q.SetString("$CHESS_ANIM_PIECE", "fade_out _ELEM 2|mg_logic|");
    for (const char* name : {"$PAIRS_ANIM_ON", "$PAIRS_ANIM_OFF", "$FROM_PAIRS_TO_INVERT_ON",
                             "$FROM_PAIRS_TO_INVERT_OFF", "$INVERT_ANIM_ON", "$INVERT_ANIM_OFF"})
        q.SetString(name, "post ANIM_cpp|forget PAIR_BAD_SHOW_time_out");
}

template <size_t N> bool Listed(const char* const (&names)[N], const std::string& name) {
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

int Number(const std::string& text, size_t& at) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + at, &end, 10);
    at = static_cast<size_t>(end - text.c_str());
    return static_cast<int>(value < -100000 ? -100000 : value > 100000 ? 100000 : value);
}

// One scene for every input, put back as the fixture left it when the input is done.
Vell::Quest& Scene(Vell::Fuzz::SceneSnapshot& saved) {
    static Vell::Fuzz::QuietHost host;
    static std::unique_ptr<Vell::Quest> quest = [&saved] {
        auto made = std::make_unique<Vell::Quest>(nullptr, 0, &host);
        made->Resize(0, 0, 800, 600);
        made->ResetScene();
        Fixture(*made);
        saved.Take(*made);
        return made;
    }();
    return *quest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Vell::Fuzz::SceneSnapshot saved;
    Vell::Quest& q = Scene(saved);

    const std::string input(reinterpret_cast<const char*>(data), size);
    int steps = 0;
    size_t start = 0;
    for (int line = 0; start < input.size() && line < 400 && steps < 200; ++line) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string text = input.substr(start, end - start);
        start = end + 1;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) {
            const std::string name = text.substr(0, equals);
            if (Listed(kTexts, name)) {
                q.SetString(name, text.substr(equals + 1));
            } else if (Listed(kCounters, name)) {
                size_t at = equals + 1;
                q.Execute("set_counter " + name + " " + std::to_string(Number(text, at)));
            }
            continue;
        }
        size_t at = text.find(' ');
        const std::string word = text.substr(0, at);
        at = at == std::string::npos ? text.size() : at;
        if (word == "init") {
            const int k = std::abs(Number(text, at)) % 8;
            q.Execute(std::string("mg_logic_init ") + kKinds[k % 4] + (k >= 4 ? " auto_update_before_transforms" : ""));
        } else if (word == "click" || word == "move") {
            const int x = Number(text, at), y = Number(text, at);
            q.mMouseX = x;
            q.mMouseY = y;
            if (word == "click") {
                q.MouseDown(x, y, 0, 1);
                q.MouseUp(x, y, 0, 1);
            }
        } else if (word == "note") {
            q.AddNote(kSignals[static_cast<size_t>(std::abs(Number(text, at))) % std::size(kSignals)]);
        } else if (word == "step") {
            ++steps;
            q.mMessages.clear();
            q.Execute("mg_logic");
            q.mButtonPressed = {};
        } else if (word == "update") {
            ++steps;
            q.UpdateF(1.0f);
        } else if (word == "stop") {
            q.Execute("stop_sudoku");
        } else if (word == "restart") {
            q.Execute("restart_sudoku");
        }
    }
    saved.Restore(q);
    return 0;
}
