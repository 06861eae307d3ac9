#pragma once
// Laying jigsaw pieces out at random without overlaps: the scatter, its overlap test, and a grid of the rectangles
// already placed so that a try is tested only against the pieces near it.
//
// Overlap of a and b: some point of an 11 by 11 grid over a's rectangle (x + w k / 10, y + h l / 10, integer
// divisions, k and l from 0 to 10) lies strictly inside b's rectangle. The grid is the product of eleven x values
// and eleven y values, so such a point exists exactly when one of the x values lies inside b's x range and one of
// the y values inside its y range: 22 comparisons give the answer of the 121 points.
#include <functional>
#include <vector>

namespace Vell {

struct ScatterRect {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
};

// The 121-point test, point by point.
bool GridPointsOverlap(const ScatterRect& a, const ScatterRect& b);
// The same answer through the product form.
bool PiecesOverlap(const ScatterRect& a, const ScatterRect& b);

struct ScatterArea {
    int mWidth = 0;   // the widget's width
    int mHeight = 0;  // the height the pieces may reach ("Common/MGy")
    int mMargin = 0;
    bool mOverlapAllowed = false;
    int mBudget = 10;       // rounds of restarts before the overlap test is given up
    int mTries = 1000;      // tries of one piece in a round
};

// Places the pieces (their sizes given, positions written) as the game does: each try draws x then y from the
// seeded generator, and is rejected while the budget lasts when the piece overlaps one placed before it; when a
// piece's tries run out, the budget drops by one and the scatter starts again from the second piece. Every range
// must be positive (the caller checks). `fast` chooses the grid of placed rectangles over the plain scan; both
// make the same decisions and so the same layout.
void ScatterPieces(std::vector<ScatterRect>& pieces, const ScatterArea& area, bool fast = true);

} // namespace Vell
