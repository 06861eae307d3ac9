#include "engine/graphics/Jpeg2000Packets.h"
#include <algorithm>
#include <bit>
#include <climits>
#include <map>

namespace Vell::ImageLib::J2k {

namespace {

constexpr uint64_t kMany = uint64_t(1) << 62;
uint64_t Add(uint64_t a, uint64_t b) { return std::min(std::min(a, kMany) + std::min(b, kMany), kMany); }

// A tag tree's nodes start at this value: none of them known.
constexpr int16_t kUnknown = 999;
// A threshold past every value a node can take: one walk down the tree asks every question the decoder asks one at a
// time. It reads the same bits in the same order: a node reads nothing until its parent is known, and then reads
// from its parent's value up, in either case.
constexpr int32_t kPastEveryValue = 1000;
constexpr uint8_t kLazy = 0x01, kTerminateAll = 0x04, kMixedHighThroughput = 0x80;
enum : uint8_t { kLrcp, kRlcp, kRpcl, kPcrl, kCprl };
constexpr uint32_t kNone = UINT32_MAX;

// The decoder's bit reader over packet headers: after a byte of 0xFF the next byte gives only 7 bits, and past the end
// every bit is a zero.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    size_t Bytes() const { return mAt; }

    uint32_t Bit() {
        if (mCount == 0) ByteIn();
        --mCount;
        return (mBuffer >> mCount) & 1;
    }
    uint32_t Bits(uint32_t count) {
        uint32_t value = 0;
        while (count-- > 0) value = value << 1 | Bit();
        return value;
    }
    // Ones up to the first zero, which is read too.
    uint32_t Ones() {
        uint32_t count = 0;
        while (Bit()) ++count;
        return count;
    }
    // Zeros up to the first one, which is read too, or `limit` zeros. A run of zeros costs a step a byte, and none past
    // the end, where the decoder reads them one at a time.
    uint32_t Zeros(uint32_t limit) {
        uint32_t count = 0;
        while (count < limit) {
            if (mCount == 0) ByteIn();
            const uint32_t unread = mBuffer & ((1u << mCount) - 1);
            const uint32_t wanted = limit - count;
            if (unread == 0) {
                if (mAt >= mSize) {
                    // Dry: only zeros follow. The bits are the decoder's; its place past the end is not.
                    if (wanted <= mCount) {
                        mCount -= wanted;
                    } else {
                        mBuffer = (mBuffer << 8) & 0xFFFF;
                        mCount = 8;
                    }
                    return limit;
                }
                const uint32_t taken = std::min(mCount, wanted);
                mCount -= taken;
                count += taken;
                continue;
            }
            const uint32_t zeros = mCount - uint32_t(std::bit_width(unread));
            if (zeros >= wanted) {
                mCount -= wanted;
                return limit;
            }
            mCount -= zeros + 1;
            return count + zeros;
        }
        return limit;
    }
    // The end of a packet header: a byte of 0xFF is followed by a stuffed one, which must be there.
    bool Align() {
        if ((mBuffer & 0xFF) == 0xFF && !ByteIn()) return false;
        mCount = 0;
        return true;
    }

private:
    bool ByteIn() {
        mBuffer = (mBuffer << 8) & 0xFFFF;
        mCount = mBuffer == 0xFF00 ? 7 : 8;
        if (mAt >= mSize) return false;
        mBuffer |= mData[mAt++];
        return true;
    }

    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
    uint32_t mBuffer = 0;
    uint32_t mCount = 0;
};

struct Node {
    uint32_t mParent;
    int16_t mValue;
    int16_t mLow;
};

// Decodes a leaf against `threshold` as the decoder does, from the root down; true where its value is below it.
bool DecodeTree(Node* nodes, uint32_t leaf, int32_t threshold, BitReader& bits) {
    uint32_t path[40];
    size_t depth = 0;
    for (uint32_t at = leaf; at != kNone && depth < std::size(path); at = nodes[at].mParent) path[depth++] = at;
    int32_t low = 0;
    while (depth > 0) {
        Node& node = nodes[path[--depth]];
        low = std::max<int32_t>(low, node.mLow);
        const int32_t until = std::min<int32_t>(threshold, node.mValue);
        if (low < until) {
            low += int32_t(bits.Zeros(uint32_t(until - low)));
            if (low < until) node.mValue = int16_t(low);
        }
        node.mLow = int16_t(low);
    }
    return nodes[leaf].mValue < threshold;
}

// One band's share of a precinct: its code-blocks and their two tag trees.
struct Cell {
    uint32_t mWide = 0, mHigh = 0;
    uint32_t mFirstBlock = 0;
    uint32_t mInclusion = 0, mPlanes = 0;  // each tree's first node, its leaves first and its root last
    uint32_t mNodes = 0;
    uint32_t mLevels = 0;
};

// What the decoder keeps of a code-block between packets: enough to tell how its next lengths are coded.
struct Block {
    uint32_t mSegments = 0;  // 0: never included
    uint32_t mLengthBits = 0;
    uint32_t mPasses = 0;     // in its last segment
    uint32_t mMostPasses = 0;  // that segment's room
};

struct Resolution {
    uint32_t mWide = 0, mHigh = 0;  // precincts
    uint32_t mPdx = 0, mPdy = 0;
    uint32_t mBands = 0;
    std::array<bool, 3> mEmpty{};
    size_t mFirstCell = 0;
};

struct Component {
    uint32_t mDx = 1, mDy = 1;
    const CodingStyle* mStyle = nullptr;
    std::vector<Resolution> mResolutions;
};

int64_t CeilShift(int64_t a, uint32_t b) { return (a + (int64_t(1) << b) - 1) >> b; }
uint32_t CeilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

// The maximum number of passes a segment holds, as the decoder sets it for the segment after `previous` (0: the first).
uint32_t SegmentRoom(uint8_t blockStyle, uint32_t previous) {
    if (blockStyle & kTerminateAll) return 1;
    if (blockStyle & kLazy) return previous == 0 ? 10 : previous == 1 || previous == 10 ? 2 : 1;
    return 109;
}

// A code-block's new passes: 1 and 2 in a bit or two, then 3 to 5, 6 to 36 and 37 to 164 each after a run of ones.
uint32_t PassCount(BitReader& bits) {
    if (!bits.Bit()) return 1;
    if (!bits.Bit()) return 2;
    uint32_t n = bits.Bits(2);
    if (n != 3) return 3 + n;
    n = bits.Bits(5);
    if (n != 31) return 6 + n;
    return 37 + bits.Bits(7);
}

uint32_t FloorLog2(uint32_t a) { return a == 0 ? 0 : uint32_t(std::bit_width(a)) - 1; }

// The records the decoder has copied once a code-block holds `segments` segments: it starts the list with room for 10
// and grows it 10 at a time, each time copying what it held. A pass can end a segment, and a packet can give a block
// 164 passes at every layer, so a few bytes a layer can make one list thousands of records long, and its growth
// costs the square of that.
uint64_t SegmentCopies(uint64_t segments) {
    const uint64_t growths = segments == 0 ? 0 : (segments - 1) / 10;
    return 5 * growths * (growths + 1);
}

// Where a tile's packet headers come from, and how much of them is left.
struct HeaderSource {
    const uint8_t* mData = nullptr;
    size_t mLeft = 0;
};

class TileReader {
public:
    TileReader(const TileCoding& coding, std::vector<uint8_t> data, HeaderSource* packed, uint64_t budget)
        : mCoding(coding), mData(std::move(data)), mPacked(packed), mBudget(budget) {}

