/*
 * Produces image data for decoder tests, as files written through libpng, libjpeg and OpenJPEG or
 * as byte vectors assembled by hand. Pattern is the common pixel source: it depends on nothing but
 * the coordinates, so a writer and a check such as ExpectedPng can derive the same picture
 * separately. The functions that take a finished file and return it patch header fields in place
 * and leave the compressed data alone, which lets a header disagree with its contents. The J2k
 * functions return single marker segments or tile parts, which J2kCodestream joins in the order
 * given and Jp2Around can wrap in boxes.
 */
#include "tests/graphics/ImageFixtures.h"
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <openjpeg.h>
#include <png.h>
#include <zlib.h>
#include <random>
#include <cstdlib>
#include <stdexcept>
#include <jpeglib.h>

namespace Fixtures {

// Two random numbers go into the name so that test processes running side by side get separate
// directories. A failure to create the directory throws, so a constructed object has one to work
// in.
TempDir::TempDir() {
    std::random_device random;
    mPath = std::filesystem::temp_directory_path() / ("vell-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(mPath);
}

// Uses the error_code overload because a destructor that throws ends the process; a file still
// held open may therefore leave the directory behind without failing the test.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

// Replaces an existing file. Binary mode matters on Windows, where text mode would turn each 0x0A
// in the image data into two bytes.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A missing file gives an empty vector, just as an empty file does, so callers that care must
// check the size.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Unpacks a whole gzip file into memory in blocks of 64 KiB. A file that cannot be opened or
// decoded throws instead of returning what was read so far.
std::vector<uint8_t> ReadGzipped(const std::string& path) {
    std::vector<uint8_t> bytes;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) throw std::runtime_error("cannot open " + path);
    uint8_t block[1 << 16];
    int got = 0;
    while ((got = gzread(in, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + got);
    // The loop ends on 0 at the end of the data and on a negative value for an error, so the
    // result is tested after it. Closing comes first so that the throw does not leak the handle.
    gzclose(in);
    if (got < 0) throw std::runtime_error("cannot read " + path);
    return bytes;
}

// Gives w * h pixels as 0xAARRGGBB, row by row from the top. The channels use different factors
// for x and y, so swapped channels or a row shifted sideways change the values. Pixel (1, 0) with
// alpha has r = 7, g = 3, b = 9 and a = 51, that is 0x33070309.
std::vector<uint32_t> Pattern(int w, int h, bool withAlpha) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(x * 7 + y) & 0xFF, g = uint32_t(x * 3 + y * 5) & 0xFF;
            const uint32_t b = uint32_t((x ^ y) * 9) & 0xFF;
            const uint32_t a = withAlpha ? uint32_t(x * 11 + y * 13 + 40) & 0xFF : 0xFF;
            pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    return pixels;
}

namespace {

// Indexed by the column modulo 4. The alpha table is shorter on purpose: PNG treats palette
// entries beyond the end of the transparency table as opaque, so entries 2 and 3 have alpha 255.
const uint32_t kPalette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
const uint8_t kPaletteAlpha[2] = {255, 128};

// Must agree with the number of values Samples returns for the same colour type: WritePng sizes
// its rows from this count but advances by the samples themselves, and would write past the row if
// they differed.
int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

// 8-bit samples of one pixel for the colour type.
std::vector<int> Samples(uint32_t p, int x, int colorType) {
    // Grey is the green channel alone, not a weighted mix, which keeps the expected value exact. A
    // palette sample ignores the pixel and cycles with the column: x = 5 gives index 1.
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF), a = int(p >> 24);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return {g};
    case PNG_COLOR_TYPE_PALETTE: return {x & 3};
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {g, a};
    case PNG_COLOR_TYPE_RGB: return {r, g, b};
    default: return {r, g, b, a};
    }
}

// Keeps the top bits of an 8-bit sample: 200 at depth 4 becomes 200 >> 4 = 12. Palette indices are
// already small numbers and pass unchanged, since a shift would turn them into 0; as they reach 3,
// a palette needs a depth of 2 or more.
int Quantise(int v, int depth, int colorType) {
    if (colorType == PNG_COLOR_TYPE_PALETTE || depth >= 8) return v;
    return v >> (8 - depth);
}

// Fixtures are always writable; a libpng failure here is a broken test, not a case to handle.
[[noreturn]] void Throw(png_structp, png_const_charp message) {
    // libpng expects its error handler not to return, and no jump target is set up here, so the
    // process has to end.
    std::fprintf(stderr, "PNG fixture: %s\n", message);
    std::abort();
}

} // namespace

