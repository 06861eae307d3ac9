/*
 * Hides a list of words in a grid of random letters and lets the player strike them out by
 * dragging from one end of a word to the other. Prepare reads the script's strings, checks them,
 * lays out the word list and fills the grid; a problem on the way empties the lists and refuses
 * the game. The mouse handlers turn pointer positions into cells and mark words as found, which
 * StepF watches to post the end once. Paint draws the letters and lays strikes over found words,
 * building each strike in one shared work image.
 */
#include "game/minigames/MGJumble.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Transform2D.h"
#include "game/script/QuestCmdSupport.h"

#include <algorithm>
#include <cmath>

namespace Vell {

MGJumble::MGJumble(MiniGameSet& set) : WordGame(set, MiniGameKind::Jumble) {}

MGJumble::~MGJumble() = default;

int MGJumble::Ascent() const {
    Font* font = DefaultFont();
    return font ? font->GetAscent() : 0;
}

int MGJumble::InkDrop() const {
    Font* font = DefaultFont();
    if (!font)
        return 0;
    // The ascent keeps room for accents above the capitals: about a sixth of it, as the buttons reckon when they
    // centre their labels, and the font's padding.
    const int ascent = font->GetAscent();
    // With an ascent of 36 and a padding of 2 this is 18 - 14 = 4: the strike sits 4 pixels below
    // the point half an ascent above the baseline.
    return ascent / 2 - (ascent - ascent / 6 - font->GetAscentPadding()) / 2;
}

// Rounds to the nearest column: with the origin at 100 and a pitch of 40, x from 80 to 119 is
// column 0 and 120 is column 1. Division truncates toward zero, so 41 to 79 gives 0 as well, and
// no press that MouseDown accepts gets a negative column.
int MGJumble::ColumnAt(int x) const { return mPitchX > 0 ? (x - mOriginX + mPitchX / 2) / mPitchX : -1; }

// Letters are drawn with their baseline on the row's line, so half the ascent is added to measure
// from the middle of the letters.
int MGJumble::RowAt(int y) const { return mPitchY > 0 ? (y - mOriginY + Ascent() / 2 + mPitchY / 2) / mPitchY : -1; }

void MGJumble::Prepare(int object, int x, int y, int width, int height) {
    Quest& scene = PrepareScene();
    mStrike = ObjectSlot(scene, scene.find_obj("MG_Jumble_strike")).mImage;
    // The strike picture holds three cels side by side: left cap, stretchable middle and right
    // cap, as DrawStrike uses them.
    if (mStrike)
        mStrike->mNumCols = 3;
    mWork.reset();
    if (mStrike && mStrike->GetHeight() > 0) {
        mWork = std::make_unique<MemoryImage>();
        // If the work image cannot be made the game still runs, but DrawStrike draws nothing.
        if (!mWork->Create(mWidth > 0 ? mWidth : 800, mStrike->GetHeight()))
            mWork.reset();
    }

    const std::vector<std::string> texts = SplitWordList(ScriptString(scene, "$jumble_words"));
    mUpper = ScriptString(scene, "$jumble_uppercase");
    mLower = ScriptString(scene, "$jumble_lowercase");
    // What an earlier preparation left is cleared before the checks, so a refusal cannot leave an
    // old field behind.
    mWords.clear();
    mField.clear();
    mFieldWidth = 0;
    mFieldHeight = 0;
    mSelX = -1;
    mDone = false;
    for (const std::string& text : texts)
        mWords.push_back(Word{text});

    std::string problem = CheckWords(width, height);
    if (problem.empty()) {
        // The longest words go first, while the field is empty: the first three places take the longest of the
        // first seven.
        const int n = static_cast<int>(mWords.size());
        // For word lengths 3, 5, 4, 7 the step k = 3 swaps the 7 with the 3 and gives 7, 5, 4, 3.
        for (int k = 3; k <= 6 && k < n; ++k)
            for (int j = 0; j < 3; ++j)
                if (mWords[static_cast<size_t>(j)].mText.size() < mWords[static_cast<size_t>(k)].mText.size())
                    std::swap(mWords[static_cast<size_t>(j)], mWords[static_cast<size_t>(k)]);
        // This has to follow the swaps, because the offsets belong to the words in their final
        // order.
        LayOutLines();
        if (!GenerateField(width, height))
            problem = StrFormat("The words of \"$jumble_words\" do not fit together in a field of %d x %d", width,
                                height);
    }
    if (!problem.empty()) {
        mWords.clear();
        mLineA.clear();
        mLineB.clear();
        Refuse(problem);
    }
    FinishPrepare(object, x, y, problem.empty());
}

// Returns the first problem found, or an empty string when the layout may go on. PlaceWord relies
// on these checks and does not repeat them.
std::string MGJumble::CheckWords(int width, int height) const {
    if (mWords.size() > static_cast<size_t>(kMaxWords))
        return StrFormat("\"$jumble_words\" holds %d words; the word search takes at most %d",
                         static_cast<int>(mWords.size()), kMaxWords);
    if (width < 1 || height < 1 || width > kMaxColumns || height > kMaxRows)
        return StrFormat("The word search's field is %d x %d; it takes 1 to %d letters by 1 to %d rows", width, height,
                         kMaxColumns, kMaxRows);
    // A letter's index in the lower-case string is used in the upper-case one, so the latter may
    // be longer but not shorter.
    if (mUpper.empty() || mUpper.size() < mLower.size())
        return "\"$jumble_uppercase\" must hold a capital for every letter of \"$jumble_lowercase\"";
    for (const Word& word : mWords) {
        if (word.mText.empty())
            return "\"$jumble_words\" holds an empty word (two spaces in a row, or one at an end)";
        // PlaceWord uses the index of each letter unchecked, so a letter without one must be
        // stopped here.
        for (char c : word.mText)
            if (LetterIndex(mLower, c) < 0)
                return StrFormat("The letter '%c' of \"%s\" is not in \"$jumble_lowercase\"", c, word.mText.c_str());
    }
    return std::string();
}

void MGJumble::LayOutLines() {
    Font* font = DefaultFont();
    // The half is rounded down: of seven words, three go on the first line and four on the second.
    const int half = static_cast<int>(mWords.size()) / 2;
    mLineA.clear();
    mLineB.clear();
    for (int i = 0; i < static_cast<int>(mWords.size()); ++i) {
        std::string& line = i < half ? mLineA : mLineB;
        if (i != 0 && i != half)
            line += ", ";
        Word& word = mWords[static_cast<size_t>(i)];
        // The offsets are the widths of the line just before and just after the word is added. The
        // separator is already in the line by then, so a strike does not cover it.
        word.mStartOffset = font ? font->StringWidth(line) : 0;
        line += word.mText;
        word.mEndOffset = font ? font->StringWidth(line) : 0;
    }
}

bool MGJumble::GenerateField(int width, int height) {
    // Lists that no number of tries could place are refused before any is made.
    size_t letters = 0;
    for (const Word& word : mWords) {
        const int length = static_cast<int>(word.mText.size());
        // PlaceWord wants one more cell after the last letter, so a field 10 wide and 8 high takes
        // words of up to 9 letters.
        if (length > std::max(width - 1, height - 1))
            return false;
        letters += word.mText.size();
    }
    // Words never share a cell, so their letters together must fit into the field.
    if (letters > static_cast<size_t>(width) * static_cast<size_t>(height) || mUpper.empty())
        return false;

    const int alphabet = static_cast<int>(mUpper.size());
    std::vector<char> taken;
    for (int generation = 0; generation < kGenerations; ++generation) {
        mFieldWidth = width;
        mFieldHeight = height;
        mField.assign(static_cast<size_t>(height), std::string());
        // The whole field gets random capitals first, and the words are then written over them.
        for (std::string& row : mField)
            for (int c = 0; c < width; ++c)
                row += mUpper[static_cast<size_t>(RandomInt(alphabet))];
        taken.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        bool all = true;
        for (Word& word : mWords) {
            // One word without a place discards the whole generation, and the next begins with new
            // letters and no cell taken.
            if (!PlaceWord(word, taken)) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    mField.clear();
    mFieldWidth = 0;
    mFieldHeight = 0;
    return false;
}

bool MGJumble::PlaceWord(Word& word, std::vector<char>& taken) {
    const int length = static_cast<int>(word.mText.size());
    const int w = mFieldWidth, h = mFieldHeight;
    for (int attempt = 0; attempt < kTriesPerWord; ++attempt) {
        // Direction 0 runs to the right, 1 down and 2 diagonally down to the right, so no word is
        // written backwards or upwards.
        const int r0 = RandomInt(h), c0 = RandomInt(w), d = RandomInt(3);
        // The end point lies one cell beyond the last letter, and must itself be inside the field.
        const int r1 = d == 0 ? r0 : r0 + length;
        const int c1 = d == 1 ? c0 : c0 + length;
        if (r1 < 0 || r1 > h - 1 || c1 < 0 || c1 > w - 1)
            continue;
        // Gives steps of 0 or 1. The length is not 0 here, since CheckWords refuses empty words.
        const int dr = (r1 - r0) / length, dc = (c1 - c0) / length;
        bool free = true;
        // The whole run is tested before anything is written, so a failed attempt leaves the field
        // and the taken cells unchanged.
        for (int k = 0; k < length && free; ++k)
            free = !taken[static_cast<size_t>((r0 + k * dr) * w + c0 + k * dc)];
        if (!free)
            continue;
        for (int k = 0; k < length; ++k) {
            const int r = r0 + k * dr, c = c0 + k * dc;
            taken[static_cast<size_t>(r * w + c)] = 1;
            const int letter = LetterIndex(mLower, word.mText[static_cast<size_t>(k)]);
            mField[static_cast<size_t>(r)][static_cast<size_t>(c)] = mUpper[static_cast<size_t>(letter)];
        }
        word.mStartRow = r0;
        word.mStartColumn = c0;
        // The stored end is the last letter itself, not the point one cell beyond: 5 letters from
        // column 3 to the right end at column 7, which is the cell MouseUp compares.
        word.mEndRow = r0 + (length - 1) * dr;
        word.mEndColumn = c0 + (length - 1) * dc;
        word.mFound = false;
        return true;
    }
    return false;
}

void MGJumble::Stop() {
    ClearPreparedImage();
    mWork.reset();
    MiniGame::Stop();
}

void MGJumble::MouseDown(int x, int y, int /*button*/, int /*clickCount*/) {
    if (!Prepared())
        return;
    // A press outside the field thus also drops the earlier selection, and MouseUp then ignores
    // the release.
    mSelX = -1;
    const double px = mPitchX, py = mPitchY;
    const bool inside = x > mOriginX - px && x < (mFieldWidth - 0.3) * px + mOriginX && y > mOriginY - py &&
                        y < (mFieldHeight - 0.3) * py + mOriginY;
    if (!inside || mPitchX <= 0 || mPitchY <= 0)
        return;
    // The start snaps to the middle of its cell. With the origin at 100, a pitch of 40 and 10
    // columns, x from 480 to 487 is still inside but rounds to column 10, so it is held at 9.
    mSelX = CentreX(std::min(ColumnAt(x), mFieldWidth - 1));
    mSelY = CentreY(std::min(RowAt(y), mFieldHeight - 1));
    mPointX = mSelX;
    mPointY = mSelY;
}

void MGJumble::MouseMove(int x, int y) {
    mPointX = x;
    mPointY = y;
}

void MGJumble::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) {
    if (!Prepared() || mSelX == -1)
        return;
    // The release cell may lie outside the field: it is compared all the same, and matches nothing there.
    const int endRow = RowAt(y), endColumn = ColumnAt(x);
    // The start was stored as a cell's middle, so the same rounding gives that cell back.
    const int startRow = RowAt(mSelY), startColumn = ColumnAt(mSelX);
    // The search goes on after a match, and either end of a word may be the start of the stroke.
    for (Word& word : mWords) {
        const bool forward = word.mStartRow == startRow && word.mStartColumn == startColumn &&
                             word.mEndRow == endRow && word.mEndColumn == endColumn;
        const bool backward = word.mEndRow == startRow && word.mEndColumn == startColumn &&
                              word.mStartRow == endRow && word.mStartColumn == endColumn;
        if (forward || backward)
            word.mFound = true;
    }
}

void MGJumble::StepF(float /*step*/) {
    if (!Prepared() || mDone)
        return;
    for (const Word& word : mWords)
        if (!word.mFound)
            return;
    // Set before posting and tested on entry, so that the note is posted once for a prepared
    // field.
    mDone = true;
    Scene()->Post("mg_jumble_done");
}

void MGJumble::DrawStrike(Graphics* g, int x1, int y1, int x2, int y2) {
    if (!mWork || !mStrike)
        return;
    Graphics work(mWork.get());
    // The work image is shared by the strikes, so the one before must be wiped first.
    work.ClearRect(0, 0, mWork->GetWidth(), mWork->GetHeight());
    const int dx = x2 - x1, dy = y2 - y1;
    const int stripWidth = mStrike->GetWidth(), stripHeight = mStrike->GetHeight();
    const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // A stroke shorter than the unstretched strip has no room for the caps and is not drawn. This
    // also keeps a stroke of no length away from the division below, as long as the strip has a
    // width.
    if (length < static_cast<float>(stripWidth))
        return;
    // The strip is laid half its height before the first point (see below) and reaches as far past the second, so
    // that a word's last letter is struck as its first is.
    const float reach = length + static_cast<float>(stripHeight);
    // For a strip of 60 by 20 and a stroke of 200, the reach is 220: the left cap takes 0 to 20,
    // the middle 180 pixels from there, and the right cap starts at 200.
    const int f = stripWidth / 3;
    work.DrawImageCel(mStrike, 0, 0, 0);
    work.DrawImageCelStretched(mStrike, Rect(f, 0, static_cast<int>(reach - 2.0f * f), stripHeight), 1);
    work.DrawImageCel(mStrike, static_cast<int>(reach - static_cast<float>(f)), 0, 2);

    // The work image is drawn about its centre: shifted so its left cap's middle sits on the origin, turned along
    // the stroke, then moved to the first point.
    double angle = -std::atan(static_cast<double>(y1 - y2) / static_cast<double>(x1 - x2));
    // The arctangent covers half a turn, so strokes to the left need the other half. A vertical
    // stroke divides by zero in floating point, which gives an infinity and so a quarter turn; it
    // takes this branch too.
    if (x2 <= x1)
        angle -= 3.14159265358979323846;
    Transform2D transform;
    transform.Translate(static_cast<float>(mWork->GetWidth() / 2 - mWork->GetHeight() / 2), 0);
    transform.RotateRad(static_cast<float>(angle));
    transform.Translate(static_cast<float>(x1), static_cast<float>(y1));
    g->DrawImageTransform(mWork.get(), transform, 0, 0);
}

void MGJumble::Paint(Graphics* g) {
    // The hint comes before the test, so it is painted without a prepared field as well.
    PaintHint(g);
    if (!Prepared())
        return;
    Font* font = DefaultFont();
    if (font) {
        g->SetFont(font);
        g->SetColor(mWordsColour);
        g->DrawString(mLineA, mLineAX - font->StringWidth(mLineA) / 2, mLineAY);
        g->DrawString(mLineB, mLineBX - font->StringWidth(mLineB) / 2, mLineBY);
        g->SetColor(mFieldColour);
        char letter[2] = {0, 0};
        for (int r = 0; r < mFieldHeight; ++r) {
            for (int c = 0; c < mFieldWidth; ++c) {
                letter[0] = mField[static_cast<size_t>(r)][static_cast<size_t>(c)];
                g->DrawString(letter, CentreX(c) - font->StringWidth(letter) / 2, mOriginY + mPitchY * r);
            }
        }
    }
    // Each list line's strikes are measured from its middle: the width of the whole line is the end of its last
    // word.
    const int n = static_cast<int>(mWords.size()), drop = InkDrop();
    // The tests keep the index from going below 0: with a single word the first line is empty and
    // the word stands on the second.
    const int lineWidth[2] = {n / 2 > 0 ? mWords[static_cast<size_t>(n / 2 - 1)].mEndOffset : 0,
                              n > n / 2 ? mWords[static_cast<size_t>(n - 1)].mEndOffset : 0};
    for (int i = 0; i < n; ++i) {
        const Word& word = mWords[static_cast<size_t>(i)];
        if (!word.mFound)
            continue;
        DrawStrike(g, CentreX(word.mStartColumn), CentreY(word.mStartRow) + drop, CentreX(word.mEndColumn),
                   CentreY(word.mEndRow) + drop);
        const int line = LineOf(i);
        const int lx = line == 0 ? mLineAX : mLineBX, ly = (line == 0 ? mLineAY : mLineBY) + mStrikeOffset;
        DrawStrike(g, word.mStartOffset - lineWidth[line] / 2 + lx, ly, word.mEndOffset - lineWidth[line] / 2 + lx,
                   ly);
    }
    const Quest* scene = Scene();
    // The selection outlives the release, so the button is asked for as well. The free end follows
    // the pointer itself and does not snap to a cell.
    if (!IsMuted() && scene->mHost && scene->mHost->IsMouseButtonDown(0) && mSelX > 0)
        DrawStrike(g, mSelX, mSelY + drop, mPointX, mPointY);
}

} // namespace Vell
