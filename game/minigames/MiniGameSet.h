#pragma once
// The eighteen widget mini-games of the application, made once in the building order and kept for the whole run,
// and the scene's side of them: where the scene draws them, how it hands them its mouse events, which of them keep
// the cursor, and stopping them on a scene change. MiniGame.h tells the rules the games follow.
//
// Games are made by a factory keyed by kind. Each game adds one line to RegisterWidgetGames (MiniGameKinds.cpp); a
// kind without a line is simply absent: its slot stays empty, and script commands that reach it take the script's
// error path.
//
// The set serves a game application (the current scene is the application's, the cursor is the application's) or,
// in tools and tests, a single scene given to it (mScene; the cursor kind is only recorded).
#include "game/minigames/MiniGame.h"

#include <array>
#include <functional>
#include <memory>

namespace Vell {

class Graphics;
class WidgetManager;

using MiniGameMaker = std::function<MiniGame*(MiniGameSet&)>;

class MiniGameFactory {
public:
    void Add(MiniGameKind kind, MiniGameMaker maker) { mMakers[static_cast<size_t>(kind)] = std::move(maker); }
    bool Has(MiniGameKind kind) const { return static_cast<bool>(mMakers[static_cast<size_t>(kind)]); }
    MiniGame* Make(MiniGameKind kind, MiniGameSet& set) const;

private:
    std::array<MiniGameMaker, kMiniGameCount> mMakers;
};

// The program's games, filled by RegisterWidgetGames.
MiniGameFactory BuiltInMiniGames();
void RegisterWidgetGames(MiniGameFactory& factory);

class MiniGameSet {
public:
    explicit MiniGameSet(GameApp* app = nullptr) : mApp(app) {}
    ~MiniGameSet();
    MiniGameSet(const MiniGameSet&) = delete;
    MiniGameSet& operator=(const MiniGameSet&) = delete;

    // Makes every game the factory has, in the building order: each sized to the logical screen, hidden, and added
    // to the manager (when one is given), so that the games come before the scenes in the widget order.
    void Build(const MiniGameFactory& factory, WidgetManager* manager, int width, int height);
    // Takes the games out of the manager and deletes them.
    void Clear();

    MiniGame* Game(MiniGameKind kind) const { return mGames[static_cast<size_t>(kind)].get(); }
    template <typename T> T* Get(MiniGameKind kind) const { return dynamic_cast<T*>(Game(kind)); }
    bool Running(MiniGameKind kind) const {
        const MiniGame* game = Game(kind);
        return game && game->IsRunning();
    }
    // Running, and in its own scene while that scene is current: the games the current scene draws and hands its
    // events to (MiniGame.h).
    bool RunningHere(MiniGameKind kind) const {
        const MiniGame* game = Game(kind);
        return game && game->IsRunning() && game->InItsScene();
    }
    bool AnyRunning() const {
        for (const auto& game : mGames)
            if (game && game->IsRunning()) return true;
        return false;
    }

    // ----- what the games use
    Quest* CurrentScene() const;
    // Gives the application the kind ShownCursorKind makes of the one a game asks for.
    void SetCursorKind(int kind);
    // Kind 11 is the games' own cursor, which the application shows only as its picture (custom cursors on and a
    // picture for that kind); otherwise the application would hide the pointer, so the player gets the plain one.
    int ShownCursorKind(int kind) const;
    bool IsMuted() const;

    // ----- the scene's side
    void DrawUnderObjects(Graphics* g);
    // The game drawn at a placeholder of that SceneObjectKind (the die whether running or not).
    void DrawAtPlaceholder(Graphics* g, int sceneObjectKind);
    void DrawOverScene(Graphics* g);
    void RouteMouseDown(int x, int y, int button, int clickCount);
    void RouteMouseUp(int x, int y, int button, int clickCount);
    void RouteMouseMove(int x, int y);
    void RouteMouseDrag(int x, int y);
    void RouteKeyChar(char c);
    // The games' steps that follow the scene's own update of the frame.
    void UpdateAfterScene(float step);
    // The running compare game's second pointer for a point; false while it does not run.
    bool SecondPointer(int x, int y, int& sx, int& sy) const;
    // True while a game runs that keeps the cursor shape to itself (the die too when withDice).
    bool CursorHeld(bool withDice) const;
    // Stops every running game except the loupe and the die, in the fixed order of a scene change.
    void StopForSceneChange();
    // The first running game that a scene change would stop; null when none runs.
    const MiniGame* RunningStoppedByChange() const;
    // The scene is being discarded (reset or deleted): every game lets go of what it kept of it.
    void ForgetScene(const Quest* scene);

    GameApp* mApp = nullptr;
    Quest* mScene = nullptr;  // without application: the scene the games work on
    int mCursorKind = -1;     // without application: the last cursor kind asked for
    bool mMuted = false;      // without application
    bool mRouting = false;    // an event the scene routes is being handed to the games

private:
    template <typename Call> void Route(std::initializer_list<MiniGameKind> column, Call call);

    std::array<std::unique_ptr<MiniGame>, kMiniGameCount> mGames;
    WidgetManager* mManager = nullptr;
};

} // namespace Vell
