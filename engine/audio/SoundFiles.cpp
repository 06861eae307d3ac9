/*
 * Decodes WAV, AU, Ogg Vorbis and MP3 files into PCM in memory, and names and builds WAV files
 * that cache such sound. ReadSoundFile picks the reader by extension; a reader opens its file
 * through SoundFile, has CheckFormat judge the format and size, fills the DecodedSound, and on
 * failure gives a reason through Fail. The cache runs the other way: SoundCachePath gives the
 * place, BuildCachedWave stores the source's path and time and masks the samples, and ReadWaveFile
 * undoes the mask and refuses the file once the source's time differs. Apart from the one-time
 * start of mpg123, nothing is kept between calls.
 */
#include "engine/audio/SoundFiles.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/PakInterface.h"
#include "engine/platform/FileSystem.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mpg123.h>
#include <mutex>
#include <tremor/ivorbisfile.h>

namespace Vell {
namespace {

// Returns false in every case, so a reader can set the reason and leave in one statement; callers
// that want no reason pass null.
bool Fail(std::string* error, const char* reason) {
    if (error != nullptr) *error = reason;
    return false;
}

// An open file of the archive-aware layer, closed on every way out, with its size known.
class SoundFile {
public:
    // The size is found by seeking to the end, then the position goes back to the start for the
    // first Read. If the seek fails, mSize stays -1 and IsOpen reports false, though the handle is
    // still held and closed by the destructor.
    explicit SoundFile(const std::string& path) : mFile(PakOpen(path.c_str(), "rb")) {
        if (mFile == nullptr) return;
        if (PakSeek(mFile, 0, SEEK_END) == 0) mSize = PakTell(mFile);
        PakSeek(mFile, 0, SEEK_SET);
    }
    ~SoundFile() { Close(); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool IsOpen() const { return mFile != nullptr && mSize >= 0; }
    PakFile* Get() const { return mFile; }
    // Hands the handle over: the destructor then closes nothing, and the caller must see to it
    // that the file is closed.
    PakFile* Release() {
        PakFile* file = mFile;
        mFile = nullptr;
        return file;
    }
    // Clearing the pointer makes a second call harmless, so a reader may close early and the
    // destructor can still run.
    void Close() {
        if (mFile != nullptr) PakClose(mFile);
        mFile = nullptr;
    }
    long Size() const { return mSize; }
    long Tell() const { return PakTell(mFile); }
    long Remaining() const { return std::max(0L, mSize - Tell()); }
    // All or nothing: a short read counts as failure, which is how the readers notice truncated
    // files.
    bool Read(void* to, size_t bytes) { return PakRead(to, 1, bytes, mFile) == bytes; }
    // Put together byte by byte, so the result does not depend on the byte order of the machine:
    // bytes 22 56 (hex) give 0x5622.
    bool ReadU16(uint16_t& v) {
        uint8_t b[2];
        if (!Read(b, 2)) return false;
        v = uint16_t(b[0] | b[1] << 8);
        return true;
    }
    bool ReadU32(uint32_t& v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool ReadU32BigEndian(uint32_t& v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
        return true;
    }
    // Refuses to go past the end of the file. The end itself is allowed, so skipping the last
    // chunk works and the next Read then fails.
    bool Seek(long offset) { return offset >= 0 && offset <= mSize && PakSeek(mFile, offset, SEEK_SET) == 0; }

private:
    PakFile* mFile;
    long mSize = -1;
};

// A decoded stream's bytes may not exceed what a buffer can hold nor what a compressed sound may decode to.
bool FitsDecoded(uint64_t bytes) { return bytes <= kMaxDecodedSoundBytes; }

// The format is judged before the size, so an unplayable format is the reason reported even when
// there is no data. `bytes` is 64-bit so that a caller's product cannot wrap into the accepted
// range.
bool CheckFormat(const PcmFormat& format, uint64_t bytes, std::string* error) {
    if (!format.IsPlayable()) return Fail(error, "unsupported channels, rate or sample size");
    if (bytes < kSoundMinBytes) return Fail(error, "no sound data");
    if (bytes > kSoundMaxBytes) return Fail(error, "too much sound data");
    return true;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Copies exactly four characters without the terminator, so a tag must have four; "fmt " needs its
// trailing space.
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void PutFormatChunk(std::vector<uint8_t>& out, const PcmFormat& format) {
    PutTag(out, "fmt ");
    // The size of the body that follows: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. The format tag 1 after
    // it means PCM, the one kind ReadWaveFile accepts.
    AppendLittleEndian32(out, 16);
    PutU16(out, 1);
    PutU16(out, format.mChannels);
    AppendLittleEndian32(out, format.mRate);
    AppendLittleEndian32(out, format.BytesPerSecond());
    PutU16(out, format.BlockAlign());
    PutU16(out, format.mBits);
}

} // namespace

// ---- WAV ------------------------------------------------------------------------------------------------------------

bool ReadWaveFile(const std::string& path, DecodedSound& out, std::string* error) {
    // Walks the chunks in file order and returns at the first "data" chunk, so format, source and
    // key chunks count only when they stand before it. Unknown chunks are skipped by their size.
    SoundFile file(path);
    if (!file.IsOpen()) return Fail(error, "cannot open the file");
    char tag[4];
    uint32_t size = 0;
    if (!file.Read(tag, 4) || std::memcmp(tag, "RIFF", 4) != 0) return Fail(error, "not a RIFF file");
    if (!file.ReadU32(size) || !file.Read(tag, 4) || std::memcmp(tag, "WAVE", 4) != 0)
        return Fail(error, "not a WAVE file");

    PcmFormat format; // a file without a format chunk plays as 22050 Hz, 16-bit mono
    uint8_t key = 0;
    for (;;) {
        // Running out of file between chunks is no error by itself; it ends the walk, and the
        // missing data chunk is then the reason given.
        if (!file.Read(tag, 4)) break;
        if (!file.ReadU32(size)) return Fail(error, "truncated chunk header");
        // Start of the chunk's body. The skip below counts from here, not from where parsing
        // stopped, so a format chunk longer than the 16 bytes read is still passed whole.
        const long after = file.Tell();
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            uint16_t formatTag = 0, channels = 0, block = 0, bits = 0;
            uint32_t rate = 0, bytesPerSecond = 0;
            if (!file.ReadU16(formatTag) || !file.ReadU16(channels) || !file.ReadU32(rate) ||
                !file.ReadU32(bytesPerSecond) || !file.ReadU16(block) || !file.ReadU16(bits))
                return Fail(error, "truncated format chunk");
            if (formatTag != 1) return Fail(error, "not PCM");
            format.mChannels = channels;
            format.mRate = rate;
            format.mBits = bits;
        } else if (std::memcmp(tag, "dep ", 4) == 0) {
            uint16_t length = 0;
            if (!file.ReadU16(length)) return Fail(error, "truncated source chunk");
            std::string source(std::min<uint16_t>(length, 255), '\0');
            uint32_t low = 0, high = 0;
            if (!file.Read(source.data(), source.size()) || !file.ReadU32(low) || !file.ReadU32(high))
                return Fail(error, "truncated source chunk");
            // The stored stamp is compared for equality, not for age: a source replaced by an
            // older file also makes the cached copy stale. The two halves are the low and high 32
            // bits of the 64-bit time.
            const uint64_t now = SoundSourceTime(source);
            if (uint32_t(now) != low || uint32_t(now >> 32) != high) return Fail(error, "the source has changed");
        } else if (std::memcmp(tag, "xor ", 4) == 0) {
            if (!file.Read(&key, 1)) return Fail(error, "truncated key chunk");
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // Checked before the buffer is sized, so a false size in the header cannot cause a
            // huge allocation.
            if (size > uint64_t(file.Remaining())) return Fail(error, "data chunk runs past the end of the file");
            if (!CheckFormat(format, size, error)) return false;
            out.mFormat = format;
            out.mBytes.resize(size);
            if (!file.Read(out.mBytes.data(), size)) return Fail(error, "truncated data");
            // Applying the same XOR as BuildCachedWave restores the samples. Without a key chunk
            // the key is 0 and the bytes stay as read.
            if (key != 0)
                for (uint8_t& b : out.mBytes) b ^= key;
            return true;
        }
        // No padding byte follows an odd-sized chunk here: the next chunk starts right after it.
        if (!file.Seek(after + long(size))) break;
    }
    return Fail(error, "no data chunk");
}

// ---- AU -------------------------------------------------------------------------------------------------------------

int16_t MuLawToLinear(uint8_t byte) {
    // Setting the top bit folds both signs onto 0x80..0xFF, where each row of 16 codes has twice
    // the step of the row above it, from 2 up to 256. The original top bit then chooses the sign,
    // set meaning positive. For 0xE0, m = (0xF7 - 0xE0) * 4 = 92 and the result is 368; 0x60 folds
    // to the same code and gives -368.
    const int e = byte | 0x80;
    int m;
    if (e >= 0xF0) m = (0xFF - e) * 2;
    else if (e >= 0xE0) m = (0xF7 - e) * 4;
    else if (e >= 0xD0) m = (0xEB - e) * 8;
    else if (e >= 0xC0) m = (0xDD - e) * 16;
    else if (e >= 0xB0) m = (0xCE - e) * 32;
    else if (e >= 0xA0) m = 12192 - 64 * e;
    else if (e >= 0x90) m = 22368 - 128 * e;
    else m = 40672 - 256 * e; // 0x80 too: the top of the row's own line
    return static_cast<int16_t>((byte & 0x80 ? 1 : -1) * m * 4);
}

bool ReadAuFile(const std::string& path, DecodedSound& out, std::string* error) {
    SoundFile file(path);
    if (!file.IsOpen()) return Fail(error, "cannot open the file");
    char magic[4];
    if (!file.Read(magic, 4) || std::memcmp(magic, ".snd", 4) != 0) return Fail(error, "not an AU file");
    uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
    // Unlike WAV, the header's numbers are big-endian.
    if (!file.ReadU32BigEndian(offset) || !file.ReadU32BigEndian(size) || !file.ReadU32BigEndian(encoding) ||
        !file.ReadU32BigEndian(rate) || !file.ReadU32BigEndian(channels))
        return Fail(error, "truncated header");
    // Encoding 1 is mu-law, widened to 16 bits below; encoding 2 is signed 8-bit PCM.
    if (encoding != 1 && encoding != 2) return Fail(error, "unsupported encoding");
    if (offset > uint64_t(file.Size()) || !file.Seek(long(offset))) return Fail(error, "data offset past the end");
    // An unknown size (all ones) means the data runs to the end of the file.
    if (size == 0xFFFFFFFFu) size = uint32_t(std::min<long>(file.Remaining(), kSoundMaxBytes));
    if (size > uint64_t(file.Remaining())) return Fail(error, "data runs past the end of the file");
    PcmFormat format;
    format.mChannels = uint16_t(std::min<uint32_t>(channels, 0xFFFF));
    format.mRate = rate;
    format.mBits = encoding == 1 ? 16 : 8;
    // Tests the full 32-bit count from the header, not the narrowed copy in the format.
    if (channels > 2) return Fail(error, "unsupported channels, rate or sample size");
    // The size checked is the decoded one: 1000 mu-law bytes count as 1000 * 16 / 8 = 2000.
    if (!CheckFormat(format, uint64_t(size) * format.mBits / 8, error)) return false;

    std::vector<uint8_t> raw(size);
    if (!file.Read(raw.data(), size)) return Fail(error, "truncated data");
    file.Close();
    out.mFormat = format;
    if (encoding == 1) {
        out.mBytes.resize(size_t(size) * 2);
        for (uint32_t i = 0; i < size; ++i) {
            const int16_t s = MuLawToLinear(raw[i]);
            std::memcpy(&out.mBytes[size_t(i) * 2], &s, 2);
        }
    } else {
        // The file's 8-bit samples are signed; buffers take unsigned 8-bit PCM.
        out.mBytes.resize(size);
        // Flipping the top bit shifts the range by 128: -128 (0x80) becomes 0, 0 becomes 128 and
        // 127 becomes 255.
        for (uint32_t i = 0; i < size; ++i) out.mBytes[i] = raw[i] ^ 0x80;
    }
    return true;
}

// ---- Ogg Vorbis ------------------------------------------------------------------------------------------------------

namespace {

size_t OggRead(void* to, size_t size, size_t count, void* source) {
    return PakRead(to, size, count, static_cast<PakFile*>(source));
}
// Returns 0 on success as fseek does, which is what the Vorbis library expects; Mp3Seek has to
// answer with the new position instead.
int OggSeek(void* source, ogg_int64_t offset, int origin) {
    if (source == nullptr) return -1;
    return PakSeek(static_cast<PakFile*>(source), long(offset), origin);
}
int OggClose(void* source) { return PakClose(static_cast<PakFile*>(source)); }
long OggTell(void* source) { return PakTell(static_cast<PakFile*>(source)); }

} // namespace

bool ReadOggFile(const std::string& path, DecodedSound& out, std::string* error) {
    SoundFile file(path);
    if (!file.IsOpen()) return Fail(error, "cannot open the file");
    OggVorbis_File vf;
    const ov_callbacks callbacks{&OggRead, &OggSeek, &OggClose, &OggTell};
    // When opening fails, the library leaves the file to the caller, so SoundFile must still own
    // it here and may give it up only afterwards.
    if (ov_open_callbacks(file.Get(), &vf, nullptr, 0, callbacks) < 0) return Fail(error, "not an Ogg Vorbis file");
    file.Release(); // ov_clear closes it from here on
    struct Clear {
        OggVorbis_File* vf;
        ~Clear() { ov_clear(vf); }
    } clear{&vf};

    const vorbis_info* info = ov_info(&vf, -1);
    if (info == nullptr) return Fail(error, "no stream information");
    PcmFormat format;
    format.mChannels = uint16_t(std::clamp(info->channels, 0, 0xFFFF));
    format.mRate = uint32_t(std::max(0L, info->rate));
    format.mBits = 16;
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (total < 0) return Fail(error, "unknown length");
    // The total counts sample frames, one value per channel each, so 1000 frames of 16-bit stereo
    // make 4000 bytes.
    const uint64_t length = uint64_t(total) * format.BlockAlign();
    if (!CheckFormat(format, length, error)) return false;
    if (!FitsDecoded(length)) return Fail(error, "decodes to too much sound");

    // Grown as the stream really decodes, so a header that claims a long stream costs nothing by itself.
    out.mBytes.clear();
    out.mBytes.reserve(size_t(std::min<uint64_t>(length, 1u << 20)));
    char block[4096];
    int section = 0;
    // Never asks for more than the promised length. A negative result, such as for a gap in the
    // data, stops the loop just as the end of the stream does, and the length check after it then
    // refuses the sound.
    while (out.mBytes.size() < length) {
        const int want = int(std::min<uint64_t>(sizeof(block), length - out.mBytes.size()));
        const long got = ov_read(&vf, block, want, &section);
        if (got <= 0) break;
        out.mBytes.insert(out.mBytes.end(), block, block + std::min<long>(got, want));
    }
    if (out.mBytes.size() != length) return Fail(error, "the stream ends early");
    out.mFormat = format;
    return true;
}

// ---- MP3 ------------------------------------------------------------------------------------------------------------

namespace {

mpg123_ssize_t Mp3Read(void* source, void* to, size_t bytes) {
    return mpg123_ssize_t(PakRead(to, 1, bytes, static_cast<PakFile*>(source)));
}
// mpg123 wants the resulting offset, as lseek gives it, or -1 on failure.
off_t Mp3Seek(void* source, off_t offset, int origin) {
    auto* file = static_cast<PakFile*>(source);
    if (PakSeek(file, long(offset), origin) != 0) return -1;
    return PakTell(file);
}

} // namespace

bool ReadMp3File(const std::string& path, DecodedSound& out, std::string* error) {
    static std::once_flag initOnce;
    // The library's start must run once per process; call_once also makes other threads that load
    // an MP3 meanwhile wait until it is done.
    std::call_once(initOnce, [] { mpg123_init(); });
    SoundFile file(path);
    if (!file.IsOpen()) return Fail(error, "cannot open the file");
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (mh == nullptr) return Fail(error, "no decoder");
    // Declared after `file`, so it is destroyed first: the decoder is gone before the file it
    // reads from is closed.
    struct Delete {
        mpg123_handle* mh;
        ~Delete() {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
    } release{mh};
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted output formats, then allows signed 16-bit mono and stereo at every rate
    // the library knows. The decoder so delivers nothing but 16-bit samples, which the fixed mBits
    // below relies on.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The reader functions must be in place before the handle is opened. The null cleanup function
    // leaves closing the file to SoundFile.
    if (mpg123_replace_reader_handle(mh, &Mp3Read, &Mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, file.Get()) != MPG123_OK)
        return Fail(error, "cannot open the stream");

    PcmFormat format;
    bool haveFormat = false;
    out.mBytes.clear();
    unsigned char block[8192];
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(mh, block, sizeof(block), &done);
        // mpg123 announces a format with its own result code, often with no data yet. A repeated
        // announcement of the same rate and channels is accepted; a different one fails, because
        // the buffer has a single format for all its bytes.
        if (result == MPG123_NEW_FORMAT || !haveFormat) {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK) {
                PcmFormat now;
                now.mChannels = uint16_t(channels);
                now.mRate = uint32_t(rate);
                now.mBits = 16;
                if (haveFormat && (now.mChannels != format.mChannels || now.mRate != format.mRate))
                    return Fail(error, "the format changes inside the stream");
                format = now;
                haveFormat = true;
            }
        }
        if (done > 0) {
            // The decoded length is not known beforehand, so the limit is tested before each block
            // is added.
            if (!FitsDecoded(out.mBytes.size() + done)) return Fail(error, "decodes to too much sound");
            out.mBytes.insert(out.mBytes.end(), block, block + done);
        }
        // Tested after the block is stored, since a final result can still come with data. An
        // error in mid-stream also ends the loop without failing, and the sound decoded up to
        // there is kept.
        if (result == MPG123_DONE || (result != MPG123_OK && result != MPG123_NEW_FORMAT)) break;
    }
    if (!haveFormat) return Fail(error, "no MPEG audio frames");
    // Drops an incomplete last frame: with 4-byte stereo frames, 4099 bytes become 4096. The
    // division needs a format, hence the check before it.
    out.mBytes.resize(out.mBytes.size() - out.mBytes.size() % format.BlockAlign());
    if (!CheckFormat(format, out.mBytes.size(), error)) return false;
    out.mFormat = format;
    return true;
}

// The extension is taken from the last dot and compared in lower case; the content is not used to
// choose. After a false result `out` may hold part of a sound and must not be played.
bool ReadSoundFile(const std::string& path, DecodedSound& out, std::string* error) {
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : StringToLower(path.substr(dot));
    if (extension == ".wav") return ReadWaveFile(path, out, error);
    if (extension == ".ogg") return ReadOggFile(path, out, error);
    if (extension == ".mp3") return ReadMp3File(path, out, error);
    if (extension == ".au") return ReadAuFile(path, out, error);
    return Fail(error, "unknown sound file extension");
}

// ---- the cache -------------------------------------------------------------------------------------------------------

std::string SoundCachePath(std::string_view cacheFolder, std::string_view name) {
    // Refuses absolute names and drive letters. The length test comes first, so that name[1]
    // exists, and it also turns away names of one or two characters.
    if (cacheFolder.empty() || name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':') return {};
    std::string relative;
    size_t start = 0;
    // The `<=` gives a trailing separator one more round, whose empty part is refused. "sfx\boom"
    // in the folder "cache" becomes "cache/sfx/boom.wav"; an extension in the name would stay in
    // front of ".wav".
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // Only plain names: "..", "." and empty folders would let the file land somewhere else.
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) return {};
        if (!relative.empty()) relative += '/';
        relative += part;
        start = end + 1;
    }
    std::string path(cacheFolder);
    if (path.back() != '/' && path.back() != '\\') path += '/';
    return path + relative + ".wav";
}

