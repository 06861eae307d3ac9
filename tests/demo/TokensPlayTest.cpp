// The tokens room played by the game program, entered directly: the match-three tray to its win by swaps, then the
// sliding tray to its win by slides, with clicks and drags pushed into SDL's queue; recorded, then replayed from the
// demo. The seed is fixed through the path a recording takes it (the clock at start-up, stored in the demo's header),
// and every move is found from the position the seeded game shows, preferring one that clears cells.
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/demo/DemoPlaySupport.h"

#include <algorithm>
#include <set>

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

// Ready once the game rests (or has ended) and a few updates have passed since the last move.
template <typename Get>
std::function<bool(Player&)> WhenResting(Get get) {
    return [get, count = 0](Player& p) mutable {
        auto* game = get(p);
        if (!game || !game->IsRunning()) return true;
        return ++count > 3 && game->mIdle;
    };
}

} // namespace

using TokensPlay = DemoGameTest;

TEST_F(TokensPlay, BothTraysPlayedToTheirWinThenReplayed) {
    EnterDirectly("scenes/tokens/");
    mClock.AdvanceMillis(kTokensSeedMillis);
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    int moves = 0, slides = 0;

    std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"match-three tray", [](Player& p) { return p.InScene("tokens") && Match3(p) && Match3(p)->IsRunning(); },
         [](Player&) {}},
    };
    const auto swap = [&moves](Player& p) {
        MGMatch3* game = Match3(p);
        if (!game || !game->IsRunning()) return;
        int a = -1, b = -1;
        ASSERT_TRUE(BestSwap(game->mNet, a, b)) << "no swap on the tray";
        for (const int token : {a, b}) {
            const auto [x, y] = Centre(game->mNet, token);
            p.Click(x, y);
        }
        ++moves;
    };
    for (int n = 0; n < 40; ++n) {
        steps.push_back({"swap", WhenResting(Match3), swap});
        if (n == 3) steps.push_back({"match-three frame", After(12), frame("tokens_match3")});
    }
    steps.push_back(
        {"match-three won", [](Player& p) { return p.mApp.mSaveSet.count("tokens_match3_done") > 0; }, [](Player&) {}});
    steps.push_back({"sliding tray",
                     [](Player& p) { return p.InScene("tokens_2") && Sliding(p) && Sliding(p)->IsRunning(); },
                     [](Player&) {}});

    // A slide: press on the gem, six moves along its line to the cell it is to take, release there. The first one
    // stops half way for a frame.
    std::pair<int, int> from, to;
    const auto press = [&from, &to](Player& p) {
        MGBloppit* game = Sliding(p);
        if (!game || !game->IsRunning()) return false;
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
    steps.push_back({"first slide, half way", WhenResting(Sliding), [&, press, drag](Player& p) {
                         if (press(p)) drag(p, 1, 3);
                     }});
    steps.push_back({"sliding frame", After(2), frame("tokens_sliding")});
    steps.push_back({"first slide, released", After(1), [&, drag, release](Player& p) {
                         if (!Sliding(p) || !Sliding(p)->IsRunning()) return;
                         drag(p, 4, 6);
                         release(p);
                         ++slides;
                     }});
    for (int n = 0; n < 30; ++n)
        steps.push_back({"slide", WhenResting(Sliding), [&, press, drag, release](Player& p) {
                             if (!press(p)) return;
                             drag(p, 1, 6);
                             release(p);
                             ++slides;
                         }});
    steps.push_back({"room done", [](Player& p) { return p.mApp.mSaveSet.count("tokens_done") > 0; }, [](Player&) {}});
    steps.push_back({"end", After(10), [](Player& p) { p.mApp.StopApplication(); }});

    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("tokens_match3_done"));
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("tokens_done"));
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("tokens_done"));
    RecordProperty("swaps", moves);
    RecordProperty("slides", slides);
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}
