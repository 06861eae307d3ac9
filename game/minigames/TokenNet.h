#pragma once
// The net of cells and tokens that the match-three game and the sliding-lines game play on.
//
// A scene lays out the net with its own objects, one per cell ("MG_net_<i>_<j>"), and gives the token kinds as
// objects "MG_token_1", "MG_token_2", ... whose images are the tokens. Every cell carries one token; three equal
// tokens in a row along a line are a run. A removal pass takes the runs away, closes the lines up (the removed token
// re-enters at one end of its line with a new kind), clears the cells the runs lay on, clears the regions that the
// cleared cells cut off from the net's edge, and reports removed kinds, run sizes, the cleared share and the win.
//
// Lines: the cells with the same i form an i-line (they differ in j), the cells with the same j a j-line. A line may
// have holes (a net of any shape); tokens move along a line's existing cells in order, never onto a missing cell.
//
// Cells and tokens are found by (i, j) through an index grid over the net's bounding box rather than by scanning
// the records: cells are unique per (i, j) and tokens are always a permutation of the cells, so the grid gives the
// same record a scan for "the first one with (i, j)" would.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vell {

class Graphics;
class Image;
class Quest;

struct TokenCell {
    Image* mImage = nullptr;
    int mJ = 0;
    int mI = 0;
    int mX = 0; // top-left of the object's box at start
    int mY = 0;
    uint8_t mUncleared = 1;
    uint8_t mReached = 1; // scratch of the cut-off fill
    double mFlash = 0;    // time left of the clearing animation
};

struct Token {
    double mX = 0; // drawing position (top-left of the image)
    double mY = 0;
    int mKind = 0;
    int mJ = 0;
    int mI = 0;
    double mFade = 0; // time left of the fade-in
    int mMark = 0;    // runs of three covering the token in the current pass
};

// How a game's removal pass differs from the other's.
struct RemovalRules {
    const char* mPrefix = "mg_match3"; // of the posted names
    char mLineMode = 'l';              // 'l': removed tokens re-enter at the start of their i-line; 'r': at the end
                                       // of their j-line
    bool mFlashOnRun = false;          // a cell cleared by a run starts its clearing animation
    bool mPostKinds = true;            // the per-kind "tokens" names
    bool mRefillNeedsMove = true;      // new kinds are drawn again until a move exists
    double mFadeTime = 30.0;
    double mClearingTime = 100.0;
    double mWinCondition = 1.0; // the cleared share that wins
};

class TokenNet {
public:
    static constexpr int kMaxCells = 256;
    static constexpr int kMaxKinds = 16;
    // Random fills tried for a start position (or a refill) before the net is given up as one that has none.
    static constexpr int kMaxTries = 1000;

    enum class StartResult {
        Started,
        NoCells,
        NoTokenImages,
        TooManyCells,
        TooManyKinds,
        OneKindOnly,   // match-three: no swap of equal tokens makes a run
        AlwaysARun,    // one kind on a net with three cells in a line
        NoMoveShape,   // match-three: no cell next to three in a line, so no swap ever makes a run
        NoPosition
    };

    // ----- building
    void Clear();
    // Adds a cell; the caller adds them in the order (i, j) ascending. False when the net is full.
    bool AddCell(int i, int j, Image* image, int x, int y);
    // Indexes the cells and lines and places one token on each cell at its position + the offset.
    void Index(int offsetX, int offsetY);
    // The checks and the random fill of a start: kinds are drawn until there is no run (and, when wanted, a move).
    // Anything but Started means the net cannot be played; the game then clears it and does not start.
    StartResult Fill(bool needsMove);
    static std::string StartError(StartResult result, const char* startCommand);
    // Set-ups no random fill can ever make playable, found from the net's shape and the kind count alone, so that
    // they are refused before any tries (and without drawing a random number).
    StartResult NeverPlayable(bool needsMove) const;

