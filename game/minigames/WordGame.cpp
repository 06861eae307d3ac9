/*
 * Keeps the state of one prepared word puzzle and the helpers its commands run on. A prepare drops
 * the old puzzle in PrepareScene, lets the game build the new one, and ends in FinishPrepare,
 * which stamps it with the scene's script generation. That stamp is later compared with the
 * scene's current one, so the stored object index goes unused once another script is loaded. The
 * free functions turn command words and script strings into the object, position, words and hint a
 * game works with.
 */
#include "game/minigames/WordGame.h"

#include "engine/graphics/Graphics.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/QuestCmdSupport.h"

#include <cstring>

namespace Vell {

void WordGame::Stop() {
    ClearPreparedImage();
    MiniGame::Stop();
}

void WordGame::SetHint(const std::string& text, int x, int y) {
    mHint = text;
    mHintX = x;
    mHintY = y;
}

Quest& WordGame::PrepareScene() {
    // The puzzle before is gone, whatever becomes of this one.
    mPuzzleReady = false;
    // With object 0 ClearPreparedImage returns at once, so a stop that comes before FinishPrepare
    // touches no image.
    mObject = 0;
    return *BindScene();
}

// The generation, object and position must be stored before ClearPreparedImage runs, because it
// tests the first two and draws by the third. A refused prepare still clears the image of the
// object it named.
void WordGame::FinishPrepare(int object, int x, int y, bool ok) {
    const Quest* scene = Scene();
    mPreparedGeneration = scene ? scene->mScriptGeneration : 0;
    mPuzzleReady = ok;
    mObject = object;
    mObjectX = x;
    mObjectY = y;
    ClearPreparedImage();
}

bool WordGame::Prepared() const {
    return mPuzzleReady && InItsScene() && Scene()->mScriptGeneration == mPreparedGeneration;
}

// Only the puzzle's own scene drops the puzzle; when another scene is discarded it stays ready.
void WordGame::ForgetScene(const Quest* scene) {
    if (scene && scene == Scene()) {
        mPuzzleReady = false;
        mObject = 0;
    }
    MiniGame::ForgetScene(scene);
}

void WordGame::ClearPreparedImage() {
    Quest* scene = Scene();
    // The object index means something only in the scene the puzzle was prepared in, with the same script.
    if (mObject <= 0 || !scene || scene->mScriptGeneration != mPreparedGeneration || mObject >= scene->mObjectCount)
        return;
    QuestObject& object = ObjectSlot(*scene, mObject);
    // A picture several objects share gets a private copy first, so that only this object turns blank.
    Image* image = WritableImage(*scene, object);
    if (!image)
        return;
    Graphics g(image);
    g.ClearRect(0, 0, object.mWidth, object.mHeight);
    // Draw works in screen positions, so the origin moves to the image's corner: with the object
    // at 100, 50, something drawn at 120, 60 lands on image pixel 20, 10.
    g.Translate(-mObjectX, -mObjectY);
    Draw(&g);
}

void WordGame::PaintHint(Graphics* g) {
    Font* font = DefaultFont();
    if (!font || mHint.empty())
        return;
    g->SetFont(font);
    g->SetColor(Color(255, 255, 255));
    g->DrawColouredText(mHint, mHintX, mHintY, 0, JUSTIFY_CENTER);
}

Font* WordGame::DefaultFont() const {
    Quest* scene = Scene();
    return scene && scene->mHost ? scene->mHost->GetFont(0) : nullptr;
}

void WordGame::Refuse(const std::string& reason) {
    if (Quest* scene = Scene())
        scene->ReportError(reason);
}

std::vector<std::string> SplitWordList(const std::string& text) {
    // Starting with one empty word keeps words.back() valid and makes an empty text give one empty
    // word, not an empty list.
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == ' ')
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

int LetterIndex(const std::string& alphabet, char letter) {
    const size_t at = alphabet.find(letter);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::string ScriptString(Quest& quest, const char* name) {
    // The quiet lookup decides whether the string exists, so a missing name never becomes an index
    // into mStrings.
    if (quest.FindStringQuiet(name) < 0) {
        quest.FindString(name);  // reports it
        return std::string();
    }
    return quest.mStrings[static_cast<size_t>(quest.FindString(name))].mText;
}

// The command itself counts as a word: with wordsNeeded 4, a command of three words leaves object
// 0 at 0, 0, while with wordsNeeded 3 it yields the object and x, and y stays 0.
void PrepareTarget(Quest& quest, int wordsNeeded, int& object, int& x, int& y) {
    object = 0;
    x = 0;
    y = 0;
    if (quest.mWordCount < wordsNeeded)
        return;
    object = quest.find_obj(quest.Word(1));
    if (quest.mWordCount > 2)
        quest.ArgToInt(quest.Word(2), x);
    if (quest.mWordCount > 3)
        quest.ArgToInt(quest.Word(3), y);
}

void MakePlaceholderIfMissing(Quest& quest, const MiniGameInfo& info) {
    if (quest.FindObjectQuiet(info.mPlaceholderName) < 0)
        MakePlaceholder(quest, info);
}

Color WordsColour(Quest& quest) { return Color(WordInt(quest, 1), WordInt(quest, 2), WordInt(quest, 3)); }

namespace {

struct HintRow {
    const char* mWord;
    // Has to be the kind of a game derived from WordGame, since CmdWordGameHint fetches it as one.
    MiniGameKind mKind;
    const char* mMessage;
};

constexpr HintRow kHintRows[] = {
    {"set_mg_scrabble_hint", MiniGameKind::Scrabble, "Hint params are hint itself and its coordinates"},
    {"set_mg_comp_hint", MiniGameKind::Comp, "Hint params are hint itself and its coordinates"},
    {"set_mg_jumble_hint", MiniGameKind::Jumble, "Hint params are hint itself and its coordinates"},
    {"set_mg_split_hint", MiniGameKind::SplitWords, "Split hint params are hint itself and its coordinates"},
};

} // namespace

bool CmdWordGameHint(Quest& quest) {
    for (const HintRow& row : kHintRows) {
        if (quest.Word(0) != row.mWord)
            continue;
        auto* game = CommandGame<WordGame>(quest, row.mKind);
        // Four words are the command, the text, x and y; with fewer the previous hint stays.
        if (!game || !HasWords(quest, 4, row.mMessage))
            return true;
        std::string text;
        quest.ArgToText(quest.Word(1), text);
        game->SetHint(text, WordInt(quest, 2), WordInt(quest, 3));
        return true;
    }
    return true;
}

} // namespace Vell
