// The tokens room played by the game program, entered directly: the match-three tray to its win by swaps, then the
// sliding tray to its win by slides, with clicks and drags pushed into SDL's queue; recorded, then replayed from the
// demo. The seed is fixed through the path a recording takes it (the clock at start-up, stored in the demo's header),
// and every move is found from the position the seeded game shows, preferring one that clears cells.
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/demo/DemoPlaySupport.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

using namespace DemoPlay;

namespace {

constexpr double kTokensSeedMillis = 271828; // the clock at start-up, which a recording takes as its seed

MGMatch3* Match3(Player& p) {
    return p.mApp.mMiniGames ? p.mApp.mMiniGames->Get<MGMatch3>(MiniGameKind::Match3) : nullptr;
}
MGBloppit* Sliding(Player& p) {
    return p.mApp.mMiniGames ? p.mApp.mMiniGames->Get<MGBloppit>(MiniGameKind::Bloppit) : nullptr;
}

// The uncleared cells that the runs on the net now lie on.
int UnclearedInRuns(const TokenNet& net) {
    std::set<int> cells;
    for (const Token& t : net.mTokens) {
        for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
            const int a = net.TokenAt(t.mI - di, t.mJ - dj), b = net.TokenAt(t.mI + di, t.mJ + dj);
            if (a < 0 || b < 0 || net.mTokens[size_t(a)].mKind != t.mKind || net.mTokens[size_t(b)].mKind != t.mKind)
                continue;
            for (int s = -1; s <= 1; ++s) {
                const int cell = net.CellAt(t.mI + s * di, t.mJ + s * dj);
                if (net.mCells[size_t(cell)].mUncleared) cells.insert(cell);
            }
        }
    }
    return int(cells.size());
}

std::pair<int, int> Centre(TokenNet& net, int token) {
    const Token& t = net.mTokens[size_t(token)];
    const Image* image = net.TokenImage(token);
    return {int(t.mX) + image->GetWidth() / 2, int(t.mY) + image->GetHeight() / 2};
}


// The swap of two neighbours that makes a run on the most uncleared cells (a run on cleared ones when none does).
bool BestSwap(TokenNet& net, int& a, int& b) {
    int best = -1;
    for (size_t t = 0; t < net.mTokens.size(); ++t) {
        for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
            const int o = net.TokenAt(net.mTokens[t].mI + di, net.mTokens[t].mJ + dj);
            if (o < 0) continue;
            net.SwapCells(int(t), o);
            const int gain = net.HasMatch() ? UnclearedInRuns(net) : -1;
            net.SwapCells(int(t), o);
            if (gain > best) best = gain, a = int(t), b = o;
        }
    }
    return best >= 0;
}

// The slide (the token grabbed and the token of its line whose place it is to take) that makes a run on the most
// uncleared cells.
bool BestSlide(TokenNet& net, int& grabbed, int& target) {
    int best = -1;
    for (size_t t = 0; t < net.mTokens.size(); ++t) {
        for (const bool alongJ : {true, false}) {
            const Token& self = net.mTokens[t];
            for (size_t o = 0; o < net.mTokens.size(); ++o) {
                const Token& other = net.mTokens[o];
                if (o == t || (alongJ ? other.mI != self.mI : other.mJ != self.mJ)) continue;
                const int shift = net.LinePosition(int(o), alongJ) - net.LinePosition(int(t), alongJ);
                net.RotateLine(int(t), alongJ, shift);
                const int gain = net.HasMatch() ? UnclearedInRuns(net) : -1;
                net.RotateLine(int(t), alongJ, -shift);
                if (gain > best) best = gain, grabbed = int(t), target = int(o);
            }
        }
    }
    return best >= 0;
}

// Cleared cells read at a glance: on the screen, the part of every cell that its gem leaves free (the points at
// OFFSETS from the cell's corner) is far lighter or darker when the cell is cleared than when it is not. Cells still
// falling away are left out. Returns the number of cleared cells seen.
int ExpectClearedCellsStandOut(Player& p, const TokenNet& net, const fs::path& file,
                               std::initializer_list<std::pair<int, int>> offsets) {
    ImageLib::ImagePtr shot = p.Screenshot(file);
    if (!shot) return 0;
    double clearedDarkest = 2, clearedLightest = -1, feltDarkest = 2, feltLightest = -1;
    int cleared = 0;
    for (const TokenCell& cell : net.mCells) {
        if (cell.mFlash > 0) continue;
        cleared += !cell.mUncleared;
        for (const auto& [dx, dy] : offsets) {
            const double l = TextLuminance(shot->GetBits()[(cell.mY + dy) * shot->GetWidth() + cell.mX + dx]);
            double& darkest = cell.mUncleared ? feltDarkest : clearedDarkest;
            double& lightest = cell.mUncleared ? feltLightest : clearedLightest;
            darkest = std::min(darkest, l), lightest = std::max(lightest, l);
        }
    }
    const auto ratio = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
    if (cleared > 0 && feltLightest >= 0) {
        const bool lighter = clearedDarkest > feltLightest, darker = clearedLightest < feltDarkest;
        EXPECT_TRUE(lighter || darker) << "cleared and uncleared cells overlap in lightness";
        EXPECT_GE(lighter ? ratio(clearedDarkest, feltLightest) : ratio(clearedLightest, feltDarkest), 3.0)
            << "cleared cells hardly differ from uncleared ones: cleared " << clearedDarkest << " to " << clearedLightest
            << ", uncleared " << feltDarkest << " to " << feltLightest;
    }
    return cleared;
}

