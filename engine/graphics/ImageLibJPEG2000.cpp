// JPEG 2000 code streams (.j2k) and files (.jp2), decoded by the platform's decoder from the archive-aware file.
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include "engine/platform/Jpeg2000Decoder.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace Vell::ImageLib {

namespace {

std::atomic<bool> gJpeg2000Loaded{false};

class PakJpeg2000Source final : public Platform::Jpeg2000Source {
public:
    explicit PakJpeg2000Source(PakFile* file) : mFile(file) {}
    size_t Read(void* buffer, size_t size) override { return PakRead(buffer, 1, size, mFile); }
    bool Seek(uint64_t position) override {
        return position <= 0x7FFFFFFF && PakSeek(mFile, long(position), SEEK_SET) == 0;
    }
    uint64_t Size() override {
        const long here = PakTell(mFile);
        if (PakSeek(mFile, 0, SEEK_END) != 0) return 0;
        const long size = PakTell(mFile);
        PakSeek(mFile, here, SEEK_SET);
        return size < 0 ? 0 : uint64_t(size);
    }

private:
    PakFile* mFile;
};

// What the main header of the code stream declares, and what the file holds to back it.
struct Jpeg2000Header {
    uint64_t mPixels = 0;
    uint64_t mTiles = 0;
    uint64_t mSamples = 0;  // summed over the components, each at its own sampling
    uint64_t mLayers = 0;
};

// The smallest tile-part: its SOT marker segment (12 bytes) and the SOD marker (2). Every tile has at least one.
constexpr uint64_t kMinTileBytes = 14;
// The decoder keeps a 32-bit word for every sample, in its tile and again in its image, whatever the file holds:
// a picture of up to this many samples is decoded from a file of any length, which bounds what a few bytes cost
// to some 40 MB.
constexpr uint64_t kFreeSamples = uint64_t(1) << 22;
// A larger picture must come with a byte for this many samples: as dense as the densest PNG (one-bit grey through
// deflate, some 8 x 1032 pixels a byte). Real pictures hold far more data than that; a flat colour over millions of
// pixels is the only one that does not.
constexpr uint64_t kSamplesPerByte = uint64_t(1) << 13;

constexpr uint64_t kManySamples = uint64_t(1) << 62;

bool ReadExactly(PakFile* file, uint8_t* out, size_t size) { return PakRead(out, 1, size, file) == size; }

uint32_t Be(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Where the code stream starts: at once in a .j2k, in the first "jp2c" box of a .jp2 (whose boxes are walked by
// their lengths, so nothing before the code stream is read).
bool FindCodestream(PakFile* file, uint64_t fileSize, uint64_t& start) {
    uint8_t head[12];
    if (!ReadExactly(file, head, 4)) return false;
    if (Be(head, 4) == 0xFF4FFF51) {
        start = 0;
        return true;
    }
    uint64_t at = 0;
    while (at + 8 <= fileSize) {
        if (PakSeek(file, long(at), SEEK_SET) != 0 || !ReadExactly(file, head, 8)) return false;
        uint64_t length = Be(head, 4);
        uint64_t headerBytes = 8;
        if (length == 1) {
            uint8_t large[8];
            if (!ReadExactly(file, large, 8)) return false;
            length = uint64_t(Be(large, 4)) << 32 | Be(large + 4, 4);
            headerBytes = 16;
        } else if (length == 0) {
            length = fileSize - at;
        }
        if (Be(head + 4, 4) == 0x6A703263) {  // "jp2c"
            start = at + headerBytes;
            return true;
        }
        if (length < headerBytes || length > fileSize - at) return false;
        at += length;
    }
    return false;
}

// The main header's SIZ marker segment, which follows the code stream's first marker.
bool ReadHeader(PakFile* file, uint64_t fileSize, Jpeg2000Header& header) {
    uint64_t start = 0;
    if (!FindCodestream(file, fileSize, start) || start > 0x7FFFFFFF) return false;
    uint8_t siz[42];
    if (PakSeek(file, long(start), SEEK_SET) != 0 || !ReadExactly(file, siz, sizeof siz)) return false;
    if (Be(siz, 4) != 0xFF4FFF51) return false;
    const uint64_t width = Be(siz + 8, 4), height = Be(siz + 12, 4);
    const uint64_t left = Be(siz + 16, 4), top = Be(siz + 20, 4);
    const uint64_t tileWidth = Be(siz + 24, 4), tileHeight = Be(siz + 28, 4);
    const uint64_t tileLeft = Be(siz + 32, 4), tileTop = Be(siz + 36, 4);
    const uint32_t components = Be(siz + 40, 2);
    if (width <= left || height <= top || tileWidth == 0 || tileHeight == 0 || tileLeft > left || tileTop > top ||
        tileLeft + tileWidth <= left || tileTop + tileHeight <= top || components == 0 ||
        Be(siz + 4, 2) != 38 + 3 * components)
        return false;
    header.mPixels = (width - left) * (height - top);
    header.mTiles = CeilDiv(width - tileLeft, tileWidth) * CeilDiv(height - tileTop, tileHeight);
    std::vector<uint8_t> sampling(size_t(components) * 3);
    if (!ReadExactly(file, sampling.data(), sampling.size())) return false;
    for (uint32_t c = 0; c < components; ++c) {
        const uint64_t dx = sampling[c * 3 + 1], dy = sampling[c * 3 + 2];
        if (dx == 0 || dy == 0) return false;
        const uint64_t samples = (CeilDiv(width, dx) - CeilDiv(left, dx)) * (CeilDiv(height, dy) - CeilDiv(top, dy));
        // Thousands of components of four billion samples each would overflow the sum; far less is refused.
        header.mSamples = std::min(header.mSamples + std::min(samples, kManySamples), kManySamples);
    }
    // The other marker segments of the main header, up to the first tile-part: the coding style gives the layers.
    for (;;) {
        uint8_t segment[9];
        if (!ReadExactly(file, segment, 4)) return false;
        const uint32_t marker = Be(segment, 2);
        uint32_t length = Be(segment + 2, 2);
        if (marker == 0xFF90) return true;
        if (length < 2) return false;
        if (marker == 0xFF52) {
            if (length < 7 || !ReadExactly(file, segment + 4, 5)) return false;
            header.mLayers = Be(segment + 6, 2);
            length -= 5;
        }
        if (PakSeek(file, long(length) - 2, SEEK_CUR) != 0) return false;
    }
}

// A header the file cannot back is refused before the decoder sizes anything from it: the decoder keeps books
// for every tile and a word for every sample before it finds the data missing.
bool HeaderFitsTheFile(PakFile* file) {
    const uint64_t fileSize = RemainingBytes(file);
    Jpeg2000Header header;
    if (!ReadHeader(file, fileSize, header) || PakSeek(file, 0, SEEK_SET) != 0) return false;
    // Every layer of a precinct is a packet of at least one byte. The picture comes out a word a pixel whatever its
    // components' sampling, so a component sampled sparsely over a wide picture costs the whole picture.
    const uint64_t words = std::max(header.mSamples, header.mPixels);
    return header.mPixels < gMaxImagePixels && header.mTiles <= fileSize / kMinTileBytes &&
           header.mLayers <= fileSize && (words <= kFreeSamples || words / kSamplesPerByte < fileSize);
}

} // namespace

bool LoadJpeg2000Codec() {
    gJpeg2000Loaded = true;
    return true;
}

void FreeJpeg2000Codec() { gJpeg2000Loaded = false; }

ImagePtr GetJPEG2000Image(const std::string& path) {
    if (!gJpeg2000Loaded) return nullptr;
    PakFilePtr file = OpenImageFile(path);
    if (!file || !HeaderFitsTheFile(file.get())) return nullptr;
    PakJpeg2000Source source(file.get());
    std::string error;
    // The decoder's error text is not shown anywhere: a failed image is simply not there.
    auto decoder = Platform::Jpeg2000Decoder::Open(source, error);
    if (!decoder) return nullptr;
    auto image = std::make_unique<Image>();
    // The decoder writes every pixel or the image is dropped, so nothing is zeroed first.
    if (!image->Allocate(decoder->GetWidth(), decoder->GetHeight(), false)) return nullptr;
    if (!decoder->Decode(image->GetBits(), image->mWidth)) return nullptr;
    return image;
}

} // namespace Vell::ImageLib
