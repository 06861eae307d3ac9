// JPEG through libjpeg: a source manager over the archive-aware file layer and an error exit that jumps back to
// the reader. Colour output is decoded straight into the pixel rows as BGRA; four-component (CMYK and YCCK) files
// are converted to RGB here, since libjpeg delivers them only as CMYK.
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include "engine/platform/FileSystem.h"
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <algorithm>
#include <climits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "BGRA byte rows are read as 0xAARRGGBB words");

namespace Vell::ImageLib {

namespace {

// Large enough that reading the file costs few system calls.
constexpr size_t kSourceBlock = 64 * 1024;
// Rows asked for at once: libjpeg hands out a whole row group per call when it may.
constexpr JDIMENSION kRowsPerRead = 16;
constexpr uint64_t kWorkBytesPerPixel = 8;

struct ErrorJump {
    jpeg_error_mgr mManager;
    jmp_buf mJump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorJump*>(info->err)->mJump, 1); }
void OnJpegMessage(j_common_ptr) {}

void InitErrors(ErrorJump& errors) {
    jpeg_std_error(&errors.mManager);
    errors.mManager.error_exit = OnJpegError;
    errors.mManager.output_message = OnJpegMessage;
}

struct PakSource {
    jpeg_source_mgr mManager;
    PakFile* mFile;
    bool mStarted;
    JOCTET mBuffer[kSourceBlock];
};

void InitSource(j_decompress_ptr info) { reinterpret_cast<PakSource*>(info->src)->mStarted = false; }

boolean FillSource(j_decompress_ptr info) {
    auto* source = reinterpret_cast<PakSource*>(info->src);
    size_t got = PakRead(source->mBuffer, 1, kSourceBlock, source->mFile);
    if (got == 0) {
        if (!source->mStarted) ERREXIT(info, JERR_INPUT_EMPTY);
        // A truncated file still decodes what it has: libjpeg is told the image ends here.
        WARNMS(info, JWRN_JPEG_EOF);
        source->mBuffer[0] = 0xFF;
        source->mBuffer[1] = JPEG_EOI;
        got = 2;
    }
    source->mManager.next_input_byte = source->mBuffer;
    source->mManager.bytes_in_buffer = got;
    source->mStarted = true;
    return TRUE;
}

void SkipSource(j_decompress_ptr info, long count) {
    jpeg_source_mgr* manager = info->src;
    while (count > long(manager->bytes_in_buffer)) {
        count -= long(manager->bytes_in_buffer);
        FillSource(info);
    }
    if (count > 0) {
        manager->next_input_byte += count;
        manager->bytes_in_buffer -= size_t(count);
    }
}

void TermSource(j_decompress_ptr) {}

uint32_t CmykToArgb(int c, int m, int y, int k, bool inverted) {
    // Adobe's writers store the inks inverted (255 = no ink); others store them plainly.
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    const uint32_t r = uint32_t(c * k + 127) / 255, g = uint32_t(m * k + 127) / 255, b = uint32_t(y * k + 127) / 255;
    return 0xFF000000 | r << 16 | g << 8 | b;
}

bool DecodeJpeg(jpeg_decompress_struct* info, Image* image, std::vector<JSAMPLE>* row) {
    if (setjmp(reinterpret_cast<ErrorJump*>(info->err)->mJump)) return false;
    jpeg_read_header(info, TRUE);
    const bool fourComponents = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = fourComponents ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(info);
    // Refused before libjpeg allocates its own full-image buffers for progressive files.
    if (!image->Allocate(int(info->output_width), int(info->output_height), false)) return false;
    jpeg_start_decompress(info);

    const size_t width = info->output_width;
    if (fourComponents) {
        // The row buffer is sized from libjpeg's own count, so no file can make a row overrun it.
        row->resize(width * size_t(info->output_components));
        const bool inverted = info->saw_Adobe_marker;
        while (info->output_scanline < info->output_height) {
            uint32_t* out = image->GetBits() + size_t(info->output_scanline) * width;
            JSAMPROW rows[1] = {row->data()};
            if (jpeg_read_scanlines(info, rows, 1) != 1) break;
            if (info->output_components != 4) {
                std::fill(out, out + width, 0u);
                continue;
            }
            for (size_t x = 0; x < width; ++x) {
                const JSAMPLE* p = row->data() + x * 4;
                out[x] = CmykToArgb(p[0], p[1], p[2], p[3], inverted);
            }
        }
    } else {
        if (info->output_components != 4) return false;
        while (info->output_scanline < info->output_height) {
            const JDIMENSION first = info->output_scanline;
            const JDIMENSION count = std::min(kRowsPerRead, info->output_height - first);
            JSAMPROW rows[kRowsPerRead];
            for (JDIMENSION k = 0; k < count; ++k)
                rows[k] = reinterpret_cast<JSAMPROW>(image->GetBits() + size_t(first + k) * width);
            if (jpeg_read_scanlines(info, rows, count) == 0) break;
        }
    }
    // Rows libjpeg did not deliver stay transparent rather than holding stale memory.
    const size_t done = size_t(info->output_scanline) * width;
    std::fill(image->GetBits() + done, image->GetBits() + size_t(info->output_height) * width, 0u);
    jpeg_finish_decompress(info);
    return true;
}

struct FileDestination {
    FILE* mFile;
};

bool EncodeJpeg(jpeg_compress_struct* info, FILE* file, const Image* image, std::vector<JSAMPLE>* row) {
    if (setjmp(reinterpret_cast<ErrorJump*>(info->err)->mJump)) return false;
    jpeg_create_compress(info);
    jpeg_stdio_dest(info, file);
    info->image_width = JDIMENSION(image->mWidth);
    info->image_height = JDIMENSION(image->mHeight);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, 80, TRUE);
    jpeg_start_compress(info, TRUE);
    row->resize(size_t(image->mWidth) * 3);
    for (int y = 0; y < image->mHeight; ++y) {
        const uint32_t* in = image->GetBits() + size_t(y) * size_t(image->mWidth);
        for (int x = 0; x < image->mWidth; ++x) {
            (*row)[size_t(x) * 3 + 0] = JSAMPLE(in[x] >> 16);
            (*row)[size_t(x) * 3 + 1] = JSAMPLE(in[x] >> 8);
            (*row)[size_t(x) * 3 + 2] = JSAMPLE(in[x]);
        }
        JSAMPROW rows[1] = {row->data()};
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

} // namespace

ImagePtr GetJPEGImage(const std::string& path) {
    PakFilePtr file = OpenImageFile(path);
    if (!file) return nullptr;
    jpeg_decompress_struct info{};
    ErrorJump errors;
    InitErrors(errors);
    info.err = &errors.mManager;
    jpeg_create_decompress(&info);
    // libjpeg's own limit on its working memory: a progressive file keeps every coefficient of the image (two
    // bytes per sample), which for an image within the pixel cap stays under this; more components or a forged
    // size end in a libjpeg error instead of gigabytes of zeroed buffers.
    info.mem->max_memory_to_use = long(std::min<uint64_t>(gMaxImagePixels * kWorkBytesPerPixel, LONG_MAX));

    auto source = std::make_unique<PakSource>();
    source->mManager.init_source = InitSource;
    source->mManager.fill_input_buffer = FillSource;
    source->mManager.skip_input_data = SkipSource;
    source->mManager.resync_to_restart = jpeg_resync_to_restart;
    source->mManager.term_source = TermSource;
    source->mManager.bytes_in_buffer = 0;
    source->mManager.next_input_byte = nullptr;
    source->mFile = file.get();
    info.src = &source->mManager;

    auto image = std::make_unique<Image>();
    std::vector<JSAMPLE> row;
    const bool ok = DecodeJpeg(&info, image.get(), &row);
    jpeg_destroy_decompress(&info);
    return ok ? std::move(image) : nullptr;
}

bool WriteJPEGImage(const std::string& path, const Image& image) {
    if (!image.GetBits()) return false;
    FILE* file = FileSystem::OpenFile(path, "wb");
    if (!file) return false;
    jpeg_compress_struct info{};
    ErrorJump errors;
    InitErrors(errors);
    info.err = &errors.mManager;
    std::vector<JSAMPLE> row;
    const bool ok = EncodeJpeg(&info, file, &image, &row);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0 && ok;
}

} // namespace Vell::ImageLib
