// The token net on a 16 x 16 net: the start of both games and one removal pass, each beside the plain form of the
// same rules, which finds "the first cell or token with (i, j)" by scanning the records and tests a move by a
// whole-net run test per swap. The two sides are checked to give the same net (kinds, cells, flashes, fades) and the
// same posted names before anything is timed. The sliding game's start is timed with its binding of the cells: one
// walk over the scene's names beside asking for each of the 65536 names it may use.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// Times the token net's starts and removal passes beside ScanNet, which applies the same rules to
// the same kinds of record by plain scans. One shared Scene holds the named objects and both
// games; ScanNet reads its cells from that scene too. Before a benchmark times anything,
// CheckSides runs start and pass on both sides and ends the program at a difference. Both sides
// draw from one global random generator, so it is seeded anew before each side, and they agree
// only if they draw the same numbers in the same order.
constexpr int kSide = 16;
// Also the size of the count array in Resolve, so the scene must not offer more MG_token_ names
// than this.
constexpr int kKinds = 16;
constexpr uint32_t kSeed = 2024;

// ----- the plain form of the rules, on the same records
struct ScanNet {
    std::vector<TokenCell> mCells;
    std::vector<Token> mTokens;
    int mKinds = 0;
    // The highest percentage already posted, so that a later pass names only the new ones.
    int mLastPercent = 0;

