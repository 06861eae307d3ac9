// The picture-tiles game on a fixture picture: for each type a seeded scramble solved by clicks, the clicks that
// are ignored, the click mask, the completion name, and the settings the game refuses.
#include "game/minigames/MGMemento.h"
#include "tests/minigames/MovingPiecesFixture.h"

#include <algorithm>
#include <map>
#include <queue>
#include <utility>

namespace Vell::Test {
namespace {

using Tile = MGMemento::Tile;

class Memento : public ::testing::Test, public MovingPiecesFixture {
protected:
    MGMemento& Game() { return *mSet.Get<MGMemento>(MiniGameKind::Memento); }
    // A 120 x 90 picture: 30 x 30 tiles in the default 3 by 4 slice.
    void Started(const std::string& setup = "") {
        Object("MG_image", Blocks(120, 90, 30), 0, 0);
        for (size_t at = 0, end; at < setup.size(); at = end + 1) {
            end = setup.find(';', at);
            if (end == std::string::npos) end = setup.size();
            mQuest->Execute(setup.substr(at, end - at));
        }
        mQuest->Execute("start_mg_memento");
        ASSERT_TRUE(Game().IsRunning()) << (mHost.mBoxes.empty() ? "" : mHost.mBoxes[0]);
        Posted();
    }
    void Step(int count = 1) {
        for (int n = 0; n < count; ++n) Game().UpdateF(1.0f);
    }
    void ClickTile(const Tile& t) {
        Click(t.mX + Game().mTileWidth / 2 + Game().mPositionX, t.mY + Game().mTileHeight / 2 + Game().mPositionY);
    }
    std::vector<Tile*> Tiles() {
        std::vector<Tile*> out;
        for (int r = 0; r < Game().mRows; ++r)
            for (int c = 0; c < Game().mColumns; ++c) out.push_back(&Game().TileAt(r, c));
        return out;
    }
    Tile* TileOnPlace(int x, int y) {
        for (Tile* t : Tiles())
            if (t->mX == x && t->mY == y) return t;
        return nullptr;
    }
    bool Resting() {
        for (Tile* t : Tiles())
            if (!Game().AtTarget(*t)) return false;
        return true;
    }
    void Settle() {
        for (int n = 0; n < 100 && !Resting(); ++n) Step();
    }
    bool Done() {
        const std::vector<std::string> names = Posted();
        return std::find(names.begin(), names.end(), "mg_memento_done") != names.end();
    }
    // Every tile away from home exchanged with the tile on its home, one pair at a time.
    void SolveByExchanges() {
        const int w = Game().mTileWidth, h = Game().mTileHeight;
        for (Tile* t : Tiles()) {
            if (Game().Home(*t)) continue;
            Tile* there = TileOnPlace(t->mColumn * w, t->mRow * h);
            ASSERT_NE(there, nullptr);
            ClickTile(*t);
            ClickTile(*there);
            Settle();
        }
    }
};

TEST_F(Memento, MirrorScrambleIsSolvedByTurningTheFaceDownTiles) {
    Started();
    EXPECT_GE(mQuest->FindObjectQuiet("MG_MEMENTO"), 0);
    int down = 0;
    for (Tile* t : Tiles()) down += t->mMirror < 0;
    EXPECT_EQ(down, 6); // half of the twelve
    for (Tile* t : Tiles())
        if (t->mMirror < 0) ClickTile(*t);
    EXPECT_EQ(Posted(), std::vector<std::string>(1, "mg_memento_click"));
    Step(19);
    EXPECT_FALSE(Done());
    Step(2);
    EXPECT_TRUE(Game().IsComplete());
    EXPECT_TRUE(Done());
    Step();
    EXPECT_TRUE(Done()); // every update while complete
    // One tile turned face down again: the name stops at once, and the tile can be turned back.
    Tile& first = Game().TileAt(0, 0);
    ClickTile(first);
    Step();
    EXPECT_FALSE(Done());
    Step(25);
    EXPECT_EQ(first.mMirror, -1);
    EXPECT_FALSE(Done());
    ClickTile(first);
    Step(25);
    EXPECT_TRUE(Done());
}

TEST_F(Memento, ExchangeScrambleIsSolvedByClickingPairs) {
    Started("set_mg_memento_type 2");
    EXPECT_FALSE(Game().IsComplete());
    SolveByExchanges();
    EXPECT_TRUE(Game().IsComplete());
    EXPECT_TRUE(Done());
}

// Below two pixels an update both steps of a glide can truncate to nothing far from the target (half a pixel on a
// line, one on a diagonal): the tile is put at its target then, and the picture still completes. A pixel an update
// along a line still glides.
TEST_F(Memento, AGlidingTileArrivesAtAnySpeed) {
    Started("set_mg_memento_type 2");
    const int w = Game().mTileWidth, h = Game().mTileHeight;
    const struct {
        const char* mSpeed;
        int mX, mY;     // the place exchanged with (0, 0)
        int mFirstStep; // how far the tile from (0, 0) has come after one update
    } rows[] = {{"0.5", w, 0, w}, {"1", w, h, w}, {"1", 0, h, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(StrFormat("speed %s to (%d, %d)", row.mSpeed, row.mX, row.mY));
        mQuest->Execute(std::string("set_mg_memento_move_speed ") + row.mSpeed);
        Tile& a = *TileOnPlace(0, 0);
        Tile& b = *TileOnPlace(row.mX, row.mY);
        ClickTile(a);
        ClickTile(b);
        Step();
        EXPECT_EQ(std::max(a.mX, a.mY), row.mFirstStep);
        Settle();
        EXPECT_TRUE(Resting());
        EXPECT_EQ(std::pair(a.mX, a.mY), std::pair(row.mX, row.mY));
        EXPECT_EQ(std::pair(b.mX, b.mY), std::pair(0, 0));
    }
    mQuest->Execute("set_mg_memento_move_speed 0.5");
    SolveByExchanges();
    EXPECT_TRUE(Game().IsComplete());
    EXPECT_TRUE(Done());
}

TEST_F(Memento, ExchangeIgnoresGlidingTilesAndASecondClickDeselects) {
    Started("set_mg_memento_type 2;set_mg_memento_move_speed 5");
    Tile& a = Game().TileAt(0, 0);
    ClickTile(a);
    EXPECT_EQ(Game().mSelectedRow, 0);
    ClickTile(a);
    EXPECT_EQ(Game().mSelectedRow, -1);
    EXPECT_TRUE(Resting());
    // An exchange under way: a click on a moving tile neither selects nor exchanges.
    Tile* b = TileOnPlace(a.mX == 0 ? 30 : 0, 0);
    ClickTile(a);
    ClickTile(*b);
    Step();
    ASSERT_FALSE(Game().AtTarget(a));
    const int targetX = a.mTargetX;
    ClickTile(a);
    EXPECT_EQ(Game().mSelectedRow, -1);
    EXPECT_EQ(a.mTargetX, targetX);
    EXPECT_EQ(Posted(), std::vector<std::string>(1, "mg_memento_click")); // the click still counts
}

// Solved by the shortest sequence of slides, found by a search over the 2 x 3 boards.
TEST_F(Memento, SlidingScrambleIsSolvedByClicksAndTurnsIntoExchange) {
    Started("set_mg_memento_type 3;set_mg_memento_slice 2 3");
    const int w = Game().mTileWidth, h = Game().mTileHeight, columns = 3, places = 6;
    EXPECT_EQ(Game().mSelectedRow, 1);
    EXPECT_EQ(Game().mSelectedColumn, 2);
    // board[place] = the number of the tile there (row x columns + column); 5 is the empty one.
    auto Board = [&] {
        std::vector<int> board(places);
        for (Tile* t : Tiles()) board[size_t(t->mY / h * columns + t->mX / w)] = t->mRow * columns + t->mColumn;
        return board;
    };
    const std::vector<int> solved = {0, 1, 2, 3, 4, 5};
    std::map<std::vector<int>, std::pair<std::vector<int>, int>> from; // board: (previous board, tile moved)
    std::queue<std::vector<int>> open;
    from[Board()] = {{}, -1};
    open.push(Board());
    while (!open.empty() && !from.count(solved)) {
        const std::vector<int> board = open.front();
        open.pop();
        const int empty = int(std::find(board.begin(), board.end(), 5) - board.begin());
        for (const int d : {-1, 1, -columns, columns}) {
            const int next = empty + d;
            if (next < 0 || next >= places || (std::abs(d) == 1 && next / columns != empty / columns)) continue;
            std::vector<int> moved = board;
            std::swap(moved[size_t(empty)], moved[size_t(next)]);
            if (from.emplace(moved, std::make_pair(board, board[size_t(next)])).second) open.push(moved);
        }
    }
    ASSERT_TRUE(from.count(solved));
    std::vector<int> slides;
    for (std::vector<int> b = solved; from[b].second >= 0; b = from[b].first) slides.push_back(from[b].second);
    std::reverse(slides.begin(), slides.end());
    ASSERT_FALSE(slides.empty());
    for (size_t n = 0; n < slides.size(); ++n) {
        Tile& t = Game().TileAt(slides[n] / columns, slides[n] % columns);
        ClickTile(t);
        if (n == 0) {
            // Clicks while a tile glides are ignored, wherever they fall.
            Step();
            const std::vector<int> before = Board();
            for (Tile* other : Tiles()) ClickTile(*other);
            Settle();
            EXPECT_NE(Board(), before);
        } else {
            Settle();
        }
        if (n + 1 < slides.size()) {
            EXPECT_FALSE(Done());
        }
    }
    EXPECT_TRUE(Done());
    EXPECT_EQ(Game().mType, MGMemento::Exchange);
    EXPECT_EQ(Game().mSelectedRow, -1);
}

TEST_F(Memento, ADarkMaskPixelTakesNoClick) {
    MemoryImage* mask = Picture(60, 60, 0xFFFFFFFF);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) mask->GetPixels()[y * 60 + x] = 0xFFFFFF80; // blue 128: still dark
    mask->MarkPixelsChanged();
    Object("MG_mask", mask, 0, 0);
    Started();
    const double before = Game().TileAt(0, 0).mTurn;
    Click(15, 15);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Game().TileAt(0, 0).mTurn, before);
    Click(100, 15); // beyond the mask: dark too
    EXPECT_TRUE(Posted().empty());
    Click(45, 15);
    EXPECT_EQ(Posted(), std::vector<std::string>(1, "mg_memento_click"));
    EXPECT_NE(Game().TileAt(0, 1).mTurn, 0);
}

// The game's position moves the tiles and the place where they are clicked alike.
TEST_F(Memento, ThePositionMovesTheHitTestWithTheDrawing) {
    Started("set_mg_memento_dxy 200 100");
    Click(15, 15);
    EXPECT_EQ(Game().TileAt(0, 0).mTurn, 0);
    Click(215, 115);
    EXPECT_NE(Game().TileAt(0, 0).mTurn, 0);
}

TEST_F(Memento, SettingsTheGameCannotUseAreRefused) {
    struct Case {
        const char* mSetup; // a command, or "" to start with the picture below
        int mPictureWidth;
        const char* mError;
    };
    const Case cases[] = {
        {"set_mg_memento_type 0", 120, "Memento mini-game type is 1, 2 or 3, not 0"},
        {"set_mg_memento_type 4", 120, "Memento mini-game type is 1, 2 or 3, not 4"},
        {"set_mg_memento_slice 0 3", 120, "Memento slice of 0 rows and 3 columns: each must lie between 1 and 32"},
        {"set_mg_memento_slice 2 33", 120, "Memento slice of 2 rows and 33 columns: each must lie between 1 and 32"},
        {"set_mg_memento_slice 1 1", 120, "Memento slice needs at least two tiles"},
        {"set_mg_memento_slice", 120, "Memento slice needs rows and cols count"},
        {"set_mg_memento_dxy -5 100", 120,
         "'set_mg_memento_dxy': the picture's x must be at least 0 and at most 799; found '-5', not taken"},
        {"set_mg_memento_dxy 200 600", 120,
         "'set_mg_memento_dxy': the picture's y must be at least 0 and at most 599; found '600', not taken"},
        {"", 3, "Memento mini-game does not start: the picture is smaller than its grid of tiles"},
        {"", 0, "Memento mini-game does not start: the scene has no picture MG_image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mError);
        Fresh();
        if (*c.mSetup) {
            mQuest->Execute(c.mSetup);
            EXPECT_EQ(Boxes(), std::vector<std::string>(1, c.mError));
            EXPECT_EQ(Game().mType, 0);
            EXPECT_EQ(Game().mRows * Game().mColumns, 12);
            EXPECT_EQ(Game().mPositionX, 0);
            EXPECT_EQ(Game().mPositionY, 0);
            continue;
        }
        if (c.mPictureWidth > 0) Object("MG_image", Blocks(c.mPictureWidth, 90, 30), 0, 0);
        mQuest->Execute("start_mg_memento");
        const std::vector<std::string> boxes = Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), c.mError);
        EXPECT_FALSE(Game().IsRunning());
    }
}

