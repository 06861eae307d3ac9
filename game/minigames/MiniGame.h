#pragma once
// The frame every widget mini-game stands on.
//
// A widget mini-game is one Widget that the game application makes once (MiniGameSet builds all of them, in a fixed
// order, through a factory) and keeps for the whole run. The widget's own visible flag is the game's running state:
// Start sets it, Stop clears it, both directly. A game binds scene objects by name when it starts (or when it is
// prepared, for the games with a prepare command), and reports only by posting names that begin "mg_" and by adding
// and removing notes.
//
// The game's scene. Bound objects are slots of one scene's table, and a scene change opens the next scene before it
// stops the games, so "the current scene" at a stop, a step or an event may be another scene, whose slots hold other
// things. A game therefore keeps the scene it bound (Scene) and acts on that one only: its stop, its steps, its
// events, its notes and its names go there, whichever scene is current. While another scene is current the game
// waits: it takes no step and no event. When its scene is discarded (reset or deleted) the game lets go of it
// (ForgetScene) and does nothing more until it is started again. A game that binds no scene objects (the die, the
// compare game's second pointer) holds nothing of a scene but its place: once its scene is discarded it goes on in
// the current scene, and the first step it takes there makes that scene its own. The die also answers the scene that
// drives it: a restart, a throw or a question run by a scene (AnswerTo) makes that scene its own at once, so that a
// scene above the one that started it can drive it. What the die is doing goes with it: a roll under way when a
// scene above asks, or throws while the die is still in the air (a throw it refuses), lands in that scene, and the
// scene below sees none of it. A roll that no scene above takes over waits for the scene that began it. The die's stop
// takes its note from the scene that runs it as well as from its own (a child copies its parent's notes at its load).
//
// Drawing and input, as the scene and the games share them (every game follows this; the scene implements it):
//   - The scene is the only painter. A game paints in Paint(), which runs only while the scene has set
//     mDrawnByScene around its call of Draw; the widget manager's own pass therefore paints nothing. The scene draws
//     the games in these places of its picture:
//       1. after its background, before its objects: electrics, loupe, pong, arcanoid, then the games that draw the
//          whole screen themselves (flashlight, gears, bloppit), each while running. Drawn there they lie over the
//          scene's background and under its objects, so a scene's own buttons and inventory stay on top;
//       2. at each placeholder object in the drawing order: the die at every "MG_3D_DICE" placeholder whether
//          running or not, the others (memento, match-3, puzzle, scrabble, comp, compare, jumble, split words) at
//          theirs while running;
//       3. after the hint: each running game's DrawOver (the loupe's lens).
//     Box and cash register paint nothing; they work on scene objects.
//   - The scene receives every mouse event (the games take no input from the widget manager: they are not
//     mouse-visible, and they lie under the scene anyway). Unless "halt_mg" holds, each scene mouse handler first
//     hands the event to the running games: first the forwarding column in its fixed order (down: scrabble, jumble,
//     memento, match-3, die; up: comp, scrabble, jumble, split words, memento, match-3, die; move: comp, scrabble,
//     split words, memento; drag: scrabble, jumble, match-3), then every running game that takes its events
//     directly (loupe, electrics, flashlight, gears, puzzle, bloppit, arcanoid, pong, box, cash register, in the
//     building order) with down, up, move and drag alike; then, for down, up and move, the scene's repeat at the
//     second pointer of a running compare game; then the scene's own handling, always.
//   - A game that passes an event on to the scene (PassMouseDownToScene and kin) does so only for an event that did
//     not come through the scene: one the scene routed is handled by the scene itself right after, exactly once.
//   - Key characters go to every running game, in building order, before the scene's own key handling.
//   - The step (UpdateF): while the current scene is hidden a running game hides itself (no note removed, cursor
//     untouched); a game that is not running does nothing; otherwise StepF runs while the game's scene is current.
//   - The cash register writes the corners and visible flags of scene objects, which the scene's own update sets
//     from their positions and opacities; its step therefore runs after the scene's update of the same frame
//     (UpdateAfterScene, called by the scene at the end of its object updates) instead of in the widget pass.
#include "engine/widgets/ButtonListener.h"
#include "engine/widgets/Widget.h"

