#pragma once
// The letter-button game: a panel of letter buttons placed by the script. In guess mode a hidden word shows as
// blanks and each pressed letter reveals its places (a letter not in the word joins the row of used letters); in
// the "type_word" mode the pressed letters form a text that wins when it equals any word of the list. Buttons are
// pressed with the mouse or the keyboard; each press is a short animation whose middle judges the letter. Drawn by
// the scene at its "MG_COMP" placeholder; the scene hands it release and move, and every key character.
#include "game/minigames/WordGame.h"

#include <array>
#include <string>
#include <vector>

namespace Vell {

class MGComp : public WordGame {
public:
    static constexpr int kMaxButtons = 64;
    static constexpr int kMaxWords = 128;
    static constexpr int kMaxLetters = 128;
    static constexpr int kMaxUsed = 128;
    static constexpr double kPressTime = 20;

    struct Button {
        int mX = 0;
        int mY = 0;
        double mTimer = 0;  // press animation, counting down from kPressTime
        char mLetter = 0;
        bool mUsed = false;
        bool mCorrect = false;
    };
    struct Letter {
        int mButton = -1;  // the button that carries it; -1: none, the letter stays hidden
        bool mRevealed = false;
    };

    explicit MGComp(MiniGameSet& set) : WordGame(set, MiniGameKind::Comp) {}

    void Prepare(int object, int x, int y);
    void StartCommand(Quest& quest) override;
    void EvaluateButton(int button);
    // How far a button sinks at that point of its press.
    static int PressOffset(double timer);

    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void KeyChar(char c) override;

    Image* mFont = nullptr;  // "MG_Font": cel i the letter of button i, the last cel the blank
    Image* mButtons = nullptr;
    Image* mDisabledButtons = nullptr;
    Image* mCorrectButtons = nullptr;
    Image* mLitButtons = nullptr;
    Image* mLetterPad = nullptr;
    std::array<Button, kMaxButtons> mButtonList{};  // the correct byte outlives a prepare
    int mButtonCount = 0;
    std::string mWord;
    std::vector<Letter> mLetters;
    std::vector<int> mUsed;  // button indices, in the order pressed
    int mWordCounter = 0;    // the list's word the next prepare takes; lives as long as the game
    std::vector<std::string> mWords;
    int mHovered = -1;
    int mWordX = 100;
    int mWordY = 140;
    int mGallowX = 240;
    int mGallowY = 80;
    int mUsedX = 100;
    int mUsedY = 160;
    bool mTypeWord = false;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    // The button under the point (the last in order), or -1.
    int ButtonAt(int x, int y) const;
    // The button that carries the letter (the last one when several do); -1 when none does.
    int ButtonOf(char letter) const;
    void Press(int button);
    double LockTime() const;
};

} // namespace Vell
