// The JPEG 2000 reader on code streams whose headers the fuzzer's bytes choose field by field. Mutating real files
// rarely sets several fields to their extremes at once (thousands of layers, tiny code-blocks, one precinct a
// resolution, packets of one byte), and those combinations are what make a short file cost the decoder minutes. Every
// stream written here is well formed up to what the fields say: picture, tiles and components of any shape within
// 1024 x 1024 pixels, every coding and quantisation field, progression changes, packed packet headers in the main
// or the tile-part headers, tile-parts and their index, and packet data made of repeated byte patterns; some are
// wrapped in a JP2 file, some with a palette.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzImageFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The largest picture side written: its flat picture decodes in well under the fuzzer's time limit.
constexpr uint32_t kMaxSide = 1024;
// Bounds on what one input may amplify into, so that a run's cost is the decoder's, not the writer's.
constexpr size_t kMaxStreamBytes = size_t(1) << 17;
constexpr uint32_t kMaxTileParts = 4096;

void Put(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Segment(uint16_t marker, const Bytes& body) {
    Bytes out;
    Put(out, marker, 2);
    Put(out, body.size() + 2, 2);
    Append(out, body);
    return out;
}

// A byte string made of runs, each a short pattern repeated: "every packet the one byte 0x80" is one run.
struct Runs {
    std::vector<std::pair<Bytes, uint32_t>> mRuns;

    static Runs Read(FuzzedDataProvider& in, uint32_t maxBytes) {
        Runs runs;
        const int count = in.ConsumeIntegralInRange<int>(1, 6);
        for (int i = 0; i < count; ++i) {
            Bytes pattern(in.ConsumeIntegralInRange<size_t>(1, 8));
            for (uint8_t& b : pattern) b = in.ConsumeIntegral<uint8_t>();
            // 4096 unless chosen otherwise: a byte for each of that many packets.
            const uint32_t repeat = (in.ConsumeIntegralInRange<uint32_t>(0, maxBytes - 1) + 4095) % maxBytes + 1;
            runs.mRuns.emplace_back(std::move(pattern), repeat);
        }
        return runs;
    }
    Bytes Write(size_t limit) const {
        Bytes out;
        for (const auto& [pattern, repeat] : mRuns)
            for (uint32_t i = 0; i < repeat && out.size() + pattern.size() <= limit; ++i) Append(out, pattern);
        return out;
    }
};

struct Component {
    uint8_t mDepth = 8; // bits, 1..38
    bool mSigned = false;
    uint8_t mDx = 1, mDy = 1;
};

// The fields a COD or a COC carries for one component.
struct Coding {
    bool mPrecincts = false;
    uint8_t mLevels = 5;
    uint8_t mBlockW = 4, mBlockH = 4; // exponents less 2
    uint8_t mBlockStyle = 0;
    uint8_t mTransform = 0;
    Bytes mPrecinctSizes; // one byte a resolution: width exponent low, height exponent high

    static Coding Read(FuzzedDataProvider& in) {
        Coding c;
        c.mPrecincts = in.ConsumeBool();
        c.mLevels = in.ConsumeIntegralInRange<uint8_t>(0, 33);
        // 64 x 64 unless chosen otherwise.
        c.mBlockW = uint8_t((in.ConsumeIntegralInRange<int>(0, 8) + 4) % 9);
        c.mBlockH = uint8_t(std::min((in.ConsumeIntegralInRange<int>(0, 8) + 4) % 9, 8 - c.mBlockW));
        // High-throughput code-blocks are refused before decoding, so one style in 32 asks for them: enough to keep
        // the refusal tried, few enough that the rest of the decoder is.
        const uint8_t style = in.ConsumeIntegralInRange<uint8_t>(0, 0x7F);
        c.mBlockStyle = uint8_t((style & 0x3F) | (style >= 0x7C ? 0x40 : 0));
        c.mTransform = in.ConsumeIntegralInRange<uint8_t>(0, 1);
        if (c.mPrecincts) {
            // Exponent 0 stands only at the lowest resolution; one pair may hold for every resolution.
            const bool same = in.ConsumeBool();
            uint8_t pw = in.ConsumeIntegralInRange<uint8_t>(0, 15), ph = in.ConsumeIntegralInRange<uint8_t>(0, 15);
            for (int r = 0; r <= c.mLevels; ++r) {
                if (!same && r > 0) {
                    pw = in.ConsumeIntegralInRange<uint8_t>(1, 15);
                    ph = in.ConsumeIntegralInRange<uint8_t>(1, 15);
                }
                const uint8_t low = r == 0 ? 0 : 1;
                c.mPrecinctSizes.push_back(uint8_t(std::max(pw, low) | std::max(ph, low) << 4));
            }
        }
        return c;
    }
    void Write(Bytes& out) const {
        Put(out, mLevels, 1);
        Put(out, mBlockW, 1);
        Put(out, mBlockH, 1);
        Put(out, mBlockStyle, 1);
        Put(out, mTransform, 1);
        Append(out, mPrecinctSizes);
    }
};

// A QCD's or QCC's body after the component index.
Bytes Quantisation(FuzzedDataProvider& in, int levels) {
    Bytes out;
    const uint8_t style = in.ConsumeIntegralInRange<uint8_t>(0, 2);
    Put(out, style | (in.ConsumeIntegralInRange<int>(0, 7) + 2) % 8 << 5, 1);
    int bands = style == 1 ? 1 : 3 * levels + 1;
    // Now and then fewer bands than the levels need.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 15) bands = in.ConsumeIntegralInRange<int>(0, bands);
    // One exponent for every band, or a chosen one for each.
    const bool each = in.ConsumeBool();
    uint16_t value = in.ConsumeIntegral<uint16_t>();
    for (int b = 0; b < bands; ++b) {
        if (each) value = in.ConsumeIntegral<uint16_t>();
        if (style == 0)
            Put(out, value & 0xF8, 1);
        else
            Put(out, value, 2);
    }
    return out;
}

struct Picture {
    uint32_t mWidth = 0, mHeight = 0, mX0 = 0, mY0 = 0;
    uint32_t mTileW = 0, mTileH = 0, mTileX0 = 0, mTileY0 = 0;
    std::vector<Component> mComponents;

    uint64_t TilesAcross() const { return (uint64_t(mX0) + mWidth - mTileX0 + mTileW - 1) / mTileW; }
    uint64_t TilesDown() const { return (uint64_t(mY0) + mHeight - mTileY0 + mTileH - 1) / mTileH; }
    int IndexBytes() const { return mComponents.size() >= 257 ? 2 : 1; }
};

uint32_t Offset(FuzzedDataProvider& in, uint32_t room) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return 0;
    case 1:
        return in.ConsumeIntegralInRange<uint32_t>(0, std::min<uint32_t>(room, 255));
    case 2:
        return in.ConsumeIntegralInRange<uint32_t>(0, std::min<uint32_t>(room, 1 << 16));
    default:
        return in.ConsumeIntegralInRange<uint32_t>(0, room);
    }
}