    PacketHeaderSteps Steps() const { return mSteps; }
    // Read up to where every packet left is empty: no code-block can be included any more.
    bool WasSpent() const { return mSpent; }

    // Lays the tile out as the decoder does; false where it would refuse to.
    bool Lay() {
        const size_t count = mCoding.mStyles.size();
        mComponents.resize(count);
        for (size_t c = 0; c < count; ++c) {
            Component& comp = mComponents[c];
            comp.mDx = mCoding.mSampling[c][0], comp.mDy = mCoding.mSampling[c][1];
            comp.mStyle = mCoding.mStyles[c];
            const CodingStyle& style = *comp.mStyle;
            if (style.mBlockStyle & kMixedHighThroughput) return false;
            const int64_t x0 = CeilDiv(mCoding.mX0, comp.mDx), y0 = CeilDiv(mCoding.mY0, comp.mDy);
            const int64_t x1 = CeilDiv(mCoding.mX1, comp.mDx), y1 = CeilDiv(mCoding.mY1, comp.mDy);
            const uint32_t resolutions = style.mLevels + 1;
            comp.mResolutions.resize(resolutions);
            for (uint32_t r = 0; r < resolutions; ++r) {
                Resolution& res = comp.mResolutions[r];
                const uint32_t level = resolutions - 1 - r;
                const int64_t rx0 = CeilShift(x0, level), ry0 = CeilShift(y0, level);
                const int64_t rx1 = CeilShift(x1, level), ry1 = CeilShift(y1, level);
                res.mPdx = style.mPrecinctWidth[r], res.mPdy = style.mPrecinctHeight[r];
                if (r > 0 && (res.mPdx == 0 || res.mPdy == 0)) return false;
                const int64_t px0 = (rx0 >> res.mPdx) << res.mPdx, py0 = (ry0 >> res.mPdy) << res.mPdy;
                const int64_t px1 = CeilShift(rx1, res.mPdx) << res.mPdx, py1 = CeilShift(ry1, res.mPdy) << res.mPdy;
                if (px1 > INT_MAX || py1 > INT_MAX) return false;
                res.mWide = rx0 == rx1 ? 0 : uint32_t((px1 - px0) >> res.mPdx);
                res.mHigh = ry0 == ry1 ? 0 : uint32_t((py1 - py0) >> res.mPdy);
                if (res.mWide != 0 && UINT32_MAX / res.mWide < res.mHigh) return false;
                const int64_t gridX = r == 0 ? px0 : CeilShift(px0, 1), gridY = r == 0 ? py0 : CeilShift(py0, 1);
                const uint32_t gridW = r == 0 ? res.mPdx : res.mPdx - 1, gridH = r == 0 ? res.mPdy : res.mPdy - 1;
                const uint32_t blockW = std::min(style.mBlockWidth, gridW);
                const uint32_t blockH = std::min(style.mBlockHeight, gridH);
                res.mBands = r == 0 ? 1 : 3;
                res.mFirstCell = mCells.size();
                const uint64_t precincts = uint64_t(res.mWide) * res.mHigh;
                for (uint32_t b = 0; b < res.mBands; ++b) {
                    int64_t bx0 = rx0, by0 = ry0, bx1 = rx1, by1 = ry1;
                    if (r > 0) {
                        const int64_t shiftX = int64_t((b + 1) & 1) << level, shiftY = int64_t((b + 1) >> 1) << level;
                        bx0 = CeilShift(x0 - shiftX, level + 1), by0 = CeilShift(y0 - shiftY, level + 1);
                        bx1 = CeilShift(x1 - shiftX, level + 1), by1 = CeilShift(y1 - shiftY, level + 1);
                    }
                    res.mEmpty[b] = bx1 == bx0 || by1 == by0;
                    mBands.push_back({bx0, by0, bx1, by1});
                }
                for (uint64_t p = 0; p < precincts; ++p) {
                    for (uint32_t b = 0; b < res.mBands; ++b) {
                        const auto& [bx0, by0, bx1, by1] = mBands[mBands.size() - res.mBands + b];
                        const int64_t cx0 = gridX + int64_t(p % res.mWide) * (int64_t(1) << gridW);
                        const int64_t cy0 = gridY + int64_t(p / res.mWide) * (int64_t(1) << gridH);
                        const int64_t ox0 = std::max(cx0, bx0), oy0 = std::max(cy0, by0);
                        const int64_t ox1 = std::min(cx0 + (int64_t(1) << gridW), bx1);
                        const int64_t oy1 = std::min(cy0 + (int64_t(1) << gridH), by1);
                        const int64_t wide = (CeilShift(ox1, blockW) << blockW) - ((ox0 >> blockW) << blockW);
                        const int64_t high = (CeilShift(oy1, blockH) << blockH) - ((oy0 >> blockH) << blockH);
                        if (wide < 0 || high < 0) return false;
                        if (!AddCell(uint32_t(wide >> blockW), uint32_t(high >> blockH))) return false;
                    }
                }
            }
        }
        mBlocks.resize(size_t(mBlockCount));
        mNodes.resize(size_t(mNodeCount));
        for (const Cell& cell : mCells) {
            if (cell.mNodes == 0) continue;
            LinkTree(mNodes.data() + cell.mInclusion, cell.mWide, cell.mHigh, cell.mLevels);
            LinkTree(mNodes.data() + cell.mPlanes, cell.mWide, cell.mHigh, cell.mLevels);
        }
        return true;
    }

