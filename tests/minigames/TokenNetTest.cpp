// The token net on its own: the run test, the move search, the removal pass with its line closing and its names,
// the fill of cut-off cells, and nets with holes.
#include "tests/minigames/TokenNetFixture.h"

#include <algorithm>

namespace Vell::Test {
namespace {

// A net from a layout (see TokenNetFixture.h), with the kinds the letters give and no images.
TokenNet MakeNet(const std::vector<std::string>& rows) {
    TokenNet net;
    size_t width = 0;
    for (const std::string& row : rows) width = std::max(width, row.size());
    for (size_t c = 0; c < width; ++c)
        for (size_t r = 0; r < rows.size(); ++r)
            if (c < rows[r].size() && rows[r][c] != '.')
                net.AddCell(int(c), int(r), nullptr, 100 + 40 * int(c), 60 + 40 * int(r));
    net.Index(3, 16);
    net.mTokenImageCount = TokenNet::kMaxKinds;
    TokenNetFixture::SetKinds(net, rows);
    return net;
}

// What the move test is defined as: each swap tried with a whole-net run test.
int MoveByDefinition(TokenNet& net) {
    for (size_t t = 0; t < net.mTokens.size(); ++t) {
        for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, -1}}) {
            const int other = net.TokenAt(net.mTokens[t].mI + di, net.mTokens[t].mJ + dj);
            if (other < 0) continue;
            net.SwapCells(int(t), other);
            const bool run = net.HasMatch();
            net.SwapCells(int(t), other);
            if (run) return int(t);
        }
    }
    return -1;
}

TEST(TokenNet, RunTestAndMoveSearch) {
    struct Case {
        std::vector<std::string> mRows;
        bool mRun;
        int mMoveI, mMoveJ; // the cell of the token the move search returns; -1: none
    };
    const Case cases[] = {
        {{"aab", "bca"}, false, 2, 1},           // (2,1) swapped up completes the top row
        {{"aaa"}, true, 0, 0},                   // along a j-line
        {{"abc", "cab"}, false, -1, -1},         // no swap of two rows of three makes a run
        {{"a", "a", "a"}, true, 0, 1},           // along an i-line; any swap keeps a pending run
        {{"ab", "ba"}, false, -1, -1},           // too small for any run
        {{"a.a", "bab"}, false, -1, -1},         // a hole does not join a line
        {{"abab", "baba", "abab"}, false, 0, 1}, // (0,1) swapped right makes the first column a, a, a
        {{"abc", "bab", "cbc"}, false, 0, 1},    // (0,1) swapped right makes the middle column b, b, b
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRows[0]);
        TokenNet net = MakeNet(c.mRows);
        EXPECT_EQ(net.HasMatch(), c.mRun);
        const int move = net.FindMove();
        EXPECT_EQ(move, c.mMoveI < 0 ? -1 : net.TokenAt(c.mMoveI, c.mMoveJ));
        EXPECT_EQ(move, MoveByDefinition(net));
    }
}

// The move search looks only at the runs a swap can change; on random nets with holes and pending runs it must give
// what a whole-net test per swap gives.
TEST(TokenNet, MoveSearchAgreesWithTheWholeNetTestOnRandomNets) {
    MersenneTwister random(99);
    int moves = 0;
    for (int round = 0; round < 400; ++round) {
        const int width = 2 + random.NextBelow(5), height = 2 + random.NextBelow(5), kinds = 2 + random.NextBelow(3);
        std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
        for (auto& row : rows)
            for (char& ch : row) ch = random.NextBelow(5) == 0 ? '.' : char('a' + random.NextBelow(kinds));
        TokenNet net = MakeNet(rows);
        const int move = net.FindMove();
        ASSERT_EQ(move, MoveByDefinition(net)) << rows[0] << "/" << rows[1];
        moves += move >= 0;
    }
    EXPECT_GT(moves, 50);
    EXPECT_LT(moves, 400);
}

std::vector<std::string> WithoutPercents(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names)
        if (name.find("_percent") == std::string::npos) out.push_back(name);
    return out;
}