// One side of the tiling: the tile's size and origin, which must hold the picture's first sample.
void Tiling(FuzzedDataProvider& in, uint32_t origin, uint32_t side, uint32_t& tile, uint32_t& tileOrigin) {
    const uint32_t end = origin + side;
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        tile = end;
        break; // one tile across
    case 1:
        tile = uint32_t(1) << in.ConsumeIntegralInRange<int>(0, 10);
        break;
    default:
        tile = in.ConsumeIntegralInRange<uint32_t>(1, end);
        break;
    }
    tile = std::clamp<uint32_t>(tile, 1, end);
    const uint32_t lowest = origin >= tile ? origin - tile + 1 : 0;
    tileOrigin = in.ConsumeBool() ? origin : in.ConsumeIntegralInRange<uint32_t>(lowest, origin);
}

// A picture side up to `most`, as often between 1 and 2 as between 512 and 1024: a run's cost grows with the
// picture's area, and most of what a stream can do to the decoder it does at every size.
uint32_t Side(FuzzedDataProvider& in, uint32_t most) {
    const int bits = in.ConsumeIntegralInRange<int>(0, 10);
    const uint32_t side = bits == 0 ? 1 : in.ConsumeIntegralInRange<uint32_t>((1u << (bits - 1)) + 1, 1u << bits);
    return std::min(side, most);
}

