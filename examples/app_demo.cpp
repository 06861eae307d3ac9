// The application shell on its own: starts the application, opens the 800 x 600 window, runs the fixed-step loop and
// draws a small scene into the display's screen image. Arrow keys move the box, typed characters
// recolour it, clicks leave marks (left: blue, right: red, double clicks bigger), the wheel resizes the box, Escape
// quits. With --frames N it stops by itself after N drawn frames (used for screenshots and smoke runs).
#include "engine/app/VellAppBase.h"
#include "engine/graphics/Color.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/Rect.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Vell;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Mark {
    int mX, mY, mSize;
    Color mColor;
};

class DemoScene final : public WidgetManager {
public:
    explicit DemoScene(VellAppBase* app) : WidgetManager(app) {}
    void SetScreenImage(Image* image) override { mScreen = image; }

    bool UpdateFrame() override {
        ++mTicks;
        const int speed = 4;
        if (mKeyDown[VK_LEFT]) mBoxX -= speed;
        if (mKeyDown[VK_RIGHT]) mBoxX += speed;
        if (mKeyDown[VK_UP]) mBoxY -= speed;
        if (mKeyDown[VK_DOWN]) mBoxY += speed;
        mBoxX = std::clamp(mBoxX, 0, kWidth - mBoxSize);
        mBoxY = std::clamp(mBoxY, 0, kHeight - mBoxSize);
        mDirty = true;  // the sweeping line moves every update
        return true;
    }

    bool DrawScreen() override {
        if (!mDirty || mScreen == nullptr) return false;
        mDirty = false;
        // The display's screen image draws on its surface while that is locked.
        auto* surfaceImage = dynamic_cast<DDImage*>(mScreen);
        const bool locked = surfaceImage != nullptr && surfaceImage->Lock();
        for (int band = 0; band < kHeight; band += 20)
            mScreen->FillRect(Rect(0, band, kWidth, 20), Color(20, 30 + band / 8, 60 + band / 6), 0);
        const int sweep = (mTicks * 3) % kWidth;
        mScreen->DrawLineAA(sweep, 0, kWidth - sweep, kHeight - 1, Color(255, 255, 255, 90), 0);
        for (const Mark& mark : mMarks)
            mScreen->FillRect(Rect(mark.mX - mark.mSize / 2, mark.mY - mark.mSize / 2, mark.mSize, mark.mSize),
                              mark.mColor, 0);
        mScreen->FillRect(Rect(mBoxX, mBoxY, mBoxSize, mBoxSize), mBoxColor, 0);
        mScreen->DrawRect(Rect(mBoxX, mBoxY, mBoxSize, mBoxSize), Color(255, 255, 255), 0);
        // A cross where the pointer is.
        mScreen->FillRect(Rect(mLastMouseX - 6, mLastMouseY, 13, 1), Color(255, 255, 0), 0);
        mScreen->FillRect(Rect(mLastMouseX, mLastMouseY - 6, 1, 13), Color(255, 255, 0), 0);
        if (locked) surfaceImage->Unlock();
        return true;
    }

    void MouseDown(int x, int y, int clickCode) override {
        WidgetManager::MouseDown(x, y, clickCode);
        const bool right = clickCode < 0;
        const bool twice = clickCode == 2 || clickCode == -2;
        mMarks.push_back({x, y, twice ? 24 : 12, right ? Color(230, 60, 60) : Color(60, 120, 255)});
        if (mMarks.size() > 200) mMarks.erase(mMarks.begin());
    }

    void MouseWheel(int delta) override { mBoxSize = std::clamp(mBoxSize + delta * 8, 16, 200); }

    void KeyDown(int key) override {
        WidgetManager::KeyDown(key);
        if (key == VK_ESCAPE && gAppBase) gAppBase->StopApplication();
    }

    void KeyChar(char c) override {
        const auto v = static_cast<unsigned char>(c);
        mBoxColor = Color((v * 53) & 255, (v * 97) & 255, (v * 151) & 255);
    }

    void MarkAllDirty() override { mDirty = true; }

private:
    Image* mScreen = nullptr;
    int mTicks = 0;
    int mBoxX = 360, mBoxY = 260, mBoxSize = 80;
    Color mBoxColor = Color(240, 180, 40);
    bool mDirty = true;
    std::vector<Mark> mMarks;
};

class DemoApp final : public VellAppBase {
public:
    explicit DemoApp(int frameLimit) : mFrameLimit(frameLimit) {
        mProductName = "AppDemo";
        mCompanyName = "Vell";
        mTitle = "Vell application demo";
        mRegKey = "Vell\\AppDemo";
        mWidth = kWidth;
        mHeight = kHeight;
        mOnlyAllowOneCopy = false;
    }

    void PreWindowHook() override { SetWidgetManager(std::make_unique<DemoScene>(this)); }

    bool DrawDirtyStuff() override {
        const bool drew = VellAppBase::DrawDirtyStuff();
        if (mFrameLimit > 0 && mDrawCount >= mFrameLimit) StopApplication();
        return drew;
    }

private:
    int mFrameLimit;
};

} // namespace

int main(int argc, char** argv) {
    int frames = 0;
    std::vector<const char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
        else args.push_back(argv[i]);
    }
    auto app = std::make_unique<DemoApp>(frames);
    app->SetCommandLine(static_cast<int>(args.size()), args.data());
    app->InitializeApplication();
    app->RunApplication();
    app.reset();
    return 0;
}
