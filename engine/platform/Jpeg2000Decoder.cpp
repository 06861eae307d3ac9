// JPEG 2000 through OpenJPEG. The stream callbacks read from the caller's Jpeg2000Source; the library's messages
// are kept as the last error instead of being printed.
#include "engine/platform/Jpeg2000Decoder.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <openjpeg.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace Vell::Platform {

namespace {

const uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kCodestreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};
// The library shares out one tile at a time among its threads: each code-block is a job, and each level of the
// wavelet transform of each component is cut into a job a thread, which the decode waits for before the next. Some
// thirty such waits a tile of three components cost as much as decoding tens of thousands of samples, more on busy
// cores, where a waited-for thread may not be running. Measured on six quiet cores: photos in RGB tiles of 32 x 32 or
// 64 x 64 (12288 samples at most) decode two to eight times slower on threads than on the caller's thread alone, in
// tiles of 128 x 128 (49152 samples) a fifth faster, in tiles of 256 x 256 or untiled twice as fast or more.
constexpr uint64_t kThreadedTileSamples = uint64_t(1) << 15;
// Each code-block is a job of its own, and the decoder books a record for it before any job runs. Measured on four
// pinned busy cores against one: photos in code-blocks of 16 x 16 or larger decode a tenth to a third faster on
// threads; in code-blocks of 8 x 8 about as fast, or a fifth slower where precincts of 16 x 16 cut them to that; in
// 4 x 4 and smaller, down to the 1 x 1 that precincts of 2 x 2 leave, a third to twice as slow. Flat pictures gain
// nothing from threads at any size.
constexpr uint64_t kThreadedBlockSamples = 16 * 16;

struct StreamState {
    Jpeg2000Source* mSource;
    uint64_t mPosition;
    uint64_t mSize;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* state = static_cast<StreamState*>(user);
    const size_t got = state->mSource->Read(buffer, size);
    state->mPosition += got;
    return got == 0 ? OPJ_SIZE_T(-1) : got;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
    auto* state = static_cast<StreamState*>(user);
    if (position < 0 || uint64_t(position) > state->mSize || !state->mSource->Seek(uint64_t(position)))
        return OPJ_FALSE;
    state->mPosition = uint64_t(position);
    return OPJ_TRUE;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* state = static_cast<StreamState*>(user);
    const int64_t target = std::clamp<int64_t>(int64_t(state->mPosition) + count, 0, int64_t(state->mSize));
    const int64_t from = int64_t(state->mPosition);
    if (!StreamSeek(target, user)) return -1;
    return target - from;
}

void KeepMessage(const char* message, void* user) {
    auto* error = static_cast<std::string*>(user);
    *error = message ? message : "";
    while (!error->empty() && (error->back() == '\n' || error->back() == '\r')) error->pop_back();
}
void DropMessage(const char*, void*) {}

// A component's samples to bytes: signed ones are centred, then the precision is brought to 8 bits.
struct ByteScale {
    int64_t mOffset = 0;
    int mDown = 0;
    int mUp = 0;
    explicit ByteScale(const opj_image_comp_t& comp) {
        const int precision = std::clamp<int>(int(comp.prec), 1, 32);
        if (comp.sgnd) mOffset = int64_t(1) << (precision - 1);
        if (precision > 8)
            mDown = precision - 8;
        else
            mUp = 8 - precision;
    }
    int operator()(int sample) const {
        return int(std::clamp<int64_t>(((int64_t(sample) + mOffset) >> mDown) << mUp, 0, 255));
    }
};

class OpenJpegDecoder final : public Jpeg2000Decoder {
public:
    ~OpenJpegDecoder() override {
        if (mImage) opj_image_destroy(mImage);
        if (mCodec) opj_destroy_codec(mCodec);
        if (mStream) opj_stream_destroy(mStream);
    }