    // Every packet the decoder reads, in its order; false where it gives up on the tile or the count is over budget.
    bool Read() {
        uint32_t mostResolutions = 0;
        uint64_t mostPrecincts = 0;
        for (const Component& comp : mComponents) {
            mostResolutions = std::max<uint32_t>(mostResolutions, uint32_t(comp.mResolutions.size()));
            for (const Resolution& res : comp.mResolutions)
                mostPrecincts = std::max<uint64_t>(mostPrecincts, uint32_t(res.mWide * res.mHigh));
        }
        const uint64_t components = mComponents.size();
        mStepC = mostPrecincts;
        mStepR = components * mStepC;
        mStepL = mostResolutions * mStepR;
        if (mStepL > UINT32_MAX || (mStepL != 0 && UINT32_MAX / mStepL < uint64_t(mCoding.mLayers) + 1))
            return false;
        mIncludeSize = (uint64_t(mCoding.mLayers) + 1) * mStepL;
        std::vector<Progression> progressions = mCoding.mProgressions;
        if (progressions.empty())
            progressions.push_back({0, mostResolutions, 0, uint32_t(components), mCoding.mLayers, mCoding.mOrder});
        // Only more than one progression can come back to a packet.
        if (progressions.size() > 1) mIncluded.assign(mIncludeSize, false);
        for (Progression p : progressions) {
            if (p.mComponentFrom >= components) continue;
            p.mComponentTo = std::min<uint32_t>(p.mComponentTo, uint32_t(components));
            const Run run = Progress(p, std::min(p.mLayers, mCoding.mLayers));
            if (run == Run::kStop) return false;
        }
        return true;
    }

private:
    enum class Run { kOn, kEnd, kStop };

