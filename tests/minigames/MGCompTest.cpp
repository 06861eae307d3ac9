// The letter-button game on a fixture scene: judging at the middle of a press, repeated and repeated-press letters,
// the keyboard (one press at a time, upper-cased through the code page), the scene's lock, the word counter, the
// type-word mode and its capacity, and the button lists prepare reports or refuses.
#include "game/minigames/MGComp.h"
#include "tests/minigames/WordGameTestSupport.h"

namespace Vell::Test {
namespace {

class Comp : public WordGameTest {
protected:
    Comp() {
        Object("MG_Font", Strip(6, 20), 0, 0);
        Object("MG_Buttons", Strip(5, 30), 0, 0);
        mQuest->SetString("$buttons_x", "100,140 180, 220,260");
        mQuest->SetString("$buttons_y", "400 400 400 400 400");
        mQuest->SetString("$buttons_c", "A,B,C,D,\xC9");  // the last is E acute in the code page
        mQuest->SetString("$the_word", "ABBA CAB DAD");
    }
    MGComp& Game() { return *mSet.Get<MGComp>(MiniGameKind::Comp); }
    // A whole press: the key, then the 20 steps of its animation; what it posted.
    std::set<std::string> Key(char c) {
        Game().KeyChar(c);
        Step(Game(), 20);
        return TakePosted();
    }
};

TEST_F(Comp, OnePressRevealsEveryPlaceOfItsLetterAndUsedButtonsAreJudgedAgain) {
    Run("prepare_mg_comp");
    Run("start_mg_comp");
    ASSERT_EQ(Game().mWord, "ABBA");
    Game().KeyChar('b');
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_comp_key_B"}));
    Step(Game(), 9);
    EXPECT_FALSE(Game().mLetters[1].mRevealed);  // judged at the middle of the press, not before
    Step(Game());
    EXPECT_TRUE(Game().mLetters[1].mRevealed && Game().mLetters[2].mRevealed && !Game().mLetters[0].mRevealed);
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_comp_right"}));
    Step(Game(), 10);

    EXPECT_EQ(Key('B'), (std::set<std::string>{"mg_comp_key_B", "mg_comp_right"}));
    EXPECT_EQ(Key('c'), (std::set<std::string>{"mg_comp_key_C", "mg_comp_wrong"}));
    EXPECT_EQ(Key('c'), (std::set<std::string>{"mg_comp_key_C"}));  // a wrong letter counts once
    EXPECT_EQ(Game().mUsed, (std::vector<int>{2}));
    EXPECT_EQ(Key('a'), (std::set<std::string>{"mg_comp_key_A", "mg_comp_right", "mg_comp_done"}));
    EXPECT_EQ(Key('a'), (std::set<std::string>{"mg_comp_key_A", "mg_comp_right", "mg_comp_done"}));
}

TEST_F(Comp, AKeyWaitsForEveryButtonToRestAMouseClickOnlyForItsOwn) {
    Run("prepare_mg_comp");
    Run("start_mg_comp");
    Game().KeyChar('a');
    Step(Game(), 5);
    Game().KeyChar('b');  // lost: A still moves
    Game().MouseUp(150, 410, 0, 1);  // B by mouse: taken
    Game().MouseUp(110, 410, 0, 1);  // A again by mouse: its press is still running
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_comp_key_A", "mg_comp_key_B"}));
    EXPECT_EQ(Game().mButtonList[1].mTimer, 20);
    // A key whose letter is upper-cased through the code page: e acute reaches the E acute button.
    Step(Game(), 20);
    TakePosted();
    Game().KeyChar('\xE9');
    EXPECT_EQ(TakePosted(), (std::set<std::string>{"mg_comp_key_\xC9"}));
}

TEST_F(Comp, DuringTheScenesLockNothingIsPressedOrHovered) {
    Run("prepare_mg_comp");
    Run("start_mg_comp");
    Game().MouseMove(110, 410);
    EXPECT_EQ(Game().mHovered, 0);
    mQuest->mLockTime = 5;
    Game().MouseMove(110, 410);
    Game().MouseUp(110, 410, 0, 1);
    Game().KeyChar('a');
    EXPECT_EQ(Game().mHovered, -1);
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(Comp, PreparesWalkTheListAndAShorterListGivesTheEmptyWordOnce) {
    std::vector<std::string> words;
    for (int i = 0; i < 5; ++i) {
        Run("prepare_mg_comp");
        words.push_back(Game().mWord);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"ABBA", "CAB", "DAD", "ABBA", "CAB"}));
    mQuest->SetString("$the_word", "DAD");
    Run("prepare_mg_comp");
    EXPECT_EQ(Game().mWord, "");
    Run("start_mg_comp");
    EXPECT_EQ(Key('d'), (std::set<std::string>{"mg_comp_key_D", "mg_comp_wrong", "mg_comp_done"}));
    Run("prepare_mg_comp");
    EXPECT_EQ(Game().mWord, "DAD");
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Comp, TypedLettersWinOnAnyWordOfTheListAndStopGrowingAtCapacity) {
    Run("prepare_mg_comp");
    Run("start_mg_comp type_word");
    EXPECT_TRUE(Game().mTypeWord);
    EXPECT_EQ(Key('c'), (std::set<std::string>{"mg_comp_key_C"}));
    EXPECT_EQ(Key('a'), (std::set<std::string>{"mg_comp_key_A"}));
    EXPECT_EQ(Key('b'), (std::set<std::string>{"mg_comp_key_B", "mg_comp_done"}));
    for (int i = 0; i < 130; ++i)
        Key('d');
    EXPECT_EQ(Game().mUsed.size(), 128u);
    // Any other mode word is refused and leaves the mode.
    Run("start_mg_comp backwards");
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"The only 'start_mg_comp' parameter is 'type_word'"}));
    EXPECT_TRUE(Game().mTypeWord);
    Run("start_mg_comp");
    EXPECT_FALSE(Game().mTypeWord);
}

TEST_F(Comp, ButtonListsThatDisagreeAreReportedAndTooManyRefused) {
    mQuest->SetString("$buttons_y", "400 400");
    mQuest->SetString("$buttons_c", "A B C D E F");
    Run("prepare_mg_comp");
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"$buttons_x and $buttons_y do not match",
                                                     "$buttons_x and $buttons_c do not match"}));
    EXPECT_EQ(Game().mButtonCount, 5);
    std::string xs;
    for (int i = 0; i < 65; ++i)
        xs += std::to_string(i) + " ";
    mQuest->SetString("$buttons_x", xs);
    Run("prepare_mg_comp");
    EXPECT_EQ(TakeBoxes(),
              (std::vector<std::string>{"\"$buttons_x\" places 65 buttons; the letter buttons take at most 64"}));
    EXPECT_EQ(Game().mButtonCount, 0);
}

// A word with a letter that no button carries could never be revealed nor typed: prepare refuses the list, and the
// game takes no presses until a list it can be played with is prepared.
TEST_F(Comp, AWordWithALetterNoButtonCarriesIsRefused) {
    mQuest->SetString("$the_word", "CAB ZZZZ");
    Run("prepare_mg_comp");
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"The letter 'Z' of \"ZZZZ\" has no button in \"$buttons_c\"; every "
                                                     "letter of \"$the_word\" needs one"}));
    EXPECT_EQ(Game().mButtonCount, 0);
    Run("start_mg_comp type_word");
    EXPECT_TRUE(Key('C').empty());
    mQuest->SetString("$the_word", "CAB");
    Run("prepare_mg_comp");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
    EXPECT_EQ(Game().mButtonCount, 5);
}

} // namespace
} // namespace Vell::Test
