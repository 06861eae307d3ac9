#pragma once
// Image files made by the tests themselves: PNG and JPEG through libpng and libjpeg, hand-assembled TGA and GIF
// files, and JPEG 2000 through OpenJPEG's encoder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Fixtures {

// A scratch folder per test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
// The bytes a gzip file holds, for committed files that are large but repetitive.
std::vector<uint8_t> ReadGzipped(const std::string& path);

// Pixels 0xAARRGGBB of a w x h test pattern with varied colours and alpha.
std::vector<uint32_t> Pattern(int w, int h, bool withAlpha = true);

struct PngSpec {
    int colorType;          // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk (palette: entry 1 half transparent)
};
// Samples are taken from the pattern (grey from its green channel, palette from a 4-entry table indexed by x & 3).
void WritePng(const std::string& path, int w, int h, const PngSpec& spec);
// What the reader should return for that file.
std::vector<uint32_t> ExpectedPng(int w, int h, const PngSpec& spec);

enum class JpegKind { Grey, Rgb, Cmyk, Ycck };
// A flat colour (0xRRGGBB) in the given colour space; CMYK written as Adobe does (inverted inks).
void WriteJpeg(const std::string& path, int w, int h, JpegKind kind, uint32_t rgb);
// A w x h JPEG of the pattern.
void WriteJpegPattern(const std::string& path, int w, int h, int quality = 95, bool progressive = false);
// A 1-bit grey PNG of zeros: a large image in a small file.
void WriteBlankPng(const std::string& path, int w, int h);
// A PNG chunk: its length, type, data and checksum.
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data);
// Copies of a file whose header claims another size (the PNG's IHDR checksum made to match).
std::vector<uint8_t> PngWithSize(std::vector<uint8_t> png, uint32_t w, uint32_t h);
std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> jpeg, uint16_t w, uint16_t h);
// A JPEG 2000 code stream or file whose main header claims another image and tile size (offsets zero).
std::vector<uint8_t> Jpeg2000WithSize(std::vector<uint8_t> j2k, uint32_t w, uint32_t h, uint32_t tileW, uint32_t tileH);
// The same with another layer count in the main header's coding style.
std::vector<uint8_t> Jpeg2000WithLayers(std::vector<uint8_t> j2k, uint16_t layers);
// The same with every component sampled every dx-th column and dy-th row.
std::vector<uint8_t> Jpeg2000WithSampling(std::vector<uint8_t> j2k, uint8_t dx, uint8_t dy);

std::vector<uint8_t> Tga(int w, int h, const std::vector<uint32_t>& pixels, int idLength = 0, int depth = 32,
                         int descriptor = 0x28, int imageType = 2);

// GIF with an LZW encoder of its own; indices are the pixels in stream order.
struct GifSpec {
    int width = 0, height = 0;
    std::vector<uint32_t> globalTable;  // 0xRRGGBB; empty = no global table
    std::vector<uint32_t> localTable;   // empty = no local table
    int transparent = -1;
    bool interlaced = false;
    int minCodeSize = 8;
    bool clearWhenFull = true;
    std::vector<uint8_t> indices;
};
std::vector<uint8_t> Gif(const GifSpec& spec);
// The LZW code stream (without sub-block framing) for the indices.
std::vector<uint8_t> GifLzw(const std::vector<uint8_t>& indices, int minCodeSize, bool clearWhenFull);
// Wraps a code stream (already packed bytes) into a GIF with the given header values.
std::vector<uint8_t> GifWithData(const GifSpec& spec, const std::vector<uint8_t>& codeBytes);

// How the encoder codes a JPEG 2000 fixture beyond its defaults.
struct Jpeg2000Coding {
    bool solid = false;     // one colour instead of the pattern: every packet but a few is empty
    int resolutions = 3;    // small images cannot take the default six levels
    int layers = 1;
    int precinct = 0;       // the precincts' side at every resolution; 0: one precinct a resolution
    int tile = 0;           // the tiles' side; 0: one tile
    bool progressionChange = false;  // a POC marker: resolutions 0-1 in one order, the rest in another
    int precision = 8;               // the pattern's bytes scaled to this many bits
    bool isSigned = false;           // centred on zero
    int mct = -1;                    // the multiple component transform; -1: on for three components or more
    int chromaStep = 1;              // components 1 and 2 sampled every this many columns and rows
    int lumaStep = 1;                // the other components sampled every this many columns and rows
    int origin = 0;     // the image area and its components start this far right and down of the grid's origin
    bool sycc = false;  // a JP2 file says its components are sYCC
    bool alpha = false; // the last component is alpha (a JP2 file says so in a channel definition)
    int order = 0;          // the progression order, LRCP to CPRL
};
// Lossless JPEG 2000 of the pattern's RGB (or grey from green); jp2 selects the file format over the code stream.
void WriteJpeg2000(const std::string& path, int w, int h, bool jp2, int components, const Jpeg2000Coding& coding = {});

