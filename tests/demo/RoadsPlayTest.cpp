// The roads room played by the real game program on SDL's dummy drivers, entered directly: the road is built from
// the queue (a piece that fits one of the gaps is laid there, any other on a free cell off the road or in the bin),
// the car drives it to the finish, and the pursuit is played until the blue car catches the red one; the arrow leads
// back to the hallway, whose door for the room shows it done. The player reads the games' state to choose its
// clicks; the clicks themselves go through SDL's queue, so the demo records them. The run's seed is fixed by the
// clock the recording starts at; the replay takes it from the recording.
#include "engine/app/DemoRecorder.h"
#include "engine/foundation/Buffer.h"
#include "game/minigames/MgLogicPursuit.h"
#include "game/minigames/MgLogicRoad.h"
#include "tests/demo/DemoPlaySupport.h"

#include <cstdlib>
#include <utility>

using namespace DemoPlay;

using RoadsPlay = DemoGameTest;

namespace {

constexpr std::uint32_t kSeed = 4242;

// The road scene's board: cells of 64 pixels from (208, 140); the gaps of its road want straight pieces, down,
// across and up; the free cells off the road take the pieces that fit no gap.
constexpr int kRoadLeft = 208, kRoadTop = 140;
struct Gap {
    int mColumn, mRow;
    bool mAcross;
};
const Gap kGaps[] = {{2, 3, false}, {3, 4, true}, {5, 3, false}};
const std::pair<int, int> kOffRoad[] = {{1, 1}, {2, 1}, {4, 1}, {5, 1}, {3, 2}, {1, 3}, {3, 3}, {4, 3}, {6, 3}};
const std::pair<int, int> kRoadBin = {6, 1};
// The pursuit's board: cells of 64 pixels from (176, 120), counted from 0 here.
constexpr int kChaseLeft = 176, kChaseTop = 120;

void ClickRoadCell(Player& p, int column, int row) {
    p.Click(kRoadLeft + (column - 1) * 64 + 32, kRoadTop + (row - 1) * 64 + 32);
}

void ClickChaseCell(Player& p, int column, int row) {
    p.Click(kChaseLeft + column * 64 + 32, kChaseTop + row * 64 + 32);
}

// The middle of the queue head's picture on the screen, however it is turned.
std::pair<int, int> HeadMiddle(Player& p) {
    const QuestObject* head = p.Object("Q_0");
    return {static_cast<int>((head->mCorners[0].mX + head->mCorners[2].mX) / 2),
            static_cast<int>((head->mCorners[0].mY + head->mCorners[2].mY) / 2)};
}

// Lays a piece that fits a gap, else on a free cell off the road, else bins the head when the bin is ready. A piece
// is laid as a player lays it by eye: the pointer goes over the board, then where the piece's picture covers the
// chosen cell, and the click comes there without a move; the piece must land in that cell. Counts the pieces binned;
// SEEN is shown the first piece over its cell before the click.
std::function<bool(Player&)> BuildRoad(int& binned, std::function<void(Player&)> seen) {
    struct Aim {
        int mColumn = 0, mRow = 0;
        int mStage = 0; // 0 choose, 1 over the board, 2 picture over the cell, 3 clicked
        int mX = 0, mY = 0;
    };
    return [&binned, seen, wait = 0, aim = Aim{}](Player& p) mutable {
        c_MgLogicRoad* road = CurrentRoadLogic();
        if (!road || road->RoadComplete()) return road != nullptr;
        if (wait > 0) return --wait, false;
        const int middleX = kRoadLeft + (aim.mColumn - 1) * 64 + 32, middleY = kRoadTop + (aim.mRow - 1) * 64 + 32;
        if (aim.mStage == 1) {
            // The picture rides at the pointer: the pointer goes where the picture covers the cell.
            const auto [x, y] = HeadMiddle(p);
            aim.mX = middleX + p.Scene()->mMouseX - x, aim.mY = middleY + p.Scene()->mMouseY - y;
            p.MoveTo(aim.mX, aim.mY);
            return aim.mStage = 2, wait = 3, false;
        }
        if (aim.mStage == 2) {
            const auto [x, y] = HeadMiddle(p);
            EXPECT_TRUE(std::abs(x - middleX) <= 1 && std::abs(y - middleY) <= 1)
                << "the picture does not cover the cell: its middle is at " << x << "," << y;
            if (seen) std::exchange(seen, nullptr)(p);
            p.Click(aim.mX, aim.mY);
            return aim.mStage = 3, wait = 12, false;
        }
        if (aim.mStage == 3) {
            EXPECT_NE(road->CellAt(aim.mColumn, aim.mRow)->mKind, 0)
                << "the piece drawn over cell " << aim.mColumn << "," << aim.mRow << " did not land there";
            aim.mStage = 0;
        }
        const Road::QueueEntry& head = road->mQueue[0];
        const auto lay = [&](int column, int row) {
            aim = {column, row, 1, 0, 0};
            p.MoveTo(kRoadLeft + (column - 1) * 64 + 32, kRoadTop + (row - 1) * 64 + 32);
            wait = 3;
            return false;
        };
        for (const Gap& gap : kGaps)
            if (head.mKind == 1 && (head.mRotation % 180 == 90) == gap.mAcross &&
                road->CellAt(gap.mColumn, gap.mRow)->mKind == 0)
                return lay(gap.mColumn, gap.mRow);
        for (const auto& [column, row] : kOffRoad)
            if (road->CellAt(column, row)->mKind == 0) return lay(column, row);
        wait = 12;
        if (road->mTrashReady) ClickRoadCell(p, kRoadBin.first, kRoadBin.second), ++binned;
        else wait = 0;
        return false;
    };
}

// In the player's turn: the valid cell next to the blue car nearest the red one, else the bin. Each turn of the
// player's after a block was laid, the pointer rests over the board where the last click was: the next block rides
// centred on it, and the line says why the block behind the blue car went when it drove on.
std::function<bool(Player&)> Chase() {
    return [wait = 0, clicked = false, laid = false](Player& p) mutable {
        c_MgLogicPursuit* chase = CurrentPursuitLogic();
        if (!chase) return false;
        if (chase->mGoalReached) return true;
        if (wait > 0) return --wait, false;
        if (chase->mComputerTurn || chase->mPlayerState != 1 || chase->mQueue[0].mKind == c_MgLogicPursuit::kEmpty)
            return false;
        if (clicked) {
            const QuestObject* next = p.Object("Q_0");
            EXPECT_EQ((next->mCorners[0].mX + next->mCorners[2].mX) / 2, p.Scene()->mMouseX);
            EXPECT_EQ((next->mCorners[0].mY + next->mCorners[2].mY) / 2, p.Scene()->mMouseY);
        }
        if (laid) {
            EXPECT_EQ(p.Text("$title"), "The blue car drove on, and the road behind it is taken up as it goes. Lay "
                                        "the next block in front of it.");
        }
        const auto& head = chase->mQueue[0];
        const auto& me = chase->mPlayer;
        const auto& them = chase->mComputer;
        int best = -1, bestColumn = 0, bestRow = 0;
        for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int c = me.mColumn + dc, r = me.mRow + dr;
            if (chase->Valid(me, c, r, head.mKind, head.mRotation) >= 0) continue;
            const int distance = std::abs(c - them.mColumn) + std::abs(r - them.mRow);
            if (best < 0 || distance < best) best = distance, bestColumn = c, bestRow = r;
        }
        if (best >= 0) {
            ClickChaseCell(p, bestColumn, bestRow);
            wait = 10, clicked = laid = true;
        } else if (chase->mTrashReady) {
            ClickChaseCell(p, chase->mTrashColumn, chase->mTrashRow);
            wait = 10, clicked = true;
        }
        return false;
    };
}

} // namespace

