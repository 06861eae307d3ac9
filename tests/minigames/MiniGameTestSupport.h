#pragma once
// Stand-ins for the games of the mini-game tests: a logic whose Init and step run what the test gives them, and a
// widget game that notes every call it gets into a shared log and paints a plain box in its own colour.
#include "engine/graphics/Graphics.h"
#include "game/minigames/MgLogicBase.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/scene/SceneFixture.h"
#include "tests/ScriptBox.h"

#include <functional>
#include <string>
#include <vector>

namespace Vell::Test {

class FakeLogic : public c_MgLogicBase {
public:
    static inline int sDeleted = 0;
    static inline c_MgLogicBase* sCurrent = nullptr;  // a process-wide instance pointer, as some kinds keep
    static inline std::function<void(FakeLogic&)> sOnInit;

    void Init() override {
        ++mInits;
        if (sOnInit)
            sOnInit(*this);
    }
    void DoUpdateF(float step) override {
        mSteps.push_back(step);
        if (mOnStep)
            mOnStep(*this);
        mAfterStep = mSteps.size();  // touches the object after the step's statements have run
    }
    ~FakeLogic() override { ++sDeleted; }

    int mInits = 0;
    std::vector<float> mSteps;
    size_t mAfterStep = 0;
    std::function<void(FakeLogic&)> mOnStep;
};

// Registers the stand-in under "fake" (and "fake2") for the length of a test.
class FakeLogicKinds {
public:
    FakeLogicKinds() {
        LogicKinds().Add("fake", [] { return new FakeLogic; });
        LogicKinds().Add("fake2", [] { return new FakeLogic; });
        FakeLogic::sDeleted = 0;
        FakeLogic::sCurrent = nullptr;
        FakeLogic::sOnInit = nullptr;
    }
    ~FakeLogicKinds() {
        LogicKinds().Remove("fake");
        LogicKinds().Remove("fake2");
        FakeLogic::sOnInit = nullptr;
    }
};

// The box text without the script box's place and closing question.
inline std::string BoxText(const std::string& text) { return VellTest::ScriptBoxMessage(text); }

class FakeGame : public MiniGame {
public:
    FakeGame(MiniGameSet& set, MiniGameKind kind, std::vector<std::string>& log, uint32_t colour, Rect box)
        : MiniGame(set, kind), mLog(log), mColour(colour), mBox(box) {}

    std::string Name() const { return Info().mClassName; }
    void Start() override {
        // Notes whether the game's placeholder object exists when its start runs.
        const Quest* scene = CurrentScene();
        const char* placeholder = Info().mPlaceholderName;
        const bool made = scene && placeholder && scene->mObjectMap.count(placeholder) != 0;
        mLog.push_back(Name() + ".start" + (made ? " after placeholder" : ""));
        MiniGame::Start();
    }
    void Stop() override {
        mLog.push_back(Name() + ".stop");
        MiniGame::Stop();
    }
    void MouseDown(int x, int y, int, int) override {
        mLog.push_back(Name() + ".down " + std::to_string(x) + "," + std::to_string(y));
        if (mPassOn)
            PassMouseDownToScene(x, y, 0, 1);
    }
    void MouseUp(int x, int y, int, int) override {
        mLog.push_back(Name() + ".up " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseMove(int x, int y) override {
        mLog.push_back(Name() + ".move " + std::to_string(x) + "," + std::to_string(y));
        if (mPassOn)
            PassMouseMoveToScene(x, y);
    }
    void MouseDrag(int x, int y) override {
        mLog.push_back(Name() + ".drag " + std::to_string(x) + "," + std::to_string(y));
    }
    void KeyChar(char c) override { mLog.push_back(Name() + ".key " + std::string(1, c)); }
    bool SecondPointer(int x, int y, int& sx, int& sy) const override {
        if (mKind != MiniGameKind::Compare)
            return false;
        sx = x + 400;
        sy = y;
        return true;
    }

    int mSteps = 0;
    bool mPassOn = false;
    std::function<void(Graphics*)> mPaintOver;

protected:
    void StepF(float) override { ++mSteps; }
    void Paint(Graphics* g) override {
        mLog.push_back(Name() + ".paint");
        g->SetColor(Color(static_cast<int>((mColour >> 16) & 0xFF), static_cast<int>((mColour >> 8) & 0xFF),
                          static_cast<int>(mColour & 0xFF)));
        g->FillRectR(mBox);
    }
    void PaintOver(Graphics* g) override {
        mLog.push_back(Name() + ".over");
        if (mPaintOver)
            mPaintOver(g);
    }

private:
    std::vector<std::string>& mLog;
    uint32_t mColour;
    Rect mBox;
};

// A factory of stand-ins for the given kinds (all eighteen when none are given); each maker notes its call.
inline MiniGameFactory FakeFactory(std::vector<std::string>& log, std::vector<MiniGameKind> kinds = {}) {
    if (kinds.empty())
        for (int k = 0; k < kMiniGameCount; ++k)
            kinds.push_back(static_cast<MiniGameKind>(k));
    MiniGameFactory factory;
    for (MiniGameKind kind : kinds) {
        const int k = static_cast<int>(kind);
        const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(40 + 11 * k) << 16) |
                                (static_cast<uint32_t>(200 - 9 * k) << 8) | static_cast<uint32_t>(60 + 7 * k);
        factory.Add(kind, [&log, kind, colour, k](MiniGameSet& set) {
            log.push_back(std::string("make ") + InfoOf(kind).mClassName);
            return new FakeGame(set, kind, log, colour, Rect(10 + 40 * k, 10, 30, 30));
        });
    }
    return factory;
}

// A scene with the built-in games set up on it as the game shell sets them up. Fresh() puts a new empty scene in
// place of the current one; the running games are stopped first, since they bind to its objects.
class BuiltInGamesFixture : public SceneFixture {
public:
    BuiltInGamesFixture() {
        mSet.mScene = mQuest.get();
        mQuest->mMiniGames = &mSet;
        mSet.Build(BuiltInMiniGames(), nullptr, 800, 600);
    }
    ~BuiltInGamesFixture() {
        StopRunningGames();
        mQuest->ResetScene();
        mQuest->mMiniGames = nullptr;
        mSet.Clear();
    }

    void StopRunningGames() {
        for (int k = 0; k < kMiniGameCount; ++k)
            if (mSet.Running(static_cast<MiniGameKind>(k))) mSet.Game(static_cast<MiniGameKind>(k))->Stop();
    }
    void Fresh() {
        StopRunningGames();
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->mConfig = &mConfig;
        mQuest->Resize(0, 0, 800, 600);
        mQuest->ResetScene();
        mQuest->mMiniGames = &mSet;
        mHost.mQuest = mQuest.get();
        mSet.mScene = mQuest.get();
        mHost.mBoxes.clear();
    }

    MiniGameSet mSet;
};

} // namespace Vell::Test
