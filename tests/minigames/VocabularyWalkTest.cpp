// The mini-game vocabulary of the script, walked as one table: every keyword with the words it needs and what it
// says when it gets fewer. A row follows its game: while the game (a widget kind or a logic kind word) is not part of
// the build, its keyword takes the script's error for an unknown command; once the game is registered, the row is
// checked as built. So a branch that lands a game changes no row here.
//
// Checked as built:
//   - a statement one word short reports the row's message (any one script error where the command has no text of
//     its own) and nothing else;
//   - the whole statement with plain values reports nothing (rows with sample arguments);
//   - a value the game cannot take (a number beyond its table, a count it divides by) is one script error and leaves
//     the scene's sets as they were (rows with such a statement; the game's own tests check its fields);
//   - a keyword without a word count is known (the start, stop and action commands; their play is the game's).
#include "engine/foundation/Common.h"
#include "game/script/QuestCommands.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

namespace Vell::Test {
namespace {

using K = MiniGameKind;

// Who answers a keyword: a widget game, a logic kind, or the frame itself.
struct Owner {
    // The tag decides which of the two fields below means anything: Registered reads mGame for
    // Widget, mLogic for Logic and neither of them for Frame.
    enum class Type { Widget, Logic, Frame } mType;
    // For Logic and Frame owners the Dice3D value is only filler, so code must look at mType
    // before it uses mGame; otherwise a sudoku row would pass for a row of the dice game.
    K mGame = K::Dice3D;
    // Set only for Logic owners: the kind word that LogicRegistered looks up.
    const char* mLogic = nullptr;
};
// W, L and F keep each table row on one line and fill the unused fields the same way everywhere. A
// new kind of owner needs a helper here and a case in Registered.
constexpr Owner W(K game) { return {Owner::Type::Widget, game, nullptr}; }
constexpr Owner L(const char* word) { return {Owner::Type::Logic, K::Dice3D, word}; }
constexpr Owner F{Owner::Type::Frame};

// The row's command has no message of its own: any one script error will do.
const char* const kAnyError = "\x01";

// One line of the table. Which checks a row gets follows from its fields: mWords above 1 asks for
// the short statement, mArgs for the full one, mWords 0 for the bare keyword, and mBad for the
// refused value.
struct Row {
    const char* mKeyword;
    Owner mOwner;
    // Since the keyword counts, a full statement has mWords - 1 arguments and one a word short has
    // mWords - 2. With 4, set_mg_scrabble_hint is sent as "hint 10" for the error and "hint 10 20"
    // for the quiet run.
    int mWords;            // the fewest words, keyword included; 0: any count
    // Must not be null when mWords is above 1, because ExpectMessage builds a string from it. With
    // mWords 0 a null means that the bare keyword may report anything except an unknown operator.
    const char* mMessage;  // with fewer words; with mWords 0, what the keyword alone says in an empty scene
    // Words separated by blanks, without the keyword. The short statement takes its words from
    // here too, so their order has to be that of the command.
    const char* mArgs;     // plain values that make the whole statement, reporting nothing; null: not checked
    // Unlike mArgs this is the complete statement, keyword included, and it is run as it stands.
    // It needs enough words, or the error it draws would be about the count and not about the
    // value.
    const char* mBad;      // a statement with a value the game cannot take; null: none
};

// clang-format off
const Row kRows[] = {
    {"start_mg_loupe", W(K::Loupe), 0, nullptr, nullptr, nullptr},
    {"stop_mg_loupe", W(K::Loupe), 0, nullptr, nullptr, nullptr},
    {"set_mg_loupe_margin_top", W(K::Loupe), 3, "Not enough data set for loupe top margin", "1 1", nullptr},
    {"set_mg_loupe_margin_bottom", W(K::Loupe), 3, "Not enough data set for loupe bottom margin", "1 1", nullptr},
    {"set_mg_loupe_margin_left", W(K::Loupe), 3, "Not enough data set for loupe left margin", "1 1", nullptr},
    {"set_mg_loupe_margin_right", W(K::Loupe), 3, "Not enough data set for loupe right margin", "1 1", nullptr},
    {"set_mg_loupe_width", W(K::Loupe), 2, "Not data set for loupe width", "1", nullptr},
    {"set_mg_loupe_height", W(K::Loupe), 2, "Not data set for loupe height", "1", nullptr},
    {"set_mg_loupe_scale", W(K::Loupe), 2, "Not data set for loupe scale", "1", nullptr},
    {"set_mg_loupe_spiral_a", W(K::Loupe), 2, "Not data set for spiral A param", "1", nullptr},
    {"set_mg_loupe_spiral_b", W(K::Loupe), 2, "Not data set for spiral B param", "1", nullptr},
    {"set_mg_loupe_spiral_n", W(K::Loupe), 2, kAnyError, "1", nullptr},
    {"start_mg_flashlight", W(K::Flashlight), 0, nullptr, nullptr, nullptr},
    {"stop_mg_flashlight", W(K::Flashlight), 0, nullptr, nullptr, nullptr},
    {"reload_mg_flashlight_cover", W(K::Flashlight), 2, "No object set for reloading cover in a flashlight game", nullptr, nullptr},
    {"set_mg_flashlight_anim", W(K::Flashlight), 2, "No animation speed set in a flashlight game", "1", nullptr},
    {"start_mg_electrics", W(K::Electrics), 0, nullptr, nullptr, nullptr},
    {"stop_mg_electrics", W(K::Electrics), 0, nullptr, nullptr, nullptr},
    {"set_mg_electrics_in_row", W(K::Electrics), 2, "Not data set for electrics mini-game input row", "1", nullptr},
    {"set_mg_electrics_in_col", W(K::Electrics), 2, "Not data set for electrics mini-game input collumn", "1", nullptr},
    {"set_mg_electrics_rot", W(K::Electrics), 2, "Not data set for electrics mini-game rotation speed", "1", nullptr},
    {"set_mg_electrics_params", W(K::Electrics), 5, "Not enough data for electric mini-game parameters", "1 1 1 1", nullptr},
    {"prepare_mg_comp", W(K::Comp), 0, nullptr, nullptr, nullptr},
    {"start_mg_comp", W(K::Comp), 0, nullptr, nullptr, nullptr},
    {"set_mg_comp_hint", W(K::Comp), 4, "Hint params are hint itself and its coordinates", "hint 10 20", nullptr},
    {"set_mg_comp_wordXY", W(K::Comp), 3, "Not enough data given for seting word position", "1 1", nullptr},
    {"set_mg_comp_gallowXY", W(K::Comp), 3, "Not enough data given for seting gallow position", "1 1", nullptr},
    {"set_mg_comp_lettersXY", W(K::Comp), 3, "Not enough data given for seting used leteers position", "1 1", nullptr},
    {"set_mg_comp_XY", W(K::Comp), 3, "Not enough data given for seting comp mini-game position", "1 1", nullptr},
    {"stop_mg_comp", W(K::Comp), 0, nullptr, nullptr, nullptr},
    {"prepare_mg_gears", W(K::Gears), 0, nullptr, nullptr, nullptr},
    {"start_mg_gears", W(K::Gears), 0, nullptr, nullptr, nullptr},
    {"reset_mg_gears", W(K::Gears), 0, nullptr, nullptr, nullptr},
    {"stop_mg_gears", W(K::Gears), 0, nullptr, nullptr, nullptr},
    {"mg_gears_inner_r", W(K::Gears), 3, "Not enough data given for setting gear inner radius", nullptr, "mg_gears_inner_r 99 10"},
    {"mg_gears_teeth", W(K::Gears), 3, "Not enough data given for setting gear teeth count", nullptr, "mg_gears_teeth 0 12"},
    {"mg_gears_inner_teeth", W(K::Gears), 3, "Not enough data given for setting gear inner teeth count", nullptr, "mg_gears_inner_teeth 99 8"},
    {"set_mg_gears_XY", W(K::Gears), 3, "Not enough data given for gears mini-game position", "1 1", nullptr},
    {"set_mg_gears_click_drag", W(K::Gears), 3, "Setting gears mini-game click and drag treshold needs two integers", "1 1", nullptr},
    {"set_mg_gears_speed", W(K::Gears), 2, "Gears minigame speed not given", "1", nullptr},
    {"set_mg_gears_dr", W(K::Gears), 2, "Gears minigame radius delta not given", "1", nullptr},
    {"set_mg_gears_rs", W(K::Gears), 2, "Gears minigame return speed not given", "1", nullptr},
    {"start_mg_puzzle", W(K::Puzzle), 0, nullptr, nullptr, nullptr},
    {"set_mg_puzzle_tolerance", W(K::Puzzle), 2, "Tolerance for a puzzle mini-game is a number", "1", nullptr},
    {"set_mg_puzzle_margin", W(K::Puzzle), 2, "Margin for a puzzle mini-game is a number", "1", nullptr},
    {"set_mg_puzzle_min_drag", W(K::Puzzle), 2, "Minimun drag length is a number", "1", nullptr},
    {"set_mg_puzzle_anim", W(K::Puzzle), 4, "Animation for a puzzle mini-game is: velocity, change of size, change of position", "1 1 1", nullptr},
    {"stop_mg_puzzle", W(K::Puzzle), 0, nullptr, nullptr, nullptr},
    {"start_mg_compare", W(K::Compare), 0, nullptr, nullptr, nullptr},
    {"set_mg_compare_margin", W(K::Compare), 2, "Margin for a compare mini-game is a number", "1", nullptr},
    {"stop_mg_compare", W(K::Compare), 0, nullptr, nullptr, nullptr},
    {"start_mg_match3", W(K::Match3), 0, nullptr, nullptr, nullptr},
    {"start_mg_bloppit", W(K::Bloppit), 0, nullptr, nullptr, nullptr},
    {"set_mg_match3_dXY", W(K::Match3), 3, "Match3 dXY is the offset of tokens in a net frame", "1 1", nullptr},
    {"set_mg_bloppit_dXY", W(K::Bloppit), 3, "Bloppit dXY is the offset of tokens in a net frame", "1 1", nullptr},
    {"set_mg_match3_ret_speed", W(K::Match3), 2, "Not enough data to setting match3 mini-game return speed", "1", nullptr},
    {"set_mg_bloppit_ret_speed", W(K::Bloppit), 2, "Not enough data to setting match3 mini-game return speed", "1", nullptr},
    {"set_mg_match3_tanim_time", W(K::Match3), 2, "Not enough data to setting match3 mini-game token animation time", "1", nullptr},
    {"set_mg_bloppit_tanim_time", W(K::Bloppit), 2, "Not enough data to setting match3 mini-game token animation time", "1", nullptr},
    {"set_mg_match3_fanim_time", W(K::Match3), 2, "Not enough data to setting match3 mini-game falling animation time", "1", nullptr},
    {"set_mg_bloppit_fanim_time", W(K::Bloppit), 2, "Not enough data to setting match3 mini-game falling animation time", "1", nullptr},
    {"set_mg_match3_canim_speed", W(K::Match3), 2, "Not enough data to setting match3 mini-game chosen token animation speed", "1", nullptr},
    {"set_mg_bloppit_canim_speed", W(K::Bloppit), 2, "Not enough data to setting match3 mini-game chosen token animation speed", "1", nullptr},
    {"set_mg_match3_win_cond", W(K::Match3), 2, "Match3 mini-game winning condition is the 0 -- 1 number", "0.5", nullptr},
    {"set_mg_bloppit_win_cond", W(K::Bloppit), 2, "Match3 mini-game winning condition is the 0 -- 1 number", "0.5", nullptr},
    {"stop_mg_match3", W(K::Match3), 0, nullptr, nullptr, nullptr},
    {"stop_mg_bloppit", W(K::Bloppit), 0, nullptr, nullptr, nullptr},
    {"start_mg_memento", W(K::Memento), 0, nullptr, nullptr, nullptr},
    {"set_mg_memento_type", W(K::Memento), 2, "Memento mini-game type should be set", "1", "set_mg_memento_type 99"},
    {"set_mg_memento_slice", W(K::Memento), 3, "Memento slice needs rows and cols count", "3 4", "set_mg_memento_slice 0 4"},
    {"set_mg_memento_dxy", W(K::Memento), 3, "Memento 'dxy' is for a position of the game itself therefore demanding pair of coordinates", "1 1", nullptr},
    {"set_mg_memento_mirror_speed", W(K::Memento), 2, "Memento mirror speed should be set", "1", nullptr},
    {"set_mg_memento_move_speed", W(K::Memento), 2, "Memento move speed should be set", "1", nullptr},
    {"set_mg_memento_select_anim", W(K::Memento), 3, "Memento select animation is animation speed and maximum opacitu of white rect", "1 1", nullptr},
    {"stop_mg_memento", W(K::Memento), 0, nullptr, nullptr, nullptr},
    {"start_mg_arcanoid", W(K::Arcanoid), 0, nullptr, nullptr, nullptr},
    {"restart_mg_arcanoid", W(K::Arcanoid), 0, nullptr, nullptr, nullptr},
    {"reload_mg_arcanoid", W(K::Arcanoid), 0, nullptr, nullptr, nullptr},
    {"stop_mg_arcanoid", W(K::Arcanoid), 0, nullptr, nullptr, nullptr},
    {"set_mg_arcanoid_brick_types", W(K::Arcanoid), 2, "Arcanoid brick types - is the number of types used in game", "1", "set_mg_arcanoid_brick_types 17"},
    {"set_mg_arcanoid_brick_params", W(K::Arcanoid), 5, "Arcanoid brick parameters are: type number, new type after hit (-1 if it disappears), score price and a number of instances", "1 0 50 3", "set_mg_arcanoid_brick_params 17 0 50 3"},
    {"set_mg_arcanoid_max_hit_count", W(K::Arcanoid), 2, "Arcanoid hint count is the number of hits enough to break unbreakable", "1", nullptr},
    {"set_mg_arcanoid_field", W(K::Arcanoid), 7, "Arcanoid field parameters are: pair of coordinates, pair of cell width and height, number of bricks in a row, number of bricks in a col", "10 10 40 20 5 4", nullptr},
    {"start_mg_pong", W(K::Pong), 0, nullptr, nullptr, nullptr},
    {"restart_mg_pong", W(K::Pong), 0, nullptr, nullptr, nullptr},
    {"stop_mg_pong", W(K::Pong), 0, nullptr, nullptr, nullptr},
    {"set_mg_pong_params", W(K::Pong), 3, "Pong params are opponent speed and ball speed", "1 1", nullptr},
    {"prepare_mg_scrabble", W(K::Scrabble), 0, nullptr, nullptr, nullptr},
    {"start_mg_scrabble", W(K::Scrabble), 0, nullptr, nullptr, nullptr},
    {"stop_mg_scrabble", W(K::Scrabble), 0, nullptr, nullptr, nullptr},
    {"set_mg_scrabble_hint", W(K::Scrabble), 4, "Hint params are hint itself and its coordinates", "hint 10 20", nullptr},
    {"set_mg_scrabble_graphic_params", W(K::Scrabble), 4, "Scrabble params are distance between letters and two coordinates for font offset", "1 1 1", nullptr},
    {"set_mg_scrabble_coords", W(K::Scrabble), 5, "Scrabble coords are a center of a first string and a center of a button row", "1 1 1 1", nullptr},
    {"set_mg_scrabble_RS", W(K::Scrabble), 2, "Scrabble RS is a return speed for a tokens", "1", nullptr},
    {"set_mg_scrabble_maxdrag", W(K::Scrabble), 2, "Scrabble maxdrag is a parameter to differ drag&drop from click", "1", nullptr},
    {"prepare_mg_jumble", W(K::Jumble), 6, "Jumble field requires its width and height in chars to get started", "OBJ 100 80 10 9", nullptr},
    {"start_mg_jumble", W(K::Jumble), 0, nullptr, nullptr, nullptr},
    {"stop_mg_jumble", W(K::Jumble), 0, nullptr, nullptr, nullptr},
    {"set_mg_jumble_hint", W(K::Jumble), 4, "Hint params are hint itself and its coordinates", "hint 10 20", nullptr},
    {"set_mg_jumble_field_params", W(K::Jumble), 5, "Jumble field params are its upper-left corner coordinates and a distances between letters", "1 1 1 1", nullptr},
    {"set_mg_jumble_words_params", W(K::Jumble), 6, "Jumble words params are two strings bottom-center coordinates and a height of a strike", "1 1 1 1 1", nullptr},
    {"set_mg_jumble_field_color", W(K::Jumble), 4, "Jumble field color are R,G,B numbers", "1 1 1", nullptr},
    {"set_mg_jumble_words_color", W(K::Jumble), 4, kAnyError, "1 1 1", nullptr},
    {"prepare_mg_split", W(K::SplitWords), 0, nullptr, nullptr, nullptr},
    {"start_mg_split", W(K::SplitWords), 0, nullptr, nullptr, nullptr},
    {"stop_mg_split", W(K::SplitWords), 0, nullptr, nullptr, nullptr},
    {"set_mg_split_hint", W(K::SplitWords), 4, "Split hint params are hint itself and its coordinates", "hint 10 20", nullptr},
    {"set_mg_split_field_params", W(K::SplitWords), 6, "Split field params are its upper-left corner coordinates, width and a pair of distances between words", "1 1 200 1 1", nullptr},
    {"set_mg_split_words_params", W(K::SplitWords), 5, "Split words params are its upper-left corner coordinates, width and distance between lines", "1 1 1 1", nullptr},
    {"set_mg_split_words_color", W(K::SplitWords), 4, "Split words colors are all RGB", "1 1 1", nullptr},
    {"set_mg_split_field_color", W(K::SplitWords), 4, "Split words colors are all RGB", "1 1 1", nullptr},
    {"set_mg_split_field_over_color", W(K::SplitWords), 4, "Split words colors are all RGB", "1 1 1", nullptr},
    {"set_mg_split_field_sel_color", W(K::SplitWords), 4, "Split words colors are all RGB", "1 1 1", nullptr},
    {"set_mg_split_field_done_color", W(K::SplitWords), 4, "Split words colors are all RGB", "1 1 1", nullptr},
    {"start_mg_box", W(K::Box), 0, nullptr, nullptr, nullptr},
    {"stop_mg_box", W(K::Box), 0, nullptr, nullptr, nullptr},
    {"start_mg_3d", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"restart_mg_3d", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"restart_mg_3d_skip_click", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"forbid_mg_3d_click", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"stop_mg_3d", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"hide_mg_3d", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"show_mg_3d", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"set_mg_3d_persp_light", W(K::Dice3D), 3, "Perspective and a light are two doubles, eg. 0.05, 0.1", "1 1", nullptr},
    {"set_mg_3d_margins", W(K::Dice3D), 7, "3D margins are integers: left, right, top, bottom, far and near", "1 1 1 1 1 1", nullptr},
    {"set_mg_3d_restitutions", W(K::Dice3D), 5, "Restitutions are doubles: flying, sliding, floor and wall, eg. 0.98 0.98 0.6 0.8", "1 1 1 1", nullptr},
    {"set_mg_3d_g", W(K::Dice3D), 3, "G are two integers: 'free fall' and 'on the ground' which differs drastically, eg. 0.05, 5.0", "1 1", nullptr},
    {"set_mg_3d_hacks", W(K::Dice3D), 4, "Hacks are minimum speed to switch mechanics to a hack mode, minimum height and a probability disballance constant eg. 0.05, 0.1, 10", "1 1 1", nullptr},
    {"set_mg_3d_randoms", W(K::Dice3D), 3, "Randoms are thrown speed and throw torque, eg. 30, 10", "1 1", nullptr},
    {"switch_mg_3d_texture", W(K::Dice3D), 2, "'switch_mg_3d_texture' requires number of texture", nullptr, "switch_mg_3d_texture 99"},
    {"set_mg_3d_coords", W(K::Dice3D), 3, "Coords are model coordinates", nullptr, nullptr},
    {"get_mg_3d_coords", W(K::Dice3D), 0, nullptr, nullptr, nullptr},
    {"throw_mg_3d", W(K::Dice3D), 3, "'throw_mg_3d' requires two coordinates", nullptr, nullptr},
    {"start_mg_cashr", W(K::Cashr), 0, nullptr, nullptr, nullptr},
    {"stop_mg_cashr", W(K::Cashr), 0, nullptr, nullptr, nullptr},
    {"set_mg_cashr_anims", W(K::Cashr), 6, "Cashr anims are: start anim, tab in anim, tab seen time, tab out anim and a round multipier", "1 1 1 1 1", nullptr},
    {"set_mg_cashr_pause", W(K::Cashr), 2, "Cashr pause is the waiting time for loosing or winning", "1", nullptr},
    {"set_mg_cashr_but_params", W(K::Cashr), 3, "Cashr but params are button dY and a time of its full animation", "1 1", nullptr},
    {"set_mg_cashr_tab_params", W(K::Cashr), 4, "Cashr tab params are tab dY and dX-dY pare for an icon on a tab", "1 1 1", nullptr},
    {"mg_logic_init", F, 2, "Syntax error: expecting from 2 to 3 params. Found 1", nullptr, nullptr},
    {"mg_logic", F, 0, "Logic was not initialized", nullptr, nullptr},
    {"stop_sudoku", L("sudoku"), 0, nullptr, nullptr, nullptr},
    {"restart_sudoku", L("sudoku"), 0, nullptr, nullptr, nullptr},
    {"halt_timers", F, 0, nullptr, nullptr, nullptr},
    {"halt_mg", F, 0, nullptr, nullptr, nullptr},
};
// clang-format on

// The frame's own keywords that are built already; any other frame row may still be on its way.
const char* const kFrameBuilt[] = {"mg_logic_init", "mg_logic", "halt_mg"};

// The words tried one by one after mg_logic_init in the last test. Only sudoku also has keywords
// of its own in kRows; the other kinds are reached through mg_logic_init alone.
const char* const kLogicKinds[] = {"tank3", "road", "buttons", "sign", "sudoku", "pursuit", "firefly"};

// Asks the registry by making the logic: a null result means the word is not registered. The
// instance belongs to the unique_ptr and is destroyed on return, so the scene's own logic game is
// not touched.
bool LogicRegistered(const char* word) {
    std::unique_ptr<c_MgLogicBase> logic(LogicKinds().Make(word));
    return logic != nullptr;
}

// The keyword and the first `count` words of the arguments, padded with "1".
std::string Statement(const Row& row, int count) {
    // For prepare_mg_jumble a count of 4 gives "prepare_mg_jumble OBJ 100 80 10", and a count of 0
    // gives the keyword alone.
    std::string statement = row.mKeyword;
    // A row may have null arguments, from which no string can be built; the empty text stands in
    // for them and leaves every requested word to the padding.
    std::istringstream args(row.mArgs ? row.mArgs : "");
    std::string word;
    // When the arguments run out the extraction fails and the stream stays in that state, so this
    // word and all later ones become "1". A row without arguments and a count of 2 therefore ends
    // in " 1 1".
    for (int i = 0; i < count; ++i)
        statement += ' ' + (args >> word ? word : std::string("1"));
    return statement;
}

// Joins the scene fixture with a set of the built-in mini-games, so that a statement executed by
// the quest reaches the games as well as the script's own commands. Each test gets a new instance;
// within a test, Fresh separates one row from the next.
class VocabularyWalk : public ::testing::Test, public SceneFixture {
protected:
    VocabularyWalk() {
        // The set and the quest point at each other, and both links are made before the games are
        // built. The destructor has to undo the quest's side.
        mSet.mScene = mQuest.get();
        mQuest->mMiniGames = &mSet;
        // Filled from the built-in list alone, so a game that is not part of the build leaves
        // mSet.Game null for its kind. Registered depends on exactly that.
        mSet.Build(BuiltInMiniGames(), nullptr, 800, 600);
    }
    ~VocabularyWalk() override {
        // The order matters: the scene is reset while the quest can still reach its games, then
        // the quest lets go of the set, and only then are the games cleared. The quest belongs to
        // the base fixture and outlives mSet, so a link left in place would dangle.
        mQuest->ResetScene();
        mQuest->mMiniGames = nullptr;
        mSet.Clear();
    }