// Encodes Pattern in the colour type, depth and interlacing of the spec; ExpectedPng predicts the
// decoded result. Palette and transparency have to be set before png_write_info, which writes the
// chunks that precede the pixel data.
void WritePng(const std::string& path, int w, int h, const PngSpec& spec) {
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Throw, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color colors[4];
        for (int i = 0; i < 4; ++i)
            colors[i] = {png_byte(kPalette[i] >> 16), png_byte(kPalette[i] >> 8), png_byte(kPalette[i])};
        png_set_PLTE(png, info, colors, 4);
        if (spec.transparency) png_set_tRNS(png, info, kPaletteAlpha, 2, nullptr);
    } else if (spec.transparency && spec.colorType == PNG_COLOR_TYPE_RGB) {
        png_color_16 key{};  // the colour of pixel (0, 0): black
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);

    const std::vector<uint32_t> pixels = Pattern(w, h);
    const int channels = Channels(spec.colorType);
    // Bits are rounded up to whole bytes, as PNG starts every row on a byte: 5 palette pixels at 2
    // bits are 10 bits, so 2 bytes.
    const size_t rowBytes = (size_t(w) * size_t(channels) * size_t(spec.bitDepth) + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(h), std::vector<png_byte>(rowBytes));
    for (int y = 0; y < h; ++y) {
        size_t bit = 0;
        for (int x = 0; x < w; ++x)
            for (int s : Samples(pixels[size_t(y * w + x)], x, spec.colorType)) {
                const int v = Quantise(s, spec.bitDepth, spec.colorType);
                png_byte* row = rows[size_t(y)].data();
                if (spec.bitDepth == 16) {
                    row[bit / 8] = png_byte(v);  // v * 257: both bytes equal
                    row[bit / 8 + 1] = png_byte(v);
                } else {
                    // Samples narrower than a byte are packed from the high bit down. At depth 2
                    // the second sample starts at bit 2 and is shifted by 8 - 2 - 2 = 4. The OR
                    // relies on rows starting as zeros; at depth 8 the shift is 0.
                    row[bit / 8] |= png_byte(v << (8 - spec.bitDepth - int(bit % 8)));
                }
                bit += size_t(spec.bitDepth);
            }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // Takes the image as a whole because an interlaced file needs the rows several times:
    // png_write_image runs the Adam7 passes itself. The pointers refer into rows, which must not
    // be resized from here on.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The pixels a decoder should return for a file from WritePng with the same size and spec, as
// 0xAARRGGBB. It goes through the same Samples and Quantise steps, so precision lost at low depths
// is lost here too.
std::vector<uint32_t> ExpectedPng(int w, int h, const PngSpec& spec) {
    std::vector<uint32_t> out;
    const std::vector<uint32_t> pixels = Pattern(w, h);
    // Low depths are stretched back to the full range: grey 200 at depth 4 is stored as 12 and
    // returns as 12 * 255 / 15 = 204. The division is exact, because 1, 3 and 15 all divide 255.
    const int maxValue = spec.bitDepth >= 8 ? 255 : (1 << spec.bitDepth) - 1;
    auto expand = [&](int s) { return Quantise(s, spec.bitDepth, spec.colorType) * 255 / maxValue; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[size_t(y * w + x)];
            const std::vector<int> s = Samples(p, x, spec.colorType);
            uint32_t v = 0;
            switch (spec.colorType) {
            case PNG_COLOR_TYPE_GRAY: v = 0xFF000000 | uint32_t(expand(s[0])) * 0x010101; break;
            // No expansion is needed: PNG allows grey with alpha only at 8 and 16 bits, where
            // Quantise leaves the sample as it is.
            case PNG_COLOR_TYPE_GRAY_ALPHA: v = uint32_t(s[1]) << 24 | uint32_t(s[0]) * 0x010101; break;
            case PNG_COLOR_TYPE_PALETTE: {
                // The index test comes before the table is read, which keeps indices 2 and 3 from
                // reaching past its two entries.
                const uint32_t alpha = spec.transparency && s[0] < 2 ? kPaletteAlpha[s[0]] : 255;
                v = alpha << 24 | kPalette[s[0]];
                break;
            }
            case PNG_COLOR_TYPE_RGB:
                v = 0xFF000000 | (p & 0xFFFFFF);
                // A colour key matches by colour and not by place, so any pixel of the pattern
                // that happens to be black counts. Such a pixel is expected as 0, with its alpha
                // cleared.
                if (spec.transparency && (p & 0xFFFFFF) == 0) v = 0;
                break;
            default: v = p;
            }
            out.push_back(v);
        }
    return out;
}

// Writes a picture of one colour in the wanted colour layout. Because the colour is uniform,
// subsampling and the block transform have no edges to smear, and decoded values stay close to the
// input. Grey uses the low byte of rgb alone.
void WriteJpeg(const std::string& path, int w, int h, JpegKind kind, uint32_t rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    std::vector<int> sample;
    switch (kind) {
    case JpegKind::Grey: info.in_color_space = JCS_GRAYSCALE; sample = {b}; break;
    case JpegKind::Rgb: info.in_color_space = JCS_RGB; sample = {r, g, b}; break;
    // Adobe's inverted inks: no black ink is 255, the cyan value equals the red one.
    case JpegKind::Cmyk: case JpegKind::Ycck: info.in_color_space = JCS_CMYK; sample = {r, g, b, 255}; break;
    }
    // The component count and the input colour space must both be set before jpeg_set_defaults,
    // which chooses the file's colour space and sampling from them.
    info.input_components = int(sample.size());
    jpeg_set_defaults(&info);
    // The defaults keep CMYK input as CMYK, so the other form is requested afterwards; requested
    // earlier, it would be overwritten.
    if (kind == JpegKind::Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row;
    for (int x = 0; x < w; ++x)
        for (int s : sample) row.push_back(JSAMPLE(s));
    // jpeg_write_scanlines advances next_scanline itself. The same row serves the full height, and
    // jpeg_finish_compress treats missing rows as an error.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Writes Pattern without alpha, so unlike WriteJpeg it has detail in both directions. The
// compression is lossy, and the file holds the pattern only approximately, more loosely at lower
// quality.
void WriteJpegPattern(const std::string& path, int w, int h, int quality, bool progressive) {
    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Replaces the scan layout with a progressive one. It has to follow jpeg_set_defaults, which
    // resets that layout, and precede jpeg_start_compress, which fixes it.
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const std::vector<uint32_t> pixels = Pattern(w, h, false);
    std::vector<JSAMPLE> row(size_t(w) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < w; ++x) {
            // The library's own row counter selects the source row, so the two cannot drift apart.
            const uint32_t p = pixels[size_t(info.next_scanline) * size_t(w) + size_t(x)];
            row[size_t(x) * 3] = JSAMPLE(p >> 16);
            row[size_t(x) * 3 + 1] = JSAMPLE(p >> 8);
            row[size_t(x) * 3 + 2] = JSAMPLE(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Puts an 18-byte header, idLength filler bytes and the pixels together. Depth, descriptor and
// imageType go into the header only: pixels are stored as four bytes, blue first and alpha last,
// in the order given, whatever those fields say.
std::vector<uint8_t> Tga(int w, int h, const std::vector<uint32_t>& pixels, int idLength, int depth, int descriptor,
                         int imageType) {
    std::vector<uint8_t> out(18, 0);
    out[0] = uint8_t(idLength);
    out[2] = uint8_t(imageType);
    // Sizes are little-endian in two bytes: a width of 300 becomes 44, 1.
    out[12] = uint8_t(w);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h);
    out[15] = uint8_t(h >> 8);
    out[16] = uint8_t(depth);
    out[17] = uint8_t(descriptor);
    for (int i = 0; i < idLength; ++i) out.push_back(uint8_t('I'));
    for (uint32_t p : pixels)
        for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(p >> shift));
    return out;
}

namespace {

// Packs codes of varying width from the low bit up, the order GIF uses. Fewer than 8 bits stay
// held between calls, so with codes of at most 12 bits the 32-bit buffer cannot overflow. Writing
// 4 and then 5, three bits wide, holds 4 | 5 << 3 = 0x2C.
class BitWriter {
public:
    void Put(int code, int width) {
        mBuffer |= uint32_t(code) << mCount;
        mCount += width;
        while (mCount >= 8) {
            mBytes.push_back(uint8_t(mBuffer));
            mBuffer >>= 8;
            mCount -= 8;
        }
    }
    // Flushes the last partial byte with zeros in its unused high bits. The held bits are not
    // cleared, so this is to be called once, at the end.
    std::vector<uint8_t> Finish() {
        if (mCount > 0) mBytes.push_back(uint8_t(mBuffer));
        return mBytes;
    }

private:
    std::vector<uint8_t> mBytes;
    uint32_t mBuffer = 0;
    int mCount = 0;
};

// Byte by byte: g++ 12 warns falsely about vector::insert of a short initializer list.
void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out.push_back(b);
}

// Fills up to 2^bits entries with black, because GIF can only state table sizes that are powers of
// two: three colours are written as four.
void PutTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& table, int bits) {
    for (size_t i = 0; i < (size_t(1) << bits); ++i) {
        const uint32_t c = i < table.size() ? table[i] : 0;
        Append(out, {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
}

// The smallest exponent whose power of two holds the entries, at least 1 since GIF has no smaller
// table: 2 entries give 1, 3 give 2 and 256 give 8. Headers store this value less one.
int TableBits(size_t entries) {
    int bits = 1;
    while ((size_t(1) << bits) < entries) ++bits;
    return bits;
}

// Low byte first, as GIF wants it; PutBe is the big-endian counterpart for JPEG 2000.
void Put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}


} // namespace

// LZW-codes palette indices, which must be below 1 << minCodeSize. The table maps a known string's
// code plus one more index to the code of the longer string; single indices are their own codes.
// With minCodeSize 2, the indices 1, 1, 1 become clear 4, then 1, then 6 (the new string 1 1),
// then end 5.
std::vector<uint8_t> GifLzw(const std::vector<uint8_t>& indices, int minCodeSize, bool clearWhenFull) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    BitWriter bits;
    std::map<uint32_t, int> table;
    int next = 0, width = 0;
    auto reset = [&] {
        table.clear();
        next = clear + 2;
        width = minCodeSize + 1;
    };
    reset();
    bits.Put(clear, width);
    // Without indices the stream is just the clear and end codes.
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const uint32_t key = uint32_t(prefix) << 8 | indices[i];
            // The string grows as long as the table knows it; nothing is written until an index
            // fails to extend it.
            if (auto found = table.find(key); found != table.end()) {
                prefix = found->second;
                continue;
            }
            bits.Put(prefix, width);
            if (next < 4096) {
                table[key] = next++;
                // A decoder adds its entries one code later than the encoder, so the width grows
                // only once next has passed the power of two. At width 3, assigning code 7 moves
                // next to 8 and changes nothing; assigning code 8 moves it to 9 and the width to
                // 4. Twelve bits is the limit of the format.
                if (next > (1 << width) && width < 12) ++width;
            } else if (clearWhenFull) {
                // The clear code goes out at the old width, before reset narrows it. Without
                // clearWhenFull the table stays frozen at 4096 codes and coding continues with 12
                // bits.
                bits.Put(clear, width);
                reset();
            }
            prefix = indices[i];
        }
        bits.Put(prefix, width);
    }
    bits.Put(end, width);
    return bits.Finish();
}

// Wraps code bytes in a single-image GIF89a. The bytes are stored as they are, without being
// checked against the size or tables, so damaged or short data can be wrapped too.
std::vector<uint8_t> GifWithData(const GifSpec& spec, const std::vector<uint8_t>& codeBytes) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, spec.width);
    Put16(out, spec.height);
    const int globalBits = TableBits(spec.globalTable.size());
    // The high bit announces a table and the low three bits hold its size exponent less one: four
    // colours give 0x80 | 1 = 0x81.
    out.push_back(spec.globalTable.empty() ? 0 : uint8_t(0x80 | (globalBits - 1)));
    Append(out, {0, 0});
    if (!spec.globalTable.empty()) PutTable(out, spec.globalTable, globalBits);
    Append(out, {0x21, 0xFE, 3, 'h', 'i', '!', 0});  // a comment, read and dropped
    // A negative index means no transparency, and the extension is left out altogether.
    if (spec.transparent >= 0) Append(out, {0x21, 0xF9, 4, 1, 0, 0, uint8_t(spec.transparent), 0});
    out.push_back(',');
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, spec.width);
    Put16(out, spec.height);
    const int localBits = TableBits(spec.localTable.size());
    // The same size coding as for the global table. The interlace bit only marks the picture:
    // indices are not reordered, so the caller has to supply them in the order they should be
    // stored.
    out.push_back(uint8_t((spec.localTable.empty() ? 0 : 0x80 | (localBits - 1)) | (spec.interlaced ? 0x40 : 0)));
    if (!spec.localTable.empty()) PutTable(out, spec.localTable, localBits);
    out.push_back(uint8_t(spec.minCodeSize));
    // GIF data comes in blocks of at most 255 bytes, each led by its length: 600 bytes become 255,
    // 255 and 90. The zero after the loop ends the list, and is all there is for empty data.
    for (size_t at = 0; at < codeBytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codeBytes.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), codeBytes.begin() + long(at), codeBytes.begin() + long(at + n));
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