    // A cell's place among the tile's code-blocks and tree nodes; they are made once all are counted.
    bool AddCell(uint32_t wide, uint32_t high) {
        Cell cell;
        cell.mWide = wide, cell.mHigh = high;
        cell.mFirstBlock = uint32_t(mBlockCount);
        mBlockCount += uint64_t(wide) * high;
        uint64_t nodes = 0;
        for (uint64_t w = wide, h = high, n = 2; n > 1; w = (w + 1) / 2, h = (h + 1) / 2) {
            n = w * h;
            nodes += n;
            ++cell.mLevels;
        }
        cell.mNodes = uint32_t(std::min<uint64_t>(nodes, UINT32_MAX));
        cell.mInclusion = uint32_t(mNodeCount);
        cell.mPlanes = uint32_t(mNodeCount + nodes);
        mNodeCount += 2 * nodes;
        if (mBlockCount > UINT32_MAX || mNodeCount > UINT32_MAX) return false;
        mCells.push_back(cell);
        return true;
    }

    // Each node's parent, counted from the tree's first node: the nodes of a level in rows, each level's after the
    // one below it.
    static void LinkTree(Node* nodes, uint32_t wide, uint32_t high, uint32_t levels) {
        uint32_t first = 0;
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t next = first + wide * high, parentWide = (wide + 1) / 2;
            for (uint32_t y = 0; y < high; ++y)
                for (uint32_t x = 0; x < wide; ++x)
                    nodes[first + y * wide + x] = {level + 1 < levels ? next + y / 2 * parentWide + x / 2 : kNone,
                                                   kUnknown, 0};
            first = next;
            wide = parentWide, high = (high + 1) / 2;
        }
    }

