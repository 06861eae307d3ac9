#pragma once
// The packet headers of a JPEG 2000 code stream, read before the decoder sees them. The decoder finds each code-block's
// count of missing bit-planes by asking its tag tree "less than 0?", "less than 1?" and so on until the answer is yes,
// each question a walk down the tree: a value of up to 999 a precinct states once, in some 125 bytes, and every
// code-block below it inherits in a few bits. Each pass can also end a segment of a code-block's data, and the decoder
// keeps a block's segments in a list it grows 10 at a time, copying it whole: passes that a few bytes a layer give
// one block cost it the square of their count. Neither cost can be told from the main and tile-part headers, only
// from the packet headers: this reads them as the decoder does and counts the walks and the copies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Vell::ImageLib::J2k {

// Resolutions a component can have: 32 decomposition levels and the lowest resolution.
constexpr size_t kMaxResolutions = 33;
// The code-block style's bit for high-throughput code-blocks.
constexpr uint8_t kHighThroughput = 0x40;

// What a COD or COC gives a tile-component: decomposition levels, code-block size and precinct sizes (exponents),
// and the code-block style, whose bits decide how the lengths of a code-block's data are told.
struct CodingStyle {
    unsigned mLevels = 0;
    unsigned mBlockWidth = 0, mBlockHeight = 0;
    uint8_t mBlockStyle = 0;
    std::array<uint8_t, kMaxResolutions> mPrecinctWidth{}, mPrecinctHeight{};
    // A COC that the same header's COD follows: the decoder copies the COD over every component, so it is lost.
    bool mOverridden = false;

    bool HighThroughput() const { return (mBlockStyle & kHighThroughput) != 0; }
};

// One progression of a POC: resolutions [mResolutionFrom, mResolutionTo) of components [mComponentFrom,
// mComponentTo), layers up to mLayers, in mOrder. The decoder takes the values as they stand, within its own bounds.
struct Progression {
    uint32_t mResolutionFrom, mResolutionTo, mComponentFrom, mComponentTo, mLayers;
    uint8_t mOrder;
};

// [mFrom, mTo) in the file.
struct ByteRange {
    uint64_t mFrom = 0, mTo = 0;
};

// A PPM or PPT marker segment's index and the packet headers it holds.
struct PackedHeaders {
    uint8_t mIndex = 0;
    ByteRange mBytes;
};

struct TilePart {
    uint32_t mTile = 0;
    uint8_t mPart = 0, mParts = 0;  // its index and the count its SOT gives (0: not told)
    ByteRange mData;
    std::vector<PackedHeaders> mPpt;
};

// Where a code stream keeps its packets, in the file's order.
struct PacketSources {
    std::vector<PackedHeaders> mPpm;
    std::vector<TilePart> mTileParts;
};

// How one tile is coded, as the decoder takes the main header and the tile's own.
struct TileCoding {
    uint64_t mX0 = 0, mY0 = 0, mX1 = 0, mY1 = 0;  // on the reference grid
    std::vector<std::array<uint8_t, 2>> mSampling;
    std::vector<const CodingStyle*> mStyles;  // a component's
    uint32_t mLayers = 0;
    uint8_t mOrder = 0;
    bool mSop = false, mEph = false;
    std::vector<Progression> mProgressions;  // those of POC; none: mOrder over everything
};

// Reads [at, at + count) of the file; false where it cannot.
using ReadFileBytes = std::function<bool(uint64_t at, uint8_t* out, size_t count)>;

// What the decoder's reading of packet headers costs that the headers alone cannot tell.
struct PacketHeaderSteps {
    // The steps its missing-bit-plane questions take: for each code-block the headers include, the questions asked
    // times the levels of the precinct's tree.
    uint64_t mBitPlanes = 0;
    // The records it copies as it grows code-blocks' lists of segments.
    uint64_t mSegmentCopies = 0;

    uint64_t Total() const;
};

// Those steps over every tile the decoder decodes, counted until their total passes `budget`. A tile is read until the
// decoder would give up on it.
PacketHeaderSteps CountPacketHeaderSteps(const PacketSources& sources,
                                         const std::function<TileCoding(uint32_t)>& coding, const ReadFileBytes& read,
                                         uint64_t budget);

} // namespace Vell::ImageLib::J2k