std::vector<uint8_t> Gif(const GifSpec& spec) {
    return GifWithData(spec, GifLzw(spec.indices, spec.minCodeSize, spec.clearWhenFull));
}

// Encodes Pattern with OpenJPEG, as a JP2 file or a bare code stream. Components may be
// subsampled, signed, offset from the origin or of another depth, and the pattern's 8-bit values
// are scaled to match.
void WriteJpeg2000(const std::string& path, int w, int h, bool jp2, int components, const Jpeg2000Coding& coding) {
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = coding.layers;
    for (int l = 0; l < coding.layers; ++l) parameters.tcp_rates[l] = 0;  // lossless
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = coding.resolutions;
    // A negative setting picks the component transform by itself: on with three or more
    // components, off with fewer, as the transform mixes the first three.
    parameters.tcp_mct = char(coding.mct >= 0 ? coding.mct : components >= 3 ? 1 : 0);
    parameters.prog_order = OPJ_PROG_ORDER(coding.order);
    if (coding.precinct) {
        // The style bit tells the encoder that precinct sizes are given; one size is repeated for
        // every resolution. Zero leaves the encoder's default.
        parameters.csty |= 0x01;
        parameters.res_spec = coding.resolutions;
        for (int r = 0; r < coding.resolutions; ++r)
            parameters.prcw_init[r] = parameters.prch_init[r] = coding.precinct;
    }
    if (coding.tile) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = coding.tile;
    }
    if (coding.progressionChange) {
        // Splits the packets between two orders. The end bounds are exclusive, so the first entry
        // covers resolutions 0 and 1 and the second the rest: 2, 3 and 4 when there are five.
        // Together they must cover everything, or some packets would have no place.
        parameters.numpocs = 2;
        parameters.POC[0] = {};
        parameters.POC[0].resno0 = 0, parameters.POC[0].resno1 = 2;
        parameters.POC[0].compno0 = 0, parameters.POC[0].compno1 = OPJ_UINT32(components);
        parameters.POC[0].layno1 = OPJ_UINT32(coding.layers), parameters.POC[0].prg1 = OPJ_RLCP;
        parameters.POC[1] = parameters.POC[0];
        parameters.POC[1].resno0 = 2, parameters.POC[1].resno1 = OPJ_UINT32(coding.resolutions);
        parameters.POC[1].prg1 = OPJ_PCRL;
        for (opj_poc_t& poc : parameters.POC) poc.tile = 1;
    }
    const uint32_t origin = OPJ_UINT32(coding.origin);
    std::vector<opj_image_cmptparm_t> comps(static_cast<size_t>(components));
    for (size_t c = 0; c < comps.size(); ++c) {
        // Components 1 and 2 take the chroma step; the others, a fourth (alpha) one included, take
        // the luma step.
        const uint32_t step = OPJ_UINT32(c == 1 || c == 2 ? coding.chromaStep : coding.lumaStep);
        comps[c] = {};
        comps[c].dx = comps[c].dy = step;
        // Both edges of the image are divided by the step and rounded up, and the size is their
        // difference, as the standard defines it. With origin 1, width 5 and step 2 the edges are
        // 1 and 3, so the component is 2 samples wide; rounding up 5 / 2 would give 3.
        comps[c].x0 = comps[c].y0 = (origin + step - 1) / step;
        comps[c].w = (origin + OPJ_UINT32(w) + step - 1) / step - comps[c].x0;
        comps[c].h = (origin + OPJ_UINT32(h) + step - 1) / step - comps[c].y0;
        comps[c].prec = OPJ_UINT32(coding.precision);
        comps[c].sgnd = coding.isSigned;
    }
    const OPJ_COLOR_SPACE space = coding.sycc ? OPJ_CLRSPC_SYCC : components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), comps.data(), space);
    image->x0 = image->y0 = origin;
    image->x1 = origin + OPJ_UINT32(w);
    image->y1 = origin + OPJ_UINT32(h);
    if (coding.alpha) image->comps[components - 1].alpha = 1;
    const std::vector<uint32_t> pixels = Pattern(w, h);
    // Signed samples are moved down by half the range: at precision 8 the values 0 and 255 become
    // -128 and 127. The arithmetic is 64-bit because a sample times top can exceed 32 bits at high
    // precisions.
    const int64_t top = (int64_t(1) << coding.precision) - 1, centre = coding.isSigned ? (top + 1) / 2 : 0;
    for (int c = 0; c < components; ++c) {
        static const int kShift[4] = {16, 8, 0, 24};
        // A single component takes green, as the grey PNG fixtures do. Otherwise the components
        // are red, green, blue and alpha, repeating after four.
        const int shift = components == 1 ? 8 : kShift[c % 4];
        const opj_image_comp_t& comp = image->comps[c];
        // A subsampled component takes the pixel at the top left of the samples it stands for.
        for (uint32_t y = 0; y < comp.h; ++y)
            for (uint32_t x = 0; x < comp.w; ++x) {
                // Maps a sample back to its pixel. As x0 was rounded up, the product is never
                // below origin and the unsigned subtraction cannot wrap: with origin 1 and step 2
                // the samples stand for pixels 1 and 3.
                const uint32_t px = std::min((comp.x0 + x) * comp.dx - origin, uint32_t(w - 1));
                const uint32_t py = std::min((comp.y0 + y) * comp.dy - origin, uint32_t(h - 1));
                const uint32_t v = (coding.solid ? pixels[0] : pixels[size_t(py) * size_t(w) + px]) >> shift & 0xFF;
                comp.data[size_t(y) * comp.w + x] = OPJ_INT32(int64_t(v) * top / 255 - centre);
            }
    }
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &parameters, image);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    // Each step runs only if the one before it succeeded. The outcome is kept and thrown on
    // further down, after the stream, codec and image have been released.
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) throw std::runtime_error("JPEG 2000 fixture not written");
}

} // namespace Fixtures