#include <functional>
#include <string>

namespace Vell {

class GameApp;
class Graphics;
class MiniGameSet;
class Quest;

// The eighteen games, in the building order.
enum class MiniGameKind : int {
    Dice3D,
    Loupe,
    Electrics,
    Flashlight,
    Comp,
    Gears,
    Puzzle,
    Compare,
    Match3,
    Bloppit,
    Memento,
    Arcanoid,
    Pong,
    Scrabble,
    Jumble,
    SplitWords,
    Box,
    Cashr,
};
inline constexpr int kMiniGameCount = 18;

enum class PlaceholderRule { None, EveryStartBefore, EveryStartAfter, IfMissingBefore, ByPrepare };
enum class ShownNoteRule { None, AlwaysRemoved, RemovedWhileSceneVisible };
enum class GameLayer { Nobody, UnderObjects, Placeholder, Itself };

// What the frame knows of each game: its script words, its placeholder, its note and its cursor habits.
struct MiniGameInfo {
    MiniGameKind mKind;
    const char* mClassName;
    const char* mStartWord;
    const char* mStopWord;
    int mPlaceholderKind;  // SceneObjectKind, 0 none
    const char* mPlaceholderName;
    PlaceholderRule mPlaceholderRule;
    const char* mShownNote;  // null: none
    ShownNoteRule mNoteRule;
    bool mStopResetsCursor;  // the stop sets cursor kind 1
    bool mHoldsCursor;       // while it runs the scene leaves the cursor shape alone
    GameLayer mLayer;
};

const MiniGameInfo& InfoOf(MiniGameKind kind);
// The kind whose start or stop command the word is (isStart tells which); false for any other word.
bool KindOfWord(const std::string& word, MiniGameKind& kind, bool& isStart);

class MiniGame : public Widget, public ButtonListener {
public:
    MiniGame(MiniGameSet& set, MiniGameKind kind);
    ~MiniGame() override = default;

    // The game's running state.
    bool IsRunning() const { return mVisible; }
    const MiniGameInfo& Info() const { return InfoOf(mKind); }

    // Start: a game clears its state, binds its objects, lays out, then calls this base, which sets the visible
    // flag and adds the game's shown-note. Stop: the base clears the flag, removes the note (by the game's rule)
    // and resets the cursor for the games that do; a stop of a game that is not running does all of it again.
    virtual void Start();
    virtual void Stop();
    // What the start and stop commands run; a game whose command takes option words overrides these.
    virtual void StartCommand(Quest& quest);
    virtual void StopCommand(Quest& quest);

    // The compare game's second pointer for a pointer position; the others have none.
    virtual bool SecondPointer(int /*x*/, int /*y*/, int& /*sx*/, int& /*sy*/) const { return false; }

    // The scene's calls (see the header comment): Draw paints only between these two flags.
    void DrawForScene(Graphics* g);
    void DrawOverForScene(Graphics* g);

    void UpdateF(float step) override;
    int QuietUpdates() const override { return mVisible ? 0 : kQuietForever; }
    // The step of a game that works on scene objects, run by the scene after its own update (see above).
    virtual void UpdateAfterScene(float /*step*/) {}
    void Draw(Graphics* g) override;

