/*
 * Keeps a net of cells with one token on each, finds runs of three equal tokens, and moves,
 * removes and redraws tokens. Lay gathers cells and token images from the scene, Index builds the
 * lookups over them, and Fill draws kinds until the position can be played. From then on
 * PlaceToken is the step by which tokens change cells; it leaves the picture's position alone, and
 * Glide brings the picture after it. ResolveMatches handles the runs of one pass and collects the
 * names to post. The lookups are built from the cell list, so a change to that list needs a new
 * Index.
 */
#include "game/minigames/TokenNet.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/minigames/MiniGame.h"
#include "game/minigames/MiniGameRanges.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// The two directions of a run: along a j-line its tokens differ in i, along an i-line in j.
constexpr int kRunDirs[2][2] = {{1, 0}, {0, 1}};

std::string TwoDigitNumber(int value) { return PaddedName(std::string(), value, 2); }

// "MG_net_<i>_<j>" with both numbers written plainly (no sign, no leading zero), 1 to 256; false for any other name.
bool ParsePlainCellName(const std::string& name, int& i, int& j) {
    // The prefix is skipped by its length and not compared, so the caller must pass names that
    // begin with it, as BindCells does. A name that is too short fails because no digit is read.
    static const std::string kPrefix = "MG_net_";
    size_t at = kPrefix.size();
    const auto number = [&](int& value) {
        const size_t begin = at;
        value = 0;
        // Reading stops after four digits, so a long number cannot overflow: 12345 stops at 1234,
        // which is over 256 and fails.
        while (at < name.size() && at - begin < 4 && name[at] >= '0' && name[at] <= '9')
            value = value * 10 + (name[at++] - '0');
        return at > begin && name[begin] != '0' && value >= 1 && value <= 256;
    };
    if (!number(i) || at >= name.size() || name[at] != '_') return false;
    ++at;
    return number(j) && at == name.size();
}

} // namespace

void TokenNet::Clear() {
    mTokenImages.fill(nullptr);
    mTokenImageCount = 0;
    mCells.clear();
    mTokens.clear();
    mLastPercent = 0;
    mTooManyCells = mTooManyKinds = false;
    mCellGrid.clear();
    mTokenOfCell.clear();
    mILines.clear();
    mJLines.clear();
    mSpanI = mSpanJ = 0;
}

bool TokenNet::AddCell(int i, int j, Image* image, int x, int y) {
    // Index and PlaceToken store cell and token indices as int16_t, so this limit must not rise
    // above 32768. A refused cell sets the flag, and Fill then refuses the whole net instead of
    // playing on a part of it.
    if (static_cast<int>(mCells.size()) >= kMaxCells) {
        mTooManyCells = true;
        return false;
    }
    TokenCell cell;
    cell.mImage = image;
    cell.mI = i;
    cell.mJ = j;
    cell.mX = x;
    cell.mY = y;
    mCells.push_back(cell);
    return true;
}

void TokenNet::BindCells(Quest& quest, bool paddedForms) {
    const auto add = [&](int object, int i, int j) {
        QuestObject& o = quest.mObjects[static_cast<size_t>(object)];
        AddCell(i, j, o.mImage, TruncToInt(o.mCorners[0].mX), TruncToInt(o.mCorners[0].mY));
    };
    if (paddedForms) {
        for (int i = 1; i <= 16; ++i) {
            for (int j = 1; j <= 16; ++j) {
                // The four spellings are tried in turn and the first one found is taken, so
                // MG_net_3_4 hides MG_net_03_04 and one place does not get two cells.
                int object = -1;
                for (const char* form : {"MG_net_%d_%d", "MG_net_0%d_%d", "MG_net_0%d_0%d", "MG_net_%d_0%d"})
                    if (object < 0) object = quest.FindObjectQuiet(StrFormat(form, i, j));
                if (object > 0) add(object, i - 1, j - 1);
            }
        }
        return;
    }
    // The plain form only, i and j up to 256: 65536 names, so the scene's names are walked once instead of asking
    // for each; the cells still come in the order of i, then j.
    std::vector<std::pair<int, int>> found; // (i * 256 + j, object)
    ForEachObjectWithPrefix(quest, "MG_net_", [&](const std::string& name, int object) {
        int i = 0, j = 0;
        if (ParsePlainCellName(name, i, j)) found.emplace_back((i - 1) * 256 + (j - 1), object);
    });
    std::sort(found.begin(), found.end());
    // The key holds both numbers counted from 0: MG_net_3_5 gives 2 * 256 + 4 = 516, and 516 / 256
    // = 2 and 516 % 256 = 4 give them back. It works because the second number stays below 256.
    for (const auto& [key, object] : found) add(object, key / 256, key % 256);
}