namespace Fixtures {

// Builds a complete chunk: length, four-letter type, data and checksum. The length counts the data
// alone, while the checksum also covers the type, hence the start 4 bytes in.
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(v >> (24 - 8 * i)));
    };
    put32(uint32_t(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    put32(uint32_t(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4))));
    return chunk;
}

// Changes the stated size of a finished PNG, leaving the compressed rows as they were. The
// argument is a copy, so the caller's bytes stay intact.
std::vector<uint8_t> PngWithSize(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
    // Signature (8), IHDR length and type (8), then width and height; the chunk's CRC covers type and data.
    for (int i = 0; i < 4; ++i) {
        png[16 + size_t(i)] = uint8_t(w >> (24 - 8 * i));
        png[20 + size_t(i)] = uint8_t(h >> (24 - 8 * i));
    }
    // The sum runs over 17 bytes, the 4 of the type and the 13 of the IHDR data, and is stored
    // right behind them at 12 + 17 = 29. With the old sum a reader would reject the chunk before
    // acting on the size.
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// Writes an all-black picture at one bit a pixel, one row at a time from a single buffer, so even
// a very large image costs little memory: 20000 pixels need a row of 2500 bytes.
void WriteBlankPng(const std::string& path, int w, int h) {
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(w + 7) / 8, 0);
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Rewrites the size in the first baseline (0xC0) or progressive (0xC2) frame header. The search
// starts behind the two-byte start marker, and its bound keeps the last byte written, i + 8,
// inside the data. If no such header is found the file is returned unchanged.
std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> jpeg, uint16_t w, uint16_t h) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
        // Marker, length (2), precision (1), then height and width, big-endian.
        jpeg[i + 5] = uint8_t(h >> 8);
        jpeg[i + 6] = uint8_t(h);
        jpeg[i + 7] = uint8_t(w >> 8);
        jpeg[i + 8] = uint8_t(w);
        break;
    }
    return jpeg;
}

