#pragma once
// What the four word games (letter tiles, letter buttons, word search, word pieces) share: a prepare command builds
// a whole new puzzle from script strings and names a scene object; start only shows the game; stop clears that
// object's image; a hint text sits above everything the game draws. Every position is an absolute screen position.
//
// Word lists are script strings cut at every single space, so "a  b" holds three words, the middle one empty. All
// their text, the alphabets and the letter strips are single-byte text in the engine's code page (see
// engine/platform/TextEncoding.h): one byte is one letter.
//
// A puzzle belongs to the scene it was prepared in (the game's scene, MiniGame.h). Its bindings (images of that
// scene's objects) are used only while that same scene, with the same script loaded, is current; elsewhere the game
// shows and answers nothing until it is prepared again.
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Color.h"
#include "game/minigames/MiniGame.h"
#include "game/minigames/MiniGameCommands.h"

#include <string>
#include <vector>

namespace Vell {

class Font;
class Image;
class QuestCommandTable;

class WordGame : public MiniGame {
public:
    WordGame(MiniGameSet& set, MiniGameKind kind) : MiniGame(set, kind) {}

    // Clears the prepared object's image, then stops as every game does.
    void Stop() override;
    // The puzzle's scene is being discarded: the puzzle goes with it.
    void ForgetScene(const Quest* scene) override;

    void SetHint(const std::string& text, int x, int y);

    // The prepared object (0: none) and the position its image stands for.
    int mObject = 0;
    int mObjectX = 0;
    int mObjectY = 0;
    std::string mHint;
    int mHintX = 0;
    int mHintY = 0;

protected:
    bool BindsAtPrepare() const override { return true; }
    // The first step of every prepare: the current scene becomes the game's scene and the last puzzle is dropped.
    Quest& PrepareScene();
    // Marks the puzzle as belonging to the game's scene (as empty when `ok` is false: a refused prepare), stores
    // the object and clears its image: the last steps of every prepare.
    void FinishPrepare(int object, int x, int y, bool ok);
    // True while the prepared puzzle's scene is current and unchanged.
    bool Prepared() const;
    // The whole object image made transparent, through the game's own Draw (which paints nothing outside the
    // scene's drawing, so the image ends up merely cleared).
    void ClearPreparedImage();
    void PaintHint(Graphics* g);
    // The scene's "FONT_DEFAULT"; null when there is none.
    Font* DefaultFont() const;
    // A refused prepare: the script's error box with the game's reason.
    void Refuse(const std::string& reason);

private:
    unsigned mPreparedGeneration = 0;
    bool mPuzzleReady = false;
};

// ----- word lists and shuffles

// Cut at every single space: n spaces make n + 1 words.
std::vector<std::string> SplitWordList(const std::string& text);
// Position of a letter in an alphabet, or -1.
int LetterIndex(const std::string& alphabet, char letter);
// The word games' shuffle: 1000 times, element 0 trades places with element 1 + RandomInt(count - 1). Needs at
// least two elements (the caller refuses fewer).
template <typename Swap> void ShuffleFromFirst(int count, Swap swap) {
    for (int i = 0; i < 1000; ++i)
        swap(0, 1 + RandomInt(count - 1));
}

// The text of a script string, through the scene's lookup (which reports a missing one).
std::string ScriptString(Quest& quest, const char* name);

// ----- commands

// The prepare command's object and position: object, x, y from words 1..3; fewer than `wordsNeeded` words give
// object 0 at 0, 0. Missing coordinates read 0.
void PrepareTarget(Quest& quest, int wordsNeeded, int& object, int& x, int& y);
// The game's placeholder object, made when the scene has none of that name.
void MakePlaceholderIfMissing(Quest& quest, const MiniGameInfo& info);
// "set_mg_<game>_hint" text x y for every word game: the text, or the text of the string it names with '$'.
bool CmdWordGameHint(Quest& quest);
// The colour of words 1 to 3 (red, green, blue) of the command being run.
Color WordsColour(Quest& quest);

// "prepare_mg_<game>": the object and position (PrepareTarget), then `prepare` (game, object, x, y) builds the
// puzzle, then the placeholder is made when the scene has none.
template <typename Game, typename Prepare>
bool PrepareCommand(Quest& quest, MiniGameKind kind, int wordsNeeded, Prepare prepare) {
    Game* game = CommandGame<Game>(quest, kind);
    if (!game)
        return true;
    int object = 0, x = 0, y = 0;
    PrepareTarget(quest, wordsNeeded, object, x, y);
    prepare(*game, object, x, y);
    MakePlaceholderIfMissing(quest, game->Info());
    return true;
}

// The same for a game whose puzzle needs nothing but the object and position.
template <typename Game> bool PrepareCommand(Quest& quest, MiniGameKind kind, int wordsNeeded) {
    return PrepareCommand<Game>(quest, kind, wordsNeeded,
                                [](Game& game, int object, int x, int y) { game.Prepare(object, x, y); });
}

void AddScrabbleCommands(QuestCommandTable& table);
void AddCompCommands(QuestCommandTable& table);
void AddJumbleCommands(QuestCommandTable& table);
void AddSplitWordsCommands(QuestCommandTable& table);

} // namespace Vell