void TokenNet::BindTokenImages(Quest& quest) {
    // One number past the limit is asked for, so that a scene with too many kinds is noticed and
    // refused by Fill instead of being cut short. A token's kind is the number in the image's name
    // less 1.
    BindNumbered(quest, "MG_token_%d", NumberForms::PlainOnly, kMaxKinds + 1, [&](int object, int number) {
        if (number > kMaxKinds) {
            mTooManyKinds = true;
            return;
        }
        mTokenImages[static_cast<size_t>(number - 1)] = quest.mObjects[static_cast<size_t>(object)].mImage;
        mTokenImageCount = number;
    });
}

// Rebuilds every lookup from mCells and lays token n on cell n. An i-line holds the cells that
// share mI, ordered by mJ; a j-line holds those that share mJ, ordered by mI. mILineOf and
// mJLineOf tell a cell's lines, mIPos and mJPos its place within them.
void TokenNet::Index(int offsetX, int offsetY) {
    mOffsetX = offsetX;
    mOffsetY = offsetY;
    mCellGrid.clear();
    mILines.clear();
    mJLines.clear();
    mSpanI = mSpanJ = 0;
    const int count = static_cast<int>(mCells.size());
    mTokens.assign(mCells.size(), Token{});
    mTokenOfCell.assign(mCells.size(), -1);
    mILineOf.assign(mCells.size(), -1);
    mJLineOf.assign(mCells.size(), -1);
    mIPos.assign(mCells.size(), 0);
    mJPos.assign(mCells.size(), 0);
    // The spans are still 0 here, so CellAt answers -1 for any numbers on an empty net.
    if (count == 0) return;
    int maxI = mCells[0].mI, maxJ = mCells[0].mJ;
    mMinI = maxI;
    mMinJ = maxJ;
    for (const TokenCell& c : mCells) {
        mMinI = std::min(mMinI, c.mI), maxI = std::max(maxI, c.mI);
        mMinJ = std::min(mMinJ, c.mJ), maxJ = std::max(maxJ, c.mJ);
    }
    mSpanI = maxI - mMinI + 1;
    mSpanJ = maxJ - mMinJ + 1;
    // The grid covers the box around all cells, and holes in the net keep -1. With mI from 2 to 4
    // and mJ from 5 to 9 it has 3 * 5 = 15 slots, and cell (3, 7) goes to slot 1 * 5 + 2 = 7.
    mCellGrid.assign(static_cast<size_t>(mSpanI) * static_cast<size_t>(mSpanJ), -1);
    std::vector<int> iLineAt(static_cast<size_t>(mSpanI), -1), jLineAt(static_cast<size_t>(mSpanJ), -1);
    for (int c = 0; c < count; ++c) {
        const TokenCell& cell = mCells[static_cast<size_t>(c)];
        int16_t& slot = mCellGrid[static_cast<size_t>(cell.mI - mMinI) * static_cast<size_t>(mSpanJ) +
                                  static_cast<size_t>(cell.mJ - mMinJ)];
        if (slot < 0) // the first record with those numbers is the one a lookup finds
            slot = static_cast<int16_t>(c);
        int& iLine = iLineAt[static_cast<size_t>(cell.mI - mMinI)];
        if (iLine < 0) {
            iLine = static_cast<int>(mILines.size());
            mILines.emplace_back();
        }
        int& jLine = jLineAt[static_cast<size_t>(cell.mJ - mMinJ)];
        if (jLine < 0) {
            jLine = static_cast<int>(mJLines.size());
            mJLines.emplace_back();
        }
        mILineOf[static_cast<size_t>(c)] = iLine;
        mJLineOf[static_cast<size_t>(c)] = jLine;
        mILines[static_cast<size_t>(iLine)].mCells.push_back(c);
        mJLines[static_cast<size_t>(jLine)].mCells.push_back(c);
    }
    for (Line& line : mILines) {
        // A line joins the cells that exist and passes over holes, so two cells next to each other
        // in the list need not touch on the net. Cells with equal numbers keep the order in which
        // they were added.
        std::stable_sort(line.mCells.begin(), line.mCells.end(),
                         [&](int a, int b) { return mCells[size_t(a)].mJ < mCells[size_t(b)].mJ; });
        for (size_t p = 0; p < line.mCells.size(); ++p)
            mIPos[static_cast<size_t>(line.mCells[p])] = static_cast<int>(p);
    }
    for (Line& line : mJLines) {
        std::stable_sort(line.mCells.begin(), line.mCells.end(),
                         [&](int a, int b) { return mCells[size_t(a)].mI < mCells[size_t(b)].mI; });
        for (size_t p = 0; p < line.mCells.size(); ++p)
            mJPos[static_cast<size_t>(line.mCells[p])] = static_cast<int>(p);
    }
    for (int c = 0; c < count; ++c) {
        Token& t = mTokens[static_cast<size_t>(c)];
        const TokenCell& cell = mCells[static_cast<size_t>(c)];
        t.mX = cell.mX + offsetX;
        t.mY = cell.mY + offsetY;
        PlaceToken(c, c);
    }
}

