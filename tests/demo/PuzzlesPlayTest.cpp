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
#include "tests/demo/RoomStages.h"

#include <memory>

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

// The invert board as the screen shows it: bit i set where button i lies sunk (the board's dark socket shows, not the
// raised button's wood), read beside the middle of each button, clear of its grooves.
int SunkButtons(const ImageLib::Image& frame) {
    int sunk = 0;
    for (int i = 0; i < 9; ++i) {
        const std::uint32_t c = frame.GetBits()[(200 + 60 * (i / 3) + 25) * frame.GetWidth() + 310 + 60 * (i % 3) + 28];
        sunk |= (c >> 16 & 0xFF) < 0x60 ? 1 << i : 0;
    }
    return sunk;
}

// A press that leads to every button raised, as the title asks: the first of the fewest presses that flip exactly
// the sunk buttons.
int RaisingPress(int sunk) {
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
        if (flipped == sunk && __builtin_popcount(static_cast<unsigned>(presses)) < bestCount) {
            bestCount = __builtin_popcount(static_cast<unsigned>(presses));
            best = presses;
        }
    }
    return best <= 0 ? -1 : __builtin_ctz(static_cast<unsigned>(best));
}

// The switch lamps lit now, by number.
std::vector<int> LitLamps(Player& p) {
    std::vector<int> lit;
    for (int k = 1; k <= 11; ++k)
        if (const QuestObject* o = p.Object(StrFormat("lit_%.2d", k).c_str()); o && o->mVisible) lit.push_back(k);
    return lit;
}

// Follows the lamps while a sequence is shown: the switches in the order they lit, and the shortest time one stayed
// lit, in updates.
struct LampWatch {
    std::vector<int> mOrder;
    int mShortest = 1 << 20, mLitFor = 0;
    void Update(Player& p) {
        const std::vector<int> lit = LitLamps(p);
        if (lit.size() == 1 && mLitFor == 0) mOrder.push_back(lit[0]);
        if (!lit.empty()) {
            ++mLitFor;
        } else if (mLitFor > 0) {
            mShortest = std::min(mShortest, mLitFor);
            mLitFor = 0;
        }
    }
};

// The queens and pairs as a player plays them, from the board's first update to the lights-out board dealt.
std::vector<Step> QueensAndPairs() {
    const auto none = [](Player&) {};
    std::vector<Step> steps = {
        {"board", [](Player& p) { return LogicOf<c_MgLogicButtons>(p) && p.Object("ELEM_8"); }, none},
        {"queen in the middle", After(10), [](Player& p) { ClickButton(p, 4); }},
        // The crowned board stays as it was won, the queen in the middle, for a second and a half at least with its
        // word.
        {"queens held",
         [since = -1](Player& p) mutable {
             if (!p.Scene() || !p.Scene()->mNotes.count("chess_won")) return false;
             if (since < 0) since = p.mApp.mUpdateCount;
             const auto* b = LogicOf<c_MgLogicButtons>(p);
             EXPECT_TRUE(b && b->mMode == c_MgLogicButtons::kChess && b->mCells[4].mState == 2)
                 << "update " << p.mApp.mUpdateCount - since << " after the queen: the crowned board is gone";
             EXPECT_EQ(p.Text("$title"), "Well done! Now find the pairs.");
             return p.mApp.mUpdateCount - since >= 150;
         },
         none},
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
    // The last pair found, the turned-up board stays for a second and a half before the next is dealt.
    steps.push_back({"pairs held",
                     [since = -1](Player& p) mutable {
                         if (!p.Scene() || !p.Scene()->mNotes.count("pairs_won")) return false;
                         if (since < 0) since = p.mApp.mUpdateCount;
                         const auto* b = LogicOf<c_MgLogicButtons>(p);
                         EXPECT_TRUE(b && b->mMode == c_MgLogicButtons::kPairs)
                             << "update " << p.mApp.mUpdateCount - since << " after the last pair: the pairs are gone";
                         return p.mApp.mUpdateCount - since >= 150;
                     },
                     none});
    steps.push_back({"invert dealt",
                     [](Player& p) {
                         const auto* b = LogicOf<c_MgLogicButtons>(p);
                         return b && b->mMode == c_MgLogicButtons::kInvert;
                     },
                     none});
    return steps;
}

// A press of the lights-out board read from the screen, as the player reads it; none once the table is won.
void RaiseAButton(Player& p, const fs::path& shot) {
    if (p.mApp.mSaveSet.count("puzzles_buttons")) return;
    ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(shot.string()));
    ImageLib::ImagePtr frame = ImageLib::LoadImageFile(shot.string(), false);
    ASSERT_TRUE(frame);
    const int cell = RaisingPress(SunkButtons(*frame));
    if (cell >= 0)
        ClickButton(p, cell);
}

