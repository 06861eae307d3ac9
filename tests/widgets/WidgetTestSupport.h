#pragma once
// Shared doubles for the widget tests: a fixed-advance font that draws each character as a solid box, a widget that
// records what reaches it, and a manager on an 800 x 600 game area with a screen image to probe.
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"
#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace VellTest {

using namespace Vell;

// Every printable character is mAdvance pixels wide; control characters have no width. A character is drawn as a
// box (advance - 1) x ascent standing on the baseline; blanks draw nothing.
class TestFont : public Font {
public:
    int mAdvance;

    explicit TestFont(int advance = 6, int ascent = 8, int height = 10) : mAdvance(advance) {
        mAscent = ascent;
        mHeight = height;
    }
    int StringWidth(const std::string& text) override {
        int width = 0;
        for (char c : text) width += static_cast<unsigned char>(c) >= 32 ? mAdvance : 0;
        return width;
    }
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override {
        const int left = static_cast<int>(static_cast<float>(x) + g->mTransX);
        const int baseline = static_cast<int>(static_cast<float>(y) + g->mTransY);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (static_cast<unsigned char>(text[i]) <= 32) continue;
            const Rect box = Rect(left + static_cast<int>(i) * mAdvance, baseline - mAscent, mAdvance - 1, mAscent)
                                 .Intersection(clip);
            if (!box.IsEmpty()) g->mDestImage->FillRect(box, color, g->mDrawMode);
        }
    }
    Font* Duplicate() override { return new TestFont(*this); }
};

// Records the calls that reach it, as short strings.
class RecordingWidget : public Widget {
public:
    std::vector<std::string>* mLog;
    std::string mName;
    Color mFill{255, 0, 0};
    int mDraws = 0;
    int mUpdates = 0;
    std::function<void()> mOnUpdate;
    std::function<void()> mOnRemoved;  // as a listener told of the removal would react

    RecordingWidget(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}

    void Add(const std::string& what) {
        if (mLog) mLog->push_back(mName + ":" + what);
    }
    void Update() override {
        Widget::Update();
        ++mUpdates;
        Add("update");
        if (mOnUpdate) mOnUpdate();
    }
    void RemovedFromManager(WidgetManager* manager) override {
        Widget::RemovedFromManager(manager);
        if (mOnRemoved) mOnRemoved();
    }
    void Draw(Graphics* g) override {
        ++mDraws;
        g->SetColor(mFill);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    void MouseEnter() override { Add("enter"); }
    void MouseLeave() override { Add("leave"); }
    void MouseMove(int x, int y) override { Add("move " + std::to_string(x) + "," + std::to_string(y)); }
    void MouseDown(int x, int y, int button, int count) override {
        Add("down " + std::to_string(x) + "," + std::to_string(y) + " b" + std::to_string(button) + " c" +
            std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override {
        Add("up " + std::to_string(x) + "," + std::to_string(y) + " b" + std::to_string(button) + " c" +
            std::to_string(count));
    }
    void MouseDrag(int x, int y) override { Add("drag " + std::to_string(x) + "," + std::to_string(y)); }
    void GotFocus() override {
        Widget::GotFocus();
        Add("focus");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Add("unfocus");
    }
    void KeyDown(int key) override {
        Add("keydown " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Add("keyup " + std::to_string(key)); }
    void KeyChar(char c) override { Add(std::string("char ") + c); }
};

class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ImageHost::SetCurrent(&mHost);
        mManager = std::make_unique<WidgetManager>(nullptr);
        mManager->Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        mScreen = std::make_unique<MemoryImage>();
        mScreen->Create(800, 600);
        mManager->SetScreenImage(mScreen.get());
    }
    void TearDown() override {
        mManager.reset();
        mOwned.clear();
        mScreen.reset();
        ImageHost::SetCurrent(nullptr);
    }

    RecordingWidget* Make(const std::string& name, int x, int y, int w, int h, int z = 0) {
        auto widget = std::make_unique<RecordingWidget>(&mLog, name);
        widget->Resize(x, y, w, h);
        widget->mZOrder = z;
        mOwned.push_back(std::move(widget));
        return static_cast<RecordingWidget*>(mOwned.back().get());
    }
    RecordingWidget* AddTop(const std::string& name, int x, int y, int w, int h, int z = 0) {
        RecordingWidget* widget = Make(name, x, y, w, h, z);
        mManager->AddWidget(widget);
        return widget;
    }
    uint32_t Pixel(int x, int y) { return mScreen->GetPixels()[y * mScreen->GetWidth() + x] & 0xFFFFFF; }
    // Everything drawn once and the screen cleared, so that a probe sees only the next frame's drawing.
    void SettleAndClear() {
        mManager->DrawScreen();
        mScreen->ClearRect(Rect(0, 0, 800, 600));
    }
    std::vector<std::string> TakeLog() { return std::exchange(mLog, {}); }

    StandaloneImageHost mHost;
    std::vector<std::string> mLog;
    std::unique_ptr<WidgetManager> mManager;
    std::unique_ptr<MemoryImage> mScreen;
    std::vector<std::unique_ptr<Widget>> mOwned;
};

} // namespace VellTest
