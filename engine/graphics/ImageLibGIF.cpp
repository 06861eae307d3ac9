// GIF 87a/89a: the first image of the file, decoded with our own LZW decoder. Every table, stack and output write
// is bounded, so a hostile code stream can at worst leave pixels transparent.
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Vell::ImageLib {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;
// Indices beyond the colour table in use (or with no table at all) draw opaque black.
constexpr uint32_t kMissingColor = 0xFF000000;

using Palette = std::array<uint32_t, 256>;

// The whole file in memory, read with bounds checks.
class GifBytes {
public:
    explicit GifBytes(std::vector<uint8_t> data) : mData(std::move(data)) {}
    bool AtEnd() const { return mPos >= mData.size(); }
    bool Take(size_t count, const uint8_t*& out) {
        if (mData.size() - mPos < count) return false;
        out = mData.data() + mPos;
        mPos += count;
        return true;
    }
    int Byte() { return AtEnd() ? -1 : mData[mPos++]; }
    // Skips a chain of sub-blocks; false when the file ends inside it.
    bool SkipSubBlocks() {
        for (;;) {
            const int size = Byte();
            if (size < 0) return false;
            if (size == 0) return true;
            const uint8_t* unused;
            if (!Take(size_t(size), unused)) return false;
        }
    }
    // The image data: the concatenated payload of a sub-block chain, up to the end of the file.
    std::vector<uint8_t> SubBlockData() {
        std::vector<uint8_t> out;
        for (;;) {
            const int size = Byte();
            if (size <= 0) break;
            const size_t n = std::min(size_t(size), mData.size() - mPos);
            out.insert(out.end(), mData.begin() + long(mPos), mData.begin() + long(mPos + n));
            mPos += n;
        }
        return out;
    }

private:
    std::vector<uint8_t> mData;
    size_t mPos = 0;
};

std::vector<uint8_t> ReadWholeFile(PakFile* file) {
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    size_t got;
    while ((got = PakRead(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + got);
    return data;
}

bool ReadColorTable(GifBytes& in, int flags, Palette& palette) {
    palette.fill(kMissingColor);
    const int entries = 1 << ((flags & 7) + 1);
    const uint8_t* rgb;
    if (!in.Take(size_t(entries) * 3, rgb)) return false;
    for (int i = 0; i < entries; ++i, rgb += 3)
        palette[i] = 0xFF000000 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    return true;
}

// Row order of the four interlace passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

// Writes decoded indices into the image in row order and stops taking them once the image is full.
class PixelSink {
public:
    PixelSink(Image& image, const Palette& palette, bool interlaced)
        : mImage(image), mPalette(palette), mRows(RowOrder(image.mHeight, interlaced)) {}
    bool Full() const { return mRow >= mRows.size(); }
    // Pixels the data never reached are left transparent; only those are written here, not the whole image again.
    void ClearRest() {
        for (; mRow < mRows.size(); ++mRow, mX = 0) {
            uint32_t* line = mImage.GetBits() + size_t(mRows[mRow]) * size_t(mImage.mWidth);
            std::fill(line + mX, line + mImage.mWidth, 0u);
        }
    }
    void Put(uint8_t index) {
        if (Full()) return;
        mImage.GetBits()[size_t(mRows[mRow]) * size_t(mImage.mWidth) + size_t(mX)] = mPalette[index];
        if (++mX == mImage.mWidth) {
            mX = 0;
            ++mRow;
        }
    }

private:
    Image& mImage;
    const Palette& mPalette;
    std::vector<int> mRows;
    size_t mRow = 0;
    int mX = 0;
};

class CodeReader {
public:
    explicit CodeReader(const std::vector<uint8_t>& data) : mData(data) {}
    // Least significant bit first; -1 when the data runs out.
    int Read(int bits) {
        while (mCount < bits) {
            if (mPos >= mData.size()) return -1;
            mBuffer |= uint32_t(mData[mPos++]) << mCount;
            mCount += 8;
        }
        const int code = int(mBuffer & ((1u << bits) - 1));
        mBuffer >>= bits;
        mCount -= bits;
        return code;
    }

private:
    const std::vector<uint8_t>& mData;
    size_t mPos = 0;
    uint32_t mBuffer = 0;
    int mCount = 0;
};

void DecodeLZW(int minCodeSize, const std::vector<uint8_t>& data, PixelSink& sink) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<uint16_t> prefix(kMaxCodes);
    std::vector<uint8_t> suffix(kMaxCodes);
    std::vector<uint8_t> stack(kMaxCodes + 1);
    for (int i = 0; i < clear; ++i) suffix[i] = uint8_t(i);

    CodeReader reader(data);
    int width = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    uint8_t first = 0;
    while (!sink.Full()) {
        int code = reader.Read(width);
        if (code < 0 || code == end) return;
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > clear) return;
            first = uint8_t(code);
            sink.Put(first);
            previous = code;
            continue;
        }
        if (code > next) return;

        const int incoming = code;
        size_t depth = 0;
        if (code == next) {
            stack[depth++] = first;
            code = previous;
        }
        // Table entries always point at lower codes, so the chain ends within kMaxCodes steps.
        while (code > end && depth < kMaxCodes) {
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        first = uint8_t(code);
        stack[depth++] = first;
        if (next < kMaxCodes) {
            prefix[next] = uint16_t(previous);
            suffix[next] = first;
            ++next;
            if (next == (1 << width) && width < kMaxCodeBits) ++width;
        }
        while (depth > 0) sink.Put(stack[--depth]);
        previous = incoming;
    }
}

ImagePtr DecodeGif(GifBytes& in) {
    const uint8_t* header;
    if (!in.Take(13, header)) return nullptr;
    if (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0) return nullptr;
    Palette global;
    global.fill(kMissingColor);
    if ((header[10] & 0x80) && !ReadColorTable(in, header[10], global)) return nullptr;

    int transparent = -1;
    for (;;) {
        const int block = in.Byte();
        if (block < 0 || block == ';') return nullptr;
        if (block == ',') break;
        if (block != '!') continue;
        const int label = in.Byte();
        if (label == 0xF9) {
            const int size = in.Byte();
            const uint8_t* data;
            if (size < 0 || !in.Take(size_t(size), data)) return nullptr;
            if (size >= 4 && (data[0] & 1)) transparent = data[3];
            if (size == 0) continue;
        }
        if (label < 0 || !in.SkipSubBlocks()) return nullptr;
    }

    const uint8_t* descriptor;
    if (!in.Take(9, descriptor)) return nullptr;
    const int width = descriptor[4] | descriptor[5] << 8;
    const int height = descriptor[6] | descriptor[7] << 8;
    const int flags = descriptor[8];
    Palette palette = global;
    if ((flags & 0x80) && !ReadColorTable(in, flags, palette)) return nullptr;
    if (transparent >= 0) palette[size_t(transparent)] = 0;

    const int minCodeSize = in.Byte();
    if (minCodeSize > kMaxCodeBits - 1) return nullptr;
    const std::vector<uint8_t> data = minCodeSize < 0 ? std::vector<uint8_t>() : in.SubBlockData();
    // Every code takes at least one bit and gives at most a table chain of pixels, so a frame larger than its data
    // could ever fill is a forged header: refused before anything is allocated for it.
    if (uint64_t(width) * uint64_t(height) > uint64_t(data.size()) * 8 * (kMaxCodes + 1)) return nullptr;
    auto image = std::make_unique<Image>();
    if (!image->Allocate(width, height, false)) return nullptr;
    // Data that ends early leaves the rest of the image transparent.
    PixelSink sink(*image, palette, (flags & 0x40) != 0);
    DecodeLZW(minCodeSize, data, sink);
    sink.ClearRest();
    return image;
}

} // namespace

ImagePtr GetGIFImage(const std::string& path) {
    PakFilePtr file = OpenImageFile(path);
    if (!file) return nullptr;
    GifBytes in(ReadWholeFile(file.get()));
    file.reset();
    return DecodeGif(in);
}

} // namespace Vell::ImageLib