bool SkipShown(const Player& p) {
    const QuestObject* skip = p.Object("skip");
    return skip && skip->mVisible;
}

// The sudoku draws a repeat's mark with its top left at the cell's middle, over the digit centred there: no inked
// pixel of the mark may fall on an inked pixel of any digit, given or entered.
void RepeatMarkBesideTheDigits(Player& p) {
    const QuestObject* markObject = p.Object("WRONG_NUMBER");
    ASSERT_NE(markObject, nullptr);
    auto* mark = dynamic_cast<MemoryImage*>(markObject->mImage);
    ASSERT_NE(mark, nullptr);
    for (int d = 1; d <= 9; ++d)
        for (const char* form : {"ELEM_%.2d", "ELEM_%.2d_PRN"}) {
            const std::string name = StrFormat(form, d);
            const QuestObject* digitObject = p.Object(name.c_str());
            ASSERT_NE(digitObject, nullptr) << name;
            auto* digit = dynamic_cast<MemoryImage*>(digitObject->mImage);
            ASSERT_NE(digit, nullptr) << name;
            int covered = 0;
            for (int y = 0; y < mark->mHeight; ++y)
                for (int x = 0; x < mark->mWidth; ++x) {
                    const int dx = x + digit->mWidth / 2, dy = y + digit->mHeight / 2;
                    if (dx >= digit->mWidth || dy >= digit->mHeight) continue;
                    covered += (mark->GetPixels()[size_t(y) * size_t(mark->mWidth) + size_t(x)] >> 24) != 0 &&
                               (digit->GetPixels()[size_t(dy) * size_t(digit->mWidth) + size_t(dx)] >> 24) != 0;
                }
            EXPECT_EQ(covered, 0) << "the repeat mark covers pixels of " << name;
        }
}

} // namespace

using PuzzlesPlay = DemoGameTest;