Picture ReadPicture(FuzzedDataProvider& in) {
    Picture p;
    // Three components most often, then one, four, two; now and then many.
    static const int kCounts[8] = {3, 3, 3, 1, 1, 4, 2, 0};
    int count = kCounts[in.ConsumeIntegralInRange<int>(0, 7)];
    if (count == 0) count = in.ConsumeIntegralInRange<int>(5, 300);
    p.mWidth = Side(in, kMaxSide);
    // Many components share the area a few would have.
    const uint32_t maxHeight =
        count <= 4 ? kMaxSide : std::max<uint32_t>(1, 4 * kMaxSide * kMaxSide / count / p.mWidth);
    p.mHeight = Side(in, std::min(kMaxSide, maxHeight));
    // The library keeps coordinates within 31 bits.
    p.mX0 = Offset(in, 0x7FFFFFFFu - p.mWidth);
    p.mY0 = Offset(in, 0x7FFFFFFFu - p.mHeight);
    Tiling(in, p.mX0, p.mWidth, p.mTileW, p.mTileX0);
    Tiling(in, p.mY0, p.mHeight, p.mTileH, p.mTileY0);
    // The tile index is 16 bits.
    while (p.TilesAcross() * p.TilesDown() > 65535) {
        p.mTileW = std::min(p.mTileW * 2, p.mX0 + p.mWidth);
        p.mTileH = std::min(p.mTileH * 2, p.mY0 + p.mHeight);
        p.mTileX0 = p.mX0;
        p.mTileY0 = p.mY0;
    }
    const bool same = in.ConsumeBool();
    Component c;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || !same) {
            const int depthKind = in.ConsumeIntegralInRange<int>(0, 3);
            c.mDepth = depthKind == 3 ? in.ConsumeIntegralInRange<uint8_t>(1, 38) : depthKind == 2 ? 16 : 8;
            c.mSigned = in.ConsumeIntegralInRange<int>(0, 3) == 3;
            const bool sampled = in.ConsumeIntegralInRange<int>(0, 3) == 3;
            c.mDx = sampled ? in.ConsumeIntegralInRange<uint8_t>(1, 255) : 1;
            c.mDy = sampled ? in.ConsumeIntegralInRange<uint8_t>(1, 255) : 1;
        }
        p.mComponents.push_back(c);
    }
    return p;
}

Bytes Siz(const Picture& p) {
    Bytes body;
    Put(body, 0, 2);
    for (uint32_t v : {p.mX0 + p.mWidth, p.mY0 + p.mHeight, p.mX0, p.mY0, p.mTileW, p.mTileH, p.mTileX0, p.mTileY0})
        Put(body, v, 4);
    Put(body, p.mComponents.size(), 2);
    for (const Component& c : p.mComponents) {
        Put(body, (c.mSigned ? 0x80 : 0) | (c.mDepth - 1), 1);
        Put(body, c.mDx, 1);
        Put(body, c.mDy, 1);
    }
    return Segment(0xFF51, body);
}