    int CellAt(int i, int j) const {
        for (size_t c = 0; c < mCells.size(); ++c)
            if (mCells[c].mI == i && mCells[c].mJ == j) return int(c);
        return -1;
    }
    int TokenAt(int i, int j) const {
        for (size_t t = 0; t < mTokens.size(); ++t)
            if (mTokens[t].mI == i && mTokens[t].mJ == j) return int(t);
        return -1;
    }
    // A missing neighbour comes in as -1 and counts as different, so a token at the edge cannot be
    // the centre of a run that would leave the net.
    bool Same(int a, int b) const { return a >= 0 && b >= 0 && mTokens[size_t(a)].mKind == mTokens[size_t(b)].mKind; }
    bool CentreJ(int t) const {
        const Token& k = mTokens[size_t(t)];
        return Same(t, TokenAt(k.mI - 1, k.mJ)) && Same(t, TokenAt(k.mI + 1, k.mJ));
    }
    bool CentreI(int t) const {
        const Token& k = mTokens[size_t(t)];
        return Same(t, TokenAt(k.mI, k.mJ - 1)) && Same(t, TokenAt(k.mI, k.mJ + 1));
    }
    // Testing for centres is enough, because a run of three or more has at least one token with an
    // equal neighbour on both sides.
    bool HasMatch() const {
        for (size_t t = 0; t < mTokens.size(); ++t)
            if (CentreJ(int(t)) || CentreI(int(t))) return true;
        return false;
    }
    // Exchanges the places only; kinds and positions in the array stay, so a second call with the
    // same pair undoes the first.
    void Swap(int a, int b) {
        std::swap(mTokens[size_t(a)].mI, mTokens[size_t(b)].mI);
        std::swap(mTokens[size_t(a)].mJ, mTokens[size_t(b)].mJ);
    }
    int FindMove() {
        for (size_t t = 0; t < mTokens.size(); ++t) {
            // Two directions out of four cover each neighbouring pair once, since the opposite two
            // are tried from the other token of the pair.
            for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, -1}}) {
                const int o = TokenAt(mTokens[t].mI + di, mTokens[t].mJ + dj);
                if (o < 0) continue;
                Swap(int(t), o);
                const bool run = HasMatch();
                Swap(int(t), o);
                if (run) return int(t);
            }
        }
        return -1;
    }
    // Clears uncleared cells that are shut in by cleared ones. Being reached starts at cells with
    // a missing neighbour and spreads through uncleared cells; cleared cells are skipped and so
    // act as walls. If (5,5) is uncleared and its four neighbours are cleared, nothing reaches it
    // and it is cleared with a flash.
    void ClearEnclosed(double clearingTime) {
        for (TokenCell& c : mCells) c.mReached = 0;
        // Sweeps until nothing changes, because reach may have to spread against the order of the
        // records.
        for (bool changed = true; changed;) {
            changed = false;
            for (TokenCell& c : mCells) {
                if (!c.mUncleared || c.mReached) continue;
                for (const auto& [di, dj] : {std::pair{0, -1}, std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
                    const int n = CellAt(c.mI + di, c.mJ + dj);
                    if (n < 0 || mCells[size_t(n)].mReached) {
                        c.mReached = 1;
                        changed = true;
                        break;
                    }
                }
            }
        }
        for (TokenCell& c : mCells)
            if (c.mUncleared && !c.mReached) {
                c.mUncleared = 0;
                c.mFlash = clearingTime;
            }
    }
    void Mark(int a, int t, int b, const RemovalRules& rules) {
        for (int k : {a, t, b}) {
            // Marks add up over the centres a token belongs to: a run of three gives 1, 1, 1, a
            // run of four gives 1, 2, 2, 1, and a token where two runs cross gets one from each.
            ++mTokens[size_t(k)].mMark;
            TokenCell& c = mCells[size_t(CellAt(mTokens[size_t(k)].mI, mTokens[size_t(k)].mJ))];
            // The flash depends on the cell still being uncleared, so this test must come before
            // the flag is reset.
            if (c.mUncleared && rules.mFlashOnRun) c.mFlash = rules.mClearingTime;
            c.mUncleared = 0;
        }
    }
    // The removal pass step by step (on a net without holes, where "one step" along a line is the next cell).
    void Resolve(const RemovalRules& rules, std::vector<std::string>& names) {
        const std::string prefix = rules.mPrefix;
        for (size_t t = 0; t < mTokens.size(); ++t) {
            // Marking changes neither kinds nor places, so the runs found do not depend on the
            // order in which tokens are visited.
            const Token k = mTokens[t];
            if (CentreJ(int(t))) Mark(TokenAt(k.mI - 1, k.mJ), int(t), TokenAt(k.mI + 1, k.mJ), rules);
            if (CentreI(int(t))) Mark(TokenAt(k.mI, k.mJ - 1), int(t), TokenAt(k.mI, k.mJ + 1), rules);
        }
        int removed[kKinds] = {};
        std::vector<int> marks;
        bool any = false;
        for (size_t t = 0; t < mTokens.size(); ++t) {
            Token& k = mTokens[t];
            if (k.mMark <= 0) continue;
            any = true;
            ++removed[k.mKind];
            if (std::find(marks.begin(), marks.end(), k.mMark) == marks.end()) marks.push_back(k.mMark);
            // The tokens between the removed one and the end of its line each move one step into
            // the gap, and the removed token goes to that end. In mode 'l', removing (2,5) moves
            // (2,0)-(2,4) to (2,1)-(2,5) and puts the token at (2,0). The other mode works along
            // i, towards the largest i.
            int end = rules.mLineMode == 'l' ? k.mJ : k.mI;
            for (Token& o : mTokens) {
                if (rules.mLineMode == 'l' && o.mI == k.mI && o.mJ < k.mJ)
                    ++o.mJ;
                else if (rules.mLineMode != 'l' && o.mJ == k.mJ && o.mI > k.mI)
                    --o.mI;
            }
            for (const TokenCell& c : mCells) {
                if (rules.mLineMode == 'l' && c.mI == k.mI)
                    end = std::min(end, c.mJ);
                else if (rules.mLineMode != 'l' && c.mJ == k.mJ)
                    end = std::max(end, c.mI);
            }
            (rules.mLineMode == 'l' ? k.mJ : k.mI) = end;
            k.mFade = rules.mFadeTime;
        }
        if (any) {
            if (rules.mPostKinds)
                for (int kind = 0; kind < kKinds; ++kind)
                    if (removed[kind] > 0)
                        names.push_back(prefix + "_tokens" + PaddedName("", kind + 1, 2) + "_" +
                                        PaddedName("", removed[kind], 2));
            // Only marked tokens get new kinds. When the rules ask for a move, the same tokens are
            // drawn again until FindMove finds one.
            do {
                for (Token& k : mTokens)
                    if (k.mMark > 0) k.mKind = RandomInt(mKinds);
            } while (rules.mRefillNeedsMove && FindMove() < 0);
        }
        // The marks can go only now, since the refill loop uses them to know which tokens to draw.
        for (Token& k : mTokens) k.mMark = 0;
        // Done before the count below, so that enclosed cells add to the percentage in the same
        // pass.
        ClearEnclosed(rules.mClearingTime);
        // Highest mark first: a mark of 2 posts "_match4" before a mark of 1 posts "_match3". Each
        // value is posted once, however many tokens carry it.
        std::sort(marks.rbegin(), marks.rend());
        for (int m : marks) names.push_back(prefix + "_match" + std::to_string(m + 2));
        int cleared = 0;
        for (const TokenCell& c : mCells) cleared += !c.mUncleared;
        // Whole percents, rounded down: 8 of 256 cells give 800 / 256 = 3, so a first pass posts
        // 1, 2 and 3 percent. If 15 are cleared after the next, only 4 and 5 follow.
        const int percent = cleared * 100 / int(mCells.size());
        for (int p = mLastPercent + 1; p <= percent; ++p)
            names.push_back(prefix + "_" + std::to_string(p) + "_percent");
        mLastPercent = std::max(mLastPercent, percent);
        if (double(cleared) / double(mCells.size()) >= rules.mWinCondition) names.push_back(prefix + "_done");
    }
    // A start: every object name asked for, then kinds drawn until the position suits.
    void Start(Quest& quest, bool match3) {
        mCells.clear();
        // 256 x 256 gives the 65536 names of the sliding game; match-three asks for 16 x 16,
        // trying the zero-padded forms when the plain name is not found.
        const int side = match3 ? 16 : 256;
        for (int i = 1; i <= side; ++i) {
            for (int j = 1; j <= side; ++j) {
                int object = quest.FindObjectQuiet(StrFormat("MG_net_%d_%d", i, j));
                if (match3)
                    for (const char* form : {"MG_net_0%d_%d", "MG_net_0%d_0%d", "MG_net_%d_0%d"})
                        if (object < 0) object = quest.FindObjectQuiet(StrFormat(form, i, j));
                if (object < 0) continue;
                const QuestObject& o = quest.mObjects[size_t(object)];
                TokenCell cell;
                cell.mImage = o.mImage;
                // Names count from 1, the records from 0. Cells are added by i and then j, the
                // order RunTokens relies on.
                cell.mI = i - 1;
                cell.mJ = j - 1;
                cell.mX = TruncToInt(o.mCorners[0].mX);
                cell.mY = TruncToInt(o.mCorners[0].mY);
                mCells.push_back(cell);
            }
        }
        mKinds = 0;
        while (quest.FindObjectQuiet(StrFormat("MG_token_%d", mKinds + 1)) > 0) ++mKinds;
        // Token n stands on cell n after a start, with no mark or fade left from an earlier game.
        mTokens.assign(mCells.size(), Token{});
        for (size_t c = 0; c < mCells.size(); ++c) {
            mTokens[c].mI = mCells[c].mI;
            mTokens[c].mJ = mCells[c].mJ;
            mTokens[c].mX = mCells[c].mX + 3;
            mTokens[c].mY = mCells[c].mY + 16;
        }
        // The whole net is drawn again until it has no run. For match-three it must also offer a
        // move, and FindMove is asked only once HasMatch is false, because a standing run
        // elsewhere would make almost any swap look like a move.
        do {
            for (Token& t : mTokens) t.mKind = RandomInt(mKinds);
        } while (HasMatch() || (match3 && FindMove() < 0));
        mLastPercent = 0;
    }
};