    Run Progress(const Progression& p, uint32_t layers) {
        const uint32_t from = p.mComponentFrom, to = p.mComponentTo;
        if (p.mOrder == kLrcp || p.mOrder == kRlcp) {
            const bool layersFirst = p.mOrder == kLrcp;
            const uint32_t outer = layersFirst ? layers : p.mResolutionTo;
            for (uint32_t a = layersFirst ? 0 : p.mResolutionFrom; a < outer; ++a) {
                const uint32_t inner = layersFirst ? p.mResolutionTo : layers;
                for (uint32_t b = layersFirst ? p.mResolutionFrom : 0; b < inner; ++b) {
                    const uint32_t layer = layersFirst ? a : b, r = layersFirst ? b : a;
                    for (uint32_t c = from; c < to; ++c) {
                        if (r >= mComponents[c].mResolutions.size()) continue;
                        const Resolution& res = mComponents[c].mResolutions[r];
                        for (uint32_t precinct = 0; precinct < res.mWide * res.mHigh; ++precinct)
                            if (const Run run = Visit(layer, r, c, precinct); run != Run::kOn) return run;
                    }
                }
            }
            return Run::kEnd;
        }
        if (p.mOrder > kCprl) return Run::kEnd;
        uint32_t dx = 0, dy = 0;
        const auto finest = [&](size_t c) {
            const Component& comp = mComponents[c];
            const uint32_t resolutions = uint32_t(comp.mResolutions.size());
            for (uint32_t r = 0; r < resolutions; ++r) {
                const Resolution& res = comp.mResolutions[r];
                const uint32_t ex = res.mPdx + resolutions - 1 - r, ey = res.mPdy + resolutions - 1 - r;
                if (ex < 32 && comp.mDx <= UINT32_MAX / (1u << ex))
                    dx = dx == 0 ? comp.mDx << ex : std::min(dx, comp.mDx << ex);
                if (ey < 32 && comp.mDy <= UINT32_MAX / (1u << ey))
                    dy = dy == 0 ? comp.mDy << ey : std::min(dy, comp.mDy << ey);
            }
        };
        const uint32_t tx0 = uint32_t(mCoding.mX0), ty0 = uint32_t(mCoding.mY0);
        const uint32_t tx1 = uint32_t(mCoding.mX1), ty1 = uint32_t(mCoding.mY1);
        // One place of the tile, one component and one resolution: the packets of the precinct that starts there.
        const auto at = [&](uint32_t x, uint32_t y, uint32_t c, uint32_t r) {
            const Component& comp = mComponents[c];
            const uint32_t resolutions = uint32_t(comp.mResolutions.size());
            if (r >= resolutions) return Run::kOn;
            const Resolution& res = comp.mResolutions[r];
            const uint32_t level = resolutions - 1 - r;
            if (level >= 32 || ((comp.mDx << level) >> level) != comp.mDx || ((comp.mDy << level) >> level) != comp.mDy)
                return Run::kOn;
            const uint32_t sx = comp.mDx << level, sy = comp.mDy << level;
            if (sx > INT_MAX || sy > INT_MAX) return Run::kOn;
            const uint32_t trx0 = CeilDiv(tx0, sx), try0 = CeilDiv(ty0, sy);
            const uint32_t trx1 = CeilDiv(tx1, sx), try1 = CeilDiv(ty1, sy);
            const uint32_t rpx = res.mPdx + level, rpy = res.mPdy + level;
            if (rpx >= 31 || ((comp.mDx << rpx) >> rpx) != comp.mDx || rpy >= 31 ||
                ((comp.mDy << rpy) >> rpy) != comp.mDy)
                return Run::kOn;
            if (!(y % (comp.mDy << rpy) == 0 || (y == ty0 && ((try0 << level) % (1u << rpy)) != 0))) return Run::kOn;
            if (!(x % (comp.mDx << rpx) == 0 || (x == tx0 && ((trx0 << level) % (1u << rpx)) != 0))) return Run::kOn;
            if (res.mWide == 0 || res.mHigh == 0 || trx0 == trx1 || try0 == try1) return Run::kOn;
            const uint32_t prci = (CeilDiv(x, sx) >> res.mPdx) - (trx0 >> res.mPdx);
            const uint32_t prcj = (CeilDiv(y, sy) >> res.mPdy) - (try0 >> res.mPdy);
            const uint32_t precinct = prci + prcj * res.mWide;
            for (uint32_t layer = 0; layer < layers; ++layer)
                if (const Run run = Visit(layer, r, c, precinct); run != Run::kOn) return run;
            return Run::kOn;
        };
        const auto places = [&](auto&& each) {
            for (uint64_t y = ty0; y < ty1; y += dy - (y % dy))
                for (uint64_t x = tx0; x < tx1; x += dx - (x % dx))
                    if (const Run run = each(uint32_t(x), uint32_t(y)); run != Run::kOn) return run;
            return Run::kOn;
        };
        Run run = Run::kOn;
        if (p.mOrder == kCprl) {
            for (uint32_t c = from; c < to && run == Run::kOn; ++c) {
                dx = dy = 0;
                finest(c);
                if (dx == 0 || dy == 0) return Run::kEnd;
                const uint32_t last = std::min<uint32_t>(p.mResolutionTo, uint32_t(mComponents[c].mResolutions.size()));
                run = places([&](uint32_t x, uint32_t y) {
                    for (uint32_t r = p.mResolutionFrom; r < last; ++r)
                        if (const Run step = at(x, y, c, r); step != Run::kOn) return step;
                    return Run::kOn;
                });
            }
            return run == Run::kOn ? Run::kEnd : run;
        }
        for (size_t c = 0; c < mComponents.size(); ++c) finest(c);
        if (dx == 0 || dy == 0) return Run::kEnd;
        if (p.mOrder == kRpcl) {
            for (uint32_t r = p.mResolutionFrom; r < p.mResolutionTo && run == Run::kOn; ++r)
                run = places([&](uint32_t x, uint32_t y) {
                    for (uint32_t c = from; c < to; ++c)
                        if (const Run step = at(x, y, c, r); step != Run::kOn) return step;
                    return Run::kOn;
                });
        } else {
            run = places([&](uint32_t x, uint32_t y) {
                for (uint32_t c = from; c < to; ++c) {
                    const uint32_t last =
                        std::min<uint32_t>(p.mResolutionTo, uint32_t(mComponents[c].mResolutions.size()));
                    for (uint32_t r = p.mResolutionFrom; r < last; ++r)
                        if (const Run step = at(x, y, c, r); step != Run::kOn) return step;
                }
                return Run::kOn;
            });
        }
        return run == Run::kOn ? Run::kEnd : run;
    }