// The glide and the turn go a fixed amount each pass, whatever the frame's step: at speed 1 two tiles 100 pixels
// apart change places in 100 passes, 100 updates at a step of 1 (the tools) and 166.7 at a 60 Hz display's step of
// 1.667. The selection's pulse counts the step.
TEST_F(Memento, TheGlideAndTheTurnCountPassesAndThePulseCountsUpdates) {
    for (const float step : {1.0f, 1000.0f / 600.0f}) {
        SCOPED_TRACE(step);
        Fresh();
        Object("MG_image", Blocks(200, 100, 50), 0, 0);
        for (const char* setup : {"set_mg_memento_type 2", "set_mg_memento_slice 1 2", "set_mg_memento_move_speed 1",
                                  "set_mg_memento_select_anim 0.5 50", "start_mg_memento"})
            mQuest->Execute(setup);
        ASSERT_TRUE(Game().IsRunning());
        ClickTile(Game().TileAt(0, 0));
        ClickTile(Game().TileAt(0, 1));
        EXPECT_EQ(std::abs(Game().TileAt(0, 0).mTargetX - Game().TileAt(0, 0).mX), 100);
        int passes = 0;
        for (; passes < 1000 && !Resting(); ++passes) Game().UpdateF(step);
        EXPECT_EQ(passes, 100);
        EXPECT_NEAR(Game().mPhase, passes * step * 0.5, 1e-3);

        Fresh();
        Object("MG_image", Blocks(120, 90, 30), 0, 0);
        for (const char* setup : {"set_mg_memento_type 1", "set_mg_memento_mirror_speed 0.1", "start_mg_memento"})
            mQuest->Execute(setup);
        Tile* down = nullptr;
        for (Tile* t : Tiles())
            if (t->mMirror < 0) down = t;
        ASSERT_NE(down, nullptr);
        ClickTile(*down);
        for (passes = 0; passes < 1000 && down->mMirror < 1; ++passes) Game().UpdateF(step);
        EXPECT_NEAR(passes, 20, 1);
    }
}

// Each start cuts new tile images and lets go of the last start's; stop lets go of them too.
TEST_F(Memento, TileImagesLiveFromOneStartToTheNext) {
    Started("set_mg_memento_slice 2 2");
    mQuest->Execute("start_mg_memento");
    ASSERT_TRUE(Game().IsRunning());
    // The top-left tile holds the picture's top-left corner, whatever the scramble did.
    const Tile& t = Game().TileAt(0, 0);
    ASSERT_NE(t.mImage, nullptr);
    EXPECT_EQ(t.mImage->GetWidth(), 60);
    EXPECT_EQ(t.mImage->GetHeight(), 45);
    mQuest->Execute("stop_mg_memento");
    EXPECT_EQ(Game().TileAt(0, 0).mImage, nullptr);
    EXPECT_EQ(mQuest->mNotes.count("mg_memento_shown"), 0u);
}

} // namespace
} // namespace Vell::Test