    // Decides whether a row is checked as built or as an unknown command. Each kind of owner is
    // asked in its own registry, so the answer changes as soon as a game is registered, without an
    // edit to the table.
    bool Registered(const Row& row) const {
        switch (row.mOwner.mType) {
        case Owner::Type::Widget:
            return mSet.Game(row.mOwner.mGame) != nullptr;
        case Owner::Type::Logic:
            return LogicRegistered(row.mOwner.mLogic);
        case Owner::Type::Frame:
            // The frame has no registry of games, so the script's command table itself is asked; a
            // negative index means the keyword is not there. This makes a missing frame command
            // look merely unbuilt, which is why kFrameBuilt is checked separately.
            return QuestCommands().Find(row.mKeyword) >= 0;
        }
        // Reached only if mType holds none of the three values; such a row would count as not
        // registered.
        return false;
    }

    // A fresh scene with one plain object for the commands that name one, and what the word search's prepare reads.
    void Fresh() {
        // The reset comes before the objects and strings are put in, so that they belong to the
        // scene the next statement runs in and nothing set by the previous row can change the
        // answer.
        mQuest->ResetScene();
        // The name has to match the "OBJ" in the sample arguments of prepare_mg_jumble.
        Object("OBJ", Picture(8, 8, 0xFFFFFFFF), 0, 0);
        Object("MG_Jumble_strike", Picture(24, 6, 0xFFFFFFFF), 0, 0);
        mQuest->SetString("$jumble_words", "tea milk juice soda");
        mQuest->SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz");
        mQuest->SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        mHost.mBoxes.clear();
    }