    // A packet the walk comes to: read unless an earlier progression read it.
    Run Visit(uint32_t layer, uint32_t r, uint32_t c, uint32_t precinct) {
        const uint64_t index = layer * mStepL + r * mStepR + c * mStepC + precinct;
        if (index >= mIncludeSize) return Run::kEnd;
        if (!mIncluded.empty()) {
            if (mIncluded[index]) return Run::kOn;
            mIncluded[index] = true;
        }
        const Resolution& res = mComponents[c].mResolutions[r];
        if (precinct >= res.mWide * res.mHigh) return Run::kStop;
        return ReadPacket(layer, res, mComponents[c].mStyle->mBlockStyle, precinct) ? Run::kOn : Run::kStop;
    }

    bool ReadPacket(uint32_t layer, const Resolution& res, uint8_t blockStyle, uint32_t precinct) {
        Cell* cells = &mCells[res.mFirstCell + size_t(precinct) * res.mBands];
        if (layer == 0) {
            for (uint32_t b = 0; b < res.mBands; ++b) {
                if (res.mEmpty[b]) continue;
                const Cell& cell = cells[b];
                for (uint32_t n = 0; n < cell.mNodes; ++n) {
                    mNodes[cell.mInclusion + n].mValue = mNodes[cell.mPlanes + n].mValue = kUnknown;
                    mNodes[cell.mInclusion + n].mLow = mNodes[cell.mPlanes + n].mLow = 0;
                }
                for (uint32_t k = 0; k < cell.mWide * cell.mHigh; ++k) mBlocks[cell.mFirstBlock + k].mSegments = 0;
            }
        }
        if (mCoding.mSop && mData.size() - mAt >= 6 && mData[mAt] == 0xFF && mData[mAt + 1] == 0x91) mAt += 6;
        HeaderSource own{mData.data() + mAt, mData.size() - mAt};
        HeaderSource& source = mPacked ? *mPacked : own;
        BitReader bits(source.mData, source.mLeft);
        uint64_t body = 0;
        if (bits.Bit()) {
            for (uint32_t b = 0; b < res.mBands; ++b) {
                if (res.mEmpty[b]) continue;
                if (!ReadCell(cells[b], layer, blockStyle, bits, body)) return false;
            }
            if (!bits.Align()) return false;
        } else {
            bits.Align();
        }
        size_t used = bits.Bytes();
        if (mCoding.mEph) {
            if (source.mLeft - used < 2 || source.mData[used] != 0xFF || source.mData[used + 1] != 0x92) return false;
            used += 2;
        }
        source.mData += used;
        source.mLeft -= used;
        if (!mPacked) mAt += used;
        // The decoder refuses data that runs past the tile's.
        if (body > mData.size() - mAt) return false;
        mAt += size_t(body);
        // Once the headers are spent, every packet left is empty: a zero bit.
        return source.mLeft > 0 || mCoding.mEph ? true : Spent();
    }

    // Nothing more can be included in this tile: its count is final.
    bool Spent() {
        mSpent = true;
        return false;
    }