TEST_F(PuzzlesPlay, FourTablesPlayedToTheirWinsThenReplayed) {
    EnterDirectly("scenes/puzzles/");
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    std::vector<Step> steps = QueensAndPairs();
    // The player reads the board and the title: every button is to stand raised.
    steps.push_back({"invert title", After(40), [](Player& p) {
                         EXPECT_EQ(p.Text("$title"), "Good! Now raise every button: a press flips it and its neighbours.");
                     }});
    for (int press = 0; press < 5; ++press)
        steps.push_back({"an invert press", After(15), [this](Player& p) { RaiseAButton(p, mRoot / "invert.png"); }});
    steps.push_back(RewardHeld("puzzles_buttons", "puzzles/", "Well done: every button stands up."));

    // The switches: each phase is repeated once the game waits for it.
    // The first sequence is watched as it is shown, and once more through the replay: each lamp stays lit long
    // enough to follow (half a second at least) and the replay lights the same switches in the same order.
    // The player has the panel in sight a while, the title read, before the first lamp lights: not as it appears.
    auto shown = std::make_shared<LampWatch>(), replayed = std::make_shared<LampWatch>();
    steps.push_back({"first sequence shown",
                     [shown, looked = false](Player& p) mutable {
                         const auto* t = LogicOf<c_MgLogicTank3>(p);
                         if (t && !looked && !LitLamps(p).empty()) {
                             looked = true;
                             EXPECT_GE(p.Scene()->mSceneTime, 150) << "the first lamp lit as the panel appeared";
                         }
                         if (t) shown->Update(p);
                         return t && t->mState == 1 && LitLamps(p).empty();
                     },
                     [](Player& p) { p.ClickObject("again"); }});
    steps.push_back({"sequence replayed",
                     [replayed, wait = 0](Player& p) mutable {
                         replayed->Update(p);
                         return ++wait > 20 && !p.Scene()->mNotes.count("replaying") && LitLamps(p).empty();
                     },
                     [shown, replayed](Player& p) {
                         const auto* t = LogicOf<c_MgLogicTank3>(p);
                         const std::vector<int> sequence = {t->mSequences[0][0] + 1, t->mSequences[0][1] + 1};
                         EXPECT_EQ(shown->mOrder, sequence);
                         EXPECT_EQ(replayed->mOrder, sequence);
                         EXPECT_GE(shown->mShortest, 50);
                         EXPECT_GE(replayed->mShortest, 50);
                     }});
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
                                 // A good round is told as such, and the next sequence is watched whole.
                                 if (phase > 0 && k == 0) {
                                     EXPECT_EQ(p.Text("$title"), "Right! Now watch a longer one.");
                                 }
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
            steps.push_back({"sudoku frame", After(15), [frame](Player& p) {
                                 RepeatMarkBesideTheDigits(p);
                                 frame("puzzles_sudoku")(p);
                             }});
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
    // The last right pick: its turn stays in sight, the four paths and the firefly on the one picked.
    steps.push_back(RewardHeld("puzzles_done", "puzzles_4/", "All four puzzles solved! The arrow leads back to the hallway.",
                               [](Player& p) {
                                   for (const char* name : {"_W2_PATH_SM_01", "_W2_PATH_SM_02", "_W2_PATH_SM_03",
                                                            "_W2_PATH_SM_04", "_W2_PATH_BIG", "_W2_FL"}) {
                                       const int at = p.Scene()->FindObjectQuiet(name);
                                       if (at <= 0 || !p.Scene()->mObjects[size_t(at)].mVisible) return false;
                                   }
                                   return true;
                               }));
    steps.push_back({"end", After(20), [](Player& p) { p.mApp.StopApplication(); }});

    const Played played = PlayRecordedThenReplayed(steps);
    for (const char* flag : {"puzzles_buttons", "puzzles_switches", "puzzles_sudoku", "puzzles_fireflies",
                             "puzzles_done"}) {
        EXPECT_TRUE(played.mRecorded.mSaveSet.count(flag)) << flag;
        EXPECT_TRUE(played.mReplayed.mSaveSet.count(flag)) << flag;
    }
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}

// The lights-out board, the table's third part, dealt after the queens and pairs were played: its skip waits its own
// minute and a half, counted from the board, not from the table's start. Won by play with the skip up, the table puts
// the skip away with its word, and the next table opens without it.
using PuzzlesSkip = RoomsGameTest;

TEST_F(PuzzlesSkip, LightsOutWaitsItsOwnMinuteAndAHalfAndItsWinPutsTheSkipAway) {
    EnterDirectly("scenes/puzzles/");
    std::vector<Step> steps = {{"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }}};
    for (const Step& step : QueensAndPairs())
        steps.push_back({step.mWhat, [ready = step.mReady](Player& p) {
                             EXPECT_FALSE(SkipShown(p)) << "the skip is up before the lights-out board's own time";
                             return ready(p);
                         },
                         step.mAct});
    auto dealt = std::make_shared<int>(0);
    steps.push_back({"lights-out", After(0), [dealt](Player& p) { *dealt = p.mApp.mUpdateCount; }});
    steps.push_back({"skip shown", [](Player& p) { return SkipShown(p); },
                     [dealt](Player& p) {
                         const int waited = p.mApp.mUpdateCount - *dealt;
                         EXPECT_TRUE(waited >= 9000 - 5 && waited <= 9000 + 5)
                             << "the skip showed " << waited << " updates into the lights-out board";
                     }});
    for (int press = 0; press < 5; ++press)
        steps.push_back({"a press with the skip up", After(15),
                         [this](Player& p) { RaiseAButton(p, mRoot / "lights.png"); }});
    steps.push_back({"won",
                     [](Player& p) {
                         if (!p.Saved("puzzles_buttons")) return false;
                         EXPECT_FALSE(SkipShown(p)) << p.Scene()->mSceneName << ": the skip stays up after the win";
                         return p.InScene("puzzles_2/") && p.AtRest("back");
                     },
                     [](Player&) {}});
    steps.push_back({"next table", After(100), [](Player& p) {
                         EXPECT_FALSE(SkipShown(p)) << "the switches offer the skip at once";
                         p.mApp.StopApplication();
                     }});
    PlaySteps(steps);
}
