// The puzzle room of the demo game played by the real game program from its first table to the last: the queens,
// pairs and invert board, the switch sequence, the sudoku (a wrong number first, marked, then the right ones) and the
// firefly paths. The player reads each puzzle's state from its logic, as a player reads the screen, clicks through
// SDL's queue while a demo is recorded, and the demo is replayed to the same end.
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MgFireFly.h"
#include "game/minigames/MgLogicButtons.h"
#include "game/minigames/MgLogicSudoku.h"
#include "game/minigames/MgLogicTank3.h"
#include "tests/demo/DemoPlaySupport.h"

using namespace DemoPlay;

namespace {

template <typename T> T* LogicOf(Player& p) { return p.Scene() ? dynamic_cast<T*>(p.Scene()->mLogicGame) : nullptr; }

// The firefly's glow (28 by 28) flies along the trail the large path shows: under its middle, or within a few pixels,
// the trail's picture is drawn.
void ExpectGlowOnItsTrail(Player& p) {
    Quest* scene = p.Scene();
    ASSERT_NE(scene, nullptr);
    const int fly = scene->FindObjectQuiet("_W2_FL"), path = scene->FindObjectQuiet("_W2_PATH_BIG");
    ASSERT_GT(fly, 0);
    ASSERT_GT(path, 0);
    const QuestObject& glow = scene->mObjects[size_t(fly)];
    const QuestObject& trail = scene->mObjects[size_t(path)];
    auto* picture = dynamic_cast<MemoryImage*>(trail.mImage);
    ASSERT_NE(picture, nullptr);
    const int cx = int(glow.mX) + 14 - int(trail.mX), cy = int(glow.mY) + 14 - int(trail.mY);
    bool near = false;
    for (int dy = -5; dy <= 5 && !near; ++dy)
        for (int dx = -5; dx <= 5 && !near; ++dx) {
            const int x = cx + dx, y = cy + dy;
            near = x >= 0 && y >= 0 && x < picture->GetWidth() && y < picture->GetHeight() &&
                   (picture->GetPixels()[size_t(y) * size_t(picture->GetWidth()) + size_t(x)] >> 24) > 128;
        }
    EXPECT_TRUE(near) << "the glow at " << cx << "," << cy << " is off its trail";
}

// The board's button at (column, row), 50 pixels each with 10 between, from (310, 200).
void ClickButton(Player& p, int cell) { p.Click(310 + 60 * (cell % 3) + 25, 200 + 60 * (cell / 3) + 25); }

// A press of a button of the invert board that leads to a clear board: the first of the fewest presses found.
int InvertPress(const c_MgLogicButtons& b) {
    int shown = 0;
    for (int i = 0; i < 9; ++i)
        shown |= b.mCells[static_cast<size_t>(i)].mState == 1 ? 1 << i : 0;
    int best = -1, bestCount = 10;
    for (int presses = 1; presses < 512; ++presses) {
        int flipped = 0;
        for (int i = 0; i < 9; ++i) {
            if (!(presses >> i & 1))
                continue;
            const int c = i % 3, r = i / 3;
            flipped ^= 1 << i;
            if (c > 0) flipped ^= 1 << (i - 1);
            if (c < 2) flipped ^= 1 << (i + 1);
            if (r > 0) flipped ^= 1 << (i - 3);
            if (r < 2) flipped ^= 1 << (i + 3);
        }
        if (flipped == shown && __builtin_popcount(static_cast<unsigned>(presses)) < bestCount) {
            bestCount = __builtin_popcount(static_cast<unsigned>(presses));
            best = presses;
        }
    }
    return best <= 0 ? -1 : __builtin_ctz(static_cast<unsigned>(best));
}

} // namespace

using PuzzlesPlay = DemoGameTest;