// ----- the scene
struct Scene {
    Scene() {
        quest = std::make_unique<Quest>(nullptr, 0, &host);
        quest->Resize(0, 0, 800, 600);
        cell.Create(24, 24);
        token.Create(20, 20);
        for (int i = 1; i <= kSide; ++i)
            for (int j = 1; j <= kSide; ++j) Add(StrFormat("MG_net_%d_%d", i, j), &cell, 10 + 30 * i, 10 + 30 * j);
        for (int k = 1; k <= kKinds; ++k) Add(StrFormat("MG_token_%d", k), &token, 0, 0);
        Add("MG_mask", nullptr, 0, 0);
        Add("MG_HL", &token, 0, 0);
        games.mScene = quest.get();
        quest->mMiniGames = &games;
        games.Build(BuiltInMiniGames(), nullptr, 800, 600);
    }
    // Clears the games while the quest and the pictures still exist, since the body runs before
    // any member is destroyed.
    ~Scene() { games.Clear(); }
    void Add(const std::string& name, Image* image, double x, double y) {
        quest->MakeObject(std::string(), name, false, false);
        QuestObject& o = quest->mObjects[size_t(quest->mObjectCount - 1)];
        o.SetImage(image);
        o.mX = x;
        o.mY = y;
        // Start reads a cell's place from mCorners, not from mX and mY, so the bounds are updated
        // after the object is placed.
        o.UpdateBounds();
    }
    StandaloneQuestHost host;
    std::unique_ptr<Quest> quest;
    MemoryImage cell, token;
    MiniGameSet games;
};

