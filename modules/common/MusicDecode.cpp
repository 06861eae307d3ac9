/*
 * Loads music bytes and turns them into interleaved 16-bit samples with a channel count and rate.
 * ReadInput fills a byte vector from memory or from part of a disk file; DecodeSong then offers
 * that vector to the WAV, Ogg and MP3 decoders in turn and keeps the first success. Each decoder
 * appends to the Pcm it is given, or sizes it, and may leave it half filled on failure, so a
 * caller must trust the contents after a true result alone. Tracker music takes a separate path
 * and yields a libopenmpt handle rather than samples.
 */
#include "common/MusicDecode.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace VellMusic {

namespace {

// Assembles the value byte by byte, so neither host byte order nor alignment matters: 44 AC 00 00
// (hex) gives 44100.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Ogg over memory.
struct MemoryReader {
    // Borrowed: the vector must outlive the reader and keep its size while Tremor reads.
    const std::vector<uint8_t>* mData;
    size_t mPos = 0;
};
// Follows fread: hands over whole items and returns their count, with 0 at the end of the data.
// The size test also guards the division below.
size_t OggRead(void* ptr, size_t size, size_t count, void* source) {
    auto* r = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (r->mData->size() - r->mPos) / size);
    std::memcpy(ptr, r->mData->data() + r->mPos, n * size);
    r->mPos += n * size;
    return n;
}
int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(r->mPos) : int64_t(r->mData->size());
    const int64_t pos = base + offset;
    // A position equal to the size is legal, since seeking to the end is how the length of a
    // stream is found.
    if (pos < 0 || pos > int64_t(r->mData->size())) return -1;
    r->mPos = size_t(pos);
    return 0;
}
long OggTell(void* source) { return long(static_cast<MemoryReader*>(source)->mPos); }

} // namespace

// The file argument is the data itself when mem is set and a path otherwise. In memory the length
// must be given, and the caller vouches that offset + length bytes are readable, as there is no
// size to check against.
bool ReadInput(bool mem, const void* file, uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
    if (!file) return false;
    if (mem) {
        if (length == 0 || length > kMaxFileBytes) return false;
        const auto* bytes = static_cast<const uint8_t*>(file) + offset;
        out.assign(bytes, bytes + length);
        return true;
    }
    std::ifstream in(static_cast<const char*>(file), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // A failed tellg gives -1, which becomes size 0 and is refused by the offset test below.
    const auto size = uint64_t(std::max<std::streamoff>(0, in.tellg()));
    if (offset >= size) return false;
    // Length 0 means up to the end, and a longer length is cut there: in a 1000-byte file with
    // offset 100, both 0 and 2000 take 900 bytes.
    const uint64_t take = length ? std::min(length, size - offset) : size - offset;
    if (take > kMaxFileBytes) return false;
    out.resize(take);
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(take));
    return bool(in);
}

bool DecodeOgg(const std::vector<uint8_t>& data, Pcm& ch) {
    MemoryReader reader{&data};
    OggVorbis_File vf;
    // No close callback, because the reader lives on this stack frame and owns nothing.
    const ov_callbacks callbacks{&OggRead, &OggSeek, nullptr, &OggTell};
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) < 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    bool ok = info && (info->channels == 1 || info->channels == 2) && info->rate >= 100 && info->rate <= 200000;
    if (ok) {
        ch.mChannels = info->channels;
        ch.mRate = uint32_t(info->rate);
        char buf[8192];
        int section = 0;
        for (;;) {
            const long got = ov_read(&vf, buf, sizeof buf, &section);
            if (got == 0) break;
            if (got < 0) { ok = false; break; }
            // Chained Ogg streams may change format between links; a new channel count would break
            // the interleaving of what is already stored.
            const vorbis_info* now = ov_info(&vf, -1);
            if (!now || now->channels != ch.mChannels) { ok = false; break; }
            // Tremor returns bytes of 16-bit output, so this counts samples over all channels:
            // 4096 bytes of stereo are 2048 samples, or 1024 frames.
            const size_t samples = size_t(got) / 2;
            if (ch.mSamples.size() + samples > kMaxDecodedSamples) { ok = false; break; }
            const size_t at = ch.mSamples.size();
            ch.mSamples.resize(at + samples);
            std::memcpy(ch.mSamples.data() + at, buf, samples * 2);
        }
    }
    ov_clear(&vf);
    return ok && !ch.mSamples.empty();
}

