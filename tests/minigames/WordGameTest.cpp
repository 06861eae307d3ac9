// What the four word games share, through the scene's commands: the parameter commands' own messages, the
// placeholder made once by prepare, start that only shows, stop that clears the prepared object's image (and the
// word search's work image), and the hint from a word or a string.
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MGComp.h"
#include "game/minigames/MGJumble.h"
#include "game/minigames/MGScrabble.h"
#include "game/minigames/MGSplitWords.h"
#include "tests/minigames/WordGameTestSupport.h"

#include <algorithm>

namespace Vell::Test {
namespace {

// The constructor gives the scene the objects and strings that the prepare commands of the four
// games work from, so a test can prepare a game with one statement. Tests then go through script
// commands and read the results from the real game objects in mSet, from the message boxes and
// from pixels.
class WordGames : public WordGameTest {
protected:
    WordGames() {
        Object("MG_Scrabble_Font", Strip(2, 10), 0, 0);
        Object("MG_Scrabble_Pad_cyan", Picture(12, 12, 0xFF40C0C0), 0, 0);
        Object("MG_Scrabble_Pad_green", Picture(12, 12, 0xFF40C040), 0, 0);
        Object("MG_Font", Strip(3, 10), 0, 0);
        Object("MG_Buttons", Strip(2, 10), 0, 0);
        Object("MG_Jumble_strike", Strip(3, 6, 30), 0, 0);
        // The puzzles are kept tiny: their words use only the letters A and B, in upper or lower
        // case.
        for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
                 {"$scrabble_font", "AB"}, {"$scrabble_words", "AB BA"}, {"$buttons_x", "10 30"},
                 {"$buttons_y", "10 10"}, {"$buttons_c", "A B"}, {"$the_word", "AB"}, {"$jumble_words", "ab"},
                 {"$jumble_lowercase", "ab"}, {"$jumble_uppercase", "AB"}, {"$split_words", "A-B"}})
            mQuest->SetString(name, text);
    }
};

// Each statement in the table gives too few words. For example, the split selection colour is
// refused with "1 2" and stored with "1 2 3" further down.
TEST_F(WordGames, ParameterCommandsWithTooFewWordsReportTheirOwnMessageAndChangeNothing) {
    const struct {
        const char* mStatement;
        const char* mBox;
    } kCases[] = {
        {"set_mg_scrabble_hint hello 1", "Hint params are hint itself and its coordinates"},
        {"set_mg_scrabble_graphic_params 1 2", "Scrabble params are distance between letters and two coordinates for font offset"},
        {"set_mg_scrabble_coords 1 2 3", "Scrabble coords are a center of a first string and a center of a button row"},
        {"set_mg_scrabble_RS", "Scrabble RS is a return speed for a tokens"},
        {"set_mg_scrabble_maxdrag", "Scrabble maxdrag is a parameter to differ drag&drop from click"},
        {"set_mg_comp_hint hello 1", "Hint params are hint itself and its coordinates"},
        {"set_mg_comp_wordXY 1", "Not enough data given for seting word position"},
        {"set_mg_comp_gallowXY 1", "Not enough data given for seting gallow position"},
        {"set_mg_comp_lettersXY 1", "Not enough data given for seting used leteers position"},
        {"set_mg_comp_XY 1", "Not enough data given for seting comp mini-game position"},
        {"set_mg_jumble_hint hello 1", "Hint params are hint itself and its coordinates"},
        {"set_mg_jumble_field_params 1 2 3", "Jumble field params are its upper-left corner coordinates and a distances between letters"},
        {"set_mg_jumble_words_params 1 2 3 4", "Jumble words params are two strings bottom-center coordinates and a height of a strike"},
        {"set_mg_jumble_field_color 1 2", "Jumble field color are R,G,B numbers"},
        {"set_mg_jumble_words_color 1 2", "Jumble words color are R,G,B numbers"},
        {"set_mg_split_hint hello 1", "Split hint params are hint itself and its coordinates"},
        {"set_mg_split_field_params 1 2 3 4", "Split field params are its upper-left corner coordinates, width and a pair of distances between words"},
        {"set_mg_split_words_params 1 2 3", "Split words params are its upper-left corner coordinates, width and distance between lines"},
        {"set_mg_split_words_color 1 2", "Split words colors are all RGB"},
        {"set_mg_split_field_color 1 2", "Split words colors are all RGB"},
        {"set_mg_split_field_over_color 1 2", "Split words colors are all RGB"},
        {"set_mg_split_field_sel_color 1 2", "Split words colors are all RGB"},
        {"set_mg_split_field_done_color 1 2", "Split words colors are all RGB"},
    };
    // Taking the boxes in every round ties a message to its own statement and shows that it raised
    // exactly one. The texts are compared letter for letter.
    for (const auto& c : kCases) {
        Run(c.mStatement);
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{c.mBox})) << c.mStatement;
    }
    // These are the values from before the commands, so a short statement is refused whole and not
    // stored in part: the jumble field colour was given "1 2", and its red is still 47.
    auto* scrabble = mSet.Get<MGScrabble>(MiniGameKind::Scrabble);
    EXPECT_EQ(scrabble->mHint, "");
    EXPECT_EQ(scrabble->mGap, 1);
    EXPECT_EQ(scrabble->mReturnSpeed, 20);
    EXPECT_EQ(mSet.Get<MGJumble>(MiniGameKind::Jumble)->mFieldColour, Color(47, 91, 97));
    EXPECT_EQ(mSet.Get<MGSplitWords>(MiniGameKind::SplitWords)->mDoneColour, Color(190, 190, 190));

    // Enough words: stored as given.
    Run("set_mg_split_field_sel_color 1 2 3");
    // The fourth word ends up in mTileTop, which is why 4 is expected there.
    Run("set_mg_scrabble_coords 1 2 3 4");
    Run("set_mg_comp_lettersXY 5 6");
    // The fifth word is the strike offset, and a negative one is kept as it is.
    Run("set_mg_jumble_words_params 1 2 3 4 -9");
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(mSet.Get<MGSplitWords>(MiniGameKind::SplitWords)->mSelectedColour, Color(1, 2, 3));
    EXPECT_EQ(scrabble->mTileTop, 4);
    EXPECT_EQ(mSet.Get<MGComp>(MiniGameKind::Comp)->mUsedY, 6);
    EXPECT_EQ(mSet.Get<MGJumble>(MiniGameKind::Jumble)->mStrikeOffset, -9);
}

