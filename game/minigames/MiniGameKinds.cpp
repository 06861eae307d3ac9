// The program's mini-games, one line each. A game that is not listed is absent: the application leaves its slot
// empty, and the script's commands for it take the script's error path.
#include "game/minigames/MG3D.h"
#include "game/minigames/MGArcanoid.h"
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGComp.h"
#include "game/minigames/MGJumble.h"
#include "game/minigames/MGElectrics.h"
#include "game/minigames/MGGears.h"
#include "game/minigames/MGBox.h"
#include "game/minigames/MGCompare.h"
#include "game/minigames/MGFlashlight.h"
#include "game/minigames/MGLoupe.h"
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MGMemento.h"
#include "game/minigames/MGPuzzle.h"
#include "game/minigames/MGPong.h"
#include "game/minigames/MGScrabble.h"
#include "game/minigames/MGSplitWords.h"
#include "game/minigames/MgFireFly.h"
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/MgLogicButtons.h"
#include "game/minigames/MgLogicPursuit.h"
#include "game/minigames/MgLogicRoad.h"
#include "game/minigames/MgLogicSudoku.h"
#include "game/minigames/MgLogicTank3.h"
#include "game/minigames/MgLogicSign.h"
#include "game/minigames/MiniGameSet.h"
#include "game/minigames/P_MGCashr.h"

namespace Vell {

// Widget mini-games, by kind, for example
//     factory.Add(MiniGameKind::Pong, [](MiniGameSet& set) { return new MGPong(set); });
void RegisterWidgetGames(MiniGameFactory& factory) {
    // Each line pairs a kind with a function that makes the game; the lambdas capture nothing and
    // work only from the set they are given. The order of the lines is free, as each names its
    // kind, and differs from the building order, which follows the enum and begins with Dice3D.
    factory.Add(MiniGameKind::Comp, [](MiniGameSet& set) { return new MGComp(set); });
    factory.Add(MiniGameKind::Scrabble, [](MiniGameSet& set) { return new MGScrabble(set); });
    factory.Add(MiniGameKind::Jumble, [](MiniGameSet& set) { return new MGJumble(set); });
    factory.Add(MiniGameKind::SplitWords, [](MiniGameSet& set) { return new MGSplitWords(set); });
    // Class and kind must belong together. The command handlers fetch a game by kind and cast it
    // to the class they expect with dynamic_cast, so a class listed under another's kind would
    // reach them as null.
    factory.Add(MiniGameKind::Dice3D, [](MiniGameSet& set) { return new MG3D(set); });
    factory.Add(MiniGameKind::Arcanoid, [](MiniGameSet& set) { return new MGArcanoid(set); });
    factory.Add(MiniGameKind::Pong, [](MiniGameSet& set) { return new MGPong(set); });
    factory.Add(MiniGameKind::Match3, [](MiniGameSet& set) { return new MGMatch3(set); });
    factory.Add(MiniGameKind::Bloppit, [](MiniGameSet& set) { return new MGBloppit(set); });
    factory.Add(MiniGameKind::Electrics, [](MiniGameSet& set) { return new MGElectrics(set); });
    factory.Add(MiniGameKind::Gears, [](MiniGameSet& set) { return new MGGears(set); });
    // The kind given here should also be the one the class passes to the MiniGame constructor,
    // because Info() looks up words, note and cursor rules by that stored kind.
    factory.Add(MiniGameKind::Cashr, [](MiniGameSet& set) { return new P_MGCashr(set); });
    factory.Add(MiniGameKind::Box, [](MiniGameSet& set) { return new MGBox(set); });
    factory.Add(MiniGameKind::Memento, [](MiniGameSet& set) { return new MGMemento(set); });
    factory.Add(MiniGameKind::Puzzle, [](MiniGameSet& set) { return new MGPuzzle(set); });
    factory.Add(MiniGameKind::Flashlight, [](MiniGameSet& set) { return new MGFlashlight(set); });
    factory.Add(MiniGameKind::Loupe, [](MiniGameSet& set) { return new MGLoupe(set); });
    factory.Add(MiniGameKind::Compare, [](MiniGameSet& set) { return new MGCompare(set); });
}

// Logic games, by kind word ("tank3", "road", "buttons", "sign", "sudoku", "pursuit", "firefly"), for example
//     factory.Add("road", [] { return new c_MgLogicRoad; });
void RegisterLogicKinds(LogicFactory& factory) {
    // These games are keyed by text, so a misspelled word still compiles and simply registers
    // another kind. The makers take no argument, and a new object holds only its default values:
    // c_MgLogicTank3, for one, has all its lengths at 0 until its Init has read them from the
    // counters, and Init needs mQuest to report a bad length.
    factory.Add("tank3", [] { return new c_MgLogicTank3; });
    factory.Add("road", [] { return new c_MgLogicRoad; });
    factory.Add("buttons", [] { return new c_MgLogicButtons; });
    factory.Add("sudoku", [] { return new c_MgLogicSudoku; });
    factory.Add("pursuit", [] { return new c_MgLogicPursuit; });
    factory.Add("firefly", [] { return new c_MgFireFly; });
    // A further logic game needs its header included above and one line here with a word that no
    // other line uses.
    factory.Add("sign", [] { return new c_MgLogicSign; });
}

} // namespace Vell