    // ----- what the games use
    // The application's current scene: the scene a start binds (see BindScene).
    Quest* CurrentScene() const;
    // The scene the game bound, while it lasts; null before the first start and once that scene is discarded, except
    // for a game that binds no scene objects, which then has the current scene.
    Quest* Scene() const { return mScene || BindsSceneObjects() ? mScene : CurrentScene(); }
    // True while the game's scene is the current one: the only time a step or an event reaches it.
    bool InItsScene() const {
        const Quest* scene = Scene();
        return scene && scene == CurrentScene();
    }
    void SetCursorKind(int kind);
    // The scene's wanted cursor, as SetCursorKind would show it.
    void WantCursorKind(Quest& scene, int kind);
    bool IsMuted() const;
    // Events passed on to the game's scene's own handlers (nothing for an event the scene routed itself).
    void PassMouseDownToScene(int x, int y, int button, int clickCount);
    void PassMouseMoveToScene(int x, int y);
    // A scene is being discarded: a game bound to it lets go of it. A game that keeps more of it (images, object
    // slots) drops that too, then calls this.
    virtual void ForgetScene(const Quest* scene);

    GameApp* mApp = nullptr;
    MiniGameSet* mSet = nullptr;
    MiniGameKind mKind;
    bool mDrawnByScene = false;

protected:
    // Makes the current scene the game's scene and returns it: a start (or prepare) binds its objects in it.
    Quest* BindScene();
    // Makes the asking scene the game's scene, as a start does, for a command that answers the scene running it. Only
    // for a game that binds no scene objects: another game's slots belong to the scene it bound.
    void AnswerTo(Quest& asking);
    // True for the games bound by their prepare command: their start keeps the prepared scene.
    virtual bool BindsAtPrepare() const { return false; }
    // False for the games that take nothing from the scene's objects.
    virtual bool BindsSceneObjects() const { return true; }
    // One step of a running game while its scene is shown.
    virtual void StepF(float /*step*/) {}
    virtual void Paint(Graphics* /*g*/) {}
    virtual void PaintOver(Graphics* /*g*/) {}

private:
    Quest* mScene = nullptr;
};

// A posted name with its number written to a fixed number of digits, the form chosen by magnitude: with four
// digits "name_000%d" below 10, "name_00%d" below 100, "name_0%d" below 1000 and "name_%d" above.
std::string PaddedName(const std::string& prefix, int value, int digits, const std::string& suffix = std::string());

// How a game names its numbered objects.
enum class NumberForms {
    PlainThenZero,        // "name_%d", and for numbers below 10 "name_0%d" when the first form is missing
    PlainOnly,            // "name_%d"
    ZeroBelowTenOnly,     // "name_0%d" below 10, "name_%d" from 10 on
};

// Binds numbered scene objects: for n = 1, 2, ... the pattern's "%d" is tried in its forms (Quest::FindObjectQuiet,
// no message); the loop stops at the first number for which no form exists and after `capacity` objects. `bind`
// gets the object's slot and n. Returns the count bound.
int BindNumbered(Quest& quest, const std::string& pattern, NumberForms forms, int capacity,
                 const std::function<void(int object, int number)>& bind);

// How a game's warnings name its numbered objects: its start command, the objects and one of them, the game, and
// what comes of an object the game leaves out ("start_mg_cashr", "keys", "key", "till", "a press of it is never
// right").
struct NumberedWords {
    const char* mCommand;
    const char* mThings;
    const char* mThing;
    const char* mGame;
    const char* mFate;
};
// Warns (Quest::ReportWarning) of the numbered objects that BindNumbered in its plain form left out after binding
// `bound` objects, which the game never uses: one numbered 0, as the numbers count from 1, and those above the number
// missing that ended the binding, named by the lowest, `afterGap` said after it. A binding cut at its capacity
// leaves no gap.
void WarnUnboundNumbers(Quest& quest, const std::string& prefix, int bound, const NumberedWords& words,
                        const std::string& afterGap = std::string());

// Every scene object whose name begins with the prefix, in name order, with its slot: for a game whose numbered names
// are too many to ask for one by one.
void ForEachObjectWithPrefix(Quest& quest, const std::string& prefix,
                             const std::function<void(const std::string& name, int object)>& visit);

} // namespace Vell