// Looks first for reasons that no draw could cure, so that the caller gets an exact answer and not
// just NoPosition after all the tries. Each try then draws the whole net anew and is thrown away
// if it holds a run or, where one is needed, offers no move.
TokenNet::StartResult TokenNet::Fill(bool needsMove) {
    if (mTooManyCells) return StartResult::TooManyCells;
    if (mTooManyKinds) return StartResult::TooManyKinds;
    if (mCells.empty()) return StartResult::NoCells;
    if (mTokenImageCount == 0) return StartResult::NoTokenImages;
    // Started from NeverPlayable only means that no reason against the net was found; the kinds
    // are still to be drawn.
    if (const StartResult never = NeverPlayable(needsMove); never != StartResult::Started) return never;
    for (int tries = 0; tries < mMaxTries; ++tries) {
        RandomKinds(false);
        if (!HasMatch() && (!needsMove || FindMove() >= 0)) return StartResult::Started;
    }
    return StartResult::NoPosition;
}

TokenNet::StartResult TokenNet::NeverPlayable(bool needsMove) const {
    // A swap that makes a run moves a token onto a cell c of three cells in a line, from a cell next to c outside
    // them: without such a shape no position has a move. One kind makes a run of every three cells in a line, and a
    // swap of two equal tokens changes nothing. With two kinds or more a start without runs always exists (two
    // kinds alternating in pairs along both directions), so the tries decide only whether a move comes with it.
    bool line = false, moveShape = false;
    for (const TokenCell& c : mCells) {
        for (const auto& dir : kRunDirs) {
            // The cell c is taken as the middle of the three, so each line of three is met exactly
            // at its centre.
            if (CellAt(c.mI - dir[0], c.mJ - dir[1]) < 0 || CellAt(c.mI + dir[0], c.mJ + dir[1]) < 0) continue;
            line = true;
            // Cells next to the three, off their line, or beyond either end.
            for (int step = -1; step <= 1 && !moveShape; ++step) {
                // Exchanging the two parts of dir gives the step across the line. For dir {1, 0}
                // and c at (4, 4) the cells (3, 3) to (5, 3) and (3, 5) to (5, 5) are looked at.
                const int i = c.mI + step * dir[0], j = c.mJ + step * dir[1];
                moveShape = CellAt(i + dir[1], j + dir[0]) >= 0 || CellAt(i - dir[1], j - dir[0]) >= 0;
            }
            // A cell beyond an end serves as well: with kinds A A B A in a row, swapping the last
            // two makes the run. In the example these are (6, 4) and (2, 4).
            moveShape = moveShape || CellAt(c.mI + 2 * dir[0], c.mJ + 2 * dir[1]) >= 0 ||
                        CellAt(c.mI - 2 * dir[0], c.mJ - 2 * dir[1]) >= 0;
        }
    }
    // This comes before the needsMove test because a run that is always there spoils the start of
    // either game. One kind without three cells in a line is refused only where a move is needed.
    if (mTokenImageCount == 1 && line) return StartResult::AlwaysARun;
    if (!needsMove) return StartResult::Started;
    if (mTokenImageCount == 1) return StartResult::OneKindOnly;
    return moveShape ? StartResult::Started : StartResult::NoMoveShape;
}

// The order matters: Index needs the bound cells, and Fill needs both the grid from Index and the
// number of token images. match3 decides two things, whether padded cell names are accepted and
// whether the start must offer a move.
TokenNet::StartResult TokenNet::Lay(Quest& quest, bool match3, int offsetX, int offsetY) {
    BindCells(quest, match3);
    BindTokenImages(quest);
    Index(offsetX, offsetY);
    const StartResult result = Fill(match3);
    // Clearing also resets the two too-many flags, which would otherwise make the next Fill refuse
    // as well.
    if (result != StartResult::Started)
        Clear();
    return result;
}