std::vector<uint8_t> Jpeg2000WithSize(std::vector<uint8_t> j2k, uint32_t w, uint32_t h, uint32_t tileW, uint32_t tileH) {
    // The code stream's first two markers (SOC, SIZ), then the length (2) and capabilities (2); the sizes follow as
    // big-endian words: image width and height, image offsets, tile width and height, tile offsets.
    const uint8_t kStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
    // Searching for the markers instead of using a fixed offset lets this work on a bare code
    // stream and on one inside JP2 boxes.
    const auto at = std::search(j2k.begin(), j2k.end(), std::begin(kStart), std::end(kStart));
    if (at == j2k.end() || j2k.end() - at < 42) throw std::runtime_error("no SIZ marker");
    const uint32_t words[] = {w, h, 0, 0, tileW, tileH, 0, 0};
    // Eight words of 4 bytes fill offsets 8 to 39, within the 42 bytes checked above. Both pairs
    // of offsets are reset to 0, so the sizes given are the true extents.
    auto out = at + 8;
    for (uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8) *out++ = uint8_t(word >> shift);
    return j2k;
}

// Gives every component the same sampling steps and leaves depths and sizes alone.
std::vector<uint8_t> Jpeg2000WithSampling(std::vector<uint8_t> j2k, uint8_t dx, uint8_t dy) {
    // After the sizes, the component count (2), then three bytes a component: depth, column and row sampling.
    const uint8_t kStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto at = std::search(j2k.begin(), j2k.end(), std::begin(kStart), std::end(kStart));
    if (at == j2k.end() || j2k.end() - at < 42) throw std::runtime_error("no SIZ marker");
    // The count sits at offset 40 and the first triple at 42, so component c has its steps at 43 +
    // 3c and 44 + 3c. The length is checked again because the count comes from the data.
    const int components = at[40] << 8 | at[41];
    if (j2k.end() - at < 42 + 3 * components) throw std::runtime_error("SIZ marker cut short");
    for (int c = 0; c < components; ++c) {
        at[43 + 3 * c] = dx;
        at[44 + 3 * c] = dy;
    }
    return j2k;
}