    bool Open(Jpeg2000Source& source, const Jpeg2000Plan& plan) {
        uint8_t head[12] = {};
        const size_t got = source.Read(head, sizeof head);
        OPJ_CODEC_FORMAT format;
        if (got >= sizeof kJp2Signature && std::memcmp(head, kJp2Signature, sizeof kJp2Signature) == 0)
            format = OPJ_CODEC_JP2;
        else if (got >= sizeof kCodestreamSignature &&
                 std::memcmp(head, kCodestreamSignature, sizeof kCodestreamSignature) == 0)
            format = OPJ_CODEC_J2K;
        else
            return Fail("not a JPEG 2000 file");
        if (!source.Seek(0)) return Fail("cannot rewind the file");

        mState = {&source, 0, source.Size()};
        mStream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
        mCodec = opj_create_decompress(format);
        if (!mStream || !mCodec) return Fail("out of memory");
        opj_stream_set_user_data(mStream, &mState, nullptr);
        opj_stream_set_user_data_length(mStream, mState.mSize);
        opj_stream_set_read_function(mStream, StreamRead);
        opj_stream_set_skip_function(mStream, StreamSkip);
        opj_stream_set_seek_function(mStream, StreamSeek);
        opj_set_error_handler(mCodec, KeepMessage, &mLastError);
        opj_set_warning_handler(mCodec, DropMessage, nullptr);
        opj_set_info_handler(mCodec, DropMessage, nullptr);

        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(mCodec, &parameters)) return Fail("cannot read the header");
        // A thread count set in the library's own environment variable stands: the library has applied it already.
        // Without threads the library decodes on the caller's thread; a single thread of its own would only add the
        // hand-overs.
        if (opj_has_thread_support() && !std::getenv("OPJ_NUM_THREADS") && Jpeg2000DecodeThreads(plan) > 1)
            opj_codec_set_threads(mCodec, Jpeg2000DecodeThreads(plan));
        if (!opj_read_header(mStream, mCodec, &mImage) || !mImage) return Fail("cannot read the header");
        const int64_t width = int64_t(mImage->x1) - mImage->x0;
        const int64_t height = int64_t(mImage->y1) - mImage->y0;
        if (mImage->numcomps == 0 || width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
            return Fail("bad image size");
        mWidth = int(width);
        mHeight = int(height);
        return KeepPictureComponents(plan);
    }

    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    const std::string& GetLastError() const override { return mLastError; }

    bool Decode(uint32_t* dest, int pitchWords) override {
        if (!opj_decode(mCodec, mStream, mImage) || !opj_end_decompress(mCodec, mStream)) return Fail("decode failed");
        const bool color = mImage->numcomps >= 3;
        const uint32_t used = color ? 3 : 1;
        bool whole = true;
        for (uint32_t c = 0; c < used; ++c) {
            const opj_image_comp_t& comp = mImage->comps[c];
            if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0)
                return Fail("component without data");
            whole = whole && comp.dx == 1 && comp.dy == 1 && comp.x0 == mImage->x0 && comp.y0 == mImage->y0 &&
                    comp.w >= uint32_t(mWidth) && comp.h >= uint32_t(mHeight);
        }
        if (whole)
            Convert<false>(dest, pitchWords, color);
        else
            Convert<true>(dest, pitchWords, color);
        return true;
    }

