/*
 * Runs a puzzle in which words cut at their dashes lie shuffled in a grid, and the player clicks
 * the pieces of a word in order. Prepare cuts and checks the words, shuffles the pieces and then
 * turns mWords into the plain text shown when a word is found. MouseUp moves the selection along,
 * StepF posts the finish once, and Paint colours pieces by their state. Pieces refer to their word
 * by index into mWords, and mSelected is the index of the last piece taken, or -1 between words.
 */
#include "game/minigames/MGSplitWords.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "game/script/QuestCmdSupport.h"

#include <algorithm>

namespace Vell {

void MGSplitWords::Prepare(int object, int x, int y) {
    Quest& scene = PrepareScene();
    std::string list = ScriptString(scene, "$split_words");
    // Commas go before the split, so none ends up in a piece's text or fails the letter check.
    list.erase(std::remove(list.begin(), list.end(), ','), list.end());
    mWords = SplitWordList(list);
    mUpper = ScriptString(scene, "$jumble_uppercase");
    mLower = ScriptString(scene, "$jumble_lowercase");
    mPieces.clear();
    mFoundText.clear();
    mSelected = -1;
    mHovered = -1;
    mDone = false;

    Font* font = DefaultFont();
    for (int w = 0; w < static_cast<int>(mWords.size()); ++w) {
        const std::string& word = mWords[static_cast<size_t>(w)];
        size_t from = 0;
        // Places count from 1. "SUN-SET" has its dash at 3, giving "SUN" as place 1, then from
        // becomes 4 and "SET" is place 2. The last piece has no dash after it and ends the loop.
        for (int place = 1;; ++place) {
            const size_t dash = word.find('-', from);
            Piece piece;
            piece.mWord = w;
            piece.mPlace = place;
            piece.mText = word.substr(from, dash == std::string::npos ? std::string::npos : dash - from);
            piece.mWidth = font ? font->StringWidth(piece.mText) : 0;
            mPieces.push_back(piece);
            if (dash == std::string::npos)
                break;
            from = dash + 1;
        }
    }
    // Checked after the cutting because the number of pieces is limited too. On failure both lists
    // are emptied, so no half-built puzzle remains.
    const std::string problem = CheckWords();
    if (!problem.empty()) {
        mPieces.clear();
        mWords.clear();
        Refuse(problem);
        FinishPrepare(object, x, y, false);
        return;
    }
    const int count = static_cast<int>(mPieces.size());
    // Whole pieces are swapped, so each keeps its word and place. Grid positions follow from the
    // new order and must be given afterwards.
    ShuffleFromFirst(count, [this](int a, int b) { std::swap(mPieces[static_cast<size_t>(a)], mPieces[static_cast<size_t>(b)]); });
    for (int k = 0; k < count; ++k) {
        Piece& piece = mPieces[static_cast<size_t>(k)];
        // Four to a row, filled left to right: with a grid width of 400, piece 6 goes to column 2,
        // 200 to the right, and one row down.
        piece.mX = mGridX + (mGridWidth / 4) * (k % 4);
        piece.mY = mGridY + (k / 4) * mRowDistance;
    }
    // Has to wait until the pieces are cut, since the dashes mark the cuts. Dashes are removed
    // before the letters are mapped because they need no entry in mUpper, and CheckWords has
    // ensured that every other letter has a partner in mLower.
    for (std::string& word : mWords) {
        word.erase(std::remove(word.begin(), word.end(), '-'), word.end());
        for (char& c : word)
            c = mLower[static_cast<size_t>(LetterIndex(mUpper, c))];
    }
    FinishPrepare(object, x, y, true);
}

std::string MGSplitWords::CheckWords() const {
    if (mWords.size() > static_cast<size_t>(kMaxWords))
        return StrFormat("\"$split_words\" holds %d words; the word pieces take at most %d",
                         static_cast<int>(mWords.size()), kMaxWords);
    // The shuffle draws among the pieces after the first.
    if (mPieces.size() < 2 || mPieces.size() > static_cast<size_t>(kMaxPieces))
        return StrFormat("\"$split_words\" makes %d pieces; the word pieces take 2 to %d",
                         static_cast<int>(mPieces.size()), kMaxPieces);
    for (const std::string& word : mWords) {
        for (char c : word) {
            const int at = LetterIndex(mUpper, c);
            // A letter's place in the upper-case string must also exist in the lower-case one, as
            // Prepare uses it as an index there.
            if (c != '-' && (at < 0 || at >= static_cast<int>(mLower.size())))
                return StrFormat("The letter '%c' of \"%s\" has no place in \"$jumble_uppercase\" and "
                                 "\"$jumble_lowercase\"",
                                 c, word.c_str());
        }
    }
    return std::string();
}

// Searches all pieces for a higher place in the same word, because the shuffle leaves no useful
// order.
bool MGSplitWords::IsLastPiece(const Piece& piece) const {
    return std::none_of(mPieces.begin(), mPieces.end(), [&](const Piece& other) {
        return other.mWord == piece.mWord && other.mPlace > piece.mPlace;
    });
}

int MGSplitWords::PieceAt(int x, int y) const {
    Font* font = DefaultFont();
    const int ascent = font ? font->GetAscent() : 0;
    int found = -1;
    for (int k = 0; k < static_cast<int>(mPieces.size()); ++k) {
        const Piece& p = mPieces[static_cast<size_t>(k)];
        // The piece's y is the bottom of its box, which reaches up by the font's ascent. Without a
        // font the box is empty and nothing is hit.
        if (x > p.mX && x < p.mX + p.mWidth && y > p.mY - ascent && y < p.mY)
            found = k;
    }
    return found;
}

void MGSplitWords::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) {
    if (!Prepared())
        return;
    Quest& scene = *Scene();
    const int hit = PieceAt(x, y);
    if (mSelected < 0) {
        // Posted even when the click hits no piece; the selection then stays empty.
        scene.Post("mg_split_first");
        if (hit >= 0) {
            mSelected = hit;
            mPieces[static_cast<size_t>(hit)].mSelected = true;
        }
        return;
    }
    const Piece& selected = mPieces[static_cast<size_t>(mSelected)];
    const int word = selected.mWord;
    // Matching goes by word index and place, not by text, so an equal-looking piece of another
    // word is refused.
    if (hit >= 0 && mPieces[static_cast<size_t>(hit)].mWord == word &&
        mPieces[static_cast<size_t>(hit)].mPlace == selected.mPlace + 1) {
        Piece& next = mPieces[static_cast<size_t>(hit)];
        mSelected = hit;
        next.mSelected = true;
        if (IsLastPiece(next)) {
            // The last piece finishes the word: all its pieces are marked, the next click starts
            // afresh, and the word joins the found text with a space after it.
            for (Piece& piece : mPieces)
                if (piece.mWord == word)
                    piece.mDone = true;
            mSelected = -1;
            mFoundText += mWords[static_cast<size_t>(word)] + " ";
        }
        scene.Post("mg_split_second_right");
        return;
    }
    // Anything but the next piece drops the whole selection, including a click on empty space. The
    // piece clicked is not taken as a new start.
    for (Piece& piece : mPieces)
        if (piece.mWord == word)
            piece.mSelected = false;
    mSelected = -1;
    scene.Post("mg_split_second_wrong");
}