    bool ReadCell(const Cell& cell, uint32_t layer, uint8_t blockStyle, BitReader& bits, uint64_t& body) {
        Node* inclusion = mNodes.data() + cell.mInclusion;
        Node* planes = mNodes.data() + cell.mPlanes;
        const int32_t threshold = int32_t(layer) + 1;
        const uint32_t blocks = cell.mWide * cell.mHigh;
        if (blocks == 0) return true;
        const Node& root = inclusion[cell.mNodes - 1];
        for (uint32_t k = 0; k < blocks; ++k) {
            // A root that has reached the threshold holds every block below it out, none of them included before:
            // no bit is read for any of them. One bit of the packet's first block can close the whole precinct.
            if (root.mLow >= threshold) break;
            Block& block = mBlocks[cell.mFirstBlock + k];
            const bool fresh = block.mSegments == 0;
            if (!(fresh ? DecodeTree(inclusion, k, threshold, bits) : bits.Bit())) continue;
            const uint32_t before = block.mSegments;
            uint32_t segment = 0;
            if (fresh) {
                DecodeTree(planes, k, kPastEveryValue, bits);
                // The decoder asks once for each value up to the block's and once more, each a walk of the tree.
                if (!Spend(mSteps.mBitPlanes, uint64_t(planes[k].mValue + 2) * cell.mLevels)) return false;
                block.mLengthBits = 3;
                block.mMostPasses = SegmentRoom(blockStyle, 0);
                block.mPasses = 0;
            } else {
                segment = block.mSegments - 1;
                if (block.mPasses == block.mMostPasses) {
                    ++segment;
                    block.mMostPasses = SegmentRoom(blockStyle, block.mMostPasses);
                    block.mPasses = 0;
                }
            }
            uint32_t passes = PassCount(bits);
            block.mLengthBits = uint32_t(std::min<uint64_t>(uint64_t(block.mLengthBits) + bits.Ones(), 64));
            for (;;) {
                const uint32_t taken = std::min(block.mMostPasses - block.mPasses, passes);
                const uint32_t lengthBits = block.mLengthBits + FloorLog2(taken);
                if (lengthBits > 32) return false;
                body += bits.Bits(lengthBits);
                block.mPasses += taken;
                passes -= std::min(passes, taken);
                if (passes == 0) break;
                ++segment;
                block.mMostPasses = SegmentRoom(blockStyle, block.mMostPasses);
                block.mPasses = 0;
            }
            block.mSegments = segment + 1;
            if (!Spend(mSteps.mSegmentCopies, SegmentCopies(block.mSegments) - SegmentCopies(before))) return false;
        }
        return true;
    }

    // Counts `steps` more; false once the tile's steps pass the budget.
    bool Spend(uint64_t& counter, uint64_t steps) {
        counter = Add(counter, steps);
        return mSteps.Total() <= mBudget;
    }

    const TileCoding& mCoding;
    std::vector<uint8_t> mData;
    size_t mAt = 0;
    HeaderSource* mPacked;
    uint64_t mBudget;
    PacketHeaderSteps mSteps;
    bool mSpent = false;
    std::vector<Component> mComponents;
    std::vector<std::array<int64_t, 4>> mBands;
    std::vector<Cell> mCells;
    std::vector<Node> mNodes;
    std::vector<Block> mBlocks;
    uint64_t mBlockCount = 0, mNodeCount = 0;
    uint64_t mStepC = 0, mStepR = 0, mStepL = 0, mIncludeSize = 0;
    std::vector<bool> mIncluded;
};

bool ReadRanges(const ReadFileBytes& read, const std::vector<ByteRange>& ranges, std::vector<uint8_t>& out) {
    out.clear();
    for (const ByteRange& range : ranges) {
        const size_t at = out.size();
        out.resize(at + size_t(range.mTo - range.mFrom));
        if (range.mTo > range.mFrom && !read(range.mFrom, out.data() + at, size_t(range.mTo - range.mFrom)))
            return false;
    }
    return true;
}

// PPM or PPT segments joined in the order of their indices; false where an index comes twice.
bool JoinPacked(const ReadFileBytes& read, const std::vector<PackedHeaders>& segments, std::vector<uint8_t>& out) {
    std::map<uint8_t, ByteRange> ordered;
    for (const PackedHeaders& segment : segments)
        if (!ordered.emplace(segment.mIndex, segment.mBytes).second) return false;
    std::vector<ByteRange> ranges;
    for (const auto& [index, range] : ordered) ranges.push_back(range);
    return ReadRanges(read, ranges, out);
}

