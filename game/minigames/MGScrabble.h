#pragma once
// The letter-tile game: the tiles of a word chosen from a list lie shuffled in a row; the player drags (or clicks
// and carries) each into the row of slots above until the word reads in order. Drawn by the scene at its
// "MG_SCRABBLE" placeholder; the scene hands it press, release, move and drag.
#include "game/minigames/WordGame.h"

#include <string>
#include <vector>

namespace Vell {

class MGScrabble : public WordGame {
public:
    static constexpr int kMaxWords = 128;
    static constexpr int kMaxLetters = 128;

    struct Tile {
        int mLetter = 0;  // cel of the letter strip (the letter's first place in "$scrabble_font")
        int mHomeX = 0;
        int mHomeY = 0;
        int mX = 0;
        int mY = 0;
        bool mPlaced = false;   // sits in a slot
        bool mCorrect = false;  // was dropped on a slot whose letter it carries
    };

    explicit MGScrabble(MiniGameSet& set) : WordGame(set, MiniGameKind::Scrabble) {}

    void Prepare(int object, int x, int y);
    // Left edge of slot (or home place) i of an n-letter word in a row centred on centreX.
    int SlotX(int i, int centreX) const;
    // Slot i of a row of n centred on centreX.
    int RowX(int n, int i, int centreX) const;
    void DropTile();

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }

    Image* mFont = nullptr;  // "MG_Scrabble_Font": one square cel per letter
    std::string mFontLetters;  // "$scrabble_font": letter k is cel k
    Image* mTileImage = nullptr;  // "MG_Scrabble_Pad_cyan"
    Image* mSlotImage = nullptr;  // "MG_Scrabble_Pad_green"
    std::string mWord;
    std::vector<std::string> mWords;
    std::vector<Tile> mTiles;
    int mHeld = -1;
    int mMoveCount = 0;
    int mGrabX = 0;
    int mGrabY = 0;
    bool mDone = false;
    int mGap = 1;
    int mLetterDX = 1;
    int mLetterDY = 2;
    int mDragThreshold = 4;
    int mReturnSpeed = 20;
    int mSlotCentreX = 400;
    int mSlotTop = 220;
    int mTileCentreX = 400;
    int mTileTop = 280;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    // Why the word list cannot make a puzzle; empty when it can.
    std::string CheckWords() const;
    void PaintTile(Graphics* g, const Tile& tile);
};

} // namespace Vell