// The stamp counts 100 ns steps since 1601; whole seconds would miss a source saved again within the second.
uint64_t SoundSourceTime(const std::string& path) {
    const int64_t nanos = FileSystem::GetModifiedTimeNanos(path);
    // 0 stands for a source without a usable time.
    if (nanos <= 0) return 0;
    constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ull;
    // A file changed 1.5 s after the start of 1970 adds 15,000,000 steps to the offset between the
    // two epochs.
    return kSecondsFrom1601To1970 * 10000000ull + uint64_t(nanos) / 100;
}

std::vector<uint8_t> BuildCachedWave(const PcmFormat& format, const uint8_t* data, uint32_t bytes,
                                     const std::string& sourcePath) {
    // The path's length is stored in 16 bits, so a longer path is cut to fit.
    const uint32_t n = uint32_t(std::min<size_t>(sourcePath.size(), 0xFFFF));
    std::vector<uint8_t> out;
    out.reserve(71 + size_t(n) + bytes);
    PutTag(out, "RIFF");
    // Everything after these first 8 bytes. The fixed parts are 12 for the RIFF header, 24 format,
    // 18 source, 9 key and 8 data header, 71 in all; with a 20-byte path and 1000 data bytes the
    // file has 1091 bytes and this field says 1083.
    AppendLittleEndian32(out, 63 + n + bytes);
    PutTag(out, "WAVE");
    PutFormatChunk(out, format);
    PutTag(out, "dep ");
    // The body is the 2-byte length, the path and the 8-byte time.
    AppendLittleEndian32(out, n + 10);
    PutU16(out, n);
    out.insert(out.end(), sourcePath.begin(), sourcePath.begin() + n);
    const uint64_t time = SoundSourceTime(sourcePath);
    AppendLittleEndian32(out, uint32_t(time));
    AppendLittleEndian32(out, uint32_t(time >> 32));
    PutTag(out, "xor ");
    AppendLittleEndian32(out, 1);
    out.push_back(kSoundCacheKey);
    // Has to be the last chunk, because ReadWaveFile stops here and must already know the format,
    // stamp and key.
    PutTag(out, "data");
    AppendLittleEndian32(out, bytes);
    for (uint32_t i = 0; i < bytes; ++i) out.push_back(data[i] ^ kSoundCacheKey);
    return out;
}