    // Executes one statement and returns the texts of the boxes it raised, in order; an empty
    // result means it was accepted quietly. Boxes are read straight after Execute, so something
    // reported by a later update of a game would not be in the list.
    std::vector<std::string> Run(const std::string& statement) {
        // Without this the boxes of the previous statement would be counted again, and a row's
        // quiet full statement would fail on the error its short form has just raised.
        mHost.mBoxes.clear();
        mQuest->Execute(statement);
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes)
            out.push_back(BoxText(box));
        return out;
    }

    // Either way exactly one box is required: a second error after the expected one fails the
    // check, and so does silence.
    void ExpectMessage(const std::vector<std::string>& boxes, const char* message) {
        // This compares addresses, not text, so a row has to name kAnyError itself; a literal with
        // the same character could be taken for an expected message.
        if (message == kAnyError) {
            EXPECT_EQ(boxes.size(), 1u);
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{message});
        }
    }

    // Declared in the derived class, so it is destroyed before the quest in the base fixture; the
    // destructor body has cut the link by then.
    MiniGameSet mSet;
};

// The checks of a row run in one scene, in the order short, full, bare, bad, so a later one sees
// what the earlier ones set. They are EXPECTs, so one failing row does not hide the rows after it.
TEST_F(VocabularyWalk, EveryKeywordAnswersAsItsGameStands) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.mKeyword);
        Fresh();
        if (!Registered(row)) {
            // The statement is sent at its full length, so the complaint can only be about the
            // keyword. A row with mWords 0 would give -1 here, which is raised to 0 and sends the
            // keyword alone.
            EXPECT_EQ(Run(Statement(row, std::max(row.mWords - 1, 0))),
                      std::vector<std::string>{StrFormat("No such operator\"%s\"", row.mKeyword)});
            // The remaining checks need the command to exist; the stop at the end of the loop also
            // relies on this, since it uses the game without a null test.
            continue;
        }
        // One word short of the minimum. For mg_logic_init with mWords 2 the count is 0, so the
        // bare keyword is sent and the message says that 1 word was found.
        if (row.mWords > 1)
            ExpectMessage(Run(Statement(row, row.mWords - 2)), row.mMessage);
        // Rows with null arguments are left out here rather than run on padding, since a "1" need
        // not be a value their command accepts.
        if (row.mWords > 0 && row.mArgs) {
            EXPECT_EQ(Run(Statement(row, row.mWords - 1)), std::vector<std::string>{});
        }
        if (row.mWords == 0) {
            // A start word may well complain in a scene that has none of its game's pictures, so
            // the boxes are kept and judged below instead of being required to be empty.
            const std::vector<std::string> boxes = Run(row.mKeyword);
            // Among the rows with mWords 0 only mg_logic has a text: no logic has been initialized
            // in the fresh scene, so its one complaint is known exactly.
            if (row.mMessage)
                ExpectMessage(boxes, row.mMessage);
            for (const std::string& box : boxes)
                EXPECT_EQ(box.find("No such operator"), std::string::npos) << box;
        }
        // The statement has enough words, so the one error expected has to come from the value
        // itself, as with the 0 rows in "set_mg_memento_slice 0 4".
        if (row.mBad) {
            // Copies, taken after the row's other statements, so that the comparison covers the
            // bad statement alone. A reference would follow the change and make it always succeed.
            const std::set<std::string> messages = mQuest->mMessages;
            const std::set<std::string> notes = mQuest->mNotes;
            EXPECT_EQ(Run(row.mBad).size(), 1u) << row.mBad;
            EXPECT_EQ(mQuest->mMessages, messages);
            EXPECT_EQ(mQuest->mNotes, notes);
        }
        // A start row can leave its game running, and it is stopped before the next row begins.
        // The owner type is tested first because logic and frame rows carry the filler Dice3D,
        // which would otherwise stop the dice game on their behalf.
        if (row.mOwner.mType == Owner::Type::Widget && mSet.Running(row.mOwner.mGame))
            mSet.Game(row.mOwner.mGame)->Stop();
    }
}