// The offsets go in and out: when the defaults replace them, the caller's variables change too. On
// false the reason has been reported through the quest and the net is empty.
bool TokenNet::LayForStart(Quest& quest, bool match3, int& offsetX, int& offsetY, const char* game,
                           const char* offsetCommand, const char* startCommand) {
    StartResult result = Lay(quest, match3, offsetX, offsetY);
    // Tokens may be drawn beside their cells (a press hits the token's own rectangle), but an offset that puts every
    // token off the screen shows a net nobody can see or play.
    if (result == StartResult::Started && (offsetX != kDefaultOffsetX || offsetY != kDefaultOffsetY) &&
        !AnyTokenOnScreen()) {
        quest.ReportError(StrFormat("'%s %d %d' puts every token off the screen; the default %d %d is used",
                                    offsetCommand, offsetX, offsetY, kDefaultOffsetX, kDefaultOffsetY));
        offsetX = kDefaultOffsetX;
        offsetY = kDefaultOffsetY;
        result = Lay(quest, match3, offsetX, offsetY);
    }
    if (result == StartResult::Started) return true;
    // A net the game cannot be played on is not started.
    quest.ReportError(StrFormat("%s mini-game does not start: %s", game, StartError(result, startCommand).c_str()));
    return false;
}

bool TokenNet::AnyTokenOnScreen() const {
    for (size_t token = 0; token < mTokens.size(); ++token) {
        const Token& t = mTokens[token];
        const Image* image = TokenImage(static_cast<int>(token));
        const double w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
        // One pixel on the screen is enough. A token 40 wide at x = -40 ends at 0 and is off, at
        // -39 it counts; one without an image is tested as a point.
        if (t.mX + w > 0 && t.mX < kGameScreenWidth && t.mY + h > 0 && t.mY < kGameScreenHeight) return true;
    }
    return false;
}

std::string TokenNet::StartError(StartResult result, const char* startCommand) {
    switch (result) {
    case StartResult::Started:
        return std::string();
    case StartResult::NoCells:
        return "the net has no cells (objects MG_net_1_1 and so on)";
    case StartResult::NoTokenImages:
        return "the net has no tokens (objects MG_token_1 and so on)";
    case StartResult::TooManyCells:
        return StrFormat("the net has more than %d cells", kMaxCells);
    case StartResult::TooManyKinds:
        return StrFormat("the net has more than %d token kinds", kMaxKinds);
    case StartResult::OneKindOnly:
        return StrFormat("the net has 1 token kind (MG_token_1); '%s' needs 2 to %d, or no swap ever makes a run",
                         startCommand, kMaxKinds);
    case StartResult::AlwaysARun:
        return StrFormat("the net has 1 token kind (MG_token_1) and three cells in a line, which always make a run; "
                         "'%s' needs 2 to %d kinds",
                         startCommand, kMaxKinds);
    case StartResult::NoMoveShape:
        return StrFormat("no swap can ever make a run: '%s' needs three cells in a line (MG_net_<i>_<j>) and a "
                         "fourth cell next to one of them",
                         startCommand);
    case StartResult::NoPosition:
        return "no position without runs and with a move found";
    }
    return std::string();
}

// Writes both halves of the link, the token's numbers and the cell's token. The cell the token
// came from still names it afterwards, so a caller must also put a token there, as a swap or a
// rotation does. mX and mY stay, so the picture remains where it was until Glide moves it.
void TokenNet::PlaceToken(int token, int cell) {
    Token& t = mTokens[static_cast<size_t>(token)];
    t.mI = mCells[static_cast<size_t>(cell)].mI;
    t.mJ = mCells[static_cast<size_t>(cell)].mJ;
    mTokenOfCell[static_cast<size_t>(cell)] = static_cast<int16_t>(token);
}

// Gives -1 both outside the box and for a hole inside it, so callers may probe neighbours past the
// net's edge without a check of their own.
int TokenNet::CellAt(int i, int j) const {
    const int gi = i - mMinI, gj = j - mMinJ;
    if (gi < 0 || gj < 0 || gi >= mSpanI || gj >= mSpanJ) return -1;
    return mCellGrid[static_cast<size_t>(gi) * static_cast<size_t>(mSpanJ) + static_cast<size_t>(gj)];
}

int TokenNet::TokenAt(int i, int j) const {
    const int cell = CellAt(i, j);
    return cell < 0 ? -1 : mTokenOfCell[static_cast<size_t>(cell)];
}

// Goes by the token's current numbers, since after a move the token's index no longer tells its
// cell. Where cells share numbers, this is the first one.
int TokenNet::CellOf(int token) const {
    const Token& t = mTokens[static_cast<size_t>(token)];
    return CellAt(t.mI, t.mJ);
}

Image* TokenNet::TokenImage(int token) const {
    const int kind = mTokens[static_cast<size_t>(token)].mKind;
    // A kind without an image gives null, and such a token is neither drawn nor found by
    // TokenUnder.
    return kind >= 0 && kind < mTokenImageCount ? mTokenImages[static_cast<size_t>(kind)] : nullptr;
}