// The cases differ only in their prepare statement and placeholder name. All four use the same
// board object in turn, so each round has to leave it usable for the next.
TEST_F(WordGames, PrepareMakesThePlaceholderOnceStartOnlyShowsStopClearsThePreparedImage) {
    const struct {
        MiniGameKind mKind;
        const char* mPrepare;
        const char* mPlaceholder;
    } kCases[] = {
        {MiniGameKind::Scrabble, "prepare_mg_scrabble board 10 20", "MG_SCRABBLE"},
        {MiniGameKind::Comp, "prepare_mg_comp board 10 20", "MG_COMP"},
        {MiniGameKind::Jumble, "prepare_mg_jumble board 10 20 4 4", "MG_JUMBLE"},
        {MiniGameKind::SplitWords, "prepare_mg_split board 10 20", "MG_SPLIT_WORDS"},
    };
    // The reference is kept while the prepares add placeholders, so it relies on the scene's
    // objects staying where they are in memory.
    QuestObject& board = Object("board", Picture(40, 30, 0xFF806040), 10, 20);
    // True only when all 40 * 30 pixels are zero, which means fully transparent as well as black.
    const auto blank = [&] {
        auto* image = static_cast<MemoryImage*>(board.mImage);
        return std::all_of(image->GetPixels(), image->GetPixels() + 40 * 30, [](uint32_t p) { return p == 0; });
    };
    // Fills the board with its opaque colour again. The pixels are written directly, so the image
    // has to be told that they changed.
    const auto paint = [&] {
        auto* image = static_cast<MemoryImage*>(board.mImage);
        std::fill_n(image->GetPixels(), 40 * 30, 0xFF806040u);
        image->MarkPixelsChanged();
    };
    for (const auto& c : kCases) {
        const MiniGameInfo& info = InfoOf(c.mKind);
        SCOPED_TRACE(info.mClassName);
        MiniGame& game = *mSet.Game(c.mKind);
        // Prepared twice on purpose: the second run must find the placeholder of the first, which
        // the count of 1 below confirms.
        Run(c.mPrepare);
        Run(c.mPrepare);
        EXPECT_TRUE(TakeBoxes().empty());
        EXPECT_TRUE(blank());
        // Prepare only sets the puzzle up. Running begins with the start command.
        EXPECT_FALSE(game.IsRunning());
        // An object counts only if both its name and its special kind match.
        int placeholders = 0;
        for (int i = 0; i < mQuest->mObjectCount; ++i)
            placeholders += mQuest->mObjects[static_cast<size_t>(i)].mName == c.mPlaceholder &&
                            mQuest->mObjects[static_cast<size_t>(i)].mSpecialKind == info.mPlaceholderKind;
        EXPECT_EQ(placeholders, 1);
        Run(info.mStartWord);
        EXPECT_TRUE(game.IsRunning());
        EXPECT_TRUE(mQuest->mNotes.empty());
        // Prepare has already blanked the board. Without new paint, the check after the stop would
        // pass even if the stop cleared nothing.
        paint();
        Run(info.mStopWord);
        EXPECT_FALSE(game.IsRunning());
        EXPECT_TRUE(blank());
        // A stopped game starts again on the same puzzle.
        Run(info.mStartWord);
        EXPECT_TRUE(game.IsRunning());
        // Stopped again so that the next kind begins with no game running.
        Run(info.mStopWord);
    }
    // The word search's stop lets its work image go; its prepare makes one again.
    auto* jumble = mSet.Get<MGJumble>(MiniGameKind::Jumble);
    // The loop has already stopped this game, so its work image is gone before the new prepare.
    EXPECT_EQ(jumble->mWork, nullptr);
    Run("prepare_mg_jumble board 10 20 4 4");
    ASSERT_NE(jumble->mWork, nullptr);
    EXPECT_EQ(jumble->mWork->GetWidth(), 800);
    EXPECT_EQ(jumble->mWork->GetHeight(), 6);
}

