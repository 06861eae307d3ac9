// The application shell on its own: starts the application, opens the 800 x 600 window, runs the fixed-step loop and
// draws a small scene into the display's screen image. Arrow keys move the box, typed characters
// recolour it, clicks leave marks (left: blue, right: red, double clicks bigger), the wheel resizes the box, Escape
// quits. With --frames N it stops by itself after N drawn frames (used for screenshots and smoke runs).
//
// Demo runs: the application's own options -record and -play (with -demofile=PATH) record a run and play it back.
// --script feeds a fixed list of input messages through the window at fixed updates (never during playback, where
// the recorded input arrives instead); --updates N ends the run with update N, showing its frame, which --png OUT
// saves; --speed F runs the updates F times as fast. A recording and its playback end on the same frame, whatever the
// speed of each, and a playback that leaves the recording's path exits with status 1.
#include "engine/app/VellAppBase.h"
#include "engine/graphics/Color.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/Rect.h"
#include "engine/foundation/Buffer.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/platform/PlatformWindow.h"
#include <filesystem>
#include <string>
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
    // The colour the box starts with, taken from the example's data file.
    void SetBoxColor(const Color& color) { mBoxColor = color; }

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
        // The shared generator: a replay draws the same sizes only from the recorded seed.
        mMarks.push_back({x, y, (twice ? 24 : 12) + RandomInt(8), right ? Color(230, 60, 60) : Color(60, 120, 255)});
        if (mMarks.size() > 200) mMarks.erase(mMarks.begin());
    }

    void MouseWheel(int delta) override { mBoxSize = std::clamp(mBoxSize + delta * 8, 16, 200); }

    void KeyDown(int key) override {
        WidgetManager::KeyDown(key);
        if (key == VK_ESCAPE && gAppBase) gAppBase->StopApplication();
    }

    void KeyChar(char c) override {
        const auto v = static_cast<unsigned char>(c);
        mBoxColor = Color((v * 53) & 255, (v * 97) & 255, RandomInt(256));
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

struct DemoOptions {
    int mFrames = 0;
    int mUpdates = 0;
    double mSpeed = 1.0;
    bool mScript = false;
    std::string mPng;
};

// The scripted input: what the window receives after which update.
struct ScriptStep {
    int mUpdate;
    std::uint32_t mMessage;
    std::uintptr_t mWParam;
    int mX, mY;
};
constexpr ScriptStep kScript[] = {
    {10, WM_MOUSEMOVE, 0, 100, 120},     {12, WM_LBUTTONDOWN, 0, 100, 120}, {13, WM_LBUTTONUP, 0, 100, 120},
    {20, WM_KEYDOWN, VK_RIGHT, 0, 0},    {60, WM_KEYUP, VK_RIGHT, 0, 0},    {70, WM_CHAR, 'x', 0, 0},
    {80, WM_MOUSEMOVE, 0, 420, 310},     {81, WM_RBUTTONDOWN, 0, 420, 310}, {82, WM_RBUTTONUP, 0, 420, 310},
    {90, WM_MOUSEMOVE, 0, 440, 300},     {91, WM_LBUTTONDOWN, 0, 440, 300}, {92, WM_LBUTTONUP, 0, 440, 300},
    {93, WM_LBUTTONDBLCLK, 0, 440, 300}, {94, WM_LBUTTONUP, 0, 440, 300},   {100, WM_MOUSEWHEEL, 0, 0, 2},
    {110, WM_KEYDOWN, VK_DOWN, 0, 0},    {140, WM_KEYUP, VK_DOWN, 0, 0},    {150, WM_CHAR, 'q', 0, 0},
    {160, WM_MOUSEMOVE, 0, 650, 90},
};

class DemoApp final : public VellAppBase {
public:
    explicit DemoApp(const DemoOptions& options) : mFrameLimit(options.mFrames), mOptions(options) {
        mProductName = "AppDemo";
        mCompanyName = "Vell";
        mTitle = "Vell application demo";
        mRegKey = "Vell\\AppDemo";
        mWidth = kWidth;
        mHeight = kHeight;
        mOnlyAllowOneCopy = false;
        if (options.mSpeed > 0) mSpeedFactor = options.mSpeed;
    }

    void PreWindowHook() override { SetWidgetManager(std::make_unique<DemoScene>(this)); }

    void UpdateFrame() override {
        if (Finished()) return;
        VellAppBase::UpdateFrame();
        if (mUpdateCount == 1) TakeBoxColorFromData();
        if (mOptions.mScript && !DemoPlaying()) PostScriptedInput();
        if (Finished()) EndWithThisUpdate();
    }

    bool DrawDirtyStuff() override {
        const bool drew = VellAppBase::DrawDirtyStuff();
        if (mFrameLimit > 0 && mDrawCount >= mFrameLimit) StopApplication();
        return drew;
    }

private:
    bool Finished() const { return mOptions.mUpdates > 0 && mUpdateCount >= mOptions.mUpdates; }

    // The last frame is shown and the run ends inside its update. Ending at the loop's next frame instead left a
    // timing-dependent number of passes in between, and a playback that made one more pass met the recording's
    // closing settings writes before it had closed.
    void EndWithThisUpdate() {
        mWidgetManager->MarkAllDirty();
        mWidgetManager->DrawScreen();
        Redraw();
        if (!mOptions.mPng.empty() && !(mDisplay && mDisplay->WriteScreenshot(mOptions.mPng)))
            std::fprintf(stderr, "app_demo: could not write %s\n", mOptions.mPng.c_str());
        StopApplication();
    }

    // A file read passes through the demo: the playback sees the recorded content, not the file.
    void TakeBoxColorFromData() {
        Buffer data;
        if (!ReadBufferFromFile(std::string(VELL_EXAMPLES_DATA_DIR) + "/app_demo.txt", data)) return;
        unsigned sum = 0;
        for (int i = 0; i < data.GetByteSize(); ++i) sum = sum * 31 + data.GetData()[i];
        static_cast<DemoScene*>(mWidgetManager.get())->SetBoxColor(Color(sum & 255, (sum >> 8) & 255, 40));
    }

    void PostScriptedInput() {
        if (!mWindow) return;
        for (const ScriptStep& step : kScript) {
            if (step.mUpdate != mUpdateCount) continue;
            std::intptr_t lParam = MakeLParam(step.mX, step.mY);
            std::uintptr_t wParam = step.mWParam;
            if (step.mMessage == WM_MOUSEWHEEL) {
                wParam = static_cast<std::uintptr_t>(MakeLParam(0, step.mY * WHEEL_DELTA) & 0xFFFFFFFF);
                lParam = 0;
            }
            mWindow->PostMessage(WindowMessage{mWindow->GetHandle(), step.mMessage, wParam, lParam});
        }
    }

    int mFrameLimit;
    DemoOptions mOptions;
};

} // namespace

int main(int argc, char** argv) {
    DemoOptions options;
    std::vector<const char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) options.mFrames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--updates") == 0 && i + 1 < argc) options.mUpdates = std::atoi(argv[++i]);
        // The application moves to its own folder as it starts: the picture goes where the user stands.
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) options.mPng = std::filesystem::absolute(argv[++i]).string();
        else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) options.mSpeed = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--script") == 0) options.mScript = true;
        else args.push_back(argv[i]);
    }
    auto app = std::make_unique<DemoApp>(options);
    app->SetCommandLine(static_cast<int>(args.size()), args.data());
    app->InitializeApplication();
    app->RunApplication();
    // A playback that left the recording's path has failed, whatever else happened.
    const std::string failure = app->GetDemoFailure();
    if (!failure.empty()) std::fprintf(stderr, "app_demo: %s\n", failure.c_str());
    const bool diverged = !failure.empty();
    app.reset();
    return diverged ? 1 : 0;
}
