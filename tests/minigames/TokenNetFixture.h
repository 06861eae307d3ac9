#pragma once
// A fixture scene for the token-net games: a net drawn as text, one letter per cell (its token's kind, 'a' the
// first), '.' for a hole. Row r, column c of the text is the cell "MG_net_<c+1>_<r+1>": i runs to the right and j
// downwards, so i-lines are columns and match-three's lines close up downwards. Cells are 40 x 40 pictures at
// (100 + 40 i, 60 + 40 j); tokens are 30 x 20, drawn at the cell + (3, 16).
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MiniGameSet.h"
#include "game/minigames/TokenNet.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vell::Test {

class TokenNetFixture : public BuiltInGamesFixture {
public:
    static constexpr uint32_t kKindColours[16] = {
        0xFFE04040, 0xFF40A040, 0xFF4060E0, 0xFFE0C040, 0xFFA040C0, 0xFF40C0C0, 0xFFE08040, 0xFF808080,
        0xFF602020, 0xFF206020, 0xFF202060, 0xFF606020, 0xFF602060, 0xFF206060, 0xFFC0C0C0, 0xFF000000};

    TokenNetFixture() {
        SeedRandom(4357);
    }

    // The scene's cells for the layout and `kinds` token objects.
    void Scene(const std::vector<std::string>& rows, int kinds) {
        MemoryImage* cell = Picture(40, 40, 0xFF30405A);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] != '.')
                    Object(StrFormat("MG_net_%d_%d", int(c) + 1, int(r) + 1), cell, 100 + 40.0 * double(c),
                           60 + 40.0 * double(r));
        for (int k = 0; k < kinds; ++k)
            Object(StrFormat("MG_token_%d", k + 1), Picture(30, 20, kKindColours[k % 16]), 0, 0);
    }

    // Sets each cell's token kind from the layout (the test hook for positions the random start would not give).
    static void SetKinds(TokenNet& net, const std::vector<std::string>& rows) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] != '.' && rows[r][c] != '*')
                    net.mTokens[size_t(net.TokenAt(int(c), int(r)))].mKind = rows[r][c] - 'a';
    }

    // The layout of the net's kinds now; '*' where `fresh` (a token that re-entered) stands.
    static std::vector<std::string> Kinds(const TokenNet& net, size_t height, size_t width, bool markFresh = true) {
        std::vector<std::string> rows(height, std::string(width, '.'));
        for (const Token& t : net.mTokens)
            rows[size_t(t.mJ)][size_t(t.mI)] = markFresh && t.mFade > 0 ? '*' : char('a' + t.mKind);
        return rows;
    }

    // The point in the middle of the token now on cell (i, j).
    static std::pair<int, int> TokenPoint(const TokenNet& net, int i, int j) {
        const Token& t = net.mTokens[size_t(net.TokenAt(i, j))];
        return {int(t.mX) + 15, int(t.mY) + 10};
    }

    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& box : mHost.mBoxes) out.push_back(BoxText(box));
        mHost.mBoxes.clear();
        return out;
    }
    // The games' names ("mg_...") posted since the last call, in set order.
    std::vector<std::string> Posted() {
        std::vector<std::string> out;
        for (const std::string& name : mQuest->mMessages)
            if (name.rfind("mg_", 0) == 0) out.push_back(name);
        mQuest->mMessages.clear();
        return out;
    }
};

} // namespace Vell::Test
