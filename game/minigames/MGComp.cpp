/*
 * Runs a word puzzle played on a row of letter buttons, by mouse or keyboard. Prepare reads the
 * buttons and words from script variables, refuses sets that cannot be played, and picks the next
 * word. A press only starts a button's timer; StepF runs it down and judges the button halfway
 * through, where EvaluateButton reveals letters or extends the typed text and posts the outcome.
 * Paint draws from the same timers and lists, so the button's movement and its result stay in
 * step.
 */
#include "game/minigames/MGComp.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/TextEncoding.h"
#include "game/script/QuestCmdSupport.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// The items of a button list: the text cut at every space or comma, empty items skipped.
std::vector<std::string> ButtonListItems(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    // The added space closes the last item. In "10, 20" the comma stores "10", the space after it
    // finds nothing to store, and the added one stores "20".
    for (char c : text + " ") {
        if (c == ' ' || c == ',') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return items;
}

Image* ImageOf(Quest& scene, int object) { return ObjectSlot(scene, object).mImage; }

// An optional strip: the named object's image when the scene has it, else the fallback.
Image* OptionalImage(Quest& scene, const char* name, Image* fallback) {
    const int object = scene.FindObjectQuiet(name);
    // Slot 0 counts as not found, as a negative result does.
    return object > 0 ? ImageOf(scene, object) : fallback;
}

} // namespace

// Builds the whole puzzle state anew, except the word counter, which goes on from one preparation
// to the next. Both outcomes end in FinishPrepare, whose last argument tells whether the puzzle
// can be played.
void MGComp::Prepare(int object, int x, int y) {
    Quest& scene = PrepareScene();
    mLetterPad = OptionalImage(scene, "MG_LetterPad", nullptr);
    mFont = ImageOf(scene, scene.find_obj("MG_Font"));
    mButtons = ImageOf(scene, scene.find_obj("MG_Buttons"));
    // The order matters: the strip for correct buttons falls back to the disabled one, which must
    // already have its own fallback.
    mDisabledButtons = OptionalImage(scene, "MG_DisabledButtons", mButtons);
    mCorrectButtons = OptionalImage(scene, "MG_CorrectButtons", mDisabledButtons);
    mLitButtons = OptionalImage(scene, "MG_LitButtons", mButtons);

    const std::vector<std::string> xs = ButtonListItems(ScriptString(scene, "$buttons_x"));
    const std::vector<std::string> ys = ButtonListItems(ScriptString(scene, "$buttons_y"));
    const std::vector<std::string> cs = ButtonListItems(ScriptString(scene, "$buttons_c"));
    mWords = SplitWordList(ScriptString(scene, "$the_word"));
    mUsed.clear();
    mLetters.clear();
    mWord.clear();
    mHovered = -1;

    std::string problem;
    // Captures by reference, so it reports whatever text problem holds when it is called. Zeroing
    // the count leaves no buttons for the loops over them to visit.
    auto refuse = [&] {
        mButtonCount = 0;
        Refuse(problem);
        FinishPrepare(object, x, y, false);
    };
    // The sizes are checked before any button is filled in. Only the first problem found is kept,
    // as the later checks run only while the text is empty.
    if (xs.size() > static_cast<size_t>(kMaxButtons))
        problem = StrFormat("\"$buttons_x\" places %d buttons; the letter buttons take at most %d",
                            static_cast<int>(xs.size()), kMaxButtons);
    else if (mWords.size() > static_cast<size_t>(kMaxWords))
        problem = StrFormat("\"$the_word\" holds %d words; the letter buttons take at most %d",
                            static_cast<int>(mWords.size()), kMaxWords);
    for (const std::string& word : mWords)
        if (problem.empty() && word.size() > static_cast<size_t>(kMaxLetters))
            problem = StrFormat("The letter buttons take words of at most %d letters, not \"%s\"", kMaxLetters,
                                word.c_str());
    if (!problem.empty())
        return refuse();

    // The x list alone decides how many buttons there are. The count is set here because ButtonOf,
    // used further down, searches only that many.
    mButtonCount = static_cast<int>(xs.size());
    for (int i = 0; i < mButtonCount; ++i) {
        Button& b = mButtonList[static_cast<size_t>(i)];
        // Zeroed first, so a button without an entry in the y list keeps 0.
        b.mX = 0;
        b.mY = 0;
        scene.ArgToInt(xs[static_cast<size_t>(i)], b.mX);
        if (static_cast<size_t>(i) < ys.size())
            scene.ArgToInt(ys[static_cast<size_t>(i)], b.mY);
        // Items are never empty, so the first character exists; any further ones are ignored. A
        // button beyond the end of the list gets no letter.
        b.mLetter = static_cast<size_t>(i) < cs.size() ? cs[static_cast<size_t>(i)][0] : '\0';
        b.mTimer = 0;
        b.mUsed = false;
    }
    // Lists of different lengths are reported but do not stop the preparation by themselves; a
    // missing letter does so below if a word needs it.
    if (ys.size() != xs.size())
        scene.ReportError("$buttons_x and $buttons_y do not match");
    if (cs.size() != xs.size())
        scene.ReportError("$buttons_x and $buttons_c do not match");

    // A letter without a button could never be revealed or typed: the puzzle could not be finished.
    for (const std::string& word : mWords)
        for (char c : word)
            if (problem.empty() && ButtonOf(c) < 0)
                problem = StrFormat("The letter '%c' of \"%s\" has no button in \"$buttons_c\"; every letter of "
                                    "\"$the_word\" needs one",
                                    c, word.c_str());
    if (!problem.empty())
        return refuse();

    // A list that became shorter than the counter gives the empty word once; the counter then wraps.
    const int count = static_cast<int>(mWords.size());
    // With three words the counter runs 0, 1, 2, 0. If it stands at 2 and the list now has two
    // words, mWord stays empty and the counter becomes (2 + 1) % 2 = 1.
    if (mWordCounter < count)
        mWord = mWords[static_cast<size_t>(mWordCounter)];
    mWordCounter = (mWordCounter + 1) % count;
    mLetters.resize(mWord.size());
    // Each letter keeps the index of its button, which later serves both to match a press and to
    // choose the font cel.
    for (size_t j = 0; j < mWord.size(); ++j)
        mLetters[j].mButton = ButtonOf(mWord[j]);

    // The font has one cel more than there are buttons; the last one, at index mButtonCount,
    // stands for a letter not yet revealed.
    if (mFont)
        mFont->mNumCols = mButtonCount + 1;
    // Several of these may be the same image through the fallbacks, which does no harm as all get
    // the same count. The minimum of 1 avoids a strip of zero columns.
    for (Image* strip : {mButtons, mDisabledButtons, mCorrectButtons, mLitButtons})
        if (strip)
            strip->mNumCols = std::max(1, mButtonCount);
    FinishPrepare(object, x, y, true);
}