TEST_F(PuzzlesPlay, FourTablesPlayedToTheirWinsThenReplayed) {
    EnterDirectly("scenes/puzzles/");
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    const auto none = [](Player&) {};
    std::vector<Step> steps = {
        {"board", [](Player& p) { return LogicOf<c_MgLogicButtons>(p) && p.Object("ELEM_8"); }, none},
        {"queen in the middle", After(10), [](Player& p) { ClickButton(p, 4); }},
        {"pairs dealt",
         [](Player& p) {
             const auto* b = LogicOf<c_MgLogicButtons>(p);
             return b && b->mMode == c_MgLogicButtons::kPairs;
         },
         none},
    };
    for (int id = 0; id < 4; ++id)
        for (int half = 0; half < 2; ++half)
            steps.push_back({"a pair", After(12), [id](Player& p) {
                                 const auto* b = LogicOf<c_MgLogicButtons>(p);
                                 for (int i = 0; b && i < 9; ++i)
                                     if (b->mCells[static_cast<size_t>(i)].mPairId == id &&
                                         b->mCells[static_cast<size_t>(i)].mState == 1)
                                         return ClickButton(p, i);
                             }});
    steps.push_back({"invert dealt",
                     [](Player& p) {
                         const auto* b = LogicOf<c_MgLogicButtons>(p);
                         return b && b->mMode == c_MgLogicButtons::kInvert;
                     },
                     none});
    for (int press = 0; press < 5; ++press)
        steps.push_back({"an invert press", After(15), [](Player& p) {
                             const auto* b = LogicOf<c_MgLogicButtons>(p);
                             const int cell = b ? InvertPress(*b) : -1;
                             if (cell >= 0)
                                 ClickButton(p, cell);
                         }});

    // The switches: each phase is repeated once the game waits for it.
    const int lengths[] = {2, 3, 4};
    for (int phase = 0; phase < 3; ++phase)
        for (int k = 0; k < lengths[phase]; ++k)
            steps.push_back({"a switch",
                             [phase, k, wait = 0](Player& p) mutable {
                                 const auto* t = LogicOf<c_MgLogicTank3>(p);
                                 return t && t->mState == 1 && t->mPhase == phase && t->mRepeated == k &&
                                        ++wait > 8;
                             },
                             [phase, k](Player& p) {
                                 const auto* t = LogicOf<c_MgLogicTank3>(p);
                                 p.ClickObject(StrFormat("sw_%.2d", t->mSequences[phase][k] + 1).c_str());
                             }});

    // The sudoku: a 5 beside the given 5 of its row first, then the right numbers.
    const std::pair<int, int> entries[] = {{2, 5}, {2, 4}, {13, 9}, {40, 5}, {58, 3}, {78, 1}};
    bool first = true;
    for (const auto& [cell, digit] : entries) {
        steps.push_back({"a sudoku cell",
                         [wait = 0](Player& p) mutable {
                             const auto* s = LogicOf<c_MgLogicSudoku>(p);
                             return s && s->mState == 0 && ++wait > 10;
                         },
                         [cell = cell](Player& p) { p.Click(220 + 40 * (cell % 9) + 20, 120 + 40 * (cell / 9) + 20); }});
        steps.push_back({"its number",
                         [wait = 0](Player& p) mutable {
                             const auto* s = LogicOf<c_MgLogicSudoku>(p);
                             return s && s->mState == 1 && ++wait > 6;
                         },
                         [digit = digit](Player& p) {
                             const QuestObject* panel = p.Object("S_INPUT");
                             p.Click(static_cast<int>(panel->mWorldX) + 32 * ((digit - 1) % 3) + 16,
                                     static_cast<int>(panel->mWorldY) + 32 * ((digit - 1) / 3) + 16);
                         }});
        if (first)
            steps.push_back({"sudoku frame", After(15), frame("puzzles_sudoku")});
        first = false;
    }

    // The fireflies: three right picks.
    steps.push_back({"fireflies frame",
                     [wait = 0](Player& p) mutable {
                         const auto* f = LogicOf<c_MgFireFly>(p);
                         return f && f->mState == 2 && ++wait > 40;
                     },
                     [this](Player& p) {
                         Frame(p.mApp, "puzzles_fireflies");
                         ExpectGlowOnItsTrail(p);
                     }});
    for (int turn = 0; turn < 3; ++turn)
        steps.push_back({"a path",
                         [wait = 0](Player& p) mutable {
                             const auto* f = LogicOf<c_MgFireFly>(p);
                             return f && f->mState == 2 && ++wait > 20;
                         },
                         [](Player& p) {
                             ExpectGlowOnItsTrail(p);
                             const auto* f = LogicOf<c_MgFireFly>(p);
                             p.ClickObject(StrFormat("w2_list_%.2d", f->mRight + 1).c_str());
                         }});
    steps.push_back({"room done", [](Player& p) { return p.mApp.mSaveSet.count("puzzles_done") > 0; }, none});
    steps.push_back({"end", After(20), [](Player& p) { p.mApp.StopApplication(); }});

    const Played played = PlayRecordedThenReplayed(steps);
    for (const char* flag : {"puzzles_buttons", "puzzles_switches", "puzzles_sudoku", "puzzles_fireflies",
                             "puzzles_done"}) {
        EXPECT_TRUE(played.mRecorded.mSaveSet.count(flag)) << flag;
        EXPECT_TRUE(played.mReplayed.mSaveSet.count(flag)) << flag;
    }
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}
