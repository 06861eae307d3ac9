#pragma once
// A widget that plays a movie through the platform's movie-player control, windowless: the control renders into an
// off-screen image whenever it reports an invalid area, and the widget draws that image like any other. Mouse input
// goes to the control as window messages. Where no control exists the widget shows only its background and every
// movie behaves as one that ended at once, so its listener hears of the end on the next update.
#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"
#include "engine/platform/FlashControl.h"
#include "engine/widgets/FlashListener.h"
#include "engine/widgets/Widget.h"
#include <memory>
#include <string>

namespace Vell {

class Graphics;
class Image;
class MemoryImage;
class VellAppBase;
class WidgetManager;

class FlashWidget : public Widget {
public:
    enum PlayState { STATE_STOPPED = 0, STATE_PLAYING = 1, STATE_ENDED = 2 };

    FlashWidget(int id, FlashListener* listener);
    ~FlashWidget() override;

    // True when the movie was loaded and started, or waits for the last resume because the widget is paused.
    bool LoadMovie(const std::string& path);
    void PauseMovie();
    void ResumeMovie();
    void RestartMovie();

    virtual void DrawBackground(Graphics* g);

    void Update() override;
    // A movie steps on every update.
    int QuietUpdates() const override { return 0; }
    void Draw(Graphics* g) override;
    void DisplayChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    bool HasControl() const { return mControl != nullptr; }
    MemoryImage* GetOffscreen() const { return mOffscreen.get(); }

    int mPlayState = STATE_STOPPED;
    int mId;
    FlashListener* mFlashListener;
    int mPauseCount = 0;
    bool mPausedWhileInactive = false;
    Rect mDirtyRect;  // the area the control asked to repaint, in the parent's coordinates
    bool mNeedsRender = true;
    bool mControlCursorShown = false;
    bool mPauseWhileInactive = true;
    Image* mBackgroundImage = nullptr;
    Rect mBackgroundSrcRect;  // all of the image when its width or height is 0
    // Filled behind the movie when its alpha is not 0; red 254 with alpha 0 clears to transparent.
    Color mBackgroundColor = Color(0, 0, 0, 0);

private:
    // The control's calls into the host: repaint requests and the movie's commands.
    class ControlSite final : public FlashControlSite {
    public:
        explicit ControlSite(FlashWidget* owner) : mOwner(owner) {}
        void InvalidateRect(const FlashBounds* area) override;
        void InvalidateRgn() override;
        void OnFSCommand(const std::string& command, const std::string& arguments) override;

    private:
        FlashWidget* mOwner;
    };

    VellAppBase* App() const;
    WidgetManager* Manager() const;
    void CreateOffscreen();
    void SendMouse(std::uint32_t message, std::uintptr_t keys, int x, int y);
    void UpdateCursor();
    void Invalidate(const Rect& area);

    ControlSite mSite{this};
    std::unique_ptr<FlashControl> mControl;
    std::unique_ptr<MemoryImage> mOffscreen;
};

} // namespace Vell