// An unknown parameter is reported and leaves the mode as it was, but the game still starts.
void MGComp::StartCommand(Quest& quest) {
    if (quest.mWordCount < 2)
        mTypeWord = false;
    else if (quest.Word(1) == "type_word")
        mTypeWord = true;
    else
        quest.ReportError("The only 'start_mg_comp' parameter is 'type_word'");
    Start();
}

double MGComp::LockTime() const {
    const Quest* scene = Scene();
    return scene ? scene->mLockTime : 0;
}

int MGComp::ButtonOf(char letter) const {
    int found = -1; // the last button of the letter wins
    for (int i = 0; i < mButtonCount; ++i)
        if (mButtonList[static_cast<size_t>(i)].mLetter == letter)
            found = i;
    return found;
}

// The clickable area is a square with the strip's height as its side, and its edges do not count:
// a button at x = 100 with height 40 takes 101 to 139. Where buttons overlap, the last one wins.
int MGComp::ButtonAt(int x, int y) const {
    const int h = mButtons ? mButtons->GetHeight() : 0;
    int found = -1;
    for (int i = 0; i < mButtonCount; ++i) {
        const Button& b = mButtonList[static_cast<size_t>(i)];
        if (x > b.mX && x < b.mX + h && y > b.mY && y < b.mY + h)
            found = i;
    }
    return found;
}

// The key name is posted at once, while the letter is judged only when StepF reaches the middle of
// the press.
void MGComp::Press(int button) {
    Button& b = mButtonList[static_cast<size_t>(button)];
    b.mTimer = kPressTime;
    Scene()->Post(StrFormat("mg_comp_key_%c", b.mLetter));
}

void MGComp::MouseUp(int x, int y, int /*button*/, int /*clickCount*/) {
    if (!Prepared() || LockTime() != 0)
        return;
    const int h = mButtons ? mButtons->GetHeight() : 0;
    // Only the button's own timer matters here, so another button can be clicked while one still
    // moves. Overlapping buttons are all pressed, unlike in ButtonAt.
    for (int i = 0; i < mButtonCount; ++i) {
        const Button& b = mButtonList[static_cast<size_t>(i)];
        if (x > b.mX && x < b.mX + h && y > b.mY && y < b.mY + h && b.mTimer == 0)
            Press(i);
    }
}

void MGComp::MouseMove(int x, int y) {
    // Cleared first, so that no button stays lit while the scene is locked.
    mHovered = -1;
    if (Prepared() && LockTime() == 0)
        mHovered = ButtonAt(x, y);
}

void MGComp::KeyChar(char c) {
    if (!Prepared() || LockTime() > 0)
        return;
    // One press at a time from the keyboard: a key while any button still moves is lost.
    for (int i = 0; i < mButtonCount; ++i)
        if (mButtonList[static_cast<size_t>(i)].mTimer != 0)
            return;
    // Only the typed character is changed, so a button is reached from the keyboard only if its
    // letter in "$buttons_c" is already in upper case.
    const char letter = UpperCase1252(c);
    for (int i = 0; i < mButtonCount; ++i)
        if (mButtonList[static_cast<size_t>(i)].mLetter == letter)
            Press(i);
}

