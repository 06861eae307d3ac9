// Every keyword of the flow, state, scene and button families dispatches to a command: none answers "No such
// operator", also when it is given no words at all.
#include "ScriptCmdTestSupport.h"
#include "game/script/QuestCommands.h"

namespace VellTest {
namespace {

struct Family {
    const char* mName;
    std::vector<const char*> mKeywords;
};

const Family kFamilies[] = {
    {"flow",
     {"if", "skip", "ends", "once", "endo", "while", "endw", "for", "endf", "repeat", "until", "expect", "for_each",
      "expect_counter", "ende", "endfe", "no_more", "goto", "gosub", "sub", "return", "push_q", "pop_q", "fill_q_with",
      "fill_qq_with", "fill_qqq_with", "let", "3x", "endx", "endif", "@label"}},
    {"tests, counters, sets, timers and locks",
     {"check", "check_counter", "check_timer", "inc_counter", "dec_counter", "set_counter", "kill_counter", "post",
      "note", "save", "load_counter", "forget", "forget_all", "say_sound", "pause", "lock", "unlock", "lock_zone",
      "lock_to_object", "unlock_zone", "locking_timer", "make_timer", "set_timer", "back"}},
    {"scene, game and player",
     {"switch_to", "switch", "switch_back", "run", "play_scene", "show_scene_chars_here", "click_on_splash", "shutdown",
      "load_game", "save_game", "restart_game", "forbid_saving", "allow_saving", "ultimate_cleanup", "set_title",
      "cover", "uncover", "get_players_number", "get_player", "add_player", "select_player", "delete_player",
      "reference"}},
    {"button, list and path",
     {"add_over_bmp", "add_down_bmp", "set_btn_shift", "make_btn_checkbox", "make_btn_usual", "buttonize", "shade",
      "scroll", "scroll_smooth", "add_path_dot", "start_path", "pause_path", "resume_path", "set_path_time",
      "clear_path", "make_counter", "make_list", "randomize_list", "change_in_list", "drop_from_list", "put_in_list",
      "check_in_list"}},
};

using KeywordTest = ScriptTest;

TEST_F(KeywordTest, EveryKeywordOfTheFamiliesIsACommand) {
    for (const Family& family : kFamilies) {
        for (const char* keyword : family.mKeywords) {
            SetUp();
            Load(std::string("[") + keyword + "]");
            Pass();
            for (const std::string& box : Boxes())
                EXPECT_EQ(box.find("No such operator"), std::string::npos) << family.mName << ": " << keyword;
        }
    }
}

TEST_F(KeywordTest, TheTableHoldsEachKeywordOnce) {
    const QuestCommandTable& table = QuestCommands();
    for (const Family& family : kFamilies) {
        for (const char* keyword : family.mKeywords) {
            const std::string word = keyword;
            if (word == "endif" || word[0] == '@') continue;  // the engine's own
            const std::string row = word == "3x" ? std::string(kRepeatBlockKeyword) : word;
            const int index = table.Find(row);
            ASSERT_GE(index, 0) << keyword;
            EXPECT_EQ(table.Row(index).mKeyword, row);
            int rows = 0;
            for (int k = 0; k < table.Size(); ++k) rows += table.Row(k).mKeyword == row;
            EXPECT_EQ(rows, 1) << keyword;
        }
    }
}

} // namespace
} // namespace VellTest