private:
    bool Fail(const char* reason) {
        if (mLastError.empty()) mLastError = reason;
        return false;
    }

    // The picture keeps the first three components, or the first one. Asked for some of them, the library leaves out
    // every transform between components (the code stream's, and a JP2 file's palette, channel mapping and colour
    // space), so the caller, which has read the headers, says where the rest may be left out.
    bool KeepPictureComponents(const Jpeg2000Plan& plan) {
        const OPJ_UINT32 kept = mImage->numcomps >= 3 ? 3 : 1;
        if (plan.mDecodedComponents != kept || mImage->numcomps <= kept) return true;
        static const OPJ_UINT32 kFirst[3] = {0, 1, 2};
        if (!opj_set_decoded_components(mCodec, kept, kFirst, OPJ_FALSE)) return Fail("cannot choose the components");
        return true;
    }

    // Each image pixel takes, from each component, the sample that covers it. Components of full size that cover the
    // image from its corner give a sample a pixel, row by row. Others may be subsampled or start elsewhere: there the
    // sample's column is worked out once for every column of the picture and its row once a row, not at each pixel,
    // and a row that takes the same samples as the one above is copied from it.
    template <bool kSampled>
    void Convert(uint32_t* dest, int pitchWords, bool color) const {
        const opj_image_comp_t* comps = mImage->comps;
        const int used = color ? 3 : 1;
        std::vector<uint32_t> columns[3];
        if constexpr (kSampled)
            for (int c = 0; c < used; ++c) {
                columns[c].resize(size_t(mWidth));
                for (int x = 0; x < mWidth; ++x)
                    columns[c][size_t(x)] = SampleIndex(mImage->x0, x, comps[c].dx, comps[c].x0, comps[c].w);
            }
        const auto rowOf = [&](int c, int y) {
            const size_t row = kSampled ? SampleIndex(mImage->y0, y, comps[c].dy, comps[c].y0, comps[c].h) : size_t(y);
            return comps[c].data + row * comps[c].w;
        };
        const ByteScale red(comps[0]), green(comps[color ? 1 : 0]), blue(comps[color ? 2 : 0]);
        const bool sycc = mImage->color_space == OPJ_CLRSPC_SYCC;
        const OPJ_INT32* rows[3] = {};
        for (int y = 0; y < mHeight; ++y) {
            uint32_t* out = dest + size_t(y) * size_t(pitchWords);
            const OPJ_INT32* const previous[3] = {rows[0], rows[1], rows[2]};
            for (int c = 0; c < used; ++c) rows[c] = rowOf(c, y);
            // Rows that take the same samples as the one above are its copy.
            if (kSampled && y > 0 && std::equal(rows, rows + used, previous)) {
                std::memcpy(out, out - pitchWords, size_t(mWidth) * sizeof *out);
                continue;
            }
            // The sample under pixel x is at column x of the row, or where the column table says.
            const OPJ_INT32 *r = rows[0], *g = rows[1], *b = rows[2];
            const uint32_t *cr = columns[0].data(), *cg = columns[1].data(), *cb = columns[2].data();
            if (!color)
                for (int x = 0; x < mWidth; ++x) out[x] = Grey(red(r[kSampled ? cr[x] : uint32_t(x)]));
            else if (sycc)
                for (int x = 0; x < mWidth; ++x)
                    out[x] = FromSycc(red(r[kSampled ? cr[x] : uint32_t(x)]), green(g[kSampled ? cg[x] : uint32_t(x)]),
                                      blue(b[kSampled ? cb[x] : uint32_t(x)]));
            else
                for (int x = 0; x < mWidth; ++x)
                    out[x] = Rgb(red(r[kSampled ? cr[x] : uint32_t(x)]), green(g[kSampled ? cg[x] : uint32_t(x)]),
                                 blue(b[kSampled ? cb[x] : uint32_t(x)]));
        }
    }

    // The component sample covering the image's pixel `at` along one axis, kept within the component.
    static uint32_t SampleIndex(OPJ_UINT32 imageOrigin, int at, OPJ_UINT32 step, OPJ_UINT32 origin, OPJ_UINT32 count) {
        return uint32_t(std::clamp<int64_t>((int64_t(imageOrigin) + at) / step - origin, 0, int64_t(count) - 1));
    }

    static uint32_t Grey(int v) { return 0xFF000000u | uint32_t(v) * 0x010101u; }
    static uint32_t Rgb(int r, int g, int b) {
        return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    static uint32_t FromSycc(int y, int cb, int cr) {
        cb -= 128;
        cr -= 128;
        const int r = y + (91881 * cr >> 16), g = y - ((22554 * cb + 46802 * cr) >> 16), b = y + (116130 * cb >> 16);
        return Rgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }

    StreamState mState{};
    opj_stream_t* mStream = nullptr;
    opj_codec_t* mCodec = nullptr;
    opj_image_t* mImage = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    std::string mLastError;
};

} // namespace

int Jpeg2000Cores() {
    static const int cores = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
        return int(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return cores;
}

int Jpeg2000DecodeThreads(const Jpeg2000Plan& plan) {
    const bool repays = plan.mTileSamples >= kThreadedTileSamples && plan.mBlockSamples >= kThreadedBlockSamples;
    return repays ? Jpeg2000Cores() : 1;
}

std::unique_ptr<Jpeg2000Decoder> Jpeg2000Decoder::Open(Jpeg2000Source& source, const Jpeg2000Plan& plan,
                                                       std::string& error) {
    auto decoder = std::make_unique<OpenJpegDecoder>();
    if (!decoder->Open(source, plan)) {
        error = decoder->GetLastError();
        return nullptr;
    }
    return decoder;
}

} // namespace Vell::Platform