// Ready once the game rests, no gem moving and no cleared cell still falling away (or the game has ended, or its
// tray is won: WON saved), and a few updates have passed since the last move.
template <typename Get>
std::function<bool(Player&)> WhenResting(Get get, const char* won) {
    return [get, won, count = 0](Player& p) mutable {
        auto* game = get(p);
        if (!game || !game->IsRunning() || p.Saved(won)) return true;
        const auto& cells = game->mNet.mCells;
        return ++count > 3 && game->mIdle &&
               std::none_of(cells.begin(), cells.end(), [](const TokenCell& c) { return c.mFlash > 0; });
    };
}

} // namespace

using TokensPlay = DemoGameTest;

TEST_F(TokensPlay, BothTraysPlayedToTheirWinThenReplayed) {
    EnterDirectly("scenes/tokens/");
    mClock.AdvanceMillis(kTokensSeedMillis);
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    int moves = 0, slides = 0;
    std::pair<int, int> cellsSeen;  // the most cleared cells seen beside uncleared ones, on each tray

    std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"match-three tray", [](Player& p) { return p.InScene("tokens") && Match3(p) && Match3(p)->IsRunning(); },
         [](Player&) {}},
    };
    // Before each move, on the tray at rest, the cleared cells must stand out from the others.
    const auto swap = [this, &moves, &cellsSeen](Player& p) {
        MGMatch3* game = Match3(p);
        if (!game || !game->IsRunning() || p.Saved("tokens_match3_done")) return;
        cellsSeen.first = std::max(cellsSeen.first,
                                   ExpectClearedCellsStandOut(p, game->mNet, mRoot / "cells.png", {{6, 6}, {49, 6}}));
        int a = -1, b = -1;
        ASSERT_TRUE(BestSwap(game->mNet, a, b)) << "no swap on the tray";
        for (const int token : {a, b}) {
            const auto [x, y] = Centre(game->mNet, token);
            p.Click(x, y);
        }
        ++moves;
    };
    for (int n = 0; n < 40; ++n) {
        steps.push_back({"swap", WhenResting(Match3, "tokens_match3_done"), swap});
        if (n == 3) steps.push_back({"match-three frame", After(12), frame("tokens_match3")});
    }
    // The won tray stays in sight under the words, as it was won, until the second tray: not an empty black tray.
    steps.push_back({"match-three won", [](Player& p) { return p.Saved("tokens_match3_done"); }, [this](Player& p) {
                         ImageLib::ImagePtr shot = p.Screenshot(mRoot / "won.png");
                         ImageLib::ImagePtr bare = ImageLib::LoadImageFile(
                             std::string(VELL_GAME_DATA_DIR) + "/scenes/tokens/bk.png", false);
                         ASSERT_TRUE(shot && bare);
                         // The tray's floor is the scene's background: where the board is drawn, it differs.
                         int board = 0, all = 0;
                         for (int y = 96; y < 488; y += 2)
                             for (int x = 204; x < 596; x += 2, ++all)
                                 board += PixelsDiffer(shot->GetBits()[y * shot->GetWidth() + x],
                                                       bare->GetBits()[y * bare->GetWidth() + x]);
                         EXPECT_GT(board, all / 2) << "the won tray is shown bare";
                         Frame(p.mApp, "tokens_won");
                     }});
    steps.push_back(RewardHeld("tokens_match3_done", "tokens/", "Well done! Now the second tray.",
                               [](Player& p) { return Match3(p) && Match3(p)->IsRunning(); }));
    steps.push_back({"sliding tray",
                     [](Player& p) { return p.InScene("tokens_2") && Sliding(p) && Sliding(p)->IsRunning(); },
                     [](Player&) {}});

    // A slide: press on the gem, six moves along its line to the cell it is to take, release there. The first one
    // stops half way for a frame.
    std::pair<int, int> from, to;
    const auto press = [&from, &to](Player& p) {
        MGBloppit* game = Sliding(p);
        if (!game || !game->IsRunning() || p.Saved("tokens_done")) return false;
        int grabbed = -1, target = -1;
        EXPECT_TRUE(BestSlide(game->mNet, grabbed, target)) << "no slide on the tray";
        if (grabbed < 0) return false;
        from = Centre(game->mNet, grabbed);
        to = Centre(game->mNet, target);
        p.Press(from.first, from.second, true);
        return true;
    };
    const auto drag = [&from, &to](Player& p, int first, int last) {
        for (int s = first; s <= last; ++s)
            p.MoveTo(from.first + (to.first - from.first) * s / 6, from.second + (to.second - from.second) * s / 6);
    };
    const auto release = [&to](Player& p) {
        const Player::WindowPoint at = p.ToWindow(to.first, to.second);
        PushTestMouseButton(p.mApp.GetMainWindow()->GetHandle(), 1, false, 1, at.mX, at.mY);
    };
    steps.push_back({"first slide, half way", WhenResting(Sliding, "tokens_done"), [&, press, drag](Player& p) {
                         if (press(p)) drag(p, 1, 3);
                     }});
    steps.push_back({"sliding frame", After(2), frame("tokens_sliding")});
    steps.push_back({"first slide, released", After(1), [&, drag, release](Player& p) {
                         if (!Sliding(p) || !Sliding(p)->IsRunning()) return;
                         drag(p, 4, 6);
                         release(p);
                         ++slides;
                     }});
    for (int n = 0; n < 30; ++n) {
        steps.push_back({"slide", WhenResting(Sliding, "tokens_done"), [&, press, drag, release](Player& p) {
                             if (Sliding(p) && Sliding(p)->IsRunning() && !p.Saved("tokens_done"))
                                 cellsSeen.second = std::max(
                                     cellsSeen.second, ExpectClearedCellsStandOut(p, Sliding(p)->mNet, mRoot / "cells.png",
                                                                                  {{12, 25}, {68, 25}}));
                             if (!press(p)) return;
                             drag(p, 1, 6);
                             release(p);
                             ++slides;
                         }});
    }
    // The second tray too stays in sight under the room's last words.
    steps.push_back(RewardHeld("tokens_done", "tokens_2/", "Both trays are won. Well done!",
                               [](Player& p) { return Sliding(p) && Sliding(p)->IsRunning(); }));
    steps.push_back({"room done frame", After(0), frame("tokens_done")});
    // A won tray stays as won: a slide tried on it moves no gem and clears no cell.
    const auto trayAt = [](Player& p) {
        std::vector<std::tuple<int, int, int, bool>> tray;
        for (const Token& t : Sliding(p)->mNet.mTokens) tray.emplace_back(t.mI, t.mJ, t.mKind, false);
        for (const TokenCell& c : Sliding(p)->mNet.mCells) tray.emplace_back(c.mX, c.mY, 0, c.mUncleared);
        return tray;
    };
    const auto wonTray = std::make_shared<std::vector<std::tuple<int, int, int, bool>>>();
    steps.push_back({"slide on the won tray", After(2), [&, drag, release, trayAt, wonTray](Player& p) {
                         ASSERT_TRUE(Sliding(p) && Sliding(p)->IsRunning());
                         TokenNet& net = Sliding(p)->mNet;
                         *wonTray = trayAt(p);
                         int grabbed = -1, target = -1;
                         if (!BestSlide(net, grabbed, target))
                             grabbed = 0, target = net.TokenAt(net.mTokens[0].mI, net.mTokens[0].mJ + 1);
                         ASSERT_GE(target, 0);
                         from = Centre(net, grabbed);
                         to = Centre(net, target);
                         p.Press(from.first, from.second, true);
                         drag(p, 1, 6);
                         release(p);
                     }});
    steps.push_back({"the won tray unchanged", After(60), [trayAt, wonTray](Player& p) {
                         ASSERT_TRUE(Sliding(p));
                         EXPECT_TRUE(trayAt(p) == *wonTray) << "the won tray changed after a slide";
                     }});
    steps.push_back({"end", After(10), [](Player& p) { p.mApp.StopApplication(); }});

    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("tokens_match3_done"));
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("tokens_done"));
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("tokens_done"));
    EXPECT_GT(cellsSeen.first, 0) << "no cleared cell was seen on the first tray";
    EXPECT_GT(cellsSeen.second, 0) << "no cleared cell was seen on the second tray";
    RecordProperty("swaps", moves);
    RecordProperty("slides", slides);
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}