// Tests the picture's own position and not the cell's, so a token still gliding is hit where it
// is. Where pictures overlap, the token with the lowest index is taken.
int TokenNet::TokenUnder(int x, int y) const {
    for (size_t t = 0; t < mTokens.size(); ++t) {
        const Image* image = TokenImage(static_cast<int>(t));
        if (!image) continue;
        const Token& k = mTokens[t];
        if (x > k.mX && y > k.mY && x < k.mX + image->GetWidth() && y < k.mY + image->GetHeight())
            return static_cast<int>(t);
    }
    return -1;
}

bool TokenNet::AreNeighbours(int a, int b) const {
    const Token& p = mTokens[static_cast<size_t>(a)];
    const Token& q = mTokens[static_cast<size_t>(b)];
    // Judged by the cell numbers: diagonal cells are no neighbours, nor are two cells with a hole
    // between them.
    return (p.mI == q.mI && std::abs(p.mJ - q.mJ) == 1) || (p.mJ == q.mJ && std::abs(p.mI - q.mI) == 1);
}

// The kind of the run centred on the token in that direction, -1 when it is no centre.
int TokenNet::CentreRunKind(int token, bool alongJLine) const {
    // Only the middle token of three answers, so five equal tokens in a row have three centres,
    // and the two end tokens are none. Three tokens of kind -1 are no run, as their kind is also
    // the answer for none.
    const Token& t = mTokens[static_cast<size_t>(token)];
    const int di = alongJLine ? 1 : 0, dj = alongJLine ? 0 : 1;
    const int a = TokenAt(t.mI - di, t.mJ - dj);
    if (a < 0 || mTokens[static_cast<size_t>(a)].mKind != t.mKind) return -1;
    const int b = TokenAt(t.mI + di, t.mJ + dj);
    if (b < 0 || mTokens[static_cast<size_t>(b)].mKind != t.mKind) return -1;
    return t.mKind;
}

bool TokenNet::HasMatch() const {
    for (size_t t = 0; t < mTokens.size(); ++t)
        if (CentreRunKind(static_cast<int>(t), true) >= 0 || CentreRunKind(static_cast<int>(t), false) >= 0)
            return true;
    return false;
}

// Tokens are asked in index order, and for each one the run along its j-line comes first. When
// there is no run, both outputs keep the values they had.
bool TokenNet::FirstRun(int& centre, bool& alongJLine) const {
    for (size_t t = 0; t < mTokens.size(); ++t) {
        for (const bool along : {true, false}) {
            if (CentreRunKind(static_cast<int>(t), along) >= 0) {
                centre = static_cast<int>(t);
                alongJLine = along;
                return true;
            }
        }
    }
    return false;
}

void TokenNet::SwapCells(int a, int b) {
    // Both cells are read before either token is placed, because PlaceToken overwrites the numbers
    // that CellOf goes by. A second call with the same tokens undoes the first.
    const int ca = CellOf(a), cb = CellOf(b);
    PlaceToken(a, cb);
    PlaceToken(b, ca);
}

int TokenNet::FindMove() {
    // A swap changes only the runs whose three cells include one of the two swapped cells: those centred on either
    // cell or on a neighbour of it along the run's direction. Any other run present before the swap is still there
    // after it, so only the affected centres need a look, which gives the answer of a whole-net run test per swap.
    struct Centre {
        int mCell;
        int mDir;
    };
    int runsBefore = 0;
    for (size_t t = 0; t < mTokens.size(); ++t)
        for (int dir = 0; dir < 2; ++dir) runsBefore += CentreRunKind(static_cast<int>(t), dir == 0) >= 0;
    // The centres are kept as cells and not as tokens, so that the same list can be tested before
    // and after the swap, when other tokens lie on them.
    const auto runAt = [&](const Centre& c) {
        const int token = mTokenOfCell[static_cast<size_t>(c.mCell)];
        return token >= 0 && CentreRunKind(token, c.mDir == 0) >= 0;
    };
    for (size_t t = 0; t < mTokens.size(); ++t) {
        // Looking in only two of the four directions meets each pair of neighbouring cells once,
        // from one side.
        for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, -1}}) {
            const Token& self = mTokens[t];
            const int other = TokenAt(self.mI + di, self.mJ + dj);
            if (other < 0) continue;
            // Two tokens, two directions and three steps give at most 12 entries.
            Centre affected[12];
            int count = 0;
            for (const int token : {static_cast<int>(t), other}) {
                const Token& k = mTokens[static_cast<size_t>(token)];
                for (int dir = 0; dir < 2; ++dir) {
                    for (int step = -1; step <= 1; ++step) {
                        const int cell = CellAt(k.mI + step * kRunDirs[dir][0], k.mJ + step * kRunDirs[dir][1]);
                        if (cell < 0) continue;
                        // A centre listed twice would be counted twice in affectedBefore, and the
                        // comparison with runsBefore below could then miss a run elsewhere. Along
                        // the swap's own direction the two tokens share two centres, so at most 10
                        // of the 12 remain.
                        bool seen = false;
                        for (int n = 0; n < count; ++n)
                            seen = seen || (affected[n].mCell == cell && affected[n].mDir == dir);
                        if (!seen) affected[count++] = Centre{cell, dir};
                    }
                }
            }
            int affectedBefore = 0;
            for (int n = 0; n < count; ++n) affectedBefore += runAt(affected[n]);
            // Some run lies out of reach of this swap and would still be there after it, so the
            // net holds a run whatever the swap does.
            if (runsBefore > affectedBefore) return static_cast<int>(t);
            // The swap is tried on the net itself and taken back before the answer is given.
            // Pictures do not jump, since only the links between cells and tokens change.
            SwapCells(static_cast<int>(t), other);
            bool run = false;
            for (int n = 0; n < count && !run; ++n) run = runAt(affected[n]);
            SwapCells(static_cast<int>(t), other);
            if (run) return static_cast<int>(t);
        }
    }
    return -1;
}

