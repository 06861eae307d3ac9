// The storeroom played by the game program, entered directly: the crate pushed onto its chalk square, the torn
// photograph put together piece by piece, and the mosaic solved in its three cupboards (tiles turned over, the first
// one as the hint's line tells a face-down tile from the screen, exchanged, slid), with clicks and drags pushed into
// SDL's queue; recorded, then replayed from the demo. The seed is fixed through the path a recording takes it (the
// clock at start-up, stored in the demo's header), and every move is found from what the seeded game shows.
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MGBox.h"
#include "game/minigames/MGMemento.h"
#include "game/minigames/MGPuzzle.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/demo/DemoPlaySupport.h"

#include <algorithm>
#include <map>
#include <queue>

using namespace DemoPlay;

namespace {

constexpr double kStoreroomSeedMillis = 161803; // the clock at start-up, which a recording takes as its seed

template <typename T> T* Game(Player& p, MiniGameKind kind) {
    return p.mApp.mMiniGames ? p.mApp.mMiniGames->Get<T>(kind) : nullptr;
}
MGPuzzle* Puzzle(Player& p) { return Game<MGPuzzle>(p, MiniGameKind::Puzzle); }
MGMemento* Memento(Player& p) { return Game<MGMemento>(p, MiniGameKind::Memento); }


// The piece a press at the point would lift, as the game chooses it: the topmost whose opaque pixel is there.
int TopPieceAt(MGPuzzle& game, int x, int y) {
    for (auto it = game.mOrder.rbegin(); it != game.mOrder.rend(); ++it) {
        const MGPuzzle::Piece& piece = game.mPieces[size_t(*it)];
        const int u = x - piece.mX, v = y - piece.mY;
        if (u <= 0 || v <= 0 || u >= game.Width(*it) || v >= game.Height(*it)) continue;
        auto* image = dynamic_cast<MemoryImage*>(piece.mImage);
        if (image && (image->GetPixels()[size_t(v * image->GetWidth() + u)] >> 24) <= 128) continue;
        return *it;
    }
    return -1;
}

// A point where a press lifts the piece (searched from its middle outwards).
bool GrabPoint(MGPuzzle& game, int piece, int& x, int& y) {
    const MGPuzzle::Piece& p = game.mPieces[size_t(piece)];
    const int w = game.Width(piece), h = game.Height(piece);
    for (int r = 0; r < std::max(w, h); r += 4)
        for (int dy = -r; dy <= r; dy += 4)
            for (int dx = -r; dx <= r; dx += 4) {
                x = p.mX + w / 2 + dx, y = p.mY + h / 2 + dy;
                if (x > 0 && y > 0 && y < 560 && TopPieceAt(game, x, y) == piece) return true;
            }
    return false;
}

bool PuzzleResting(MGPuzzle& game) {
    if (game.mHeld >= 0) return false;
    for (const MGPuzzle::Piece& piece : game.mPieces)
        if (piece.mLift != 0 || piece.mLiftRate != 0) return false;
    return true;
}

std::vector<MGMemento::Tile*> Tiles(MGMemento& game) {
    std::vector<MGMemento::Tile*> out;
    for (int r = 0; r < game.mRows; ++r)
        for (int c = 0; c < game.mColumns; ++c) out.push_back(&game.TileAt(r, c));
    return out;
}

// The tile the game holds chosen: in exchange the one clicked first, in sliding the empty place.
MGMemento::Tile* Chosen(MGMemento& game) {
    return game.mSelectedRow >= 0 && game.mSelectedColumn >= 0 ? &game.TileAt(game.mSelectedRow, game.mSelectedColumn)
                                                               : nullptr;
}

bool TilesResting(MGMemento& game) {
    for (MGMemento::Tile* t : Tiles(game))
        if (!game.AtTarget(*t) || t->mTurn != 0) return false;
    return true;
}

void ClickTile(Player& p, MGMemento& game, const MGMemento::Tile& t) {
    p.Click(t.mX + game.mTileWidth / 2 + game.mPositionX, t.mY + game.mTileHeight / 2 + game.mPositionY);
}

// The tile to slide first on the shortest way to the solved board (a search over the boards of a small grid).
MGMemento::Tile* NextSlide(MGMemento& game) {
    const int rows = game.mRows, columns = game.mColumns, places = rows * columns, empty = places - 1;
    std::vector<int> start(size_t(places), 0);
    for (MGMemento::Tile* t : Tiles(game))
        start[size_t(t->mY / game.mTileHeight * columns + t->mX / game.mTileWidth)] = t->mRow * columns + t->mColumn;
    std::vector<int> solved(static_cast<size_t>(places));
    for (int k = 0; k < places; ++k) solved[size_t(k)] = k;
    std::map<std::vector<int>, int> firstMove; // board: the tile slid first on the way to it
    std::queue<std::vector<int>> open;
    firstMove[start] = -1;
    open.push(start);
    while (!open.empty() && !firstMove.count(solved)) {
        const std::vector<int> board = open.front();
        open.pop();
        const int at = int(std::find(board.begin(), board.end(), empty) - board.begin());
        for (const int d : {-1, 1, -columns, columns}) {
            const int next = at + d;
            if (next < 0 || next >= places || (std::abs(d) == 1 && next / columns != at / columns)) continue;
            std::vector<int> moved = board;
            std::swap(moved[size_t(at)], moved[size_t(next)]);
            const int first = firstMove[board] < 0 ? board[size_t(next)] : firstMove[board];
            if (firstMove.emplace(moved, first).second) open.push(moved);
        }
    }
    if (!firstMove.count(solved) || firstMove[solved] < 0) return nullptr;
    return &game.TileAt(firstMove[solved] / columns, firstMove[solved] % columns);
}

// The share of the marked crate's opaque pixels that the presented frame shows with the crate's top-left corner at
// (X, Y): where the player sees the crate.
double CrateShownAt(Player& p, const fs::path& shot, int x, int y) {
    ImageLib::ImagePtr crate =
        ImageLib::LoadImageFile(std::string(VELL_GAME_DATA_DIR) + "/scenes/storeroom/crate_marked.png", false);
    ImageLib::ImagePtr screen = p.Screenshot(shot);
    if (!crate || !screen) return 0;
    int opaque = 0, shown = 0;
    for (int v = 0; v < crate->GetHeight(); ++v)
        for (int u = 0; u < crate->GetWidth(); ++u) {
            const std::uint32_t c = crate->GetBits()[size_t(v * crate->GetWidth() + u)];
            if (c >> 24 != 0xFF) continue;
            ++opaque;
            shown += !PixelsDiffer(c, screen->GetBits()[size_t((y + v) * screen->GetWidth() + x + u)]);
        }
    return opaque ? double(shown) / opaque : 0;
}

// What the screen shows of the tile: whether its dark edge (the shadow each tile of the demo's mosaic casts along one
// side) runs down its left side or its right. Each side is read in every row of stones, at the tile's edge and a few
// pixels in, within the same stone: at an edge in shadow the pixels are less than half as bright.
struct TileEdges {
    bool mLeftDark = true, mRightDark = true;
};
TileEdges EdgesShown(const ImageLib::Image& screen, const MGMemento& game, const MGMemento::Tile& t) {
    const auto brightness = [&](int x, int y) {
        const std::uint32_t c = screen.GetBits()[size_t(y * screen.GetWidth() + x)];
        return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
    };
    const int left = game.mPositionX + t.mX, right = left + game.mTileWidth - 1, top = game.mPositionY + t.mY;
    TileEdges edges;
    for (int y = top + 5; y < top + game.mTileHeight - 10; y += 10) {
        edges.mLeftDark = edges.mLeftDark && 2 * brightness(left + 2, y) < brightness(left + 6, y);
        edges.mRightDark = edges.mRightDark && 2 * brightness(right - 2, y) < brightness(right - 6, y);
    }
    return edges;
}

// The hint's yellow, as its rings and the sliding board's guide are drawn (a little blending allowed).
bool HintYellow(std::uint32_t c) {
    return std::abs(int(c >> 16 & 0xFF) - 0xFF) < 24 && std::abs(int(c >> 8 & 0xFF) - 0xE0) < 24 &&
           std::abs(int(c & 0xFF) - 0x60) < 40;
}

std::uint32_t ScreenAt(const ImageLib::Image& screen, int x, int y) {
    return screen.GetBits()[size_t(y * screen.GetWidth() + x)];
}

// The share of the band THICK pixels wide along the inside of the box (X, Y, W, H) that the screen shows in the
// hint's yellow: a ring drawn there.
double RingShare(const ImageLib::Image& screen, int x, int y, int w, int h, int thick) {
    int yellow = 0, all = 0;
    for (int v = y; v < y + h; ++v)
        for (int u = x; u < x + w; ++u) {
            if (u >= x + thick && u < x + w - thick && v >= y + thick && v < y + h - thick) continue;
            ++all;
            yellow += HintYellow(ScreenAt(screen, u, v));
        }
    return all ? double(yellow) / all : 0;
}

// The mean brightness (the three channels added) the screen shows over the tile.
double TileBrightness(const ImageLib::Image& screen, const MGMemento& game, const MGMemento::Tile& t) {
    double sum = 0;
    for (int y = 0; y < game.mTileHeight; ++y)
        for (int x = 0; x < game.mTileWidth; ++x) {
            const std::uint32_t c = ScreenAt(screen, game.mPositionX + t.mX + x, game.mPositionY + t.mY + y);
            sum += int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
        }
    return sum / (game.mTileWidth * game.mTileHeight);
}

// Where the screen shows a seam across the tile: the stones (10 pixels with their grout) whose far half lies in
// shadow, less than 0.6 times as bright as their near half, along most of the tile; counted from its left edge
// (ACROSS) or its top. A tile's own shaded rim gives its last stone; any other seam drawn on it gives more.
std::vector<int> ShadedStones(const ImageLib::Image& screen, const MGMemento& game, const MGMemento::Tile& t,
                              bool across) {
    const auto brightness = [&](int x, int y) {
        const std::uint32_t c = ScreenAt(screen, game.mPositionX + t.mX + x, game.mPositionY + t.mY + y);
        return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
    };
    const int length = across ? game.mTileWidth : game.mTileHeight, along = across ? game.mTileHeight : game.mTileWidth;
    std::vector<int> stones;
    for (int k = 0; k + 10 <= length; k += 10) {
        int dark = 0, read = 0;
        for (int a = 0; a < along; ++a) {
            if (a % 10 == 0) continue; // the grout between the stones
            ++read;
            dark += across ? 10 * brightness(k + 7, a) < 6 * brightness(k + 3, a)
                           : 10 * brightness(a, k + 7) < 6 * brightness(a, k + 3);
        }
        if (2 * dark > read) stones.push_back(k / 10);
    }
    return stones;
}

// Ready once the game rests (or has ended) and a few updates have passed since the last move.
template <typename Get, typename Rest> std::function<bool(Player&)> WhenResting(Get get, Rest resting) {
    return [get, resting, count = 0](Player& p) mutable {
        auto* game = get(p);
        if (!game || !game->IsRunning()) return true;
        return ++count > 3 && resting(*game);
    };
}

} // namespace

