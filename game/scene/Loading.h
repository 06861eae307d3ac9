#pragma once
// The splash screen: shows "images/splash" while the music loads, and once loading is complete and a minimum time
// has passed (or the player clicks) fades to black and starts the entry scene.
#include "engine/widgets/Widget.h"
#include <memory>

namespace Vell {

class GameApp;
class MemoryImage;

class Loading : public Widget {
public:
    static constexpr int kReady = 100;   // the loading-completed hook has run
    static constexpr int kFading = 101;  // the fade has started

    explicit Loading(GameApp* app);
    ~Loading() override;

    void UpdateF(float step) override;
    int QuietUpdates() const override;
    void Draw(Graphics* g) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    // Marks the game loaded and opens the entry scene in the first slot of the stack.
    void StartGame();

    GameApp* mApp = nullptr;
    std::unique_ptr<MemoryImage> mSplash;  // null when the file is missing
    double mFadeRemaining = 0;
    int mProgress = 0;
    int mFadeDuration = 100;
    int mMinimumTime = 500;
    float mElapsed = 0;
    bool mShown = false; // drawn at least once
    bool mStarted = false;

private:
    void BeginFade();
    void Finish();
};

} // namespace Vell
