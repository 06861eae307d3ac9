/*
 * Owns one slot per mini-game kind and passes the current scene's drawing and input on to the
 * games in them. Build fills the slots from the factory and Clear empties them; a slot may stay
 * null, so every walk over the games tests for that first. Drawing and events reach games that are
 * running in the current scene, with the die's placeholder as the one exception, while stopping
 * and cursor holding look at running games whatever scene is current. The order of the kind tables
 * decides who is drawn, called or stopped first.
 */
#include "game/minigames/MiniGameSet.h"

#include "engine/widgets/WidgetManager.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

namespace Vell {

namespace {

using K = MiniGameKind;

// The games that take their events directly (not from the scene's forwarding column), in the building order.
constexpr K kDirectInput[] = {K::Loupe, K::Electrics, K::Flashlight, K::Gears,    K::Puzzle,
                              K::Bloppit, K::Arcanoid, K::Pong,     K::Box,      K::Cashr};

// Drawn after the background, before the objects: first the scene's own list, then the self-drawn games.
constexpr K kUnderObjects[] = {K::Electrics, K::Loupe, K::Pong, K::Arcanoid, K::Flashlight, K::Gears, K::Bloppit};

// The order in which a scene change stops the games; the loupe and the die are left alone.
constexpr K kSceneChangeStops[] = {K::Flashlight, K::Electrics, K::Comp,     K::Gears,   K::Puzzle, K::Compare,
                                   K::Match3,     K::Bloppit,   K::Memento,  K::Arcanoid, K::Pong,  K::Cashr,
                                   K::Scrabble,   K::Jumble,    K::SplitWords, K::Box};

// Sets a flag for the length of a scope and puts its earlier value back.
class FlagScope {
public:
    // Keeping the earlier value lets scopes nest: when an event sent from inside a routed one
    // ends, the flag stays true until the outer one is done.
    explicit FlagScope(bool& flag) : mFlag(flag), mBefore(flag) { mFlag = true; }
    ~FlagScope() { mFlag = mBefore; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& mFlag;
    bool mBefore;
};

} // namespace

// The caller owns the returned game; Build puts it straight into a unique_ptr. Null means that no
// maker was added for the kind.
MiniGame* MiniGameFactory::Make(MiniGameKind kind, MiniGameSet& set) const {
    const MiniGameMaker& maker = mMakers[static_cast<size_t>(kind)];
    return maker ? maker(set) : nullptr;
}

MiniGameFactory BuiltInMiniGames() {
    MiniGameFactory factory;
    RegisterWidgetGames(factory);
    return factory;
}

MiniGameSet::~MiniGameSet() { Clear(); }

// Starts from Clear, so a second Build first takes the earlier games out of their manager. The
// numeric order of the kinds fixes the order in which the manager receives the widgets.
void MiniGameSet::Build(const MiniGameFactory& factory, WidgetManager* manager, int width, int height) {
    Clear();
    mManager = manager;
    for (int k = 0; k < kMiniGameCount; ++k) {
        std::unique_ptr<MiniGame> game(factory.Make(static_cast<K>(k), *this));
        if (!game)
            continue;
        game->Resize(0, 0, width, height);
        game->mVisible = false;
        if (manager)
            manager->AddWidget(game.get());
        mGames[static_cast<size_t>(k)] = std::move(game);
    }
}

void MiniGameSet::Clear() {
    for (auto& game : mGames) {
        // The manager was given raw pointers, so a game has to leave it before the reset below
        // deletes it.
        if (game && mManager && game->mWidgetManager)
            mManager->RemoveWidget(game.get());
        game.reset();
    }
    mManager = nullptr;
}

Quest* MiniGameSet::CurrentScene() const { return mApp ? mApp->GetCurrentQuest() : mScene; }

void MiniGameSet::SetCursorKind(int kind) {
    mCursorKind = kind;
    if (mApp)
        mApp->SetCursorKind(ShownCursorKind(kind));
}

int MiniGameSet::ShownCursorKind(int kind) const {
    if (kind != CURSOR_NONE || !mApp)
        return kind;
    return mApp->mCustomCursorsEnabled && mApp->VellAppBase::mCursorImages[CURSOR_NONE] ? kind : CURSOR_POINTER;
}

bool MiniGameSet::IsMuted() const { return mApp ? mApp->IsMuted() : mMuted; }

void MiniGameSet::DrawUnderObjects(Graphics* g) {
    for (K kind : kUnderObjects)
        if (RunningHere(kind))
            Game(kind)->DrawForScene(g);
}

void MiniGameSet::DrawAtPlaceholder(Graphics* g, int sceneObjectKind) {
    for (int k = 0; k < kMiniGameCount; ++k) {
        const MiniGameInfo& info = InfoOf(static_cast<K>(k));
        if (info.mLayer != GameLayer::Placeholder || info.mPlaceholderKind != sceneObjectKind)
            continue;
        MiniGame* game = Game(info.mKind);
        // The die is drawn at its placeholder whatever its state (its own hidden switch blanks it), unless another
        // scene has it.
        if (!game || (game->Scene() && !game->InItsScene()))
            continue;
        if (game->IsRunning() || info.mKind == K::Dice3D)
            game->DrawForScene(g);
    }
}

void MiniGameSet::DrawOverScene(Graphics* g) {
    for (auto& game : mGames)
        if (game && game->IsRunning() && game->InItsScene())
            game->DrawOverForScene(g);
}

// The column's kinds come first, then the direct ones. A kind listed in both would get the event
// twice, so a column must not name one from kDirectInput. While the flag is up, a game can tell a
// routed event from one that came another way; P_MGCashr::MouseUp uses this to avoid handing the
// event back to the scene.
template <typename Call> void MiniGameSet::Route(std::initializer_list<MiniGameKind> column, Call call) {
    FlagScope routing(mRouting);
    // A game may stop another while it handles the event; the running state is read just before each call.
    for (K kind : column)
        if (RunningHere(kind))
            call(*Game(kind));
    for (K kind : kDirectInput)
        if (RunningHere(kind))
            call(*Game(kind));
}

void MiniGameSet::RouteMouseDown(int x, int y, int button, int clickCount) {
    Route({K::Scrabble, K::Jumble, K::Memento, K::Match3, K::Dice3D},
          [&](MiniGame& game) { game.MouseDown(x, y, button, clickCount); });
}

void MiniGameSet::RouteMouseUp(int x, int y, int button, int clickCount) {
    Route({K::Comp, K::Scrabble, K::Jumble, K::SplitWords, K::Memento, K::Match3, K::Dice3D},
          [&](MiniGame& game) { game.MouseUp(x, y, button, clickCount); });
}

void MiniGameSet::RouteMouseMove(int x, int y) {
    Route({K::Comp, K::Scrabble, K::SplitWords, K::Memento}, [&](MiniGame& game) { game.MouseMove(x, y); });
}

void MiniGameSet::RouteMouseDrag(int x, int y) {
    Route({K::Scrabble, K::Jumble, K::Match3}, [&](MiniGame& game) { game.MouseDrag(x, y); });
}

// Characters need no column: every game running here gets them, in kind order.
void MiniGameSet::RouteKeyChar(char c) {
    FlagScope routing(mRouting);
    for (int k = 0; k < kMiniGameCount; ++k)
        if (RunningHere(static_cast<K>(k)))
            Game(static_cast<K>(k))->KeyChar(c);
}

// No running test is made here, so a game's override is also called while the game is stopped.
void MiniGameSet::UpdateAfterScene(float step) {
    for (const auto& game : mGames)
        if (game) game->UpdateAfterScene(step);
}

bool MiniGameSet::SecondPointer(int x, int y, int& sx, int& sy) const {
    return RunningHere(K::Compare) && Game(K::Compare)->SecondPointer(x, y, sx, sy);
}

// Uses Running rather than RunningHere, so a game keeps the cursor even while another scene is
// current.
bool MiniGameSet::CursorHeld(bool withDice) const {
    for (int k = 0; k < kMiniGameCount; ++k) {
        const K kind = static_cast<K>(k);
        if (Running(kind) && (InfoOf(kind).mHoldsCursor || (withDice && kind == K::Dice3D)))
            return true;
    }
    return false;
}

void MiniGameSet::StopForSceneChange() {
    for (K kind : kSceneChangeStops)
        if (Running(kind))
            Game(kind)->Stop();
}

// Walks the same table as StopForSceneChange, so its answer is the game that call would stop
// first.
const MiniGame* MiniGameSet::RunningStoppedByChange() const {
    for (K kind : kSceneChangeStops)
        if (Running(kind))
            return Game(kind);
    return nullptr;
}

// Stopped games are told as well, since they may still hold something of the scene.
void MiniGameSet::ForgetScene(const Quest* scene) {
    for (auto& game : mGames)
        if (game)
            game->ForgetScene(scene);
}

} // namespace Vell