TEST_F(WordGames, TheHintIsAWordOrTheTextOfTheStringItNames) {
    // The text has spaces, which a single word of a statement could not carry; naming a string
    // gets round that. "Pieces" names no string and is therefore used as the hint itself.
    mQuest->SetString("$tip", "Find the drinks");
    Run("set_mg_jumble_hint $tip 400 50");
    Run("set_mg_split_hint Pieces 100 60");
    auto* jumble = mSet.Get<MGJumble>(MiniGameKind::Jumble);
    auto* split = mSet.Get<MGSplitWords>(MiniGameKind::SplitWords);
    EXPECT_EQ(jumble->mHint, "Find the drinks");
    EXPECT_EQ(jumble->mHintX, 400);
    EXPECT_EQ(jumble->mHintY, 50);
    EXPECT_EQ(split->mHint, "Pieces");
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(WordGames, APuzzleAnswersOnlyInTheSceneThatPreparedIt) {
    // Prepared and started in the fixture's own scene, so the game is running and has tiles when
    // the scene is switched.
    Run("prepare_mg_scrabble");
    Run("start_mg_scrabble");
    auto* scrabble = mSet.Get<MGScrabble>(MiniGameKind::Scrabble);
    // Another scene becomes current: the puzzle's images belong to the first one.
    SceneFixture other;
    // Made visible so that a hidden scene cannot be the reason why the game stays silent.
    other.mQuest->mVisible = true;
    mSet.mScene = other.mQuest.get();
    // The point lies 2 pixels inside the first tile, where a press could pick it up. mHeld at -1
    // means that no tile is held.
    scrabble->MouseDown(scrabble->mTiles[0].mX + 2, scrabble->mTiles[0].mY + 2, 0, 1);
    EXPECT_EQ(scrabble->mHeld, -1);
    EXPECT_TRUE(other.mQuest->mMessages.empty());
    MemoryImage screen;
    ASSERT_TRUE(screen.Create(800, 600));
    Graphics g(&screen);
    // Drawing is asked for directly at the scrabble placeholder kind. The screen started out
    // blank, so all pixels still being zero means nothing was painted.
    mSet.DrawAtPlaceholder(&g, MG_SCRABBLE);
    EXPECT_TRUE(std::all_of(screen.GetPixels(), screen.GetPixels() + 800 * 600, [](uint32_t p) { return p == 0; }));
    // The other scene is a local and is destroyed at the end of this test, before mSet. Pointing
    // back to the fixture's scene keeps the set from holding a dead pointer.
    mSet.mScene = mQuest.get();
}

} // namespace
} // namespace Vell::Test
