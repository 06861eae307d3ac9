#pragma once
// What the scene and mini-game targets share: a host that takes the script errors a target expects quietly and ends
// the run at any other, a reader of the input's bytes, pictures kept for the whole run, objects made with them, and
// one scene with every mini-game built that serves all inputs (making a scene costs far more than a run).
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MiniGame.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Vell::Fuzz {

// A script error whose text holds one of the expected parts is taken quietly; any other is a finding. Without
// expected parts every error is taken.
class QuietHost : public StandaloneQuestHost {
public:
    explicit QuietHost(std::vector<std::string> expected = {}) : mExpected(std::move(expected)) {
        mDebugMode = true;
        mEchoErrors = false;  // a line on the error stream for every expected error costs more than many inputs
    }
    int ShowBox(const std::string& text, const std::string&, unsigned) override {
        if (mExpected.empty())
            return 1;
        for (const std::string& part : mExpected)
            if (text.find(part) != std::string::npos)
                return 1;
        std::fprintf(stderr, "unexpected script error: %s\n", text.c_str());
        std::abort();
    }
    void LogLine(const std::string&) override {}

private:
    std::vector<std::string> mExpected;
};

// The input one byte at a time; 0 once it has run out.
struct Reader {
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
    int Next() { return mAt < mSize ? mData[mAt++] : 0; }
    bool More() const { return mAt < mSize; }
};

// A picture of one colour, one per size and colour for the whole run.
inline MemoryImage* Picture(int width, int height, uint32_t argb = 0) {
    static std::map<std::tuple<int, int, uint32_t>, std::unique_ptr<MemoryImage>> made;
    auto& image = made[{width, height, argb}];
    if (!image) {
        image = std::make_unique<MemoryImage>();
        image->Create(width, height);
        for (int i = 0; i < width * height; ++i)
            image->GetPixels()[i] = argb;
        image->MarkPixelsChanged();
    }
    return image.get();
}

// A new object of the scene showing the picture at (x, y), its box computed as an update would.
inline QuestObject& AddObject(Quest& quest, const std::string& name, Image* image, double x = 0, double y = 0) {
    quest.MakeObject(std::string(), name, false, false);
    QuestObject& o = quest.mObjects[static_cast<size_t>(quest.mObjectCount - 1)];
    o.SetImage(image);
    o.mX = x;
    o.mY = y;
    o.UpdateBounds();
    return o;
}

// A fixture scene's tables as set up once, put back after every input: making a scene and its fixture objects
// costs more than most inputs. Records that the input added are dropped by moving empty ones over them, so that what
// an input allocated is freed before it returns (libFuzzer runs an input again, with a leak check, whenever more was
// allocated than freed). The logic is retired, the scene's runtime state reset as a new scene's is, and the generator
// seeded alike.
class SceneSnapshot {
public:
    // Keeps the scene's tables and leaves the scene as every later Restore will, so that the first input starts
    // where the others do.
    void Take(Quest& q) {
        mObjects.assign(q.mObjects.begin(), q.mObjects.begin() + q.mObjectCount);
        mObjectMap = q.mObjectMap;
        mZBuf = q.mObjZBuf;
        mImages = q.mImageCount;
        mTimers = q.mTimerCount;
        mCounters.assign(q.mCounters.begin(), q.mCounters.begin() + q.mCounterCount);
        mCounterMap = q.mCounterMap;
        mStrings.assign(q.mStrings.begin(), q.mStrings.begin() + q.mStringCount);
        mStringMap = q.mStringMap;
        mLists.assign(q.mLists.begin(), q.mLists.begin() + q.mListCount);
        mListMap = q.mListMap;
        Restore(q);
    }

    void Restore(Quest& q) const {
        q.ResetScene();
        for (int i = mImages; i < q.mImageCount; ++i) q.mImages[size_t(i)] = QuestImage();
        q.mImageCount = mImages;
        const int objects = q.mObjectCount;
        PutBack(q.mObjects, q.mObjectCount, mObjects);
        for (int i = 0; i < objects; ++i) q.mObjects[size_t(i)].mIndex = i;
        q.mObjectMap = mObjectMap;
        q.mObjZBuf = mZBuf;
        PutBack(q.mCounters, q.mCounterCount, mCounters);
        q.mCounterMap = mCounterMap;
        PutBack(q.mStrings, q.mStringCount, mStrings);
        q.mStringMap = mStringMap;
        PutBack(q.mLists, q.mListCount, mLists);
        q.mListMap = mListMap;
        q.mTimerCount = mTimers;
        q.mTimerMap.clear();
        q.mReferenceCount = 0;
        q.mNotes.clear();
        q.mMessages.clear();
        q.mDelayed = {};
        q.mButtonPressed = {};
        q.mSudokuStopped = false;
        q.mMouseX = q.mMouseY = 0;
        SeedRandom(4357);  // the games draw from the process's generator: an input plays the same after any other
    }

private:
    template <typename Table, typename Record>
    static void PutBack(Table& table, int& count, const std::vector<Record>& saved) {
        for (size_t i = saved.size(); i < size_t(count); ++i) table[i] = Record();
        for (size_t i = 0; i < saved.size(); ++i) table[i] = saved[i];
        count = int(saved.size());
    }

    std::vector<QuestObject> mObjects;
    std::map<std::string, int> mObjectMap;
    std::array<QuestObject*, Quest::kMaxObjects> mZBuf{};
    int mImages = 0, mTimers = 0;
    std::vector<QuestCounter> mCounters;
    std::map<std::string, int> mCounterMap;
    std::vector<QuestString> mStrings;
    std::map<std::string, int> mStringMap;
    std::vector<QuestList> mLists;
    std::map<std::string, int> mListMap;
};

// One 800 x 600 scene with every mini-game, reached through it as a loaded scene reaches them.
class GameScene {
public:
    explicit GameScene(std::vector<std::string> expectedErrors) : mHost(WithRangeRefusals(std::move(expectedErrors))) {
        mGames.Build(BuiltInMiniGames(), nullptr, 800, 600);
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->Resize(0, 0, 800, 600);
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // The scene as a load leaves it (only the null object, no messages or notes), the generator seeded alike, so
    // that an input plays the same whatever ran before it. Run at the end of an input as well, it frees what the
    // input made (see SceneSnapshot).
    Quest& Reset() {
        Quest& q = *mQuest;
        q.ResetScene();
        for (int i = 1; i < q.mObjectCount; ++i) q.mObjects[size_t(i)].Reset(i);
        q.mObjectCount = 1;
        q.mObjectMap.clear();
        q.mObjectMap[q.mObjects[0].mName] = 0;
        q.mMessages.clear();
        q.mNotes.clear();
        q.mMiniGames = &mGames;
        mGames.mScene = &q;
        SeedRandom(4357);
        return q;
    }

    // A set-up value outside its range is refused with an error and the game goes on: hostile input meets that often.
    static std::vector<std::string> WithRangeRefusals(std::vector<std::string> expected) {
        expected.insert(expected.end(), {" must be at least ", " must be above "});
        return expected;
    }

    QuietHost mHost;
    MiniGameSet mGames;
    std::unique_ptr<Quest> mQuest;
};

// Up to 64 actions on a running widget game, read from the input while it lasts: a press, a drag, a move (when
// `withMoves`), a release, a run of updates or a draw. `point` turns the next two bytes into the pointer's position.
// Only the first draw of an input paints: a full screen costs more than all the other actions together, and one
// painting per input is what reaches the drawing code in every state the actions lead to.
inline void PlayPointerActions(Reader& in, Quest& quest, MiniGame& game, bool withMoves,
                               const std::function<std::pair<int, int>(int, int)>& point) {
    enum Action { Down, Drag, Move, Up, Updates, Draw };
    static const std::vector<Action> kWithMoves{Down, Drag, Move, Up, Updates, Draw};
    static const std::vector<Action> kWithoutMoves{Down, Drag, Up, Updates, Draw};
    const std::vector<Action>& actions = withMoves ? kWithMoves : kWithoutMoves;
    const int count = static_cast<int>(actions.size());
    static MemoryImage screen;
    if (screen.GetWidth() == 0) screen.Create(800, 600);
    Graphics g(&screen);
    bool drawn = false;
    for (int action = 0; action < 64 && in.More() && game.IsRunning(); ++action) {
        const int op = in.Next();
        const int a = in.Next(), b = in.Next();
        const auto [x, y] = point(a, b);
        switch (actions[static_cast<size_t>(op % count)]) {
        case Down: quest.MouseDown(x, y, 0, 1); break;
        case Drag: quest.MouseDrag(x, y); break;
        case Move: quest.MouseMove(x, y); break;
        case Up: quest.MouseUp(x, y, 0, 1); break;
        case Updates:
            for (int n = 0; n <= op / count % 16; ++n) game.UpdateF(1.0f);
            quest.mMessages.clear();
            break;
        case Draw:
            if (!drawn) game.DrawForScene(&g);
            drawn = true;
            break;
        }
    }
    if (game.IsRunning()) game.Stop();
}

} // namespace Vell::Fuzz