TEST(TokenNet, RemovalPassClosesLinesAndNamesWhatWent) {
    struct Case {
        const char* mWhat;
        std::vector<std::string> mBefore;
        char mLineMode;
        std::vector<std::string> mAfter; // '*' for a token that re-entered
        std::vector<std::string> mNames; // without the percentages
        int mPercent;
    };
    const Case cases[] = {
        {"run along an i-line",
         {"ab", "ac", "ab", "ca"},
         'l',
         {"*b", "*c", "*b", "ca"},
         {"mg_match3_tokens01_03", "mg_match3_match3"},
         37},
        {"run along a j-line", {"cab", "aaa"}, 'l', {"***", "cab"}, {"mg_match3_tokens01_03", "mg_match3_match3"}, 50},
        {"crossing runs: the shared token once, with mark 2",
         {"aaa", "bab", "cac"},
         'l',
         {"***", "b*b", "c*c"},
         {"mg_match3_tokens01_05", "mg_match3_match4", "mg_match3_match3"},
         55},
        {"run of four",
         {"d", "d", "d", "d", "b"},
         'l',
         {"*", "*", "*", "*", "b"},
         {"mg_match3_tokens04_04", "mg_match3_match4", "mg_match3_match3"},
         80},
        {"a line with a hole closes along its cells",
         {"b", ".", "a", "a", "a"},
         'l',
         {"*", ".", "*", "*", "b"},
         {"mg_match3_tokens01_03", "mg_match3_match3"},
         75},
        {"sliding game's other axis: re-entry at the end of the j-line",
         {"aaab"},
         'r',
         {"b***"},
         {"mg_match3_tokens01_03", "mg_match3_match3"},
         75},
        {"nothing to remove", {"ab", "ba"}, 'l', {"ab", "ba"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        TokenNet net = MakeNet(c.mBefore);
        RemovalRules rules;
        rules.mLineMode = c.mLineMode;
        rules.mRefillNeedsMove = false;
        rules.mWinCondition = 2;
        std::vector<std::string> names;
        EXPECT_TRUE(net.ResolveMatches(rules, names));
        size_t width = 0;
        for (const std::string& row : c.mBefore) width = std::max(width, row.size());
        std::vector<std::string> after = TokenNetFixture::Kinds(net, c.mBefore.size(), width);
        EXPECT_EQ(after, c.mAfter);
        EXPECT_EQ(WithoutPercents(names), c.mNames);
        const std::string last = c.mPercent ? StrFormat("mg_match3_%d_percent", c.mPercent) : "";
        EXPECT_EQ(int(names.size() - WithoutPercents(names).size()), c.mPercent);
        if (c.mPercent) {
            EXPECT_EQ(names.back(), last);
        }
        for (const Token& t : net.mTokens) EXPECT_EQ(t.mMark, 0);
    }
}

// A run that closes a ring of cleared cells: the cell inside is cut off from the edge, cleared by the fill with its
// clearing animation, and counted in the same pass, so the percentages jump by several values, each one posted.
TEST(TokenNet, CutOffCellsAreClearedAndCountInTheSamePass) {
    TokenNet net = MakeNet({"abcde", "bcdea", "cdfab", "daaac", "ebcde"});
    for (const auto& [i, j] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{3, 2}})
        net.mCells[size_t(net.CellAt(i, j))].mUncleared = 0;
    net.mLastPercent = 12; // 3 of 25
    RemovalRules rules;
    rules.mRefillNeedsMove = false;
    rules.mClearingTime = 100;
    std::vector<std::string> names;
    net.ResolveMatches(rules, names);
    const TokenCell& centre = net.mCells[size_t(net.CellAt(2, 2))];
    EXPECT_EQ(centre.mUncleared, 0);
    EXPECT_EQ(centre.mFlash, 100);
    EXPECT_EQ(net.ClearedCount(), 7);
    std::vector<std::string> percents;
    for (int p = 13; p <= 28; ++p) percents.push_back(StrFormat("mg_match3_%d_percent", p));
    std::vector<std::string> posted;
    for (const std::string& name : names)
        if (name.find("_percent") != std::string::npos) posted.push_back(name);
    EXPECT_EQ(posted, percents);
    // The cells on the net's edge stay, and so does a region that still reaches it.
    EXPECT_EQ(net.mCells[size_t(net.CellAt(0, 0))].mUncleared, 1);
    EXPECT_EQ(net.mCells[size_t(net.CellAt(1, 1))].mUncleared, 1);
}

} // namespace
} // namespace Vell::Test