bool DecodeMp3(const std::vector<uint8_t>& data, Pcm& ch) {
    // Library setup runs once, on the first call, and its result is kept for later calls.
    static const bool initialised = [] { return mpg123_init() == MPG123_OK; }();
    if (!initialised) return false;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh) return false;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted formats, then allows 16-bit output alone at each rate mpg123 supports,
    // so the byte-to-sample arithmetic below holds.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    bool ok = mpg123_open_feed(mh) == MPG123_OK && mpg123_feed(mh, data.data(), data.size()) == MPG123_OK;
    bool haveFormat = false;
    unsigned char buf[8192];
    while (ok) {
        size_t got = 0;
        const int rc = mpg123_read(mh, buf, sizeof buf, &got);
        // Reported before the samples it describes, so channels and rate are set by the time any
        // are stored.
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (haveFormat && channels != ch.mChannels) { ok = false; break; }
            ch.mChannels = channels;
            ch.mRate = uint32_t(rate);
            haveFormat = true;
            continue;
        }
        if (got) {
            const size_t samples = got / 2;
            if (ch.mSamples.size() + samples > kMaxDecodedSamples) { ok = false; break; }
            const size_t at = ch.mSamples.size();
            ch.mSamples.resize(at + samples);
            std::memcpy(ch.mSamples.data() + at, buf, samples * 2);
        }
        // The whole input was fed at once, so a request for more means the end of the song. The
        // test comes after the copy because this last call may still deliver samples.
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        if (rc != MPG123_OK) { ok = false; break; }
    }
    mpg123_delete(mh);
    return ok && haveFormat && !ch.mSamples.empty() && (ch.mChannels == 1 || ch.mChannels == 2);
}

bool DecodeWav(const std::vector<uint8_t>& data, Pcm& ch) {
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t pos = 12;
    int bits = 0;
    bool haveFormat = false;
    // Walks the RIFF chunks, each an 8-byte header (tag, then size) followed by its body. A data
    // chunk met before a valid fmt chunk is skipped like an unknown one.
    while (pos + 8 <= data.size()) {
        const uint32_t size = Le32(&data[pos + 4]);
        const uint8_t* body = &data[pos + 8];
        const size_t avail = data.size() - pos - 8;
        if (std::memcmp(&data[pos], "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
            if (Le16(body) != 1) return false;
            ch.mChannels = Le16(body + 2);
            ch.mRate = Le32(body + 4);
            bits = Le16(body + 14);
            haveFormat = (ch.mChannels == 1 || ch.mChannels == 2) && (bits == 8 || bits == 16) && ch.mRate >= 100 &&
                         ch.mRate <= 200000;
            if (!haveFormat) return false;
        } else if (std::memcmp(&data[pos], "data", 4) == 0 && haveFormat) {
            // A data chunk that claims more than the file holds is cut to what is there, whereas
            // other chunks that overrun fail below.
            const size_t bytes = std::min<size_t>(size, avail);
            if (bits == 16) {
                ch.mSamples.resize(bytes / 2);
                for (size_t i = 0; i < ch.mSamples.size(); ++i) ch.mSamples[i] = int16_t(Le16(body + 2 * i));
            } else {
                ch.mSamples.resize(bytes);
                // 8-bit WAV is unsigned with silence at 128: 128 becomes 0, 0 becomes -32768 and
                // 255 becomes 32512.
                for (size_t i = 0; i < bytes; ++i) ch.mSamples[i] = int16_t((int(body[i]) - 128) << 8);
            }
            return !ch.mSamples.empty();
        }
        if (size > avail) return false;
        // Chunks are padded to an even length that the size field leaves out: a size of 5 advances
        // 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return false;
}

bool DecodeSong(const std::vector<uint8_t>& data, Pcm& pcm) {
    for (auto* decode : {&DecodeWav, &DecodeOgg, &DecodeMp3}) {
        // Drops whatever a failed decoder left behind, since the next one appends to mSamples.
        pcm = Pcm();
        if (decode(data, pcm)) return true;
    }
    pcm = Pcm();
    return false;
}

// Returns null when libopenmpt can't load the data; otherwise the caller owns the module and must
// release it with openmpt_module_destroy.
openmpt_module* OpenTrackerModule(const std::vector<uint8_t>& data) {
    int error = 0;
    return openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent, nullptr, nullptr,
                                              nullptr, &error, nullptr, nullptr);
}

} // namespace VellMusic
