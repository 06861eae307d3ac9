#pragma once
// The screen the game draws every frame on: a display in a window on a desktop of the given depth, with nothing
// presented, whose screen image is bound to the draw surface and marked opaque as the game's is. Benchmarks of game
// frames draw here rather than into a plain memory image, whose blits take other paths.
#include <cstdlib>
#include <memory>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageHost.h"

namespace VellBench {

class GameScreenHost : public Vell::StandaloneImageHost {
public:
    const Vell::NativeDisplay* GetNativeDisplay() const override { return mShown ? mShown : &mDisplay; }
    const Vell::NativeDisplay* mShown = nullptr;
};

struct GameScreen {
    GameScreenHost host;
    Vell::DisplayHost app;
    std::unique_ptr<Vell::DDInterface> display;

    explicit GameScreen(int depth = 32, int width = 800, int height = 600) {
        Vell::SurfaceMachine::Get().Reset();
        Vell::SurfaceMachine::Get().SetDesktop({1024, 768, depth});
        Vell::ImageHost::SetCurrent(&host);
        app.mWidth = width;
        app.mHeight = height;
        app.mImageHost = &host;
        display = std::make_unique<Vell::DDInterface>(&app);
        display->SetPresenter(Vell::CreateNullSurfacePresenter());
        host.mShown = display.get();
        if (display->Init(nullptr, true) != Vell::RESULT_OK) std::abort();
    }
    ~GameScreen() {
        display.reset();
        Vell::ImageHost::SetCurrent(nullptr);
    }
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    Vell::DDImage* Screen() { return display->GetScreenImage(); }
    // A picture as the game loads one: an image of the display.
    std::unique_ptr<Vell::DDImage> NewImage() { return std::make_unique<Vell::DDImage>(display.get()); }
};

} // namespace VellBench