TEST_F(RoadsPlay, RoadBuiltDrivenThenPursuitWon) {
    EnterDirectly("scenes/roads/");
    mClock.AdvanceMillis(kSeed); // the recording starts at this clock, which becomes its seed
    std::uint32_t recordedSeed = 0;
    std::string version;
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    int binned = 0;
    bool skipWasUp = false;
    const std::vector<Step> steps = {
        {"road scene", [](Player& p) { return p.InScene("roads") && CurrentRoadLogic(); },
         [&](Player& p) {
             recordedSeed = p.mApp.mRandSeed;
             version = p.mApp.mProductVersion;
         }},
        // The first piece over its cell is seen; then the player is taken to be slower than a minute and a half:
        // the skip's clock is let run out at once (in the recording only, after the frame), so Skip is up while the
        // rest of the road is built. The road complete, there is nothing left to skip: Skip goes at once and stays
        // away while the car drives.
        {"road built",
         [build = BuildRoad(binned,
                            [&](Player& p) {
                                Frame(p.mApp, "roads_piece_at_pointer");
                                const int clock = p.Scene()->FindTimerQuiet("skip_wait");
                                ASSERT_GT(clock, 0);
                                p.Scene()->mTimers[static_cast<size_t>(clock)].mTime = 1;
                            }),
          &skipWasUp](Player& p) mutable {
             skipWasUp = skipWasUp || p.Object("skip")->mVisible;
             return build(p);
         },
         [&skipWasUp](Player& p) {
             EXPECT_TRUE(skipWasUp) << "Skip never came up while the road was built";
             EXPECT_FALSE(p.Object("skip")->mVisible) << "Skip is up with the road complete";
         }},
        {"car over the finish",
         [](Player& p) {
             EXPECT_FALSE(p.Object("skip")->mVisible) << "Skip is up while the car drives";
             return p.mApp.mSaveSet.count("road_built") > 0;
         },
         [](Player&) {}},
        {"road frame", After(20), frame("roads_road")},
        RewardHeld("road_built", "roads/", "The car is through! Now the pursuit."),
        {"pursuit scene", [](Player& p) { return p.InScene("pursuit") && CurrentPursuitLogic(); }, [](Player&) {}},
        {"caught", Chase(), [](Player&) {}},
        {"room done", [](Player& p) { return p.mApp.mSaveSet.count("roads_done") > 0; }, [](Player&) {}},
        // Caught: nothing of the queue is left to cover the cars, the block carried over the board least of all.
        {"pursuit frame", After(20),
         [&](Player& p) {
             for (const char* block : {"Q_0", "Q_1", "Q_2"}) EXPECT_FALSE(p.Object(block)->mVisible) << block;
             Frame(p.mApp, "roads_pursuit");
         }},
        {"way back", After(5), [](Player& p) { p.ClickObject("back"); }},
        {"hallway marks the room done",
         [](Player& p) { return p.InScene("hub") && p.Object("done_roads") && p.Object("done_roads")->mVisible; },
         [](Player&) {}},
    };
    const Played played = PlayRecordedThenReplayed(steps, 20000);
    EXPECT_EQ(recordedSeed, kSeed);
    DemoHeader header;
    Buffer events;
    std::string error;
    ASSERT_TRUE(LoadDemoFile(mDemoFile, version, header, events, error)) << error;
    EXPECT_EQ(header.mSeed, kSeed) << "the replay draws from the recorded seed";
    for (const char* flag : {"road_built", "roads_done"}) {
        EXPECT_TRUE(played.mRecorded.mSaveSet.count(flag)) << flag;
        EXPECT_TRUE(played.mReplayed.mSaveSet.count(flag)) << flag;
    }
    // Every piece dealt has a use on the board: the road is finished with the bin barely touched.
    EXPECT_LT(binned, 3);
    RecordProperty("binned", binned);
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}