// PPM segments hold runs of 4 bytes of length, then that many bytes of packet headers, which may go on into the next
// segment: the decoder keeps the headers alone.
bool JoinPpm(const ReadFileBytes& read, const std::vector<PackedHeaders>& segments, std::vector<uint8_t>& out) {
    std::map<uint8_t, ByteRange> ordered;
    for (const PackedHeaders& segment : segments)
        if (!ordered.emplace(segment.mIndex, segment.mBytes).second) return false;
    out.clear();
    uint64_t owed = 0;
    std::vector<uint8_t> bytes;
    for (const auto& [index, range] : ordered) {
        if (!ReadRanges(read, {range}, bytes)) return false;
        size_t at = 0;
        const size_t carried = size_t(std::min<uint64_t>(owed, bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.begin() + carried);
        owed -= carried;
        at = carried;
        while (at < bytes.size()) {
            if (bytes.size() - at < 4) return false;
            const uint64_t length = uint64_t(bytes[at]) << 24 | uint64_t(bytes[at + 1]) << 16 |
                                    uint64_t(bytes[at + 2]) << 8 | bytes[at + 3];
            at += 4;
            const size_t here = size_t(std::min<uint64_t>(length, bytes.size() - at));
            out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + here);
            at += here;
            owed = length - here;
        }
    }
    return owed == 0;
}

} // namespace

uint64_t PacketHeaderSteps::Total() const { return Add(mBitPlanes, mSegmentCopies); }

PacketHeaderSteps CountPacketHeaderSteps(const PacketSources& sources,
                                         const std::function<TileCoding(uint32_t)>& coding, const ReadFileBytes& read,
                                         uint64_t budget) {
    std::vector<uint8_t> ppm;
    const bool packedInMain = !sources.mPpm.empty();
    if (packedInMain && !JoinPpm(read, sources.mPpm, ppm)) return {};
    HeaderSource mainSource{ppm.data(), ppm.size()};
    // The decoder takes up a tile once its last tile-part is read, where the tile-parts tell how many there are, and
    // the others at the end, in the order of their numbers. Headers in PPM are read in that order.
    std::map<uint32_t, std::vector<const TilePart*>> parts;
    std::vector<uint32_t> order;
    for (const TilePart& part : sources.mTileParts) {
        auto& own = parts[part.mTile];
        own.push_back(&part);
        if (part.mParts != 0 && part.mPart + 1 == part.mParts) order.push_back(part.mTile);
    }
    std::vector<bool> taken(parts.empty() ? 0 : parts.rbegin()->first + 1);
    std::vector<uint32_t> tiles;
    for (uint32_t tile : order)
        if (!taken[tile]) tiles.push_back(tile), taken[tile] = true;
    for (const auto& [tile, own] : parts)
        if (!taken[tile]) tiles.push_back(tile);
    PacketHeaderSteps steps;
    std::vector<uint8_t> data, ppt;
    for (uint32_t tile : tiles) {
        std::vector<ByteRange> ranges;
        std::vector<PackedHeaders> packed;
        for (const TilePart* part : parts[tile]) {
            ranges.push_back(part->mData);
            packed.insert(packed.end(), part->mPpt.begin(), part->mPpt.end());
        }
        // The decoder gives up on a tile without data, whatever headers PPM or PPT hold for it.
        if (!ReadRanges(read, ranges, data) || data.empty()) return steps;
        HeaderSource tileSource;
        if (!packedInMain && !packed.empty()) {
            if (!JoinPacked(read, packed, ppt)) return steps;
            tileSource = {ppt.data(), ppt.size()};
        }
        const TileCoding tileCoding = coding(tile);
        HeaderSource* source = packedInMain ? &mainSource : packed.empty() ? nullptr : &tileSource;
        TileReader reader(tileCoding, std::move(data), source, budget - steps.Total());
        data = {};
        const bool whole = reader.Lay() && reader.Read();
        steps.mBitPlanes = Add(steps.mBitPlanes, reader.Steps().mBitPlanes);
        steps.mSegmentCopies = Add(steps.mSegmentCopies, reader.Steps().mSegmentCopies);
        if (steps.Total() > budget) return steps;
        // The decoder stops at a tile it cannot decode.
        if (!whole && !reader.WasSpent()) return steps;
    }
    return steps;
}

} // namespace Vell::ImageLib::J2k