void MGSplitWords::MouseMove(int x, int y) { mHovered = Prepared() ? PieceAt(x, y) : -1; }

void MGSplitWords::StepF(float /*step*/) {
    if (!Prepared() || mDone)
        return;
    // One unfinished piece is enough to wait; mDone then keeps the event from repeating.
    for (const Piece& piece : mPieces)
        if (!piece.mDone)
            return;
    mDone = true;
    Scene()->Post("mg_split_done");
}

void MGSplitWords::Paint(Graphics* g) {
    PaintHint(g);
    Font* font = DefaultFont();
    if (!Prepared() || !font)
        return;
    g->SetFont(font);
    g->SetColor(mTextColour);
    g->DrawWrappedTextAt(mTextX, mTextY, mFoundText, mTextWidth, mTextLine, 0);
    for (int k = 0; k < static_cast<int>(mPieces.size()); ++k) {
        const Piece& piece = mPieces[static_cast<size_t>(k)];
        // The order matters: pieces of a finished word keep mSelected, so done has to be tested
        // first. Hovering shows only on pieces in neither state.
        g->SetColor(piece.mDone       ? mDoneColour
                    : piece.mSelected ? mSelectedColour
                    : k == mHovered   ? mHoverColour
                                      : mGridColour);
        g->DrawString(piece.mText, piece.mX, piece.mY);
    }
}

} // namespace Vell
