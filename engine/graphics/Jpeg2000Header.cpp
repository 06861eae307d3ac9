#include "engine/graphics/Jpeg2000Header.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include "engine/graphics/Jpeg2000Packets.h"
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Vell::ImageLib {

namespace {

using J2k::CodingStyle;
using J2k::kMaxResolutions;
using J2k::Progression;

// The smallest tile-part: its SOT marker segment (12 bytes) and the SOD marker (2). Every tile has at least one.
constexpr uint64_t kMinTileBytes = 14;
// A picture of up to this many pixels is decoded from a file of any length: a flat colour over 4096 x 4096 pixels
// takes a few hundred bytes, and decoding it costs what any picture of that size costs. A larger one must come with
// a byte for this many pixels, as dense as the densest PNG (one-bit grey through deflate, some 8 x 1032 pixels a byte).
constexpr uint64_t kFreePixels = uint64_t(1) << 24;
constexpr uint64_t kPixelsPerByte = uint64_t(1) << 13;
// The picture keeps four channels a pixel, and real encoders write up to five components. Components (or palette
// channels) holding more samples than five a pixel declare more than a picture of their kind; a small picture may
// hold this many samples in any number of components. Every component is counted: whether the decoder leaves some
// out depends on transforms between them that any header, or its own walk of the file, may name.
constexpr uint64_t kChannels = 5;
constexpr uint64_t kFreeSamples = uint64_t(1) << 22;
// What the decoder keeps for each part of a code stream before it reads any data, in bytes, measured on the decoder
// the platform links and rounded up: a tile's coding parameters, a tile-component's, a precinct's record in one band
// with its two tag trees, a code-block's, an entry of the inclusion table. The first two are kept for every tile
// through the whole decode; the others for the tile being decoded, in arrays that only grow. Layers add nothing but
// the inclusion table's entries: the records are the same for one layer or thousands.
constexpr uint64_t kTileBooks = 8192;
constexpr uint64_t kTileComponentBooks = 1280;
constexpr uint64_t kPrecinctBooks = 200;
constexpr uint64_t kCodeBlockBooks = 400;
constexpr uint64_t kInclusionBooks = 2;
// What a picture may book whatever its bytes, for each sample of its first five components: precincts of 16 x 16
// halved at each lower resolution over five resolutions, which leave code-blocks of 2 x 2 and 1 x 1 at the lowest,
// book 28 bytes a sample; code-blocks of 4 x 4, 25. Tiles of 32 x 32 book their records instead. A small picture may
// book this much.
constexpr uint64_t kBooksPerSample = 31;
// Smaller precincts and tiles book more, up to 600 bytes a sample in precincts of 2 x 2 over a level or of 1 x 1 over
// none, and a real encoder writes them; but each of their packets takes a byte, and each tile a tile-part's header.
// So the bytes pay for what they book beyond the samples' share, at the most a packet can book: a precinct of three
// bands that each hold one code-block. The real encodings that book the most for their bytes, flat grey in those
// precincts where every packet is one byte, book some 1200 bytes a byte.
constexpr uint64_t kBooksPerByte = 3 * (kPrecinctBooks + kCodeBlockBooks);
constexpr uint64_t kBudgetComponents = 5;
constexpr unsigned kSmallestTile = 5;  // tiles of 2^5
constexpr uint64_t kFreeBooks = uint64_t(16) << 20;

constexpr uint16_t kSoc = 0xFF4F, kSiz = 0xFF51, kCod = 0xFF52, kCoc = 0xFF53, kPpm = 0xFF60, kPpt = 0xFF61;
constexpr uint16_t kSot = 0xFF90, kSod = 0xFF93, kEoc = 0xFFD9, kReservedFrom = 0xFF30, kReservedTo = 0xFF3F;
constexpr uint32_t kBoxJp2Header = 0x6A703268, kBoxCodestream = 0x6A703263;  // "jp2h", "jp2c"
constexpr uint32_t kBoxPalette = 0x70636C72, kBoxComponentMap = 0x636D6170;  // "pclr", "cmap"
constexpr uint32_t kBoxChannels = 0x63646566, kBoxColour = 0x636F6C72;       // "cdef", "colr"
constexpr uint32_t kSyccColours = 18;

// Counts saturate here, far beyond any budget, so that no sum or product of them overflows.
constexpr uint64_t kMany = uint64_t(1) << 62;
uint64_t Add(uint64_t a, uint64_t b) { return std::min(std::min(a, kMany) + std::min(b, kMany), kMany); }
uint64_t Mul(uint64_t a, uint64_t b) { return a != 0 && b > kMany / a ? kMany : std::min(a * b, kMany); }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }
uint64_t CeilShift(uint64_t a, unsigned shift) { return (a >> shift) + ((a & ((uint64_t(1) << shift) - 1)) != 0); }

uint32_t Be(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

// Reads within the file's bytes only: a header that claims to go on past the end is refused, not followed. The file
// is read a block at a time, so that thousands of small segments and tile-parts cost a few reads, not a seek each.
class HeaderReader {
public:
    HeaderReader(PakFile* file, uint64_t size) : mFile(file), mSize(size) {}
    uint64_t At() const { return mAt; }
    uint64_t Size() const { return mSize; }
    bool Seek(uint64_t at) {
        if (at > mSize || at > 0x7FFFFFFF) return false;
        mAt = at;
        return true;
    }
    bool Read(uint8_t* out, size_t count) {
        if (count > mSize - mAt) return false;
        while (count > 0) {
            if (mAt < mBlockStart || mAt >= mBlockStart + mBlock.size()) {
                mBlock.resize(size_t(std::min<uint64_t>(kBlockBytes, mSize - mAt)));
                if (PakSeek(mFile, long(mAt), SEEK_SET) != 0 ||
                    PakRead(mBlock.data(), 1, mBlock.size(), mFile) != mBlock.size()) {
                    mBlock.clear();
                    return false;
                }
                mBlockStart = mAt;
            }
            const size_t from = size_t(mAt - mBlockStart), part = std::min(count, mBlock.size() - from);
            std::copy_n(mBlock.data() + from, part, out);
            out += part;
            count -= part;
            mAt += part;
        }
        return true;
    }
    // A marker, and unless it is one that stands alone, its segment's body. The reserved markers stand alone too.
    bool ReadSegment(uint16_t& marker, std::vector<uint8_t>& body) {
        uint8_t head[2];
        if (!Read(head, 2)) return false;
        marker = uint16_t(Be(head, 2));
        body.clear();
        if (marker == kSot || marker == kSod || marker == kEoc || (marker >= kReservedFrom && marker <= kReservedTo))
            return true;
        if (marker < 0xFF00 || !Read(head, 2) || Be(head, 2) < 2) return false;
        body.resize(Be(head, 2) - 2);
        return Read(body.data(), body.size());
    }

private:
    static constexpr uint64_t kBlockBytes = 1 << 16;
    PakFile* mFile;
    uint64_t mSize;
    uint64_t mAt = 0;
    std::vector<uint8_t> mBlock;
    uint64_t mBlockStart = 0;
};

// The code stream's place, and what the JP2 header's palette makes of it.
struct Codestream {
    uint64_t mStart = 0;
    uint64_t mEnd = 0;
    uint64_t mPaletteChannels = 0;  // each a full-size component the decoder makes
    bool mMapsChannels = false;     // a palette, a channel mapping or definitions, or sYCC colours
};

struct Box {
    uint32_t mType = 0;
    uint64_t mBody = 0;  // where its contents start
    uint64_t mEnd = 0;
};

// A box header at the reader's place, its length checked against the enclosing end (a zero length runs to it).
bool ReadBox(HeaderReader& in, uint64_t end, Box& box) {
    const uint64_t at = in.At();
    uint8_t head[16];
    if (end - at < 8 || !in.Read(head, 8)) return false;
    uint64_t length = Be(head, 4);
    box.mType = Be(head + 4, 4);
    box.mBody = at + 8;
    if (length == 1) {
        if (!in.Read(head + 8, 8)) return false;
        length = uint64_t(Be(head + 8, 4)) << 32 | Be(head + 12, 4);
        box.mBody = at + 16;
    } else if (length == 0) {
        length = end - at;
    }
    if (length < box.mBody - at) return false;
    // The code stream's box may be cut short with the file; the decoder reads what is there.
    if (length > end - at && box.mType != kBoxCodestream) return false;
    box.mEnd = at + std::min(length, end - at);
    return true;
}

// The palette box holds its entry count (2 bytes) and channel count (1); the component map 4 bytes a channel.
bool ReadJp2Header(HeaderReader& in, const Box& header, Codestream& stream) {
    uint64_t paletteChannels = 0, mappedChannels = 0;
    bool palette = false;
    for (uint64_t at = header.mBody; at < header.mEnd;) {
        Box box;
        if (!in.Seek(at) || !ReadBox(in, header.mEnd, box)) return false;
        if (box.mType == kBoxPalette) {
            uint8_t head[3];
            if (box.mEnd - box.mBody < 3 || !in.Read(head, 3)) return false;
            palette = true;
            paletteChannels = std::max<uint64_t>(paletteChannels, head[2]);
        } else if (box.mType == kBoxComponentMap) {
            mappedChannels = std::max(mappedChannels, (box.mEnd - box.mBody) / 4);
        }
        // A colour box's method (1) that names a colour space (4 bytes after two of precedence and approximation).
        uint8_t colour[7] = {};
        if (box.mType == kBoxPalette || box.mType == kBoxComponentMap || box.mType == kBoxChannels ||
            (box.mType == kBoxColour && (box.mEnd - box.mBody < 7 || !in.Read(colour, 7) ||
                                         (colour[0] == 1 && Be(colour + 3, 4) == kSyccColours))))
            stream.mMapsChannels = true;
        at = box.mEnd;
    }
    if (palette) stream.mPaletteChannels = std::max({stream.mPaletteChannels, paletteChannels, mappedChannels});
    return true;
}

// At once in a .j2k; in a .jp2, the first "jp2c" box, after the boxes before it (the palette among them).
bool FindCodestream(HeaderReader& in, Codestream& stream) {
    uint8_t head[4];
    if (!in.Read(head, 4)) return false;
    if (Be(head, 4) == (uint32_t(kSoc) << 16 | kSiz)) {
        stream.mEnd = in.Size();
        return true;
    }
    for (uint64_t at = 0; at < in.Size();) {
        Box box;
        if (!in.Seek(at) || !ReadBox(in, in.Size(), box)) return false;
        if (box.mType == kBoxCodestream) {
            stream.mStart = box.mBody;
            stream.mEnd = box.mEnd;
            return true;
        }
        if (box.mType == kBoxJp2Header && !ReadJp2Header(in, box, stream)) return false;
        at = box.mEnd;
    }
    return false;
}

struct Size {
    uint64_t mWidth, mHeight, mLeft, mTop;
    uint64_t mTileWidth, mTileHeight, mTileLeft, mTileTop;
    uint64_t mTilesAcross, mTilesDown;
    std::vector<std::array<uint8_t, 2>> mSampling;  // column and row step of each component

    uint64_t Pixels() const { return (mWidth - mLeft) * (mHeight - mTop); }
    uint64_t Tiles() const { return mTilesAcross * mTilesDown; }
};

// SIZ: capabilities (2), the image's, offset's, tile's and tile offset's width and height (4 each), the component
// count (2), then depth, column and row step a component.
bool ParseSize(const std::vector<uint8_t>& body, Size& size) {
    if (body.size() < 36) return false;
    const uint8_t* at = body.data();
    size.mWidth = Be(at + 2, 4), size.mHeight = Be(at + 6, 4);
    size.mLeft = Be(at + 10, 4), size.mTop = Be(at + 14, 4);
    size.mTileWidth = Be(at + 18, 4), size.mTileHeight = Be(at + 22, 4);
    size.mTileLeft = Be(at + 26, 4), size.mTileTop = Be(at + 30, 4);
    const uint32_t components = Be(at + 34, 2);
    if (size.mWidth <= size.mLeft || size.mHeight <= size.mTop || size.mTileWidth == 0 || size.mTileHeight == 0 ||
        size.mTileLeft > size.mLeft || size.mTileTop > size.mTop || size.mTileLeft + size.mTileWidth <= size.mLeft ||
        size.mTileTop + size.mTileHeight <= size.mTop || components == 0 || body.size() != 36 + 3 * size_t(components))
        return false;
    size.mTilesAcross = CeilDiv(size.mWidth - size.mTileLeft, size.mTileWidth);
    size.mTilesDown = CeilDiv(size.mHeight - size.mTileTop, size.mTileHeight);
    size.mSampling.resize(components);
    for (uint32_t c = 0; c < components; ++c) {
        size.mSampling[c] = {at[37 + 3 * c], at[38 + 3 * c]};
        if (size.mSampling[c][0] == 0 || size.mSampling[c][1] == 0) return false;
    }
    return true;
}

// SPcod or SPcoc: levels, code-block width and height (exponents less 2), code-block style, transform, then with
// precincts one byte a resolution from the lowest, the width's exponent in its low half; without them, 2^15.
bool ParseStyle(const uint8_t* at, size_t size, bool precincts, CodingStyle& style) {
    if (size < 5 || at[0] > kMaxResolutions - 1 || at[1] > 8 || at[2] > 8 || at[1] + at[2] > 8) return false;
    style.mLevels = at[0];
    style.mBlockWidth = at[1] + 2u;
    style.mBlockHeight = at[2] + 2u;
    style.mBlockStyle = at[3];
    if (precincts && size < 5 + style.mLevels + 1) return false;
    for (unsigned r = 0; r <= style.mLevels; ++r) {
        style.mPrecinctWidth[r] = precincts ? at[5 + r] & 0x0F : 15;
        style.mPrecinctHeight[r] = precincts ? at[5 + r] >> 4 : 15;
    }
    return true;
}

constexpr uint16_t kPoc = 0xFF5F;
// The decoder looks for a tile's packets by trying components and resolutions at each place of the tile, and reads
// each packet it finds by stepping through the inclusion tree of every code-block of the packet's precinct, a level of
// the tree at a time, then through the code-blocks once more for their data, whatever the packet holds: one byte makes
// it step over them all, once a layer. A try or a step costs it 5 to 10 ns. A picture may ask for this many a pixel,
// and a small one this many: a flat picture takes the decoder some 150 ns a pixel, and real encodings ask fewer than
// 11 a pixel even with five components in precincts of 2 x 2, the smallest there are, or 12 with code-blocks of 8 x 8
// in precincts of 32 x 32 over 60 layers. Each byte of packets may ask for more: a real picture's byte costs the
// decoder more than 300 ns, so a file whose steps its bytes pay for costs no more than a real picture as long.
constexpr uint64_t kTriesPerPixel = 12;
constexpr uint64_t kFreeTries = uint64_t(1) << 20;
constexpr uint64_t kTriesPerByte = 32;
// The decoder takes at most this many progressions for a tile, those of the main header's POC first; more in the
// main header and it refuses the file.
constexpr size_t kMostProgressions = 31;
enum : uint8_t { kLrcp, kRlcp, kRpcl, kPcrl, kCprl };

// The coding styles of the main header, or those one tile's headers set for it.
struct Styles {
    std::optional<CodingStyle> mCod;
    uint32_t mLayers = 0;
    bool mTransform = false;  // the COD's multiple component transform
    uint8_t mFlags = 0;       // the COD's: precincts, start and end of packet markers
    std::unordered_map<uint32_t, CodingStyle> mCoc;
    uint8_t mOrder = 0;
    std::vector<Progression> mProgressions;
};

// COD: style (1), progression order (1), layers (2), component transform (1), SPcod. COC: component (1, or 2 with
// more than 256 components), style (1), SPcoc. A header holds one COD and one COC a component: which of two the
// decoder would take cannot be told, so a second one is refused.
bool ParseCodingSegment(uint16_t marker, const std::vector<uint8_t>& body, size_t components, Styles& styles) {
    if (marker == kCod) {
        CodingStyle style;
        if (styles.mCod || body.size() < 5 || !ParseStyle(body.data() + 5, body.size() - 5, body[0] & 1, style))
            return false;
        styles.mLayers = Be(body.data() + 2, 2);
        styles.mTransform = body[4] != 0;
        styles.mFlags = body[0];
        styles.mCod = style;
        for (auto& [component, coc] : styles.mCoc) coc.mOverridden = true;
        return styles.mLayers != 0;
    }
    const size_t indexBytes = components > 256 ? 2 : 1;
    CodingStyle style;
    if (body.size() < indexBytes + 1 ||
        !ParseStyle(body.data() + indexBytes + 1, body.size() - indexBytes - 1, body[indexBytes] & 1, style))
        return false;
    const uint32_t component = Be(body.data(), int(indexBytes));
    return component < components && styles.mCoc.emplace(component, style).second;
}

// The progression order of a COD, and the progressions of a POC: first resolution (1), first component (1, or 2
// with more than 256 components), last layer (2), last resolution (1), last component (1 or 2), order (1) each.
bool ParseProgressions(uint16_t marker, const std::vector<uint8_t>& body, size_t components, Styles& styles) {
    if (marker == kCod) {
        styles.mOrder = body.size() > 1 ? body[1] : 0;
        return true;
    }
    if (marker != kPoc) return true;
    const int indexBytes = components > 256 ? 2 : 1;
    const size_t entryBytes = 5 + 2 * size_t(indexBytes);
    if (body.empty() || body.size() % entryBytes != 0) return false;
    for (const uint8_t* at = body.data(); at < body.data() + body.size(); at += entryBytes)
        styles.mProgressions.push_back({at[0], Be(at + 3 + indexBytes, 1), Be(at + 1, indexBytes),
                                        Be(at + 4 + indexBytes, indexBytes), Be(at + 1 + indexBytes, 2),
                                        at[4 + 2 * indexBytes]});
    return styles.mProgressions.size() <= kMostProgressions;
}

// What the decoder books for one tile-component, and the packets a layer of it holds.
struct Counts {
    uint64_t mPackets = 0;         // precincts that hold a code-block in some band: each has a packet a layer
    uint64_t mPrecincts = 0;       // precinct records, one for each band of each precinct
    uint64_t mCodeBlocks = 0;
    uint64_t mResolutions = 0;
    uint64_t mMostPrecincts = 0;  // in one resolution
    uint64_t mBlockSteps = 0;     // the steps of one layer's packets over their code-blocks

    void TakeLarger(const Counts& other) {
        mBlockSteps = std::max(mBlockSteps, other.mBlockSteps);
        mPackets = std::max(mPackets, other.mPackets);
        mPrecincts = std::max(mPrecincts, other.mPrecincts);
        mCodeBlocks = std::max(mCodeBlocks, other.mCodeBlocks);
        mResolutions = std::max(mResolutions, other.mResolutions);
        mMostPrecincts = std::max(mMostPrecincts, other.mMostPrecincts);
    }
};

// [from, to) on one axis.
struct Span {
    uint64_t mFrom, mTo;
    bool Empty() const { return mTo <= mFrom; }
};

// The cells of a grid of 2^exponent, anchored at 0, that a span meets.
uint64_t Cells(Span span, unsigned exponent) {
    return span.Empty() ? 0 : CeilShift(span.mTo, exponent) - (span.mFrom >> exponent);
}

// A component's span seen at a resolution `shift` levels below it, and that of a high-pass band of it: the band
// level's half step is taken off before dividing (and a span that starts below it starts at 0).
Span Reduced(Span span, unsigned shift) { return {CeilShift(span.mFrom, shift), CeilShift(span.mTo, shift)}; }
Span HighBand(Span span, unsigned shift) {
    const uint64_t half = uint64_t(1) << (shift - 1);
    const auto side = [&](uint64_t at) { return at < half ? 0 : CeilShift(at - half, shift); };
    return {side(span.mFrom), side(span.mTo)};
}

// A tile's place on the reference grid, within the picture.
std::pair<Span, Span> TileArea(const Size& size, uint64_t tile) {
    const uint64_t across = tile % size.mTilesAcross, down = tile / size.mTilesAcross;
    return {{std::max(size.mTileLeft + across * size.mTileWidth, size.mLeft),
             std::min(size.mTileLeft + (across + 1) * size.mTileWidth, size.mWidth)},
            {std::max(size.mTileTop + down * size.mTileHeight, size.mTop),
             std::min(size.mTileTop + (down + 1) * size.mTileHeight, size.mHeight)}};
}

// The styles a tile's own headers set, if any.
const Styles* TileStyles(const std::unordered_map<uint32_t, Styles>& tileStyles, uint64_t tile) {
    const auto own = tileStyles.find(uint32_t(tile));
    return own == tileStyles.end() ? nullptr : &own->second;
}

// The exponents of the precincts and code-blocks of resolution r's bands, in band samples: above the lowest
// resolution a band has half the resolution's samples, so its precincts are half as wide, and no code-block is larger
// than its precinct.
struct BandGrid {
    unsigned mPrecinctWidth, mPrecinctHeight, mBlockWidth, mBlockHeight;
};
BandGrid BandGridOf(const CodingStyle& style, unsigned r) {
    const unsigned ppx = style.mPrecinctWidth[r], ppy = style.mPrecinctHeight[r];
    const unsigned bandPpx = r == 0 ? ppx : std::max(ppx, 1u) - 1, bandPpy = r == 0 ? ppy : std::max(ppy, 1u) - 1;
    return {bandPpx, bandPpy, std::min(style.mBlockWidth, bandPpx), std::min(style.mBlockHeight, bandPpy)};
}

Counts CountComponent(Span x, Span y, const CodingStyle& style) {
    Counts counts;
    counts.mResolutions = style.mLevels + 1;
    for (unsigned r = 0; r <= style.mLevels; ++r) {
        const unsigned shift = style.mLevels - r;
        const Span rx = Reduced(x, shift), ry = Reduced(y, shift);
        if (rx.Empty() || ry.Empty()) continue;
        const unsigned ppx = style.mPrecinctWidth[r], ppy = style.mPrecinctHeight[r];
        const uint64_t precincts = Mul(Cells(rx, ppx), Cells(ry, ppy));
        counts.mMostPrecincts = std::max(counts.mMostPrecincts, precincts);
        const auto [bandPpx, bandPpy, blockWidth, blockHeight] = BandGridOf(style, r);
        std::array<std::pair<Span, Span>, 3> bands;
        size_t bandCount = 1;
        if (r == 0) {
            bands[0] = {rx, ry};
        } else {
            const unsigned level = shift + 1;
            bands = {{{HighBand(x, level), Reduced(y, level)},
                      {Reduced(x, level), HighBand(y, level)},
                      {HighBand(x, level), HighBand(y, level)}}};
            bandCount = 3;
        }
        uint64_t withBlocks = 0;
        for (size_t b = 0; b < bandCount; ++b) {
            const auto& [bx, by] = bands[b];
            const uint64_t across = Cells(bx, blockWidth), down = Cells(by, blockHeight);
            counts.mCodeBlocks = Add(counts.mCodeBlocks, Mul(across, down));
            // The code-block grid nests in the precinct grid, so a precinct holds at most 2^(its exponent less the
            // code-block's) a side; its inclusion tree halves that to one, a level at a time. The packet's data is
            // then looked for in every code-block once more.
            const uint64_t side = std::max(std::min(across, uint64_t(1) << (bandPpx - blockWidth)),
                                           std::min(down, uint64_t(1) << (bandPpy - blockHeight)));
            uint64_t steps = 2;
            for (uint64_t cells = side; cells > 1; cells = (cells + 1) / 2) ++steps;
            counts.mBlockSteps = Add(counts.mBlockSteps, Mul(Mul(across, down), steps));
            withBlocks = std::max(withBlocks, Mul(Cells(bx, bandPpx), Cells(by, bandPpy)));
        }
        counts.mPrecincts = Add(counts.mPrecincts, Mul(precincts, bandCount));
        counts.mPackets = Add(counts.mPackets, std::min(withBlocks, precincts));
    }
    return counts;
}

// The samples of the smallest code-block of the finest resolution in any style that may code the first `decoded`
// components: most of a picture's samples are there, in blocks that size or smaller where a tile cuts them.
uint64_t FinestBlockSamples(const Styles& main, const std::unordered_map<uint32_t, Styles>& tileStyles,
                            size_t decoded) {
    uint64_t smallest = kMany;
    const auto take = [&smallest](const CodingStyle& style) {
        const BandGrid grid = BandGridOf(style, style.mLevels);
        smallest = std::min(smallest, uint64_t(1) << (grid.mBlockWidth + grid.mBlockHeight));
    };
    const auto takeAll = [&](const Styles& styles) {
        if (styles.mCod) take(*styles.mCod);
        for (const auto& [component, style] : styles.mCoc)
            if (component < decoded) take(style);
    };
    takeAll(main);
    for (const auto& [tile, styles] : tileStyles) takeAll(styles);
    return smallest;
}

// The decoder's high-throughput path asserts on damaged data it meets deep in a code-block, which no walk of the
// headers can foresee, and an assertion ends the program rather than the load.
bool UsesHighThroughputBlocks(const Styles& main, const std::unordered_map<uint32_t, Styles>& tileStyles) {
    const auto uses = [](const Styles& styles) {
        if (styles.mCod && styles.mCod->HighThroughput()) return true;
        for (const auto& [component, style] : styles.mCoc)
            if (style.HighThroughput()) return true;
        return false;
    };
    if (uses(main)) return true;
    for (const auto& [tile, styles] : tileStyles)
        if (uses(styles)) return true;
    return false;
}

// The main header's marker segments after SIZ, up to the first tile-part.
bool ReadMainHeader(HeaderReader& in, size_t components, Styles& styles, uint64_t& packetBytes,
                    J2k::PacketSources& sources) {
    std::vector<uint8_t> body;
    for (;;) {
        uint16_t marker = 0;
        if (!in.ReadSegment(marker, body)) return false;
        if (marker == kSot) return styles.mCod && in.Seek(in.At() - 2);
        if (marker == kSod || marker == kEoc) return false;
        if ((marker == kCod || marker == kCoc) && !ParseCodingSegment(marker, body, components, styles)) return false;
        if (!ParseProgressions(marker, body, components, styles)) return false;
        // Packet headers gathered in the main header (after one byte of index).
        if (marker == kPpm && !body.empty()) {
            packetBytes = Add(packetBytes, body.size() - 1);
            sources.mPpm.push_back({body[0], {in.At() - body.size() + 1, in.At()}});
        }
    }
}

// Every tile-part: its header's segments up to SOD, and its data, which is skipped by the length SOT gives.
bool ReadTileParts(HeaderReader& in, uint64_t end, size_t components, uint64_t tiles,
                   std::unordered_map<uint32_t, Styles>& tileStyles, uint64_t& packetBytes,
                   J2k::PacketSources& sources) {
    std::vector<uint8_t> body;
    for (uint64_t at = in.At(); at < end && end - at >= 2;) {
        uint16_t marker = 0;
        if (!in.Seek(at) || !in.ReadSegment(marker, body)) return false;
        // What follows the last tile-part is not the decoder's concern.
        if (marker != kSot) return true;
        uint8_t sot[10];
        if (!in.Read(sot, 10) || Be(sot, 2) != 10 || Be(sot + 2, 2) >= tiles) return false;
        const uint32_t tile = Be(sot + 2, 2);
        const uint64_t length = Be(sot + 4, 4);
        J2k::TilePart part;
        part.mTile = tile, part.mPart = sot[8], part.mParts = sot[9];
        for (;;) {
            if (!in.ReadSegment(marker, body)) return false;
            if (marker == kSod) break;
            if (marker == kSot || marker == kEoc) return false;
            if ((marker == kCod || marker == kCoc) &&
                !ParseCodingSegment(marker, body, components, tileStyles[tile]))
                return false;
            if ((marker == kCod || marker == kPoc) && !ParseProgressions(marker, body, components, tileStyles[tile]))
                return false;
            if (marker == kPpt && !body.empty()) {
                packetBytes = Add(packetBytes, body.size() - 1);
                part.mPpt.push_back({body[0], {in.At() - body.size() + 1, in.At()}});
            }
        }
        if (length != 0 && length < in.At() - at) return false;
        // A length of 0 runs to the end of the code stream; a cut file's last tile-part holds what is there.
        const uint64_t partEnd = length == 0 ? end : at + std::min(length, end - at);
        packetBytes = Add(packetBytes, partEnd - std::min(partEnd, in.At()));
        // The decoder leaves the last two bytes of a stream to its end marker.
        part.mData = {std::min(partEnd, in.At()), length == 0 ? std::max(in.At(), end - std::min<uint64_t>(end, 2))
                                                              : partEnd};
        sources.mTileParts.push_back(std::move(part));
        if (length == 0) return true;
        at = partEnd;
    }
    return true;
}

// What the decoder books for the picture's tiles, and the packets their layers were written with.
struct Totals {
    uint64_t mBooks = 0;
    uint64_t mPackets = 0;
    uint64_t mBlockSteps = 0;  // over every layer the decoder takes each tile to have
};

// Every tile's and tile-component's records are kept through the whole decode, and every tile's packet headers are
// read, each stepping over its precinct's code-blocks at every layer. The precincts and code-blocks are booked for the
// tile being decoded, in arrays that grow to the largest tile's and are kept, and the inclusion table is made for one
// tile and freed with it. Tiles in the main header's coding styles share one layout, so the largest of them is what
// is held at once; a tile with styles of its own may grow arrays the largest did not, so its books are added in full.
// The count stops once the books are over the budget or the packets over the bytes that hold them: either refuses the
// file.
Totals CountTiles(const Size& size, const Styles& main, const std::unordered_map<uint32_t, Styles>& tileStyles,
                  uint64_t budget, uint64_t packetBytes) {
    const size_t components = size.mSampling.size();
    const uint64_t records =
        Add(Mul(size.Tiles(), kTileBooks), Mul(Mul(size.Tiles(), components), kTileComponentBooks));
    uint64_t ownHeld = 0, mostHeld = 0, mostInclusions = 0;
    Totals totals;
    const auto others = [&] { return Add(records, Add(ownHeld, Mul(mostInclusions, kInclusionBooks))); };
    for (uint64_t tile = 0; tile < size.Tiles() && Add(others(), mostHeld) <= budget && totals.mPackets <= packetBytes;
         ++tile) {
        const auto [x, y] = TileArea(size, tile);
        const Styles* local = TileStyles(tileStyles, tile);
        // The layers the tile was written with, and the most the decoder may take it to have.
        const uint64_t layers = local && local->mCod ? local->mLayers : main.mLayers;
        const uint64_t mostLayers = std::max(main.mLayers, local ? local->mLayers : 0);
        Counts tileCounts, last;
        uint64_t written = 0, lastWritten = 0, held = 0, steps = 0;
        const CodingStyle* lastStyles[4] = {};
        std::array<uint8_t, 2> lastSampling{};
        for (size_t c = 0; c < components && Add(others(), held) <= budget; ++c) {
            const auto coc = [c](const Styles* styles) -> const CodingStyle* {
                if (!styles) return nullptr;
                const auto found = styles->mCoc.find(uint32_t(c));
                return found == styles->mCoc.end() ? nullptr : &found->second;
            };
            // In the standard's order of precedence: the tile's COC, its COD, the main COC, the main COD. The
            // encoder wrote the packets of the first there is; the walk books the most any of them would cost, so
            // that the order the decoder applies them in is moot.
            const CodingStyle* candidates[4] = {coc(local), local && local->mCod ? &*local->mCod : nullptr, coc(&main),
                                                &*main.mCod};
            // Components alike in sampling and styles (most often all of them) are counted once.
            if (c == 0 || size.mSampling[c] != lastSampling || !std::equal(candidates, candidates + 4, lastStyles)) {
                const auto [dx, dy] = size.mSampling[c];
                const Span cx = {CeilDiv(x.mFrom, dx), CeilDiv(x.mTo, dx)},
                           cy = {CeilDiv(y.mFrom, dy), CeilDiv(y.mTo, dy)};
                last = Counts();
                lastWritten = kMany;
                for (const CodingStyle* style : candidates) {
                    if (!style) continue;
                    const Counts counts = CountComponent(cx, cy, *style);
                    if (lastWritten == kMany) lastWritten = counts.mPackets;
                    last.TakeLarger(counts);
                }
                std::copy(candidates, candidates + 4, lastStyles);
                lastSampling = size.mSampling[c];
            }
            written = Add(written, lastWritten);
            tileCounts.mResolutions = std::max(tileCounts.mResolutions, last.mResolutions);
            tileCounts.mMostPrecincts = std::max(tileCounts.mMostPrecincts, last.mMostPrecincts);
            held = Add(held, Add(Mul(last.mPrecincts, kPrecinctBooks), Mul(last.mCodeBlocks, kCodeBlockBooks)));
            steps = Add(steps, last.mBlockSteps);
        }
        totals.mPackets = Add(totals.mPackets, Mul(layers, written));
        totals.mBlockSteps = Add(totals.mBlockSteps, Mul(mostLayers, steps));
        if (local) ownHeld = Add(ownHeld, held);
        else mostHeld = std::max(mostHeld, held);
        // The inclusion table: (layers + 1) x resolutions x components x precincts.
        const uint64_t inclusions = Mul(Mul(mostLayers + 1, tileCounts.mResolutions),
                                        Mul(components, tileCounts.mMostPrecincts));
        mostInclusions = std::max(mostInclusions, inclusions);
    }
    totals.mBooks = Add(others(), mostHeld);
    return totals;
}

// The decoder's walk over one tile's packets, for one component: its resolutions, the finest step its precincts
// set on the reference grid (zero where none can be told), and how many precincts lie below each resolution.
struct ComponentWalk {
    uint64_t mResolutions = 0;
    uint64_t mStepX = 0, mStepY = 0;
    std::array<uint64_t, kMaxResolutions + 1> mPrecinctsBelow{};
};

// A precinct of resolution r sits on a grid of the component's step times 2^(exponent + levels - r) on the reference
// grid; the decoder takes only steps that fit in 32 bits.
void TakeFinerStep(uint64_t& step, uint64_t sampling, unsigned exponent) {
    if (exponent >= 32 || sampling > (uint64_t(0xFFFFFFFF) >> exponent)) return;
    step = step == 0 ? sampling << exponent : std::min(step, sampling << exponent);
}

// Of every style that may be in force for the component, the most resolutions and precincts and the finest step.
ComponentWalk WalkComponent(Span x, Span y, std::array<uint8_t, 2> sampling, const CodingStyle* const (&styles)[4]) {
    ComponentWalk walk;
    const Span cx = {CeilDiv(x.mFrom, sampling[0]), CeilDiv(x.mTo, sampling[0])},
               cy = {CeilDiv(y.mFrom, sampling[1]), CeilDiv(y.mTo, sampling[1])};
    std::array<uint64_t, kMaxResolutions> precincts{};
    for (const CodingStyle* style : styles) {
        if (!style) continue;
        walk.mResolutions = std::max<uint64_t>(walk.mResolutions, style->mLevels + 1);
        for (unsigned r = 0; r <= style->mLevels; ++r) {
            const unsigned shift = style->mLevels - r;
            TakeFinerStep(walk.mStepX, sampling[0], style->mPrecinctWidth[r] + shift);
            TakeFinerStep(walk.mStepY, sampling[1], style->mPrecinctHeight[r] + shift);
            const Span rx = Reduced(cx, shift), ry = Reduced(cy, shift);
            precincts[r] = std::max(precincts[r], Mul(Cells(rx, style->mPrecinctWidth[r]),
                                                      Cells(ry, style->mPrecinctHeight[r])));
        }
    }
    for (size_t r = 0; r < kMaxResolutions; ++r)
        walk.mPrecinctsBelow[r + 1] = Add(walk.mPrecinctsBelow[r], precincts[r]);
    return walk;
}

// The places a walk over [from, to) in steps of `step` stops at: the start, then every multiple of the step.
uint64_t Stops(Span span, uint64_t step) {
    return step == 0 || span.Empty() ? 0 : CeilDiv(span.mTo, step) - span.mFrom / step;
}

// What the decoder tries while it looks for a tile's packets, progression by progression (those of POC, or the
// COD's order over everything). Each try costs it about as much as the others, whether a packet is found there or
// not: the position-driven orders step over the tile on the finest precinct step of all components and resolutions
// and try every component and resolution of the progression at every stop; all orders then look at every layer of
// every precinct they reach. Counted until the count passes the budget.
uint64_t CountProgressionTries(const Size& size, const Styles& main,
                               const std::unordered_map<uint32_t, Styles>& tileStyles, uint64_t budget) {
    const size_t components = size.mSampling.size();
    std::vector<ComponentWalk> walks(components);
    uint64_t tries = 0;
    for (uint64_t tile = 0; tile < size.Tiles() && tries <= budget; ++tile) {
        const auto [x, y] = TileArea(size, tile);
        const Styles* local = TileStyles(tileStyles, tile);
        uint64_t stepX = 0, stepY = 0, mostResolutions = 0;
        const CodingStyle* lastCandidates[4] = {};
        for (size_t c = 0; c < components; ++c) {
            const auto coc = [c](const Styles* styles) -> const CodingStyle* {
                if (!styles) return nullptr;
                const auto found = styles->mCoc.find(uint32_t(c));
                return found == styles->mCoc.end() ? nullptr : &found->second;
            };
            const CodingStyle* const candidates[4] = {coc(local), local && local->mCod ? &*local->mCod : nullptr,
                                                      coc(&main), &*main.mCod};
            // Components alike in sampling and styles (most often all of them) are walked once.
            const bool alike = c > 0 && size.mSampling[c] == size.mSampling[c - 1] &&
                               std::equal(candidates, candidates + 4, lastCandidates);
            walks[c] = alike ? walks[c - 1] : WalkComponent(x, y, size.mSampling[c], candidates);
            std::copy(candidates, candidates + 4, lastCandidates);
            const ComponentWalk& walk = walks[c];
            if (walk.mStepX != 0) stepX = stepX == 0 ? walk.mStepX : std::min(stepX, walk.mStepX);
            if (walk.mStepY != 0) stepY = stepY == 0 ? walk.mStepY : std::min(stepY, walk.mStepY);
            mostResolutions = std::max(mostResolutions, walk.mResolutions);
        }
        const uint64_t layers = local && local->mCod ? local->mLayers : main.mLayers;
        const uint64_t stops = stepX == 0 || stepY == 0 ? 0 : Mul(Stops(x, stepX), Stops(y, stepY));
        // The main header's progressions come first; a tile's own follow them.
        std::vector<Progression> progressions = main.mProgressions;
        if (local) progressions.insert(progressions.end(), local->mProgressions.begin(), local->mProgressions.end());
        if (progressions.empty())
            progressions.push_back({0, uint32_t(mostResolutions), 0, uint32_t(components), uint32_t(layers),
                                    local && local->mCod ? local->mOrder : main.mOrder});
        for (const Progression& p : progressions) {
            if (p.mComponentFrom >= components) continue;
            const uint64_t to = std::min<uint64_t>(p.mComponentTo, components);
            const uint64_t pLayers = std::min<uint64_t>(p.mLayers, layers);
            const uint64_t resolutionsAsked =
                p.mResolutionTo > p.mResolutionFrom ? p.mResolutionTo - p.mResolutionFrom : 0;
            uint64_t precincts = 0, resolutionsHeld = 0, componentStops = 0;
            for (uint64_t c = p.mComponentFrom; c < to; ++c) {
                const ComponentWalk& walk = walks[c];
                const uint64_t from = std::min<uint64_t>(p.mResolutionFrom, walk.mResolutions);
                const uint64_t end = std::max(from, std::min<uint64_t>(p.mResolutionTo, walk.mResolutions));
                precincts = Add(precincts, walk.mPrecinctsBelow[end] - walk.mPrecinctsBelow[from]);
                resolutionsHeld = Add(resolutionsHeld, end - from);
                if (p.mOrder == kCprl && walk.mStepX != 0 && walk.mStepY != 0)
                    componentStops = Add(componentStops, Mul(Mul(Stops(x, walk.mStepX), Stops(y, walk.mStepY)),
                                                             1 + end - from));
            }
            const uint64_t componentsAsked = to > p.mComponentFrom ? to - p.mComponentFrom : 0;
            uint64_t walked = 0;
            if (p.mOrder == kLrcp || p.mOrder == kRlcp) walked = Mul(pLayers, Mul(resolutionsAsked, componentsAsked));
            if (p.mOrder == kRpcl) walked = Mul(Mul(resolutionsAsked, stops), 1 + componentsAsked);
            if (p.mOrder == kPcrl) walked = Mul(stops, 1 + resolutionsHeld);
            if (p.mOrder == kCprl) walked = componentStops;
            if (p.mOrder <= kCprl) tries = Add(tries, Add(walked, Mul(pLayers, precincts)));
        }
    }
    return tries;
}

// How the decoder codes each tile: the main header's styles, then the tile's own, each header's in the order of its
// marker segments, a COD copied over every component.
std::function<J2k::TileCoding(uint32_t)> TileCodingOf(const Size& size, const Styles& main,
                                                      const std::unordered_map<uint32_t, Styles>& tileStyles) {
    return [&size, &main, &tileStyles](uint32_t tile) {
        J2k::TileCoding coding;
        const auto [x, y] = TileArea(size, tile);
        coding.mX0 = x.mFrom, coding.mX1 = x.mTo, coding.mY0 = y.mFrom, coding.mY1 = y.mTo;
        coding.mSampling = size.mSampling;
        const Styles* local = TileStyles(tileStyles, tile);
        const Styles& cod = local && local->mCod ? *local : main;
        coding.mLayers = cod.mLayers;
        coding.mOrder = cod.mOrder;
        coding.mSop = (cod.mFlags & 2) != 0, coding.mEph = (cod.mFlags & 4) != 0;
        coding.mProgressions = main.mProgressions;
        if (local)
            coding.mProgressions.insert(coding.mProgressions.end(), local->mProgressions.begin(),
                                        local->mProgressions.end());
        for (uint32_t c = 0; c < size.mSampling.size(); ++c) {
            const CodingStyle* style = &*main.mCod;
            for (const Styles* styles : {&main, local}) {
                if (!styles) continue;
                if (styles->mCod) style = &*styles->mCod;
                const auto coc = styles->mCoc.find(c);
                if (coc != styles->mCoc.end() && !coc->second.mOverridden) style = &coc->second;
            }
            coding.mStyles.push_back(style);
        }
        return coding;
    };
}

Jpeg2000Verdict Walk(HeaderReader& in, Jpeg2000Check& check) {
    Codestream stream;
    if (!FindCodestream(in, stream) || !in.Seek(stream.mStart)) return Jpeg2000Verdict::kDamaged;
    uint8_t soc[2];
    uint16_t marker = 0;
    std::vector<uint8_t> body;
    Size size;
    if (!in.Read(soc, 2) || Be(soc, 2) != kSoc || !in.ReadSegment(marker, body) || marker != kSiz ||
        !ParseSize(body, size))
        return Jpeg2000Verdict::kDamaged;
    check.mWidth = size.mWidth - size.mLeft;
    check.mHeight = size.mHeight - size.mTop;
    const uint64_t pixels = size.Pixels(), fileBytes = in.Size();
    if (pixels >= gMaxImagePixels) return Jpeg2000Verdict::kTooLarge;
    if (size.Tiles() > fileBytes / kMinTileBytes) return Jpeg2000Verdict::kBeyondItsBytes;
    if (pixels > kFreePixels && pixels / kPixelsPerByte >= fileBytes) return Jpeg2000Verdict::kBeyondItsBytes;

    // The samples the decoder may make, and those of the components a real encoder's picture of this size has, which
    // set the budget.
    const size_t components = size.mSampling.size();
    uint64_t samples = 0, budgetSamples = 0;
    for (size_t c = 0; c < components; ++c) {
        const auto [dx, dy] = size.mSampling[c];
        const uint64_t across = CeilDiv(size.mWidth, dx) - CeilDiv(size.mLeft, dx);
        const uint64_t down = CeilDiv(size.mHeight, dy) - CeilDiv(size.mTop, dy);
        samples = Add(samples, Mul(across, down));
        if (c < kBudgetComponents) budgetSamples = Add(budgetSamples, Mul(across, down));
    }
    const uint64_t mostSamples = kChannels * pixels + kFreeSamples;
    if (samples > mostSamples || Mul(stream.mPaletteChannels, pixels) > mostSamples)
        return Jpeg2000Verdict::kBeyondItsPicture;
    // What the costliest ordinary encoding of a picture of this size books: its samples in the smallest code-blocks
    // and precincts, or its area in the smallest tiles.
    const uint64_t smallTiles = Mul(Cells({size.mLeft, size.mWidth}, kSmallestTile),
                                    Cells({size.mTop, size.mHeight}, kSmallestTile));
    const uint64_t smallTileBooks =
        kTileBooks + std::min<uint64_t>(components, kBudgetComponents) * kTileComponentBooks;
    const uint64_t pictureBudget =
        Add(std::max(Mul(budgetSamples, kBooksPerSample), Mul(smallTiles, smallTileBooks)), kFreeBooks);
    // Tiles and tile-components are booked before anything else; refused on their own, however many of the file's
    // bytes turn out to pay, they are never walked.
    if (Add(Mul(size.Tiles(), kTileBooks), Mul(Mul(size.Tiles(), components), kTileComponentBooks)) >
        Add(pictureBudget, Mul(fileBytes, kBooksPerByte)))
        return Jpeg2000Verdict::kBeyondItsPicture;

    Styles main;
    std::unordered_map<uint32_t, Styles> tileStyles;
    uint64_t packetBytes = 0;
    J2k::PacketSources sources;
    if (!ReadMainHeader(in, components, main, packetBytes, sources) ||
        !ReadTileParts(in, stream.mEnd, components, size.Tiles(), tileStyles, packetBytes, sources))
        return Jpeg2000Verdict::kDamaged;
    if (UsesHighThroughputBlocks(main, tileStyles)) return Jpeg2000Verdict::kHighThroughputBlocks;
    const uint64_t budget =
        Add(pictureBudget, Mul(Add(packetBytes, Mul(size.Tiles(), kMinTileBytes)), kBooksPerByte));
    const Totals totals = CountTiles(size, main, tileStyles, budget, packetBytes);
    // Every packet takes a byte at least: an empty one is a zero bit, padded to the byte.
    if (totals.mPackets > packetBytes) return Jpeg2000Verdict::kBeyondItsBytes;
    if (totals.mBooks > budget) return Jpeg2000Verdict::kBeyondItsPicture;
    const uint64_t mostTries = Add(kTriesPerPixel * pixels + kFreeTries, Mul(packetBytes, kTriesPerByte));
    if (totals.mBlockSteps > mostTries) return Jpeg2000Verdict::kBeyondItsPicture;
    const uint64_t tries =
        Add(CountProgressionTries(size, main, tileStyles, mostTries - totals.mBlockSteps), totals.mBlockSteps);
    if (tries > mostTries) return Jpeg2000Verdict::kBeyondItsPicture;
    // Only now, with the walks over packets and code-blocks bounded, are the packet headers worth reading.
    const J2k::PacketHeaderSteps steps = J2k::CountPacketHeaderSteps(
        sources, TileCodingOf(size, main, tileStyles),
        [&in](uint64_t at, uint8_t* out, size_t count) { return in.Seek(at) && in.Read(out, count); },
        mostTries - tries);
    check.mBitPlaneSteps = steps.mBitPlanes;
    if (steps.Total() > mostTries - tries) return Jpeg2000Verdict::kBeyondItsPicture;
    bool transform = stream.mMapsChannels || main.mTransform;
    for (const auto& [tile, styles] : tileStyles) transform = transform || styles.mTransform;
    const uint32_t kept = components >= 3 ? 3 : 1;
    check.mDecodedComponents = components > kept && !transform ? kept : 0;
    const uint64_t tileWidth = std::min(size.mTileWidth, size.mWidth - size.mLeft);
    const uint64_t tileHeight = std::min(size.mTileHeight, size.mHeight - size.mTop);
    const size_t decoded = check.mDecodedComponents != 0 ? check.mDecodedComponents : components;
    for (size_t c = 0; c < decoded; ++c) {
        const auto [dx, dy] = size.mSampling[c];
        check.mTileSamples = Add(check.mTileSamples, Mul(CeilDiv(tileWidth, dx), CeilDiv(tileHeight, dy)));
    }
    check.mBlockSamples = FinestBlockSamples(main, tileStyles, decoded);
    return Jpeg2000Verdict::kFits;
}

} // namespace

Jpeg2000Check CheckJpeg2000Headers(PakFile* file) {
    Jpeg2000Check check;
    if (PakSeek(file, 0, SEEK_SET) != 0) return check;
    check.mFileBytes = RemainingBytes(file);
    HeaderReader in(file, check.mFileBytes);
    check.mVerdict = Walk(in, check);
    return check;
}

} // namespace Vell::ImageLib