// Changes the stated number of quality layers without adding or removing packets, so the header
// may promise more than the data holds.
std::vector<uint8_t> Jpeg2000WithLayers(std::vector<uint8_t> j2k, uint16_t layers) {
    // The coding style (COD) follows the size in the main header: marker, length (2), style (1), progression
    // order (1), then the layer count.
    const uint8_t kCod[2] = {0xFF, 0x52};
    const auto at = std::search(j2k.begin(), j2k.end(), std::begin(kCod), std::end(kCod));
    // Also catches a search that found nothing, as the distance to the end is then 0.
    if (j2k.end() - at < 8) throw std::runtime_error("no COD marker");
    at[6] = uint8_t(layers >> 8);
    at[7] = uint8_t(layers);
    return j2k;
}

namespace {

// Appends the low bytes of value, highest first; bits above them are dropped.
void PutBe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// SPcod or SPcoc: levels, code-block exponents less 2, code-block style, the reversible transform, then the
// precincts' exponents a resolution (height in the high half).
std::vector<uint8_t> J2kStyleBytes(const J2kStyle& style) {
    // A negative blockHeight asks for square blocks.
    const int high = style.blockHeight >= 0 ? style.blockHeight : style.block;
    std::vector<uint8_t> out = {uint8_t(style.levels), uint8_t(style.block - 2), uint8_t(high - 2), uint8_t(style.blockStyle), 1};
    // Multiplying by 0x11 copies the exponent into both halves of the byte: 5 becomes 0x55. There
    // is one byte per resolution, which is one more than the levels.
    if (style.precinct >= 0) out.insert(out.end(), size_t(style.levels + 1), uint8_t(style.precinct * 0x11));
    return out;
}

} // namespace