bool WriteCachedWave(const std::string& cachePath, const PcmFormat& format, const uint8_t* data, uint32_t bytes,
                     const std::string& sourcePath) {
    // SoundCachePath answers "" for a name it refuses, and nothing is written then.
    if (cachePath.empty()) return false;
    FileSystem::MakeFolderPath(GetPathFolder(cachePath), 0700);
    const std::vector<uint8_t> file = BuildCachedWave(format, data, bytes, sourcePath);
    return FileSystem::WriteFileAtomic(cachePath, file.data(), file.size());
}

// Without source and key chunks the samples stay as they are and ReadWaveFile makes no check for a
// changed source. The header takes 12 + 24 + 8 = 44 bytes, so 1000 data bytes give a 1044-byte
// file whose size field says 1036.
std::vector<uint8_t> BuildPlainWave(const PcmFormat& format, const uint8_t* data, uint32_t bytes) {
    std::vector<uint8_t> out;
    out.reserve(44 + size_t(bytes));
    PutTag(out, "RIFF");
    AppendLittleEndian32(out, 36 + bytes);
    PutTag(out, "WAVE");
    PutFormatChunk(out, format);
    PutTag(out, "data");
    AppendLittleEndian32(out, bytes);
    out.insert(out.end(), data, data + bytes);
    return out;
}

} // namespace Vell
