// Every keyword of every command family dispatches to a command: none answers "No such
// operator", also when it is given no words at all.
#include "ScriptCmdTestSupport.h"
#include "game/script/QuestCommands.h"

namespace VellTest {
namespace {

// One named group of command keywords. The name is there for the failure message of the first test
// and takes no part in a lookup.
struct Family {
    const char* mName;
    std::vector<const char*> mKeywords;
};

// Both tests walk from this list to the engine, so a new command is covered by them once its
// keyword stands here. Three entries are samples of a form and not fixed words: 3x, @label and
// $title. The second test treats those apart.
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
    {"transform and motion",
     {"rotate", "spin_CCW", "spin_CW", "recenter", "reset_rotation_flag", "rescale", "scale", "scale_x", "scale_y",
      "scale_in", "scale_out", "stretch", "oscillate", "tport", "align", "resize", "set_draw_blurry", "move",
      "set_speed", "set_on_rails", "move_to_center", "to_front", "put"}},
    {"fade, animation and particles",
     {"show", "hide", "set_opacity", "force_readiness", "fade_in", "fade_out", "add_fade_step", "restart_fading",
      "pause_fading", "resume_fading", "clear_fade_steps", "animate", "set_strip_len", "play_anim", "play_strip",
      "stop_anim", "stop_strip", "inc_frame", "dec_frame", "set_frame", "add_ps", "start_ps_emit", "stop_ps_emit",
      "play_ps", "set_ps_play_time", "set_ps_fast_stretch", "ps_to_front", "ps_to_obj", "ps_under_obj", "delay"}},
    {"hints, cursor, screen and inventory",
     {"hint", "dehint", "show_hint", "set_hint", "remove_hint", "remove_hint_from_all", "make_hint_matrix_row",
      "put_in_hint_matrix", "remove_from_hint_matrix", "do_hint_matrix", "undo_hint_matrix", "separate_hint_matrix",
      "hide_cursor", "show_cursor", "enable_custom_cursors", "disable_custom_cursors", "cursor_finger",
      "cursor_loupe", "cursor_none", "tport_cursor", "screen_mode", "set_slot", "reset_slots", "merge_slots",
      "invent", "deinvent", "multiuse", "save_inventory", "load_inventory", "take", "drop", "take_point",
      "let_it_stay", "let_it_drop", "let_it_be", "pick_up"}},
    {"creation, groups, masks, parents and highlight",
     {"check_file", "load", "reload", "load_hint", "make", "make_group", "make_hint", "make_spec_obj", "slice",
      "add_mask", "use_alpha_mask", "set_alpha_obj", "set_parent", "clear_parent", "set_group", "remove_from_group",
      "get_group_obj_name", "get_group_name", "get_group_name_but_not", "show_only", "highlight", "highlight_loupe",
      "highlight_finger", "highlight_zoom", "dont_highlight", "no_clicking_through", "click_through",
      "no_highlight_through", "highlight_through"}},
    {"drawing into images",
     {"draw_on", "screenshot_on_cover", "clear_cover", "screenshot_on", "engrave_on", "clear_from", "draw_label_on"}},
    {"sound, music, text and Flash",
     {"load_sound", "play_sound", "sound_volume", "stop_sound", "play_ambient_ini", "stop_ambient", "set_sfx_volume",
      "set_master_volume", "set_music_volume", "set_ambient_volume", "music", "$title", "write", "name", "justify",
      "interline", "add_pad", "set_corner", "color", "font_number", "time_to_live", "compare", "def_color",
      "def_justify", "add_flash", "restart_flash", "hide_flash", "show_flash"}},
    {"text input and debug",
     {"start_w_input", "stop_w_input", "tport_w_input", "resize_w_input", "set_font_w_input", "set_length_w_input",
      "set_color_w_input", "get_w_input", "forbid_w_input", "set_w_input", "halt!", "spy!", "log!", "tesk!"}},
};

using KeywordTest = ScriptTest;

// Each keyword is made a whole script of its own, such as [fade_in], and run. Other boxes are
// allowed, since a command may well complain about its missing words; the one text that must not
// appear is the answer to an unknown operator.
TEST_F(KeywordTest, EveryKeywordOfTheFamiliesIsACommand) {
    for (const Family& family : kFamilies) {
        for (const char* keyword : family.mKeywords) {
            // Called by hand for each keyword, on top of the framework's one call, so that each
            // script starts from a new set-up. State left by a command such as lock, or a box it
            // opened, would otherwise reach the keywords after it.
            SetUp();
            Load(std::string("[") + keyword + "]");
            Pass();
            // All boxes are searched, because the text could stand behind an earlier complaint. A
            // keyword that opens no box passes too.
            for (const std::string& box : Boxes())
                EXPECT_EQ(box.find("No such operator"), std::string::npos) << family.mName << ": " << keyword;
        }
    }
}

// Goes past the dispatch to the table itself: a keyword with two rows would still be found and
// run, so the test above could not tell.
TEST_F(KeywordTest, TheTableHoldsEachKeywordOnce) {
    const QuestCommandTable& table = QuestCommands();
    for (const Family& family : kFamilies) {
        for (const char* keyword : family.mKeywords) {
            const std::string word = keyword;
            // These have no row to look for, so they are left to the test above, which runs them
            // as scripts.
            if (word == "endif" || word[0] == '@' || word[0] == '$') continue;  // the engine's own
            // 3x has its count written into the word, so the table keeps the form under one key,
            // kRepeatBlockKeyword, and the sample is swapped for that key before the lookup. Every
            // other word left here is its own key.
            const std::string row = word == "3x" ? std::string(kRepeatBlockKeyword) : word;
            const int index = table.Find(row);
            // An assertion and not an expectation, because Row must not be asked for a negative
            // index. It ends the test at the first keyword the table lacks.
            ASSERT_GE(index, 0) << keyword;
            EXPECT_EQ(table.Row(index).mKeyword, row);
            int rows = 0;
            // Each comparison adds 0 or 1, so the sum is the number of rows with this keyword: 2
            // would mean a duplicate.
            for (int k = 0; k < table.Size(); ++k) rows += table.Row(k).mKeyword == row;
            EXPECT_EQ(rows, 1) << keyword;
        }
    }
}

} // namespace
} // namespace VellTest
