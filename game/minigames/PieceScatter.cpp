/*
 * Scatters rectangles at random over an area, starting over when a piece finds no room clear of
 * those already down. ScatterPieces draws the places and checks each either through PlacedGrid and
 * PiecesOverlap or one by one with GridPointsOverlap; both ways give the same answer, and the grid
 * only saves comparisons. Each restart uses up budget, and once that is gone overlaps are
 * accepted, which is what ends the search.
 */
#include "game/minigames/PieceScatter.h"

#include "engine/foundation/MersenneTwister.h"

#include <algorithm>

namespace Vell {

// Looks for one of an 11 by 11 lattice of a's points strictly inside b, so touching edges do not
// count. The order of the arguments matters: with a from 0 to 100 and b from 11 to 19 across, a's
// points 10 and 20 both miss b, while b's own points would fall inside a.
bool GridPointsOverlap(const ScatterRect& a, const ScatterRect& b) {
    for (int k = 0; k <= 10; ++k) {
        for (int l = 0; l <= 10; ++l) {
            const int px = a.mX + a.mWidth * k / 10, py = a.mY + a.mHeight * l / 10;
            if (px > b.mX && px < b.mX + b.mWidth && py > b.mY && py < b.mY + b.mHeight)
                return true;
        }
    }
    return false;
}

namespace {

bool AnyInside(int start, int size, int low, int extent) {
    for (int k = 0; k <= 10; ++k) {
        const int p = start + size * k / 10;
        if (p > low && p < low + extent)
            return true;
    }
    return false;
}

// Placed rectangles filed under every cell of a coarse grid that their closed extent touches. Two rectangles whose
// grid points can meet share a point, and so a cell; cells beyond the grid are folded onto its border cells, which
// keeps that true for rectangles reaching outside.
class PlacedGrid {
public:
    static constexpr int kCell = 32;

    PlacedGrid(int width, int height, size_t count)
        : mColumns(std::max(1, width / kCell + 1)), mRows(std::max(1, height / kCell + 1)),
          mCells(static_cast<size_t>(mColumns * mRows)), mSeen(count, 0) {}

    void Clear() {
        for (auto& cell : mCells)
            cell.clear();
    }
    void Add(int piece, const ScatterRect& r) {
        Cells(r, [&](std::vector<int>& cell) { cell.push_back(piece); });
    }
    // Whether the rectangle overlaps any placed one.
    bool Hits(const ScatterRect& r, const std::vector<ScatterRect>& pieces) {
        // A new stamp makes all earlier marks in mSeen stale without clearing them. The marks let
        // a piece filed under several cells be tested once per call.
        ++mStamp;
        bool hit = false;
        Cells(r, [&](std::vector<int>& cell) {
            for (const int other : cell) {
                if (hit || mSeen[static_cast<size_t>(other)] == mStamp)
                    continue;
                mSeen[static_cast<size_t>(other)] = mStamp;
                hit = PiecesOverlap(r, pieces[static_cast<size_t>(other)]);
            }
        });
        return hit;
    }

private:
    int Column(int x) const { return std::clamp(x < 0 ? -1 : x / kCell, 0, mColumns - 1); }
    int Row(int y) const { return std::clamp(y < 0 ? -1 : y / kCell, 0, mRows - 1); }
    template <typename Visit> void Cells(const ScatterRect& r, Visit visit) {
        // The far edge counts as touched: x = 20 with width 12 reaches 32 and covers columns 0 and
        // 1.
        const int c0 = Column(r.mX), c1 = Column(r.mX + std::max(0, r.mWidth));
        const int r0 = Row(r.mY), r1 = Row(r.mY + std::max(0, r.mHeight));
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                visit(mCells[static_cast<size_t>(row * mColumns + column)]);
    }

    int mColumns, mRows;
    std::vector<std::vector<int>> mCells;
    std::vector<unsigned> mSeen;
    unsigned mStamp = 0;
};

} // namespace

bool PiecesOverlap(const ScatterRect& a, const ScatterRect& b) {
    // The x and y of a lattice point vary independently, so testing the axes apart gives the
    // result of GridPointsOverlap with at most 22 points instead of 121.
    return AnyInside(a.mX, a.mWidth, b.mX, b.mWidth) && AnyInside(a.mY, a.mHeight, b.mY, b.mHeight);
}

void ScatterPieces(std::vector<ScatterRect>& pieces, const ScatterArea& area, bool fast) {
    const size_t count = pieces.size();
    PlacedGrid grid(area.mWidth, area.mHeight, count);
    int budget = area.mBudget;
    size_t first = 0;
    while (first < count) {
        grid.Clear();
        for (size_t i = 0; i < first; ++i)
            grid.Add(static_cast<int>(i), pieces[i]);
        size_t j = first;
        for (; j < count; ++j) {
            ScatterRect& p = pieces[j];
            bool placed = false;
            // mTries must be at least 1: even with the budget gone, a piece can only count as
            // placed from inside this loop.
            for (int t = 0; t < area.mTries && !placed; ++t) {
                p.mX = RandomInt(area.mWidth - 2 * area.mMargin - p.mWidth) + area.mMargin;
                p.mY = RandomInt(area.mHeight - p.mHeight - 2 * area.mMargin) + area.mMargin;
                if (budget <= 0 || area.mOverlapAllowed) {
                    placed = true;
                } else if (fast) {
                    placed = !grid.Hits(p, pieces);
                } else {
                    placed = true;
                    for (size_t i = 0; i < j && placed; ++i)
                        placed = !GridPointsOverlap(p, pieces[i]);
                }
            }
            if (!placed)
                break;
            grid.Add(static_cast<int>(j), p);
        }
        if (j == count)
            return;
        --budget;
        // The first piece keeps its place, which had nothing to clash with when it was drawn; all
        // the others are drawn again.
        first = 1;
    }
}

} // namespace Vell
