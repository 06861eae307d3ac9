#pragma once
// The full-screen fade overlay: a black picture whose level the script moves from clear (0) to black (255) or back,
// by a speed added each update; it tells the current scene "covered" or "uncovered" when it arrives.
#include "engine/widgets/Widget.h"

namespace Vell {

class GameApp;

class Cover : public Widget {
public:
    explicit Cover(GameApp* app = nullptr) : mApp(app) {}

    void UpdateF(float step) override;
    void Draw(Graphics* g) override;
    // The loupe game follows the pointer under the overlay; the overlay takes no input of its own.
    void MouseMove(int x, int y) override;

    GameApp* mApp = nullptr;
    float mLevel = 0;  // 0 clear .. 255 black
    float mSpeed = 0;  // added to the level on every update
    bool mReport = false;

private:
    void Report(const char* name);
};

} // namespace Vell