// The coding markers of a main header or of a tile's first tile-part: COD, COCs, QCD, QCCs, RGNs and a POC.
Bytes CodingMarkers(FuzzedDataProvider& in, const Picture& p) {
    Bytes out;
    const size_t components = p.mComponents.size();
    const int index = p.IndexBytes();
    const auto component = [&] { return in.ConsumeIntegralInRange<uint32_t>(0, uint32_t(components - 1)); };
    const Coding coding = Coding::Read(in);
    {
        Bytes body;
        Put(body, (coding.mPrecincts ? 1 : 0) | in.ConsumeIntegralInRange<uint8_t>(0, 3) << 1, 1);
        Put(body, in.ConsumeIntegralInRange<uint8_t>(0, 4), 1);
        const int layerKind = in.ConsumeIntegralInRange<int>(0, 3);
        Put(body, layerKind == 0 ? 1 : layerKind == 1 ? 65535 : in.ConsumeIntegralInRange<uint16_t>(1, 65535), 2);
        Put(body, components >= 3 ? in.ConsumeIntegralInRange<uint8_t>(0, 1) : 0, 1);
        coding.Write(body);
        Append(out, Segment(0xFF52, body));
    }
    const int cocs = in.ConsumeIntegralInRange<int>(0, 3);
    std::vector<int> levels(components, coding.mLevels);
    for (int i = 0; i < cocs; ++i) {
        const uint32_t c = component();
        const Coding own = Coding::Read(in);
        levels[c] = own.mLevels;
        Bytes body;
        Put(body, c, index);
        Put(body, own.mPrecincts ? 1 : 0, 1);
        own.Write(body);
        Append(out, Segment(0xFF53, body));
    }
    Append(out, Segment(0xFF5C, Quantisation(in, coding.mLevels)));
    const int qccs = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < qccs; ++i) {
        const uint32_t c = component();
        Bytes body;
        Put(body, c, index);
        Append(body, Quantisation(in, levels[c]));
        Append(out, Segment(0xFF5D, body));
    }
    const int rgns = in.ConsumeIntegralInRange<int>(0, 2);
    for (int i = 0; i < rgns; ++i) {
        Bytes body;
        Put(body, component(), index);
        Put(body, 0, 1);
        Put(body, in.ConsumeIntegral<uint8_t>(), 1);
        Append(out, Segment(0xFF5E, body));
    }
    // The library takes 32 progressions at most.
    const int progressions = in.ConsumeIntegralInRange<int>(0, 3) == 3 ? in.ConsumeIntegralInRange<int>(1, 33) : 0;
    if (progressions > 0) {
        Bytes body;
        for (int i = 0; i < progressions; ++i) {
            Put(body, in.ConsumeIntegralInRange<uint8_t>(0, 33), 1);
            Put(body, in.ConsumeIntegralInRange<uint32_t>(0, uint32_t(components)), index);
            Put(body, in.ConsumeBool() ? 65535 : in.ConsumeIntegralInRange<uint16_t>(0, 65535), 2);
            Put(body, in.ConsumeIntegralInRange<uint8_t>(0, 34), 1);
            Put(body, in.ConsumeIntegralInRange<uint32_t>(0, uint32_t(std::min<size_t>(components + 1, 0xFFFF))),
                index);
            Put(body, in.ConsumeIntegralInRange<uint8_t>(0, 4), 1);
        }
        Append(out, Segment(0xFF5F, body));
    }
    return out;
}

// Packed packet headers split over markers of at most a segment's length, each led by its index (Zppm, Zppt).
void PackedHeaders(Bytes& out, uint16_t marker, const Bytes& data, int& index) {
    size_t at = 0;
    do {
        const size_t take = std::min<size_t>(data.size() - at, 65000);
        Bytes body;
        Put(body, uint8_t(index++), 1);
        body.insert(body.end(), data.begin() + long(at), data.begin() + long(at + take));
        Append(out, Segment(marker, body));
        at += take;
    } while (at < data.size());
}