// A piece laid where it closes the road's only way sweeps the board; the line says so. The road must leave its
// first bend downwards: a piece in the gap below it that does not open upwards closes the way. Heads that would fit
// go off the road first, each said to be laid.
TEST_F(RoadsPlay, APieceThatClosesTheRoadIsExplained) {
    EnterDirectly("scenes/roads/");
    mClock.AdvanceMillis(kSeed);
    const std::vector<Step> steps = {
        {"road scene", [](Player& p) { return p.InScene("roads") && CurrentRoadLogic(); }, [](Player&) {}},
        {"a piece that closes the way",
         [wait = 20, laid = 0](Player& p) mutable {
             if (wait > 0) return --wait, false;
             if (laid > 0) {
                 EXPECT_EQ(p.Text("$title"), "Laid. The next piece rides at the pointer: click where it goes.");
                 // The pointer rests over the cell just laid: the next piece rides there, centred on the pointer,
                 // and its NEXT place in the tray is empty.
                 const QuestObject* next = p.Object("Q_0");
                 const auto [column, row] = kOffRoad[laid - 1];
                 EXPECT_NEAR(p.Scene()->mMouseX, kRoadLeft + (column - 1) * 64 + 32, 1);
                 EXPECT_EQ((next->mCorners[0].mX + next->mCorners[2].mX) / 2, p.Scene()->mMouseX);
                 EXPECT_EQ((next->mCorners[0].mY + next->mCorners[2].mY) / 2, p.Scene()->mMouseY);
             }
             const Road::QueueEntry& head = CurrentRoadLogic()->mQueue[0];
             const bool opensUp = head.mKind == 1 ? head.mRotation % 180 == 0 : head.mRotation <= 90;
             wait = 20;
             if (!opensUp) return ClickRoadCell(p, kGaps[0].mColumn, kGaps[0].mRow), true;
             ClickRoadCell(p, kOffRoad[laid].first, kOffRoad[laid].second);
             return ++laid, false;
         },
         [](Player&) {}},
        {"swept", After(20),
         [](Player& p) {
             EXPECT_EQ(p.Text("$title"),
                       "That piece closed the road's only way, so the board is swept clear: lay the pieces again.");
             p.MoveTo(kRoadLeft - 100, kRoadTop + 100);
         }},
        // Off the board, the next piece goes back to its place in the tray, marked NEXT.
        {"off the board", [](Player& p) { return p.AtRest("Q_0") && p.Object("Q_0")->mX == 208; },
         [](Player& p) {
             EXPECT_EQ(p.Object("Q_0")->mY, 448);
             p.mApp.StopApplication();
         }},
    };
    PlayRecordedThenReplayed(steps);
}