// Built at the first call and shared from then on, so a game started by one benchmark stays in the
// scene for the next.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Both sides get their rules from here. Fields not set, such as the line mode and the fade time,
// keep the defaults of RemovalRules.
RemovalRules Rules(bool match3) {
    RemovalRules rules;
    rules.mPrefix = match3 ? "mg_match3" : "mg_bloppit";
    rules.mFlashOnRun = !match3;
    rules.mPostKinds = match3;
    rules.mRefillNeedsMove = match3;
    return rules;
}

template <typename Net>
void PlantRuns(Net& net, const std::vector<int>& tokens) {
    for (int t : tokens) net.mTokens[size_t(t)].mKind = 0;
}

void Fail(const char* what) {
    std::fprintf(stderr, "bench_tokens: the two sides differ: %s\n", what);
    std::exit(1);
}

void Compare(const TokenNet& net, const ScanNet& scan, const char* what) {
    // The sizes come first, because the loops below index both sides by the length of one.
    if (net.mTokens.size() != scan.mTokens.size() || net.mCells.size() != scan.mCells.size()) Fail(what);
    for (size_t t = 0; t < net.mTokens.size(); ++t) {
        const Token &a = net.mTokens[t], &b = scan.mTokens[t];
        if (a.mKind != b.mKind || a.mI != b.mI || a.mJ != b.mJ || a.mFade != b.mFade || a.mX != b.mX || a.mY != b.mY)
            Fail(what);
    }
    for (size_t c = 0; c < net.mCells.size(); ++c) {
        const TokenCell &a = net.mCells[c], &b = scan.mCells[c];
        if (a.mI != b.mI || a.mJ != b.mJ || a.mUncleared != b.mUncleared || a.mFlash != b.mFlash || a.mX != b.mX)
            Fail(what);
    }
}

// Returns the game's own net, not a copy, so planting runs through it changes the running game.
TokenNet& NetOf(bool match3) {
    Scene& s = TheScene();
    return match3 ? s.games.Get<MGMatch3>(MiniGameKind::Match3)->mNet
                  : s.games.Get<MGBloppit>(MiniGameKind::Bloppit)->mNet;
}

void StartGame(bool match3) {
    Scene& s = TheScene();
    s.games.Game(match3 ? MiniGameKind::Match3 : MiniGameKind::Bloppit)->Start();
}

// The tokens of the runs on a net just started (token n stands on cell n, the cells in the order of i, then j):
// (0,0)-(2,0) along a j-line, (1,0)-(1,2) along an i-line crossing it, and (7,7)-(7,9).
std::vector<int> RunTokens() {
    std::vector<int> out;
    // On the full 16 x 16 net (7,8) is token 7 * 16 + 8 = 120. (1,0) belongs to two runs but is
    // listed once.
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 0}, std::pair{1, 1}, std::pair{1, 2},
                               std::pair{7, 7}, std::pair{7, 8}, std::pair{7, 9}})
        out.push_back(i * kSide + j);
    return out;
}

void CheckSides() {
    for (const bool match3 : {true, false}) {
        ScanNet scan;
        SeedRandom(kSeed);
        StartGame(match3);
        SeedRandom(kSeed);
        scan.Start(*TheScene().quest, match3);
        TokenNet& net = NetOf(match3);
        Compare(net, scan, match3 ? "match-three start" : "sliding start");
        const std::vector<int> runs = RunTokens();
        PlantRuns(net, runs);
        PlantRuns(scan, runs);
        std::vector<std::string> a, b;
        SeedRandom(kSeed);
        net.ResolveMatches(Rules(match3), a);
        SeedRandom(kSeed);
        scan.Resolve(Rules(match3), b);
        Compare(net, scan, match3 ? "match-three pass" : "sliding pass");
        // No names at all is a failure as well: the planted runs must post something, or two sides
        // that did nothing would pass.
        if (a != b || a.empty()) Fail("posted names");
    }
}