Bytes Codestream(FuzzedDataProvider& in, Picture& p) {
    p = ReadPicture(in);
    Bytes main = Siz(p);
    Append(main, CodingMarkers(in, p));
    const uint32_t tiles = uint32_t(p.TilesAcross() * p.TilesDown());
    // Packed headers: none, all in the main header (PPM), or in each tile-part's (PPT).
    const int packed = in.ConsumeIntegralInRange<int>(0, 2);
    const bool tlm = in.ConsumeBool(), plt = in.ConsumeIntegralInRange<int>(0, 3) == 3;
    const uint32_t written = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, tiles) : tiles;
    uint32_t parts = in.ConsumeBool() ? 1 : in.ConsumeIntegralInRange<uint32_t>(1, 255);
    while (parts > 1 && uint64_t(parts) * written > kMaxTileParts) parts /= 2;
    const bool partsKnown = in.ConsumeBool();
    const uint32_t ownCoding = in.ConsumeIntegralInRange<uint32_t>(0, 2);
    const Runs headerRuns = Runs::Read(in, 1 << 14), bodyRuns = Runs::Read(in, 1 << 14);
    Bytes pltBody;
    if (plt) {
        pltBody.push_back(0);
        const int entries = in.ConsumeIntegralInRange<int>(1, 64);
        const uint32_t length = in.ConsumeIntegralInRange<uint32_t>(1, 1 << 20);
        for (int i = 0; i < entries; ++i) {
            for (int shift = 28; shift > 0; shift -= 7)
                if (length >> shift) pltBody.push_back(uint8_t(0x80 | ((length >> shift) & 0x7F)));
            pltBody.push_back(uint8_t(length & 0x7F));
        }
    }
    const size_t budget = kMaxStreamBytes / std::max<size_t>(1, size_t(written) * parts);
    const Bytes headers = headerRuns.Write(budget / 2), body = bodyRuns.Write(budget / 2);

    Bytes ppm;
    int ppmIndex = 0;
    Bytes tileParts;
    std::vector<std::pair<uint16_t, uint32_t>> index; // tile and length of each tile-part
    const bool reversed = in.ConsumeBool();
    for (uint32_t t = 0; t < written; ++t) {
        const uint32_t tile = reversed ? written - 1 - t : t;
        for (uint32_t part = 0; part < parts; ++part) {
            Bytes header;
            if (part == 0 && t < ownCoding) Append(header, CodingMarkers(in, p));
            int pptIndex = 0;
            if (packed == 1) {
                Put(ppm, headers.size(), 4);
                Append(ppm, headers);
            } else if (packed == 2) {
                PackedHeaders(header, 0xFF61, headers, pptIndex);
            }
            if (plt) Append(header, Segment(0xFF58, pltBody));
            Bytes sot;
            Put(sot, tile, 2);
            Put(sot, 12 + header.size() + 2 + body.size(), 4);
            Put(sot, part, 1);
            Put(sot, partsKnown ? parts : 0, 1);
            Append(tileParts, Segment(0xFF90, sot));
            Append(tileParts, header);
            Put(tileParts, 0xFF93, 2);
            Append(tileParts, body);
            index.emplace_back(uint16_t(tile), uint32_t(12 + header.size() + 2 + body.size()));
        }
    }
    if (packed == 1) {
        if (ppm.empty()) Put(ppm, 0, 4);
        PackedHeaders(main, 0xFF60, ppm, ppmIndex);
    }
    if (tlm && !index.empty()) {
        // Tile indices of two bytes and lengths of four, some 6000 tile-parts a marker.
        int z = 0;
        for (size_t at = 0; at < index.size(); at += 6000) {
            Bytes body;
            Put(body, uint8_t(z++), 1);
            Put(body, 0x60, 1);
            for (size_t i = at; i < std::min(index.size(), at + 6000); ++i) {
                Put(body, index[i].first, 2);
                Put(body, index[i].second, 4);
            }
            Append(main, Segment(0xFF55, body));
        }
    }
    Bytes out;
    Put(out, 0xFF4F, 2);
    Append(out, main);
    Append(out, tileParts);
    Put(out, 0xFFD9, 2);
    return out;
}

Bytes Box(const char* type, const Bytes& body) {
    Bytes out;
    Put(out, body.size() + 8, 4);
    out.insert(out.end(), type, type + 4);
    Append(out, body);
    return out;
}