// Hand-made JPEG 2000 code streams, marker segment by marker segment, every packet empty: the decoder books for
// what the headers declare, whatever data follows.
struct J2kStyle {
    int levels = 5;
    int layers = 1;
    int precinct = -1;  // the precincts' exponent at every resolution; -1: none given (2^15)
    int block = 6;      // the code-blocks' exponent
    int blockHeight = -1;  // the code-blocks' height exponent; -1: as wide as high
    int order = 0;         // the progression order (a COD's), LRCP to CPRL
    int blockStyle = 0;    // the code-block style's bits
};
std::vector<uint8_t> J2kSegment(uint16_t marker, const std::vector<uint8_t>& body);
// SIZ for w x h in tiles of tileW x tileH, `components` 8-bit components sampled every `step` column and row.
std::vector<uint8_t> J2kSize(uint32_t w, uint32_t h, uint32_t tileW, uint32_t tileH, int components = 1, int step = 1);
std::vector<uint8_t> J2kCod(const J2kStyle& style);
std::vector<uint8_t> J2kCoc(int component, const J2kStyle& style);
// QCD without quantisation for the given levels.
std::vector<uint8_t> J2kQcd(int levels);
// A POC marker with one progression over every layer, resolution and component, in each order.
std::vector<uint8_t> J2kPoc();
// A w x w picture, no levels, of two full-size components, one in precincts a sample wide and one in precincts a
// sample high (code-blocks to match), and `tiny` components sampled every 255th column and row, in tiles of `tile`
// (0: one tile) and in `order`. With `progressions`, a POC of that many progressions over everything in that order,
// in the main header or in the first tile-part's. A zero byte for every packet, all in the first tile-part.
struct J2kSlivers {
    uint32_t side = 256;
    int tiny = 20;
    int order = 3;
    int progressions = 0;
    bool inTilePart = false;
    uint32_t tile = 0;
};
std::vector<uint8_t> J2kSliverStream(const J2kSlivers& spec);
// A PPM marker holding one tile-part's packet headers: `bytes` empty ones.
std::vector<uint8_t> J2kPpm(uint32_t bytes);
// A PPT marker holding its tile-part's packet headers: `bytes` of `fill`.
std::vector<uint8_t> J2kPpt(uint32_t bytes, uint8_t fill);
std::vector<uint8_t> J2kComment(size_t bytes);
// A tile-part: SOT, its header's segments, SOD and `dataBytes` zero bytes (each an empty packet), or as many packets of
// the one byte `fill` and the rest zero.
std::vector<uint8_t> J2kTilePart(int tile, const std::vector<uint8_t>& header, size_t dataBytes, size_t packets = 0,
                                 uint8_t fill = 0);
// The header of a first-layer packet over one precinct of `wide` x `high` code-blocks that includes every one of them,
// each with one pass and no data, its tree of missing bit-planes giving every code-block `planes` (at most 999). At
// 999 only the root's value is told, in 999 bits, and every other code-block costs some six bits.
std::vector<uint8_t> J2kPlanesHeader(uint32_t wide, uint32_t high, int planes);
// The headers of `layers` packets over one precinct of one code-block in a style where every pass ends a segment: each
// gives the block 164 passes of no bytes, some 64 bytes a packet.
std::vector<uint8_t> J2kPassesHeaders(int layers);
// SOC, the main header's segments, the tile-parts and EOC.
std::vector<uint8_t> J2kCodestream(const std::vector<std::vector<uint8_t>>& mainHeader,
                                   const std::vector<std::vector<uint8_t>>& tileParts);
// A JP2 file around a grey code stream of w x h; with palette channels, its header holds a palette box of two
// entries and a component map naming them.
std::vector<uint8_t> Jp2Around(const std::vector<uint8_t>& codestream, uint32_t w, uint32_t h, int paletteChannels = 0);

} // namespace Fixtures