// Held as a static local by the benchmark functions, so the check runs at the first entry and not
// again when the library calls the function with another iteration count.
struct Checked {
    Checked() { CheckSides(); }
};

void BM_Match3Start_IndexGrid(benchmark::State& state) {
    static Checked checked;
    // Seeded after the check, which uses the generator itself. The loop does not seed again, so
    // successive starts differ, but both sides go through the same sequence of draws.
    SeedRandom(kSeed);
    for (auto _ : state) StartGame(true);
}
BENCHMARK(BM_Match3Start_IndexGrid)->Unit(benchmark::kMicrosecond);

void BM_Match3Start_Scans(benchmark::State& state) {
    static Checked checked;
    SeedRandom(kSeed);
    ScanNet scan;
    for (auto _ : state) scan.Start(*TheScene().quest, true);
}
BENCHMARK(BM_Match3Start_Scans)->Unit(benchmark::kMicrosecond);

// The sliding game's start: cells bound by one walk over the scene's names.
void BM_SlidingStart_NameWalk(benchmark::State& state) {
    static Checked checked;
    SeedRandom(kSeed);
    for (auto _ : state) StartGame(false);
}
BENCHMARK(BM_SlidingStart_NameWalk)->Unit(benchmark::kMicrosecond);

// The same with each of the 65536 names asked for, and the scans.
void BM_SlidingStart_NameLookups(benchmark::State& state) {
    static Checked checked;
    SeedRandom(kSeed);
    ScanNet scan;
    for (auto _ : state) scan.Start(*TheScene().quest, false);
}
BENCHMARK(BM_SlidingStart_NameLookups)->Unit(benchmark::kMicrosecond);

// One removal pass with three runs, from the same started net each time (copied outside the timing on both sides).
template <typename Net, typename Pass>
void TimePasses(benchmark::State& state, const Net& start, Pass pass) {
    std::vector<std::string> names;
    for (auto _ : state) {
        // A pass changes the net, so a fresh copy is made with the clock stopped. Seeding here as
        // well gives each pass the same refill, and so the same work.
        state.PauseTiming();
        Net net = start;
        names.clear();
        SeedRandom(kSeed);
        state.ResumeTiming();
        pass(net, names);
        benchmark::DoNotOptimize(names.data());
    }
}

void PassIndexGrid(benchmark::State& state, bool match3) {
    static Checked checked;
    SeedRandom(kSeed);
    StartGame(match3);
    // A copy, so neither the planted runs nor the timed passes touch the game's net.
    TokenNet start = NetOf(match3);
    PlantRuns(start, RunTokens());
    const RemovalRules rules = Rules(match3);
    TimePasses(state, start, [&](TokenNet& net, std::vector<std::string>& names) { net.ResolveMatches(rules, names); });
}

void PassScans(benchmark::State& state, bool match3) {
    static Checked checked;
    SeedRandom(kSeed);
    ScanNet start;
    // The same seed as in PassIndexGrid gives the same starting net, so both sides time the same
    // removal.
    start.Start(*TheScene().quest, match3);
    PlantRuns(start, RunTokens());
    const RemovalRules rules = Rules(match3);
    TimePasses(state, start, [&](ScanNet& net, std::vector<std::string>& names) { net.Resolve(rules, names); });
}

void BM_Match3Pass_IndexGrid(benchmark::State& state) { PassIndexGrid(state, true); }
void BM_Match3Pass_Scans(benchmark::State& state) { PassScans(state, true); }
void BM_SlidingPass_IndexGrid(benchmark::State& state) { PassIndexGrid(state, false); }
void BM_SlidingPass_Scans(benchmark::State& state) { PassScans(state, false); }
BENCHMARK(BM_Match3Pass_IndexGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Match3Pass_Scans)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidingPass_IndexGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidingPass_Scans)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