Bytes Jp2(FuzzedDataProvider& in, const Picture& p, const Bytes& codestream) {
    const size_t components = p.mComponents.size();
    Bytes ihdr;
    Put(ihdr, p.mHeight, 4);
    Put(ihdr, p.mWidth, 4);
    Put(ihdr, components, 2);
    const bool sameDepth = std::all_of(p.mComponents.begin(), p.mComponents.end(), [&](const Component& c) {
        return c.mDepth == p.mComponents[0].mDepth && c.mSigned == p.mComponents[0].mSigned;
    });
    const Component& first = p.mComponents[0];
    Put(ihdr, sameDepth ? (first.mSigned ? 0x80 : 0) | (first.mDepth - 1) : 0xFF, 1);
    ihdr.insert(ihdr.end(), {7, 0, 0});
    Bytes header = Box("ihdr", ihdr);
    if (!sameDepth) {
        Bytes bpcc;
        for (const Component& c : p.mComponents) bpcc.push_back(uint8_t((c.mSigned ? 0x80 : 0) | (c.mDepth - 1)));
        Append(header, Box("bpcc", bpcc));
    }
    // sRGB, grey or sYCC: the one the components suggest, or any.
    static const uint8_t kSpaces[4] = {16, 16, 17, 18};
    int space = in.ConsumeIntegralInRange<int>(0, 3);
    if (space == 0) space = components < 3 ? 2 : 1;
    Append(header, Box("colr", {1, 0, 0, 0, 0, 0, kSpaces[space]}));
    if (in.ConsumeBool()) {
        // A palette of some columns, each mapped from a component; a component may also stand for itself.
        const uint16_t entries = in.ConsumeIntegralInRange<uint16_t>(1, 1024);
        const uint8_t columns = in.ConsumeIntegralInRange<uint8_t>(1, 4);
        Bytes pclr;
        Put(pclr, entries, 2);
        Put(pclr, columns, 1);
        int entryBytes = 0;
        for (int j = 0; j < columns; ++j) {
            const uint8_t depth = in.ConsumeIntegralInRange<uint8_t>(1, 38);
            pclr.push_back(uint8_t((in.ConsumeBool() ? 0x80 : 0) | (depth - 1)));
            entryBytes += (depth + 7) / 8;
        }
        const uint8_t fill = in.ConsumeIntegral<uint8_t>();
        pclr.insert(pclr.end(), size_t(entries) * size_t(entryBytes), fill);
        Bytes cmap;
        for (int j = 0; j < columns; ++j) {
            Put(cmap, in.ConsumeIntegralInRange<uint16_t>(0, uint16_t(components - 1)), 2);
            cmap.insert(cmap.end(), {1, uint8_t(j)});
        }
        if (in.ConsumeBool()) {
            Put(cmap, in.ConsumeIntegralInRange<uint16_t>(0, uint16_t(components - 1)), 2);
            cmap.insert(cmap.end(), {0, 0});
        }
        Append(header, Box("pclr", pclr));
        Append(header, Box("cmap", cmap));
    }
    if (in.ConsumeBool()) {
        // Channel definitions: each channel a colour, opacity or unspecified, for the picture or one colour.
        const uint16_t count = in.ConsumeIntegralInRange<uint16_t>(1, 5);
        Bytes cdef;
        Put(cdef, count, 2);
        for (uint16_t i = 0; i < count; ++i) {
            Put(cdef, in.ConsumeIntegralInRange<uint16_t>(0, 5), 2);
            Put(cdef, in.ConsumeIntegralInRange<uint16_t>(0, 2), 2);
            Put(cdef, in.ConsumeIntegralInRange<uint16_t>(0, 4), 2);
        }
        Append(header, Box("cdef", cdef));
    }
    Bytes out = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    Append(out, Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}));
    Append(out, Box("jp2h", header));
    Append(out, Box("jp2c", codestream));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = Vell::ImageLib::LoadJpeg2000Codec();
    (void)loaded;
    FuzzedDataProvider in(data, size);
    const bool wrapped = in.ConsumeBool();
    Picture picture;
    Bytes file = Codestream(in, picture);
    if (wrapped) file = Jp2(in, picture, file);
    return FuzzImage::Run(file.data(), file.size(), Vell::ImageLib::GetJPEG2000Image);
}
