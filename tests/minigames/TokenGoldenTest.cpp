// Frames of the token-net games drawn headless and compared with committed pictures: the match-three net in the
// middle of a fall (the column above a removed run gliding down, the new tokens fading in at its top), and a line of
// the sliding game dragged half a cell, its copies beyond the board hidden by the mask.
#include "game/minigames/MGBloppit.h"
#include "game/minigames/MGMatch3.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/TokenNetFixture.h"

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class TokenGolden : public ::testing::Test, public TokenNetFixture {
protected:
    // Tokens as rounded tiles with a lighter top, so that a shifted or half-faded token shows in the picture.
    void TokenPictures(int kinds) {
        for (int k = 0; k < kinds; ++k) {
            MemoryImage* image = Picture(30, 20, 0x00000000);
            const uint32_t colour = kKindColours[k];
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x) {
                    const bool corner = (x < 2 || x > 27) && (y < 2 || y > 17);
                    if (!corner) image->GetPixels()[y * 30 + x] = y < 6 ? (colour | 0x00404040) : colour;
                }
            image->MarkPixelsChanged();
            Object(StrFormat("MG_token_%d", k + 1), image, 0, 0);
        }
    }
    void Check(int width, int height, const char* name) {
        MemoryImage screen;
        ASSERT_TRUE(screen.Create(width, height));
        std::fill_n(screen.GetPixels(), width * height, 0xFF101820u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        mSet.DrawUnderObjects(&g);
        mSet.DrawAtPlaceholder(&g, MG_MATCH3);
        VellTest::ExpectGoldenImage(screen.GetPixels(), width, height,
                                    std::string(VELL_TEST_DATA_DIR "/../minigames/golden/") + name + ".png", name,
                                    {8, 20, true});
    }
};

TEST_F(TokenGolden, Match3NetMidFall) {
    const std::vector<std::string> rows = {"abcde", "bcdea", "cdaeb", "aaeba", "eabcd"};
    Scene(rows, 0);
    TokenPictures(5);
    mQuest->Execute("start_mg_match3");
    MGMatch3& game = *mSet.Get<MGMatch3>(K::Match3);
    ASSERT_TRUE(game.IsRunning());
    SetKinds(game.mNet, rows);
    game.mNet.mCells[size_t(game.mNet.CellAt(4, 4))].mUncleared = 0; // a cleared cell shows the background
    game.UpdateF(1.0f);
    // (2,2) moved down completes a, a, a in the fourth row; the pass removes it and the columns fall.
    game.mSelected = game.mNet.TokenAt(2, 2);
    game.mNet.SwapCells(game.mSelected, game.mNet.TokenAt(2, 3));
    game.mSelected = -1;
    for (int n = 0; n < 5; ++n) // four steps of gliding, then the pass
        game.UpdateF(1.0f);
    game.UpdateF(1.0f);
    game.UpdateF(1.0f); // half a cell down
    Check(340, 300, "match3_mid_fall");
}

TEST_F(TokenGolden, SlideWithTheMaskHidingTheWrappedCopies) {
    const std::vector<std::string> rows = {"abcd", "bcda", "aefg", "hijk"};
    Scene(rows, 0);
    TokenPictures(11);
    // The mask: a frame over everything but the board.
    MemoryImage* mask = Picture(480, 260, 0xFF283848);
    for (int y = 56; y < 224; ++y)
        for (int x = 96; x < 264; ++x) mask->GetPixels()[y * 480 + x] = 0;
    mask->MarkPixelsChanged();
    Object("MG_mask", mask, 0, 0);
    Object("MG_HL", Picture(36, 26, 0xA0FFFFFF), 0, 0);
    mQuest->Execute("start_mg_bloppit");
    MGBloppit& game = *mSet.Get<MGBloppit>(K::Bloppit);
    ASSERT_TRUE(game.IsRunning());
    SetKinds(game.mNet, rows);
    game.UpdateF(1.0f);
    const auto [x, y] = TokenPoint(game.mNet, 1, 1);
    mQuest->MouseDown(x, y, 0, 1);
    for (int s = 1; s <= 6; ++s) mQuest->MouseDrag(x + 4 * s, y);
    Check(480, 260, "sliding_mask");
}

} // namespace
} // namespace Vell::Test
