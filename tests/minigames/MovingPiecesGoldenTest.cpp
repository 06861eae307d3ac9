// Frames of the picture-tiles game and the jigsaw drawn headless and compared with committed pictures: tiles in the
// middle of turning over, a selected tile with its highlight while two others exchange, and a lifted group of
// jigsaw pieces drawn larger over its shadow.
#include "game/minigames/MGMemento.h"
#include "game/minigames/MGPuzzle.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/MovingPiecesFixture.h"

namespace Vell::Test {
namespace {

class MovingPiecesGolden : public ::testing::Test, public MovingPiecesFixture {
protected:
    void Check(int kind, int width, int height, const char* name) {
        // A plain memory image draws mirrored blits as the display's images do: tiles face down or in the second
        // half of a turn show in these frames, turned left to right.
        MemoryImage screen;
        ASSERT_TRUE(screen.Create(width, height));
        std::fill_n(screen.GetPixels(), width * height, 0xFF101820u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        mSet.DrawAtPlaceholder(&g, kind);
        VellTest::ExpectGoldenImage(screen.GetPixels(), width, height,
                                    std::string(VELL_TEST_DATA_DIR "/../minigames/golden/") + name + ".png", name,
                                    {8, 20, true});
    }
    MGMemento& Memento() { return *mSet.Get<MGMemento>(MiniGameKind::Memento); }
};

TEST_F(MovingPiecesGolden, TilesMidFlip) {
    Object("MG_image", Blocks(120, 90, 30), 0, 0);
    mQuest->Execute("set_mg_memento_dxy 20 15");
    mQuest->Execute("start_mg_memento");
    ASSERT_TRUE(Memento().IsRunning());
    // Two tiles face down turning up, one face up turning down: three narrowed widths, two of them mirrored.
    int turned = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            MGMemento::Tile& t = Memento().TileAt(r, c);
            if (t.mMirror < 0 && turned < 2) ++turned, t.mTurn = 1;
        }
    Memento().TileAt(0, 0).mMirror = 1;
    Memento().TileAt(0, 0).mTurn = -1;
    for (int n = 0; n < 7; ++n) Memento().UpdateF(1.0f);
    Check(MG_MEMENTO, 160, 120, "memento_mid_flip");
}

TEST_F(MovingPiecesGolden, SelectedTileWhileTwoExchange) {
    Object("MG_image", Blocks(120, 90, 30), 0, 0);
    mQuest->Execute("set_mg_memento_type 2");
    mQuest->Execute("set_mg_memento_move_speed 10");
    mQuest->Execute("set_mg_memento_dxy 20 15");
    mQuest->Execute("start_mg_memento");
    ASSERT_TRUE(Memento().IsRunning());
    auto click = [&](int r, int c) { Click(20 + c * 30 + 15, 15 + r * 30 + 15); };
    click(0, 0);
    click(2, 3); // tiles now at (0, 0) and (2, 3) glide across
    for (int n = 0; n < 5; ++n) Memento().UpdateF(1.0f); // halfway
    click(1, 1); // the tile now at (1, 1) is selected
    Memento().mPhase = 20;  // its highlight at 20 of 50
    int gliding = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) gliding += !Memento().AtTarget(Memento().TileAt(r, c));
    ASSERT_EQ(gliding, 2);
    Check(MG_MEMENTO, 160, 120, "memento_selection");
}

TEST_F(MovingPiecesGolden, LiftedGroupOverItsShadow) {
    for (int n = 0; n < 3; ++n) {
        MemoryImage* piece = Blocks(50, 50, 25);
        // Rounded corners, clear: the shadow's own shape shows around the piece.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                if ((x < 4 || x > 45) && (y < 4 || y > 45)) piece->GetPixels()[y * 50 + x] = 0;
        piece->MarkPixelsChanged();
        Object(StrFormat("MG_p_%d", n + 1), piece, 100 + 40 * n, 100);
        Object(StrFormat("MG_s_%d", n + 1), Picture(50, 50, 0x80000000), 0, 0);
    }
    mQuest->Execute("set_mg_puzzle_anim 0.1 0.2 6");
    mQuest->Execute("start_mg_puzzle");
    MGPuzzle& game = *mSet.Get<MGPuzzle>(MiniGameKind::Puzzle);
    ASSERT_TRUE(game.IsRunning());
    // Pieces 1 and 2 joined, the third apart; the group lifted all the way.
    const int xy[3][2] = {{60, 50}, {100, 50}, {200, 120}};
    for (int n = 0; n < 3; ++n) game.mPieces[size_t(n)].mX = xy[n][0], game.mPieces[size_t(n)].mY = xy[n][1];
    game.mGroups[0] = {0, 1};
    game.mGroups[1].clear();
    game.mPieces[1].mGroup = 0;
    Click(80, 70);
    for (int n = 0; n < 12; ++n) game.UpdateF(1.0f);
    ASSERT_EQ(game.mPieces[1].mLift, 1);
    Check(MG_PUZZLE, 280, 200, "puzzle_lifted_group");
}

} // namespace
} // namespace Vell::Test