using StoreroomPlay = DemoGameTest;

TEST_F(StoreroomPlay, CratesPhotographAndMosaicsSolvedThenReplayed) {
    EnterDirectly("scenes/storeroom/");
    mClock.AdvanceMillis(kStoreroomSeedMillis);
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    int lifts = 0, tileClicks = 0;

    std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"crates", [](Player& p) { return p.InScene("storeroom") && Game<MGBox>(p, MiniGameKind::Box) &&
                                          Game<MGBox>(p, MiniGameKind::Box)->IsRunning(); },
         [](Player&) {}},
        // The chalk square's box is (560, 230) to (640, 310), its middle (600, 270); the crate is 60 pixels square.
        {"crate dragged half onto the square", After(3), [](Player& p) {
             // From the crate's middle to 30 pixels short of the square's, in steps of at most 40 pixels: let go
             // there, a third of the crate stands off the square.
             p.Drag(210, 270, 570, 270, 10);
         }},
        {"not on its square yet", After(20), [](Player& p) {
             const QuestObject* crate = p.Object("MG_box_obj_1");
             EXPECT_EQ(crate->mX, 540);
             EXPECT_FALSE(p.Saved("storeroom_crates_done")) << "a crate a third off the square counts as on it";
             EXPECT_EQ(p.Text("$title"), "Push the crate onto the chalk square.");
             p.Drag(570, 270, 600, 270, 1);
         }},
        {"crate counted", [count = 0](Player& p) mutable { return p.Saved("storeroom_crates_done") && ++count > 2; },
         [this](Player& p) {
             // Counted as on its square where it is drawn: let go with the pointer on the square's middle, the crate
             // is drawn centred there, wholly inside the chalk outline.
             const QuestObject* crate = p.Object("MG_box_obj_1");
             EXPECT_EQ(crate->mX, 570);
             EXPECT_EQ(crate->mY, 240);
             EXPECT_GT(CrateShownAt(p, mRoot / "crate.png", 570, 240), 0.95) << "the crate is not drawn on its square";
             Frame(p.mApp, "storeroom_crate");
         }},
        RewardHeld("storeroom_crates_done", "storeroom/", "Well done: the crate is on its square. Now the table."),
        {"photograph", [](Player& p) { return p.InScene("storeroom_2") && Puzzle(p) && Puzzle(p)->IsRunning(); },
         [](Player& p) {
             // Every piece is dealt onto the table (x 150 to 650, y 120 to 500), none hangs over its edge.
             for (const MGPuzzle::Piece& piece : Puzzle(p)->mPieces) {
                 EXPECT_GE(piece.mX, 150);
                 EXPECT_GE(piece.mY, 120);
                 EXPECT_LE(piece.mX + piece.mImage->GetWidth(), 650);
                 EXPECT_LE(piece.mY + piece.mImage->GetHeight(), 500);
             }
         }},
    };
    // Each piece after the first: a click lifts it, and once it is up a click where it belongs (its place beside the
    // first piece) puts it down there. The first lift is held for a frame.
    int carried = -1;
    for (int k = 1; k < 4; ++k) {
        steps.push_back({"lift", WhenResting(Puzzle, PuzzleResting), [&carried, &lifts, k](Player& p) {
                             MGPuzzle* game = Puzzle(p);
                             if (!game || !game->IsRunning() || game->mDone) return;
                             carried = -1;
                             if (game->mPieces[size_t(k)].mGroup == game->mPieces[0].mGroup) return;
                             int x = 0, y = 0;
                             ASSERT_TRUE(GrabPoint(*game, k, x, y)) << "piece " << k << " is covered";
                             p.Click(x, y);
                             carried = k;
                             ++lifts;
                         }});
        steps.push_back({"lifted", [&carried](Player& p) {
                             MGPuzzle* game = Puzzle(p);
                             return carried < 0 || !game || game->mPieces[size_t(carried)].mLift >= 1;
                         },
                         k == 1 ? frame("storeroom_photo") : std::function<void(Player&)>([](Player&) {})});
        steps.push_back({"put down", After(1), [&carried](Player& p) {
                             MGPuzzle* game = Puzzle(p);
                             if (carried < 0 || !game || !game->IsRunning()) return;
                             const MGPuzzle::Piece& held = game->mPieces[size_t(carried)];
                             const MGPuzzle::Piece& first = game->mPieces[0];
                             const int x = first.mX + held.mOffsetX[0] + game->mGrabX;
                             const int y = first.mY + held.mOffsetY[0] + game->mGrabY;
                             p.Click(x, y);
                         }});
    }
    // The joined photograph stays on the table while its word is read.
    steps.push_back(RewardHeld("storeroom_photo", "storeroom_2/", "Well done: the photograph is whole. Now the cupboards.",
                               [](Player& p) { return Puzzle(p) && Puzzle(p)->IsRunning(); }));
    steps.push_back({"mirror mosaic", [](Player& p) { return p.InScene("storeroom_3") && Memento(p) && Memento(p)->IsRunning(); },
                     frame("storeroom_mosaic")});
    // The bulb rings the mosaic, and its line is true of what the screen shows: every tile whose dark edge runs down
    // its left side lies face down, every other one has it down its right. A click on a tile the screen shows face
    // down turns that tile over.
    MGMemento::Tile* clicked = nullptr;
    steps.push_back({"hint", After(3), [](Player& p) { p.ClickObject("hint_btn"); }});
    steps.push_back({"ring", After(30), [this, &tileClicks, &clicked](Player& p) {
                         Frame(p.mApp, "storeroom_mosaic_hint");
                         EXPECT_EQ(p.Text("$title"), "A tile with its dark edge on the left is face down: click it.");
                         const Quest& q = *p.Scene();
                         ASSERT_TRUE(q.mHint > 0 && q.mHintTimer > 0) << "no ring shows";
                         const QuestObject& ring = q.mObjects[size_t(q.mHint)];
                         ASSERT_NE(ring.mImage, nullptr);
                         MGMemento* game = Memento(p);
                         const int left = game->mPositionX, top = game->mPositionY;
                         const int right = left + game->mColumns * game->mTileWidth;
                         const int bottom = top + game->mRows * game->mTileHeight;
                         const double ringRight = ring.mCorners[0].mX + ring.mImage->GetWidth();
                         const double ringBottom = ring.mCorners[0].mY + ring.mImage->GetHeight();
                         EXPECT_TRUE(ring.mCorners[0].mX < left && ring.mCorners[0].mX > left - 20 &&
                                     ring.mCorners[0].mY < top && ring.mCorners[0].mY > top - 20 && ringRight > right &&
                                     ringRight < right + 20 && ringBottom > bottom && ringBottom < bottom + 20)
                             << "the ring at (" << ring.mCorners[0].mX << ", " << ring.mCorners[0].mY
                             << ") is not round the mosaic";
                         ImageLib::ImagePtr screen = p.Screenshot(mRoot / "mosaic.png");
                         ASSERT_TRUE(screen);
                         int faceDown = 0;
                         for (MGMemento::Tile* t : Tiles(*game)) {
                             const TileEdges edges = EdgesShown(*screen, *game, *t);
                             const bool down = t->mMirror < 0;
                             faceDown += down;
                             EXPECT_EQ(edges.mLeftDark, down) << "tile (" << t->mRow << ", " << t->mColumn << ")";
                             EXPECT_EQ(edges.mRightDark, !down) << "tile (" << t->mRow << ", " << t->mColumn << ")";
                             if (edges.mLeftDark && !edges.mRightDark && !clicked) clicked = t;
                         }
                         EXPECT_EQ(faceDown, game->mRows * game->mColumns / 2);
                         ASSERT_NE(clicked, nullptr) << "the screen shows no tile face down";
                         ClickTile(p, *game, *clicked);
                         ++tileClicks;
                     }});
    steps.push_back({"clicked tile turning", After(2), [&clicked](Player& p) {
                         int turning = 0;
                         for (MGMemento::Tile* t : Tiles(*Memento(p))) turning += t->mTurn > 0;
                         EXPECT_EQ(turning, 1);
                         EXPECT_TRUE(clicked && clicked->mTurn > 0) << "the tile shown face down did not turn over";
                     }});
    steps.push_back({"tiles turned", After(3), [&tileClicks](Player& p) {
                         MGMemento* game = Memento(p);
                         for (MGMemento::Tile* t : Tiles(*game))
                             if (t->mMirror < 0 && t->mTurn <= 0) ClickTile(p, *game, *t), ++tileClicks;
                     }});
    // The mosaic stays whole in sight (the picture in the game's place) while its word is read.
    steps.push_back(RewardHeld("storeroom_turned", "storeroom_3/", "Well done: every tile is face up. Now the next cupboard."));
    steps.push_back({"exchange mosaic", [](Player& p) { return p.InScene("storeroom_4") && Memento(p) && Memento(p)->IsRunning(); },
                     [](Player&) {}});
    // Each exchange as a player makes it: a click chooses a tile out of place, the next (a moment later) the tile lying
    // in its place. The first is chosen with the bulb's help: the chosen tile shows plainly lighter at the top of its
    // pulse, and the bulb rings it and says so.
    MGMemento::Tile* there = nullptr;
    const auto choose = [&tileClicks, &clicked, &there](Player& p) {
        MGMemento* game = Memento(p);
        clicked = there = nullptr;
        if (!game || !game->IsRunning() || !p.InScene("storeroom_4")) return;
        for (MGMemento::Tile* t : Tiles(*game)) {
            if (game->Home(*t)) continue;
            for (MGMemento::Tile* other : Tiles(*game))
                if (other->mX == t->mColumn * game->mTileWidth && other->mY == t->mRow * game->mTileHeight) {
                    ClickTile(p, *game, *t);
                    ++tileClicks;
                    clicked = t, there = other;
                    return;
                }
        }
    };
    const auto exchange = [&tileClicks, &there](Player& p) {
        MGMemento* game = Memento(p);
        if (!there || !game || !game->IsRunning() || !p.InScene("storeroom_4")) return;
        ClickTile(p, *game, *there);
        ++tileClicks;
    };
    auto unchosen = std::make_shared<double>(0);
    steps.push_back({"exchange mosaic settled", After(20), [this, unchosen, choose, &clicked](Player& p) {
                         MGMemento* game = Memento(p);
                         ImageLib::ImagePtr screen = p.Screenshot(mRoot / "unchosen.png");
                         ASSERT_TRUE(screen);
                         choose(p);
                         ASSERT_NE(clicked, nullptr) << "every tile lies home";
                         *unchosen = TileBrightness(*screen, *game, *clicked);
                     }});
    // The pulse at its top: the highlight's alpha is a triangle wave of the phase, highest at its maximum.
    steps.push_back({"chosen tile lit",
                     [](Player& p) {
                         MGMemento* game = Memento(p);
                         const int top = 2 * game->mHighlightMax, a = int(game->mPhase) % top;
                         return Chosen(*game) && std::abs(a - game->mHighlightMax) < 8;
                     },
                     [this, unchosen, &clicked](Player& p) {
                         MGMemento* game = Memento(p);
                         EXPECT_EQ(Chosen(*game), clicked) << "the tile clicked is not the one chosen";
                         ImageLib::ImagePtr screen = p.Screenshot(mRoot / "chosen.png");
                         ASSERT_TRUE(screen);
                         // Lit by less than a third of white, as the game lights it unless told otherwise, a tile
                         // gains 150 at most.
                         EXPECT_GT(TileBrightness(*screen, *game, *clicked), *unchosen + 165)
                             << "the chosen tile is hardly lighter than it was";
                         p.ClickObject("hint_btn");
                     }});
    steps.push_back(
        {"chosen tile ringed", After(2), [this, &clicked](Player& p) {
             Frame(p.mApp, "storeroom_exchange_hint");
             EXPECT_EQ(p.Text("$title"), "The ringed tile is chosen: now click the tile lying in its place.");
             MGMemento* game = Memento(p);
             ImageLib::ImagePtr screen = p.Screenshot(mRoot / "ring.png");
             ASSERT_TRUE(screen);
             const int x = game->mPositionX + clicked->mX, y = game->mPositionY + clicked->mY;
             EXPECT_GT(RingShare(*screen, x - 10, y - 10, game->mTileWidth + 20, game->mTileHeight + 20, 6), 0.8)
                 << "no ring round the chosen tile";
         }});
    steps.push_back({"exchanged", After(10), exchange});
    for (int n = 0; n < 12; ++n) {
        // A player looks at the two tiles in their new places before the next click.
        steps.push_back({"exchanged tiles seen", WhenResting(Memento, TilesResting), [](Player&) {}});
        steps.push_back({"choose", After(10), choose});
        steps.push_back({"exchange", After(10), exchange});
    }
    steps.push_back({"sliding mosaic", [](Player& p) { return p.InScene("storeroom_5") && Memento(p) && Memento(p)->IsRunning(); },
                     [](Player&) {}});
    // The sliding board's picture is cut as the board is: each tile shows a seam at its own edges and nowhere else.
    // The bulb's guide shows in the empty place, ringed, with arrows towards the tiles that can slide into it; a
    // click on a tile an arrow points to slides it in.
    steps.push_back({"sliding hint", After(20), [this](Player& p) {
                         MGMemento* game = Memento(p);
                         ImageLib::ImagePtr screen = p.Screenshot(mRoot / "sliding.png");
                         ASSERT_TRUE(screen);
                         const std::vector<int> across = {game->mTileWidth / 10 - 1},
                                                down = {game->mTileHeight / 10 - 1};
                         for (MGMemento::Tile* t : Tiles(*game)) {
                             if (t == Chosen(*game)) continue;
                             EXPECT_EQ(ShadedStones(*screen, *game, *t, true), across)
                                 << "tile (" << t->mRow << ", " << t->mColumn << "): its seams across";
                             EXPECT_EQ(ShadedStones(*screen, *game, *t, false), down)
                                 << "tile (" << t->mRow << ", " << t->mColumn << "): its seams down";
                         }
                         p.ClickObject("hint_btn");
                     }});
    MGMemento::Tile* pointed = nullptr;
    steps.push_back(
        {"guide", After(3), [this, &pointed, &tileClicks](Player& p) {
             Frame(p.mApp, "storeroom_slide_hint");
             EXPECT_EQ(p.Text("$title"), "Click a tile an arrow in the empty place points to: it slides in.");
             MGMemento* game = Memento(p);
             ImageLib::ImagePtr screen = p.Screenshot(mRoot / "guide.png");
             ASSERT_TRUE(screen);
             const MGMemento::Tile& empty = *Chosen(*game);
             const int w = game->mTileWidth, h = game->mTileHeight;
             const int x = game->mPositionX + empty.mX, y = game->mPositionY + empty.mY;
             EXPECT_GT(RingShare(*screen, x + 6, y + 6, w - 12, h - 12, 5), 0.9) << "the empty place is not ringed";
             // An arrow's head towards each side, read a little short of its tip; the tile across
             // that side, where the board has one, is the one it points to.
             for (const auto& d : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                 const bool arrow = HintYellow(ScreenAt(*screen, x + w / 2 + d.first * 38, y + h / 2 + d.second * 38));
                 MGMemento::Tile* beyond = nullptr;
                 for (MGMemento::Tile* t : Tiles(*game))
                     if (t->mX == empty.mX + d.first * w && t->mY == empty.mY + d.second * h) beyond = t;
                 EXPECT_EQ(arrow, beyond != nullptr) << "the side towards (" << d.first << ", " << d.second << ")";
                 if (arrow && beyond && !pointed) pointed = beyond;
             }
             ASSERT_NE(pointed, nullptr) << "no arrow in the empty place";
             ClickTile(p, *game, *pointed);
             ++tileClicks;
         }});
    steps.push_back({"pointed tile slides", After(2), [&pointed](Player& p) {
                         MGMemento* game = Memento(p);
                         EXPECT_FALSE(game->AtTarget(*pointed)) << "the tile an arrow points to did not move";
                     }});
    for (int n = 0; n < 40; ++n)
        steps.push_back({"slide", WhenResting(Memento, TilesResting), [&tileClicks](Player& p) {
                             MGMemento* game = Memento(p);
                             if (!game || !game->IsRunning() || game->mType != MGMemento::Sliding) return;
                             if (MGMemento::Tile* t = NextSlide(*game)) ClickTile(p, *game, *t), ++tileClicks;
                         }});
    steps.push_back({"room done", [](Player& p) { return p.mApp.mSaveSet.count("storeroom_done") > 0; }, [](Player&) {}});
    steps.push_back({"end", After(10), [](Player& p) { p.mApp.StopApplication(); }});

    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("storeroom_crates_done"));
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("storeroom_done"));
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("storeroom_done"));
    RecordProperty("lifts", lifts);
    RecordProperty("tile clicks", tileClicks);
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}