// Frames a body as a marker segment. The length counts its own two bytes but not the marker, so a
// body may hold at most 65533 bytes.
std::vector<uint8_t> J2kSegment(uint16_t marker, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    PutBe(out, marker, 2);
    PutBe(out, body.size() + 2, 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Image size segment with zero offsets and 8-bit unsigned components (depth is stored less one),
// all sampled with the same step in both directions.
std::vector<uint8_t> J2kSize(uint32_t w, uint32_t h, uint32_t tileW, uint32_t tileH, int components, int step) {
    std::vector<uint8_t> body;
    PutBe(body, 0, 2);
    for (uint32_t value : {w, h, 0u, 0u, tileW, tileH, 0u, 0u}) PutBe(body, value, 4);
    PutBe(body, uint64_t(components), 2);
    for (int c = 0; c < components; ++c) body.insert(body.end(), {7, uint8_t(step), uint8_t(step)});
    return J2kSegment(0xFF51, body);
}

// Default coding style for the whole image. The first byte says whether precinct sizes follow and
// uses the same test as J2kStyleBytes; if the two disagreed, a decoder would misread the segment's
// length.
std::vector<uint8_t> J2kCod(const J2kStyle& style) {
    std::vector<uint8_t> body = {uint8_t(style.precinct >= 0 ? 1 : 0), uint8_t(style.order)};
    PutBe(body, uint64_t(style.layers), 2);
    body.push_back(0);
    const auto rest = J2kStyleBytes(style);
    body.insert(body.end(), rest.begin(), rest.end());
    return J2kSegment(0xFF52, body);
}

// Overrides the style for one component. Its number takes one byte, the form used for images of up
// to 256 components; J2kSliverStream builds its own segments for more.
std::vector<uint8_t> J2kCoc(int component, const J2kStyle& style) {
    std::vector<uint8_t> body = {uint8_t(component), uint8_t(style.precinct >= 0 ? 1 : 0)};
    const auto rest = J2kStyleBytes(style);
    body.insert(body.end(), rest.begin(), rest.end());
    return J2kSegment(0xFF53, body);
}

std::vector<uint8_t> J2kQcd(int levels) {
    std::vector<uint8_t> body = {0x40};
    // One byte per subband: a single lowest band and three more for each level, so 5 levels give
    // 16.
    body.insert(body.end(), size_t(1 + 3 * levels), 0x48);
    return J2kSegment(0xFF5C, body);
}

// Five progressions, one in each order from 0 to 4, all spanning the full range, so the later ones
// revisit packets that the first has already covered.
std::vector<uint8_t> J2kPoc() {
    // Each progression: first resolution, first component, last layer (2), last resolution, last component, order.
    std::vector<uint8_t> body;
    for (uint8_t order = 0; order < 5; ++order) body.insert(body.end(), {0, 0, 0xFF, 0xFF, 33, 255, order});
    return J2kSegment(0xFF5F, body);
}

// Builds a stream with a very large number of precincts for few bytes: two full-size components
// cut into slivers one sample wide or high, plus spec.tiny components sampled so coarsely that
// they add little area.
std::vector<uint8_t> J2kSliverStream(const J2kSlivers& spec) {
    // Component numbers widen to two bytes once there are more than 256 components, and every
    // segment that names one must follow suit.
    const int components = 2 + spec.tiny, indexBytes = components > 256 ? 2 : 1;
    const uint32_t tile = spec.tile ? spec.tile : spec.side;
    std::vector<uint8_t> size;
    PutBe(size, 0, 2);
    for (uint32_t value : {spec.side, spec.side, 0u, 0u, tile, tile, 0u, 0u}) PutBe(size, value, 4);
    PutBe(size, uint64_t(components), 2);
    for (int c = 0; c < components; ++c) {
        const uint8_t step = c < 2 ? 1 : 255;
        size.insert(size.end(), {7, step, step});
    }
    std::vector<std::vector<uint8_t>> main = {J2kSegment(0xFF51, size),
                                              J2kSegment(0xFF52, {0, uint8_t(spec.order), 0, 1, 0, 0, 4, 4, 0, 1})};
    // Precincts a sample wide (width exponent 0) over code-blocks of 4 x 1024, and the same turned.
    for (int c = 0; c < 2; ++c) {
        std::vector<uint8_t> body;
        PutBe(body, uint64_t(c), indexBytes);
        // The low half of the precinct byte is the width exponent and the high half the height
        // exponent: 0xF0 is 1 wide and 2^15 high, 0x0F the reverse. Block exponents are stored
        // less 2, so 0 and 8 mean 4 and 1024.
        const uint8_t wide = c == 0 ? 0 : 8, high = c == 0 ? 8 : 0, precinct = c == 0 ? 0xF0 : 0x0F;
        body.insert(body.end(), {1, 0, wide, high, 0, 1, precinct});
        main.push_back(J2kSegment(0xFF53, body));
    }
    main.push_back(J2kQcd(0));
    std::vector<uint8_t> poc;
    // The entries are identical: resolution 0, one layer, all components. With exactly 256
    // components the one-byte end wraps to 0, which the standard reads as 256.
    for (int p = 0; p < spec.progressions; ++p) {
        poc.push_back(0);
        PutBe(poc, 0, indexBytes);
        PutBe(poc, 1, 2);
        poc.push_back(1);
        PutBe(poc, uint64_t(components), indexBytes);
        poc.push_back(uint8_t(spec.order));
    }
    std::vector<uint8_t> tileHeader;
    // The conditional chooses where the segment lands. emplace_back runs only when the main header
    // is chosen, so no empty segment is left there otherwise.
    if (spec.progressions > 0) (spec.inTilePart ? tileHeader : main.emplace_back()) = J2kSegment(0xFF5F, poc);
    const uint32_t tiles = (spec.side + tile - 1) / tile;
    // One zero byte, an empty packet, for each precinct over all tiles, though only tile 0 gets a
    // part. For sides up to 2^15, side 100 and tile 30 give 4 tiles a side: 2 * 100 * 4 = 800
    // bytes, plus 16 for each tiny component.
    std::vector<std::vector<uint8_t>> parts = {
        J2kTilePart(0, tileHeader, 2 * spec.side * tiles + size_t(spec.tiny) * tiles * tiles)};
    return J2kCodestream(main, parts);
}

// Packed packet headers for the main header: an index, the byte count, then that many zeros. The
// segment length limits bytes to 65528.
std::vector<uint8_t> J2kPpm(uint32_t bytes) {
    std::vector<uint8_t> body = {0};
    PutBe(body, bytes, 4);
    body.insert(body.end(), bytes, 0);
    return J2kSegment(0xFF60, body);
}

// The tile-part counterpart of J2kPpm. It belongs to one tile, so no byte count precedes the
// headers, and the limit is 65532.
std::vector<uint8_t> J2kPpt(uint32_t bytes, uint8_t fill) {
    std::vector<uint8_t> body = {0};
    body.insert(body.end(), bytes, fill);
    return J2kSegment(0xFF61, body);
}

std::vector<uint8_t> J2kComment(size_t bytes) {
    std::vector<uint8_t> body = {0, 1};
    body.insert(body.end(), bytes, 'x');
    return J2kSegment(0xFF64, body);
}

// One complete tile part: start marker, extra header segments, data marker and data. The first
// packets bytes of the data hold fill and the rest are zero.
std::vector<uint8_t> J2kTilePart(int tile, const std::vector<uint8_t>& header, size_t dataBytes, size_t packets,
                                 uint8_t fill) {
    std::vector<uint8_t> out;
    PutBe(out, 0xFF90, 2);
    PutBe(out, 10, 2);
    PutBe(out, uint64_t(tile), 2);
    // The length runs from the start marker to the end of the data: 12 bytes of start segment and
    // 2 of data marker make the 14.
    PutBe(out, 14 + header.size() + dataBytes, 4);
    out.insert(out.end(), {0, 1});
    out.insert(out.end(), header.begin(), header.end());
    PutBe(out, 0xFF93, 2);
    // Clamped to dataBytes, because the subtraction on the next line is unsigned and would wrap if
    // packets were larger.
    out.insert(out.end(), std::min(packets, dataBytes), fill);
    out.insert(out.end(), dataBytes - std::min(packets, dataBytes), 0);
    return out;
}

namespace {

// Packet header bits as the decoder reads them: a byte after 0xFF holds seven.
class HeaderBits {
public:
    void Put(int bit) {
        mByte = mByte << 1 | uint32_t(bit);
        // After 0xFF only seven bits are taken, leaving the top bit 0, so packet headers cannot
        // contain a marker: after 0xFF, seven ones come out as 0x7F.
        const uint32_t room = !mOut.empty() && mOut.back() == 0xFF ? 7 : 8;
        if (++mHeld == room) mOut.push_back(uint8_t(mByte)), mByte = 0, mHeld = 0;
    }
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) Put(int(value >> i & 1));
    }
    // Pads the packet to its byte; a packet that ends in 0xFF takes a zero byte more.
    void EndPacket() {
        while (mHeld != 0) Put(0);
        if (!mOut.empty() && mOut.back() == 0xFF) mOut.push_back(0);
    }
    // Hands over the bytes and leaves the writer without them. Bits not yet filling a byte are
    // lost, so EndPacket has to come first.
    std::vector<uint8_t> Take() { return std::move(mOut); }

private:
    std::vector<uint8_t> mOut;
    uint32_t mByte = 0, mHeld = 0;
};

} // namespace