// A start or stop word of the table belongs to the game the frame's own table gives it.
TEST_F(VocabularyWalk, StartAndStopWordsMatchTheFrame) {
    // First direction: from the walk's table to the frame's. Keywords that KindOfWord does not
    // recognise, such as the set_ commands, are passed over.
    for (const Row& row : kRows) {
        MiniGameKind kind{};
        bool isStart = false;
        if (!KindOfWord(row.mKeyword, kind, isStart))
            continue;
        SCOPED_TRACE(row.mKeyword);
        // Fatal on purpose: with another owner type mGame is only filler, and comparing it with
        // the kind would say nothing.
        ASSERT_EQ(row.mOwner.mType, Owner::Type::Widget);
        EXPECT_EQ(kind, row.mOwner.mGame);
    }
    // Second direction: from the frame's list of games back to the table. It catches a new kind
    // whose start or stop word was never given a row, which the first loop could not notice.
    for (int k = 0; k < kMiniGameCount; ++k) {
        const MiniGameInfo& info = InfoOf(static_cast<K>(k));
        for (const char* word : {info.mStartWord, info.mStopWord}) {
            SCOPED_TRACE(word);
            // One side is turned into a std::string so that the characters are compared; two plain
            // char pointers would be compared by address.
            EXPECT_TRUE(std::any_of(std::begin(kRows), std::end(kRows),
                                    [word](const Row& row) { return std::string(row.mKeyword) == word; }));
        }
    }
}