void TokenNet::ClearEnclosed(double clearingTime) {
    // The cells reached from the net's edge (a cell with a missing neighbour) through uncleared cells stay; every
    // other uncleared cell is cut off and cleared.
    static constexpr int kSteps[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    std::vector<int> queue;
    queue.reserve(mCells.size());
    for (TokenCell& c : mCells) c.mReached = 0;
    for (size_t c = 0; c < mCells.size(); ++c) {
        TokenCell& cell = mCells[c];
        // Cleared cells neither start the search nor pass it on. In a 5 by 5 net, clearing the
        // four cells beside the middle one is enough to cut it off, because diagonal steps are not
        // taken.
        if (!cell.mUncleared) continue;
        for (const auto& step : kSteps) {
            if (CellAt(cell.mI + step[0], cell.mJ + step[1]) < 0) {
                cell.mReached = 1;
                queue.push_back(static_cast<int>(c));
                break;
            }
        }
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        const TokenCell& cell = mCells[static_cast<size_t>(queue[head])];
        for (const auto& step : kSteps) {
            const int n = CellAt(cell.mI + step[0], cell.mJ + step[1]);
            if (n < 0) continue;
            TokenCell& next = mCells[static_cast<size_t>(n)];
            if (next.mUncleared && !next.mReached) {
                // Marked when it is queued and not when it is taken out, so a cell enters the
                // queue only once and the reserved size is enough.
                next.mReached = 1;
                queue.push_back(n);
            }
        }
    }
    for (TokenCell& c : mCells) {
        if (c.mUncleared && !c.mReached) {
            c.mUncleared = 0;
            // Cut-off cells flash even when mFlashOnRun is off, which governs only the cells of
            // the runs themselves.
            c.mFlash = clearingTime;
        }
    }
}

// Counts only the cells that exist: in an i-line with cells at mJ 0, 1 and 4, the last has
// position 2.
int TokenNet::LinePosition(int token, bool alongJ) const {
    const int cell = CellOf(token);
    return (alongJ ? mIPos : mJPos)[static_cast<size_t>(cell)];
}

void TokenNet::RotateLine(int token, bool alongJ, int steps) {
    const int cell = CellOf(token);
    const Line& line = (alongJ ? mILines : mJLines)[static_cast<size_t>((alongJ ? mILineOf : mJLineOf)[size_t(cell)])];
    const int n = static_cast<int>(line.mCells.size());
    // Brings any step count, negative ones too, into 0 to n - 1. With n = 5, steps = -1 gives (-1
    // + 5) % 5 = 4, and four places forward round the line is one place back.
    const int shift = ((steps % n) + n) % n;
    if (shift == 0) return;
    // All tokens are lifted before the first is put down, since PlaceToken overwrites the entries
    // of mTokenOfCell still to be read.
    std::vector<int> moving(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p)
        moving[static_cast<size_t>(p)] = mTokenOfCell[static_cast<size_t>(line.mCells[static_cast<size_t>(p)])];
    for (int p = 0; p < n; ++p)
        PlaceToken(moving[static_cast<size_t>(p)], line.mCells[static_cast<size_t>((p + shift) % n)]);
}

void TokenNet::RandomKinds(bool onlyMarked) {
    for (Token& t : mTokens)
        if (!onlyMarked || t.mMark > 0) t.mKind = RandomInt(mTokenImageCount);
}

int TokenNet::ClearedCount() const {
    int cleared = 0;
    for (const TokenCell& c : mCells) cleared += c.mUncleared == 0;
    return cleared;
}

// Does a single pass: runs that arise when lines close up or new kinds are drawn wait for the next
// call. names is only added to. The result is false only when mRefillNeedsMove is set and the
// redraws found no move.
bool TokenNet::ResolveMatches(const RemovalRules& rules, std::vector<std::string>& names) {
    const std::string prefix = rules.mPrefix;
    // 1. Marks: every run of three marks its tokens and clears their cells.
    bool anyMarked = false;
    for (size_t t = 0; t < mTokens.size(); ++t) {
        for (int dir = 0; dir < 2; ++dir) {
            if (CentreRunKind(static_cast<int>(t), dir == 0) < 0) continue;
            const Token centre = mTokens[t];
            for (int step = -1; step <= 1; ++step) {
                const int cell = CellAt(centre.mI + step * kRunDirs[dir][0], centre.mJ + step * kRunDirs[dir][1]);
                // A mark counts the runs a token belongs to. Five equal tokens in a row get 1, 2,
                // 3, 2, 1. Kinds and places stay as they are during this loop, so all runs are
                // judged on the same position.
                ++mTokens[static_cast<size_t>(mTokenOfCell[static_cast<size_t>(cell)])].mMark;
                TokenCell& c = mCells[static_cast<size_t>(cell)];
                // This must be tested before the cell is marked as cleared, so that a cell cleared
                // earlier does not flash again.
                if (c.mUncleared && rules.mFlashOnRun) c.mFlash = rules.mClearingTime;
                c.mUncleared = 0;
            }
            anyMarked = true;
        }
    }

    // 2. The marked tokens leave their places: the line closes up and the token enters at its start ('l', along its
    // i-line) or its end (along its j-line).
    std::array<int, kMaxKinds> removed{};
    std::vector<int> markValues;
    bool refilled = true;
    if (anyMarked) {
        for (size_t t = 0; t < mTokens.size(); ++t) {
            Token& token = mTokens[t];
            if (token.mMark <= 0) continue;
            // Counted now because the refill below overwrites the kind.
            if (token.mKind >= 0 && token.mKind < kMaxKinds) ++removed[static_cast<size_t>(token.mKind)];
            if (std::find(markValues.begin(), markValues.end(), token.mMark) == markValues.end())
                markValues.push_back(token.mMark);
            const bool alongJ = rules.mLineMode == 'l';
            // Looked up afresh for each token, since an earlier removal in the same line may have
            // shifted this one. Its mark moves with it.
            const int cell = CellOf(static_cast<int>(t));
            const Line& line =
                (alongJ ? mILines : mJLines)[static_cast<size_t>((alongJ ? mILineOf : mJLineOf)[size_t(cell)])];
            const int p = (alongJ ? mIPos : mJPos)[static_cast<size_t>(cell)];
            const int last = static_cast<int>(line.mCells.size()) - 1;
            if (alongJ) {
                // From position 3 the tokens at 2, 1 and 0 go to 3, 2 and 1. Working away from the
                // gap reads each token before its cell is overwritten.
                for (int q = p; q > 0; --q)
                    PlaceToken(mTokenOfCell[size_t(line.mCells[size_t(q - 1)])], line.mCells[size_t(q)]);
                PlaceToken(static_cast<int>(t), line.mCells[0]);
            } else {
                // The same towards the other end: from position 1 in a line of five, the tokens at
                // 2, 3 and 4 go to 1, 2 and 3.
                for (int q = p; q < last; ++q)
                    PlaceToken(mTokenOfCell[size_t(line.mCells[size_t(q + 1)])], line.mCells[size_t(q)]);
                PlaceToken(static_cast<int>(t), line.mCells[size_t(last)]);
            }
            // A fade other than 0 makes Glide set the token straight onto its new cell instead of
            // sliding it across the net.
            token.mFade = rules.mFadeTime;
        }

        // 3. What was removed, kind by kind.
        if (rules.mPostKinds)
            for (int k = 0; k < kMaxKinds; ++k)
                if (removed[static_cast<size_t>(k)] > 0)
                    names.push_back(prefix + "_tokens" + TwoDigitNumber(k + 1) + "_" +
                                    TwoDigitNumber(removed[static_cast<size_t>(k)]));

        // 4. New kinds for the removed tokens; match-three draws again until the player has a move.
        RandomKinds(true);
        if (rules.mRefillNeedsMove) {
            // The draw above counts as the first try. The redraws pick the tokens by their marks,
            // which is why the marks are reset only after this step.
            int tries = 1;
            while (FindMove() < 0 && tries < mMaxTries) {
                RandomKinds(true);
                ++tries;
            }
            // The loop may end at the limit or with a move, so the question is put once more.
            refilled = FindMove() >= 0;
        }
    }

    // 5. Marks end with the pass; regions cut off by cleared cells go too.
    for (Token& t : mTokens) t.mMark = 0;
    ClearEnclosed(rules.mClearingTime);

    // 6. Run sizes: a mark of m stands for a run of m + 2.
    std::sort(markValues.rbegin(), markValues.rend());
    for (int m : markValues) names.push_back(prefix + "_match" + std::to_string(m + 2));

    // 7. Every whole percentage reached since the last one posted. The count is taken after the marking and the
    // fill, so the cells cleared anywhere in this pass count in it.
    const int cells = static_cast<int>(mCells.size());
    const int cleared = ClearedCount();
    const int percent = cells > 0 ? cleared * 100 / cells : 0;
    // With 48 cells and 7 cleared, 700 / 48 gives 14; if 12 was posted last, 13 and 14 follow now,
    // so no percentage is left out when a pass clears many cells.
    for (int p = mLastPercent + 1; p <= percent; ++p) names.push_back(prefix + "_" + std::to_string(p) + "_percent");
    mLastPercent = std::max(mLastPercent, percent);

    // 8. The win, every pass while it holds.
    if (cells > 0 && static_cast<double>(cleared) / cells >= rules.mWinCondition) names.push_back(prefix + "_done");
    return refilled;
}

// Brings every picture nearer to its cell by returnSpeed pixels a call, while step is the time
// taken off flashes and fades. True means that no token had to glide in this call.
bool TokenNet::Glide(float step, double returnSpeed) {
    bool idle = true;
    for (size_t t = 0; t < mTokens.size(); ++t) {
        Token& token = mTokens[t];
        const TokenCell& cell = mCells[static_cast<size_t>(CellOf(static_cast<int>(t)))];
        const double tx = cell.mX + mOffsetX, ty = cell.mY + mOffsetY;
        const double dx = TruncToInt(token.mX - tx), dy = TruncToInt(token.mY - ty);
        const double distance = std::sqrt(dx * dx + dy * dy);
        // A token nearer than one move is set exactly on its cell, which also drops the fractions
        // and keeps it from overshooting.
        if (distance < returnSpeed || token.mFade != 0) {
            token.mX = tx;
            token.mY = ty;
            continue;
        }
        // The move is split by direction: with dx = 30, dy = 40 and a speed of 10, the distance is
        // 50 and the picture moves 6 and 8 pixels. The tests for 0 avoid dividing 0 by 0 when
        // returnSpeed is 0.
        if (dx != 0) token.mX -= returnSpeed * dx / distance;
        if (dy != 0) token.mY -= returnSpeed * dy / distance;
        idle = false;
    }
    for (TokenCell& c : mCells)
        if (c.mFlash > 0) c.mFlash = std::max(0.0, c.mFlash - step);
    // Fades wait until every token has settled, while flashes run on regardless; entering tokens
    // appear only after the others have closed up.
    if (idle)
        for (Token& t : mTokens)
            if (t.mFade > 0) t.mFade = std::max(0.0, t.mFade - step);
    return idle;
}

void TokenNet::DrawCells(Graphics* g, double clearingTime) const {
    for (const TokenCell& c : mCells) {
        if (c.mFlash <= 0 || !c.mImage) continue;
        // The cell drops away and fades as its clearing time runs out.
        const double e = (clearingTime - c.mFlash) / clearingTime;
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, std::clamp(TruncToInt((1 - e) * 255), 0, 255)));
        g->DrawImage(c.mImage, c.mX, TruncToInt(c.mImage->GetHeight() * e * e / 1.5 + c.mY));
        g->SetColorizeImages(false);
    }
    // Drawn after the falling cells, so that those drop behind the cells still standing.
    for (const TokenCell& c : mCells)
        if (c.mUncleared && c.mImage) g->DrawImage(c.mImage, c.mX, c.mY);
}

void TokenNet::DrawToken(Graphics* g, int token, int x, int y, double fadeTime) const {
    Image* image = TokenImage(token);
    if (!image) return;
    // The fade counts down while the alpha rises: a token that has just entered is invisible, and
    // at 0 it is drawn plainly. The place comes from the caller, so it need not be the token's own
    // mX and mY.
    const double fade = mTokens[static_cast<size_t>(token)].mFade;
    if (fade > 0) {
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, std::clamp(TruncToInt((1 - fade / fadeTime) * 255), 0, 255)));
    }
    g->DrawImage(image, x, y);
    if (fade > 0) g->SetColorizeImages(false);
}

} // namespace Vell