// The header of one packet with wide * high code-blocks, each included with a single pass of no
// bytes and with planes as its number of missing bit-planes.
std::vector<uint8_t> J2kPlanesHeader(uint32_t wide, uint32_t high, int planes) {
    HeaderBits bits;
    const auto put = [&bits](int bit) { bits.Put(bit); };
    // A tag tree's nodes are told from the root down, each once: its value's count of zeros past its parent's, then
    // a one; a value of 999 is told without the one, and nodes below it are not told at all.
    struct Tree {
        std::vector<std::vector<bool>> told;
        int value;
    };
    int levels = 1;
    // Sizes halve, rounded up, until one node is left: 5 x 3, 3 x 2, 2 x 1, 1 x 1 makes 4 levels.
    for (uint32_t w = wide, h = high; w * h > 1; w = (w + 1) / 2, h = (h + 1) / 2) ++levels;
    const auto tell = [&](Tree& tree, uint32_t x, uint32_t y) {
        if (tree.told.empty()) tree.told.resize(size_t(levels));
        int parent = 0;
        for (int level = levels - 1; level >= 0; --level) {
            const uint32_t across = ((wide - 1) >> level) + 1, at = (y >> level) * across + (x >> level);
            auto& told = tree.told[size_t(level)];
            if (told.empty()) told.resize(size_t(across) * (((high - 1) >> level) + 1));
            // Nodes are shared by neighbouring blocks, so one already told is skipped, as the
            // decoder remembers it.
            if (!told[at] && parent < 999) {
                for (int v = parent; v < tree.value; ++v) put(0);
                if (tree.value < 999) put(1);
                told[at] = true;
            }
            // Every node of a tree has the same value, so only the root writes zeros: with 3
            // planes the root gives 0001 and each node below a single 1. A value of 999 silences
            // the nodes below.
            parent = tree.value;
        }
    };
    Tree inclusion{{}, 0}, bitPlanes{{}, planes};
    // Marks the packet as not empty. For each block the decoder then expects inclusion, missing
    // planes, passes and length in exactly this order.
    put(1);
    for (uint32_t y = 0; y < high; ++y)
        for (uint32_t x = 0; x < wide; ++x) {
            tell(inclusion, x, y);
            tell(bitPlanes, x, y);
            for (int bit : {0, 0, 0, 0, 0}) put(bit);  // one pass, no longer lengths, a length of 0 in 3 bits
        }
    bits.EndPacket();
    return bits.Take();
}

// Packet headers for a single code-block that gains 164 passes in every layer, the most one packet
// can state. It fits only a block style that ends a segment at each pass, since one length is
// written per pass.
std::vector<uint8_t> J2kPassesHeaders(int layers) {
    HeaderBits bits;
    for (int layer = 0; layer < layers; ++layer) {
        bits.Put(1);  // present
        // Included: at the first layer by the inclusion tree's one node, which then tells no missing bit-plane; after
        // that by a bit.
        bits.Put(1);
        if (layer == 0) bits.Put(1);
        // In these 16 ones the first nine select the range that starts at 37, and the last seven
        // are the number 127.
        bits.Put(0xFFFF, 16);  // 164 passes: 37 and 127 more, after two runs of ones
        bits.Put(0);           // lengths in as many bits as before
        for (int pass = 0; pass < 164; ++pass) bits.Put(0, 3);  // a segment a pass, of no bytes
        bits.EndPacket();
    }
    return bits.Take();
}

// Puts the start and end markers around the parts, in the order given. Nothing is checked, so the
// caller has to pass the size segment first, as the standard demands.
std::vector<uint8_t> J2kCodestream(const std::vector<std::vector<uint8_t>>& mainHeader,
                                   const std::vector<std::vector<uint8_t>>& tileParts) {
    std::vector<uint8_t> out = {0xFF, 0x4F};
    for (const auto& part : mainHeader) out.insert(out.end(), part.begin(), part.end());
    for (const auto& part : tileParts) out.insert(out.end(), part.begin(), part.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Wraps a code stream in the boxes of a one-component JP2 file. The size in the header box comes
// from the arguments and is not compared with the stream.
std::vector<uint8_t> Jp2Around(const std::vector<uint8_t>& codestream, uint32_t w, uint32_t h, int paletteChannels) {
    const auto box = [](const char* type, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> out;
        // A box length includes its own 8 bytes of length and type.
        PutBe(out, body.size() + 8, 4);
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    std::vector<uint8_t> ihdr;
    // Height comes before width here, the reverse of the code stream's size segment.
    PutBe(ihdr, h, 4);
    PutBe(ihdr, w, 4);
    ihdr.insert(ihdr.end(), {0, 1, 7, 7, 0, 0});
    std::vector<uint8_t> header = box("ihdr", ihdr);
    const auto colr = box("colr", {1, 0, 0, 0, 0, 0, 17});
    header.insert(header.end(), colr.begin(), colr.end());
    if (paletteChannels > 0) {
        // Two entries of one byte a channel, then the map: component 0 through palette column j.
        std::vector<uint8_t> pclr = {0, 2, uint8_t(paletteChannels)};
        pclr.insert(pclr.end(), size_t(paletteChannels), 7);
        pclr.insert(pclr.end(), size_t(2 * paletteChannels), 0x80);
        std::vector<uint8_t> cmap;
        // One entry per output channel, each reading the single component through its own palette
        // column, so one stored component expands into paletteChannels.
        for (int j = 0; j < paletteChannels; ++j) cmap.insert(cmap.end(), {0, 0, 1, uint8_t(j)});
        for (const auto& part : {box("pclr", pclr), box("cmap", cmap)})
            header.insert(header.end(), part.begin(), part.end());
    }
    // The order is fixed by the format: signature, file type, header, then the code stream.
    std::vector<uint8_t> out = box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    for (const auto& part : {box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}), box("jp2h", header),
                             box("jp2c", codestream)})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace Fixtures