// A mini-game keyword in the script's table that the walk does not know is a misspelt or unlisted command.
TEST_F(VocabularyWalk, TheScriptKnowsNoMiniGameWordBeyondTheTable) {
    // Goes through the script's table and not through kRows, because the walk above can only test
    // keywords that somebody has listed.
    const QuestCommandTable& table = QuestCommands();
    for (int i = 0; i < table.Size(); ++i) {
        const std::string word(table.Row(i).mKeyword);
        // Both spellings are needed: "mg_" finds mg_logic and start_mg_box, while "_mg" finds a
        // word that ends there, such as halt_mg. The sudoku and halt_ tests bring in stop_sudoku
        // and halt_timers, which contain neither.
        const bool miniGameWord = word.find("mg_") != std::string::npos || word.find("_mg") != std::string::npos ||
                                  word.find("sudoku") != std::string::npos || word.rfind("halt_", 0) == 0;
        if (!miniGameWord)
            continue;
        SCOPED_TRACE(word);
        EXPECT_TRUE(std::any_of(std::begin(kRows), std::end(kRows),
                                [&word](const Row& row) { return word == row.mKeyword; }));
    }
    // The walk accepts a missing frame command as one not built yet, so losing one of these would
    // pass there unnoticed. Here its absence is a failure. A frame keyword that gets built should
    // be added to kFrameBuilt.
    for (const char* word : kFrameBuilt)
        EXPECT_GE(table.Find(word), 0) << word;
}

// Each kind word makes its logic once the kind is registered, and nothing (quietly) before.
TEST_F(VocabularyWalk, LogicKindWordsFollowTheirRegistration) {
    for (const char* word : kLogicKinds) {
        SCOPED_TRACE(word);
        // Clears the logic game the previous word may have made; otherwise an unregistered word
        // could be judged by its predecessor's game.
        Fresh();
        // Asked from the registry directly, so the script command is compared with an answer it
        // did not give itself.
        const bool registered = LogicRegistered(word);
        const std::vector<std::string> boxes = Run(std::string("mg_logic_init ") + word);
        EXPECT_EQ(mQuest->mLogicGame != nullptr, registered);
        // Only the unregistered case has to be silent. A registered logic may report something
        // about this nearly empty scene, and that is left to its own tests.
        if (!registered) {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

} // namespace
} // namespace Vell::Test