void MGComp::StepF(float step) {
    if (!Prepared())
        return;
    for (int i = 0; i < mButtonCount; ++i) {
        Button& b = mButtonList[static_cast<size_t>(i)];
        if (b.mTimer <= 0)
            continue;
        // Comparing the timer before and after the step finds the crossing exactly once per press,
        // even when one step runs past the end. If the press time were 20, a step of 5 from 12 to
        // 7 would cross the middle at 10.
        const double before = b.mTimer;
        b.mTimer -= step;
        // The letter counts at the middle of the press, when the button is at its lowest.
        if (before > kPressTime / 2 && b.mTimer <= kPressTime / 2) {
            EvaluateButton(i);
            b.mUsed = true;
        }
        if (b.mTimer <= 0)
            b.mTimer = 0;
    }
}

void MGComp::EvaluateButton(int button) {
    Quest& scene = *Scene();
    // In this mode the typed text is compared with every word of the list, not only the one picked
    // by the counter, and must match in full. With "CAT" in the list, C and A post nothing and T
    // posts the finish.
    if (mTypeWord) {
        // The player cannot take a letter back, so a full list simply stops growing.
        if (mUsed.size() < static_cast<size_t>(kMaxUsed))
            mUsed.push_back(button);
        std::string typed;
        for (int used : mUsed)
            typed += mButtonList[static_cast<size_t>(used)].mLetter;
        if (std::find(mWords.begin(), mWords.end(), typed) != mWords.end())
            scene.Post("mg_comp_done");
        return;
    }
    Button& b = mButtonList[static_cast<size_t>(button)];
    bool revealed = false;
    // One press reveals every place of the letter, so O opens both in "BOOK".
    for (Letter& letter : mLetters) {
        if (letter.mButton == button) {
            letter.mRevealed = true;
            revealed = true;
        }
    }
    if (revealed) {
        scene.Post("mg_comp_right");
        b.mCorrect = true;
    } else {
        b.mCorrect = false;
        // A wrong button is posted and listed only the first time; pressing it again changes
        // nothing in the list.
        if (std::find(mUsed.begin(), mUsed.end(), button) == mUsed.end()) {
            scene.Post("mg_comp_wrong");
            mUsed.push_back(button);
        }
    }
    // For an empty word this holds at once, so the first button judged finishes the puzzle.
    if (std::all_of(mLetters.begin(), mLetters.end(), [](const Letter& l) { return l.mRevealed; }))
        scene.Post("mg_comp_done");
}

// The timer runs down, so the offset rises to its largest in the middle and returns to zero. For a
// press time of 20, timers of 20, 10 and 4 give 0, 5 and 2 pixels.
int MGComp::PressOffset(double timer) {
    return timer < kPressTime / 2 ? static_cast<int>(timer / 2) : static_cast<int>((kPressTime - timer) / 2);
}

void MGComp::Paint(Graphics* g) {
    PaintHint(g);
    if (!Prepared())
        return;
    for (int i = 0; i < mButtonCount; ++i) {
        const Button& b = mButtonList[static_cast<size_t>(i)];
        // A used button keeps its used look under the pointer; lighting applies only to unused
        // ones.
        Image* strip = b.mUsed ? (b.mCorrect ? mCorrectButtons : mDisabledButtons)
                               : (i == mHovered ? mLitButtons : mButtons);
        if (strip)
            g->DrawImageCel(strip, b.mX, b.mY + PressOffset(b.mTimer), i);
    }
    if (!mFont)
        return;
    const int h = mFont->GetHeight();
    if (!mTypeWord) {
        // The font's height is also the spacing of the letters. At 40 pixels, a word of four
        // starts at mWordX + 40 and one of eight at mWordX - 40.
        const int n = static_cast<int>(mLetters.size());
        for (int j = 0; j < n; ++j) {
            // A six-letter word starts at the word row's x; others are centred on the same middle.
            const int x = static_cast<int>((j - (n - 6) / 2.0) * h + mWordX);
            const Letter& letter = mLetters[static_cast<size_t>(j)];
            g->DrawImageCel(mFont, x, mWordY, letter.mRevealed ? letter.mButton : mButtonCount);
            if (mLetterPad)
                g->DrawImage(mLetterPad, x, mWordY + h);
        }
    }
    // This row shows the typed letters in the typing mode and the wrong ones otherwise, since
    // mUsed serves both.
    for (size_t k = 0; k < mUsed.size(); ++k)
        g->DrawImageCel(mFont, static_cast<int>(k) * h + mUsedX, mUsedY, mUsed[k]);
}

} // namespace Vell
