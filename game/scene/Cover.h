#pragma once
// The full-screen fade overlay: a black picture whose level the script moves from clear (0) to black (255) or back,
// by a speed added each update; it tells the current scene "covered" or "uncovered" when it arrives.
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/Widget.h"
#include <memory>

namespace Vell {

class GameApp;
class Quest;

class Cover : public Widget {
public:
    explicit Cover(GameApp* app = nullptr) : mApp(app) {}

    void UpdateF(float step) override;
    int QuietUpdates() const override { return mSpeed != 0 ? 0 : kQuietForever; }
    void Draw(Graphics* g) override;
    // The loupe game follows the pointer under the overlay; the overlay takes no input of its own.
    void MouseMove(int x, int y) override;

    GameApp* mApp = nullptr;
    Quest* mScene = nullptr;  // without application: the scene told of an arrival
    float mLevel = 0;  // 0 clear .. 255 black
    float mSpeed = 0;  // added to the level on every update
    bool mReport = false;
    std::unique_ptr<MemoryImage> mImage;  // the full-screen picture the script draws the scene into; made on first use

private:
    void Report(const char* name);
};

} // namespace Vell
