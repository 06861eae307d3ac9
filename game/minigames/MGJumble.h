#pragma once
// The word search: prepare hides the words of a list in a field of random letters (along a row, down a column or
// diagonally down to the right) and shows the list in two lines; the player drags from one end of a word to the
// other; a found word is struck through in the field and in the list. Strikes are a three-part strip (caps and a
// stretched middle) composed in a work image and drawn rotated along the stroke. Drawn by the scene at its
// "MG_JUMBLE" placeholder; the scene hands it press, release and drag.
#include "engine/graphics/Color.h"
#include "game/minigames/WordGame.h"

#include <memory>
#include <string>
#include <vector>

namespace Vell {

class MemoryImage;

class MGJumble : public WordGame {
public:
    static constexpr int kMaxWords = 32;
    static constexpr int kMaxRows = 32;
    static constexpr int kMaxColumns = 128;
    // Placements tried for one word before the whole field starts over, and how often it may start over: a list
    // that cannot be placed ends with a script error instead of searching for ever.
    static constexpr int kTriesPerWord = 99999;
    static constexpr int kGenerations = 8;

    struct Word {
        std::string mText;
        int mStartRow = 0;
        int mStartColumn = 0;
        int mEndRow = 0;
        int mEndColumn = 0;
        bool mFound = false;
        int mStartOffset = 0;  // pixel span of the word in its list line
        int mEndOffset = 0;
    };

    explicit MGJumble(MiniGameSet& set);
    ~MGJumble() override;

    void Prepare(int object, int x, int y, int width, int height);
    // Fills the field and places every word; false (the field left empty) when the list cannot be placed.
    bool GenerateField(int width, int height);
    void Stop() override;

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }

    // The strike strip stretched and turned along the stroke from point 1 to point 2, reaching half its height
    // beyond each; nothing for a stroke shorter than the strip.
    void DrawStrike(Graphics* g, int x1, int y1, int x2, int y2);

    // Cell geometry: the centre of a column and a row, and the column and row under a point.
    int CentreX(int column) const { return mOriginX + mPitchX * column; }
    int CentreY(int row) const { return mOriginY + mPitchY * row - Ascent() / 2; }
    int ColumnAt(int x) const;
    int RowAt(int y) const;

    Image* mStrike = nullptr;  // "MG_Jumble_strike": left cap, middle, right cap
    std::unique_ptr<MemoryImage> mWork;
    std::vector<Word> mWords;
    std::string mLineA;
    std::string mLineB;
    std::vector<std::string> mField;  // one string per row
    int mFieldWidth = 0;
    int mFieldHeight = 0;
    std::string mLower;  // "$jumble_lowercase"; letter k of one alphabet is letter k of the other
    std::string mUpper;  // "$jumble_uppercase"
    int mSelX = -1;  // where the drag began, a cell's centre; -1: no selection
    int mSelY = 0;
    int mPointX = 0;
    int mPointY = 0;
    bool mDone = false;
    int mOriginX = 0;
    int mOriginY = 0;
    int mPitchX = 20;
    int mPitchY = 20;
    Color mWordsColour = Color(199, 155, 30);
    Color mFieldColour = Color(47, 91, 97);
    int mLineAX = 400;
    int mLineAY = 200;
    int mLineBX = 400;
    int mLineBY = 215;
    int mStrikeOffset = -6;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    std::string CheckWords(int width, int height) const;
    void LayOutLines();
    bool PlaceWord(Word& word, std::vector<char>& taken);
    int Ascent() const;
    // How far below a cell's centre the middle of its capital lies: strikes in the field run through the letters.
    int InkDrop() const;
    // Words 0 .. n/2 - 1 form line A, the rest line B.
    int LineOf(int word) const { return word < static_cast<int>(mWords.size()) / 2 ? 0 : 1; }
};

} // namespace Vell
