#pragma once
// The word-pieces game: the pieces of several words ("wa-ter" is two pieces), shuffled, stand as text in a grid of
// four columns; the player clicks the pieces of one word in their order. A completed word turns to the done colour
// and joins, in lower case, the text of found words above the grid. Drawn by the scene at its "MG_SPLIT_WORDS"
// placeholder; the scene hands it release and move.
#include "engine/graphics/Color.h"
#include "game/minigames/WordGame.h"

#include <string>
#include <vector>

namespace Vell {

class MGSplitWords : public WordGame {
public:
    static constexpr int kMaxWords = 32;
    static constexpr int kMaxPieces = 128;

    struct Piece {
        int mWord = 0;
        int mPlace = 1;  // from 1
        int mWidth = 0;
        int mX = 0;  // left end and baseline of its text
        int mY = 0;
        std::string mText;
        bool mSelected = false;
        bool mDone = false;
    };

    explicit MGSplitWords(MiniGameSet& set) : WordGame(set, MiniGameKind::SplitWords) {}

    void Prepare(int object, int x, int y);
    // True when no piece of the word has a greater place.
    bool IsLastPiece(const Piece& piece) const;

    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }

    std::vector<std::string> mWords;  // after prepare: without '-', in lower case
    std::string mFoundText;
    std::vector<Piece> mPieces;
    int mSelected = -1;
    int mHovered = -1;
    std::string mLower;
    std::string mUpper;
    bool mDone = false;
    int mGridX = 290;
    int mGridWidth = 200;
    int mGridY = 280;
    int mFirstDistance = 10;  // kept for the script; the grid does not use it
    int mRowDistance = 20;
    int mTextX = 290;
    int mTextY = 200;
    int mTextLine = 18;
    int mTextWidth = 200;
    Color mGridColour = Color(81, 118, 123);
    Color mHoverColour = Color(131, 168, 173);
    Color mSelectedColour = Color(131, 168, 173);
    Color mDoneColour = Color(190, 190, 190);
    Color mTextColour = Color(199, 155, 30);

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    std::string CheckWords() const;
    // The piece under the point (the last in order), or -1.
    int PieceAt(int x, int y) const;
};

} // namespace Vell