    // Binds the net from the current objects of a scene: cells "MG_net_%d_%d" (in match-three also the zero-padded
    // forms, i and j up to 16; otherwise only the plain form, up to 256) and the token images "MG_token_%d".
    // Cells or kinds beyond the limits are not kept; they set mTooManyCells or mTooManyKinds, which Fill refuses.
    void BindCells(Quest& quest, bool paddedForms);
    void BindTokenImages(Quest& quest);
    // A start of a game on the scene's net: binding, indexing and the fill, the padded names and the needed move
    // only for match-three. A net that cannot be played is cleared again.
    StartResult Lay(Quest& quest, bool match3, int offsetX, int offsetY);
    // Lays the net for a game's start and reports what keeps it from being played. An offset (the game's own,
    // set by `offsetCommand`) that puts every token off the screen is reported and replaced by the default. False
    // when the game cannot start.
    bool LayForStart(Quest& quest, bool match3, int& offsetX, int& offsetY, const char* game,
                     const char* offsetCommand, const char* startCommand);
    bool AnyTokenOnScreen() const;

    // ----- lookups
    int CellAt(int i, int j) const;
    int TokenAt(int i, int j) const;
    int CellOf(int token) const;
    int TokenUnder(int x, int y) const;
    Image* TokenImage(int token) const;
    bool AreNeighbours(int a, int b) const;

    // ----- the rules
    bool HasMatch() const;
    int FindMove();
    // The first run in token order: its centre token and its direction, false when there is none.
    bool FirstRun(int& centre, bool& alongJLine) const;
    void SwapCells(int a, int b);
    void ClearEnclosed(double clearingTime);
    // Shifts every token of the line through `token` (its i-line when alongJ, else its j-line) by `steps` cells
    // along the line's existing cells, wrapping at the ends.
    void RotateLine(int token, bool alongJ, int steps);
    // The position of the token's cell in its line (0 = smallest number).
    int LinePosition(int token, bool alongJ) const;

    // One removal pass; the names to post come back in order. False when a refill found no move in its tries.
    bool ResolveMatches(const RemovalRules& rules, std::vector<std::string>& names);
    int ClearedCount() const;

    // Tokens glide to their cells; flashes and (when everything rests) fades run down. True when idle.
    bool Glide(float step, double returnSpeed);

    // Cell flashes and the uncleared cells, as both games draw them.
    void DrawCells(Graphics* g, double clearingTime) const;
    // One token with its fade-in colouring at (x, y).
    void DrawToken(Graphics* g, int token, int x, int y, double fadeTime) const;

    std::array<Image*, kMaxKinds> mTokenImages{};
    int mTokenImageCount = 0;
    std::vector<TokenCell> mCells;
    std::vector<Token> mTokens;
    static constexpr int kDefaultOffsetX = 3;
    static constexpr int kDefaultOffsetY = 16;
    int mOffsetX = kDefaultOffsetX;
    int mOffsetY = kDefaultOffsetY;
    int mLastPercent = 0;
    int mMaxTries = kMaxTries; // lowered by tests to reach the end of the tries
    bool mTooManyCells = false;
    bool mTooManyKinds = false;

private:
    struct Line {
        std::vector<int> mCells; // in the order of their number along the line
    };
    void PlaceToken(int token, int cell);
    int CentreRunKind(int token, bool alongJLine) const;
    void RandomKinds(bool onlyMarked);

    // Index grid over the bounding box of the cells.
    int mMinI = 0, mMinJ = 0, mSpanI = 0, mSpanJ = 0;
    std::vector<int16_t> mCellGrid;
    std::vector<int16_t> mTokenOfCell;
    std::vector<Line> mILines, mJLines;  // i-lines (same i), j-lines (same j)
    std::vector<int> mILineOf, mJLineOf; // per cell
    std::vector<int> mIPos, mJPos;       // per cell: position within its i-line, j-line
};

} // namespace Vell
