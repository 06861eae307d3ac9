// PNG through libpng: read through the archive-aware file layer, every format transformed to 8-bit RGBA rows,
// which are swapped to 0xAARRGGBB words (BGRA bytes on this little-endian machine).
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include "engine/platform/FileSystem.h"
#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

static_assert(std::endian::native == std::endian::little, "BGRA bytes are 0xAARRGGBB words");

namespace Vell::ImageLib {

namespace {

constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr png_uint_32 kMaxSide = 65535;
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(4) << 20;

// libpng reports through these; the jump goes back to the reader or writer that set it up, which cleans up.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// The file as libpng reads it, front to back. Every chunk header passes through the read callback before libpng
// acts on it, and the callback knows how much of the file is left: a chunk that declares more than that (its data
// and its checksum) is refused there, before libpng allocates and clears a buffer of the declared size for it.
struct PngSource {
    PakFile* mFile;
    uint64_t mSize;            // the file's bytes from where libpng starts reading
    uint64_t mRead = 0;
    uint64_t mNextChunk = 8;   // where the next chunk's length field starts: the signature comes first
    uint8_t mLength[4] = {};   // that length field, gathered however the reads split it
};

// A chunk's length field and type before its data, and its checksum after it.
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kChunkCrcBytes = 4;

void ReadFromPak(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->mSize - source->mRead || PakRead(data, 1, length, source->mFile) != length)
        png_error(png, "Read Error");
    const uint64_t start = source->mRead;
    const uint64_t end = start + length;
    source->mRead = end;
    for (;;) {
        const uint64_t field = source->mNextChunk;
        for (uint64_t at = std::max(start, field); at < std::min(end, field + 4); ++at)
            source->mLength[at - field] = data[at - start];
        if (end < field + 4) return;
        const uint64_t declared = uint64_t(source->mLength[0]) << 24 | uint64_t(source->mLength[1]) << 16 |
                                  uint64_t(source->mLength[2]) << 8 | source->mLength[3];
        source->mNextChunk = field + kChunkHeaderBytes + declared + kChunkCrcBytes;
        if (source->mNextChunk > source->mSize) png_error(png, "chunk runs past the end of the file");
    }
}

// RGBA bytes (0xAABBGGRR words) to 0xAARRGGBB in place, while the row is still in cache. libpng's own red-blue swap
// goes a byte at a time; this form vectorises.
void RgbaToArgb(uint32_t* row, size_t count) {
    for (size_t x = 0; x < count; ++x) {
        const uint32_t p = row[x];
        row[x] = (p & 0xFF00FF00) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
    }
}

// Everything that libpng can longjmp out of lives here; the caller owns the structures and the image, so nothing
// with a destructor is skipped by the jump.
bool DecodePng(png_structp png, png_infop info, Image* image, uint64_t fileSize) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The stored rows (a filter byte each) come out of deflate, which cannot expand data by more than about
    // 1032 to 1: a header declaring more than the file could ever hold is refused before anything is allocated.
    const uint64_t storedRow = (uint64_t(width) * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8;
    if ((storedRow + 1) * height > (fileSize + 1) * kMaxDeflateRatio) return false;

    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    // 16-bit channels would otherwise arrive as 8-byte pixels, and interlaced files as scrambled rows.
    png_set_strip_16(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;
    // Every row is written by the last pass, or the image is dropped.
    if (!image->Allocate(int(width), int(height), false)) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            uint32_t* row = image->GetBits() + size_t(y) * width;
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            // A row is whole once the last pass has read it: earlier passes read their pixels back.
            if (pass == passes - 1) RgbaToArgb(row, width);
        }
    png_read_end(png, nullptr);
    return true;
}

bool EncodePng(png_structp png, png_infop info, FILE* file, const Image* image) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_color_8 bits{8, 8, 8, 8, 8};
    png_set_sBIT(png, info, &bits);
    png_set_bgr(png);
    png_set_IHDR(png, info, png_uint_32(image->mWidth), png_uint_32(image->mHeight), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->mHeight; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(image->GetBits() + size_t(y) * size_t(image->mWidth)));
    png_write_end(png, info);
    return true;
}

} // namespace

ImagePtr GetPNGImage(const std::string& path) {
    PakFilePtr file = OpenImageFile(path);
    if (!file) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    const uint64_t fileSize = RemainingBytes(file.get());
    PngSource source{file.get(), fileSize};
    png_set_read_fn(png, &source, ReadFromPak);
    // libpng's own limits: no side longer than the other formats can even state, and no ancillary chunk
    // (compressed text, colour profile) that inflates past a few megabytes. libpng allocates a stored chunk at its
    // declared length before any such limit applies; the read callback has refused one longer than the file by then.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
#if defined(PNG_IGNORE_ADLER32)
    // Every chunk's CRC is checked, and it covers the compressed pixels: damage is found without zlib summing all
    // of the decompressed bytes a second time.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    auto image = std::make_unique<Image>();
    const bool ok = DecodePng(png, info, image.get(), fileSize);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok ? std::move(image) : nullptr;
}

bool WritePNGImage(const std::string& path, const Image& image) {
    FILE* file = FileSystem::OpenFile(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = info && image.GetBits() && EncodePng(png, info, file, &image);
    png_destroy_write_struct(&png, &info);
    // A failed write leaves the partial file; fclose still has to succeed for the data to count as written.
    return std::fclose(file) == 0 && ok;
}

} // namespace Vell::ImageLib
