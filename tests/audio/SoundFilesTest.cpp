// The sound-file readers over small files written here (Ogg and MP3 fixtures come from the system's encoders).
#include "engine/audio/SoundFiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/audio/AudioTestSupport.h"

namespace Vell {
namespace {

using AudioTest::Bytes;
using AudioTest::DataFile;
using AudioTest::ScratchFolder;

TEST(WaveFileTest, ReadsPcmInEveryLayout) {
    ScratchFolder folder;
    struct Case {
        uint16_t channels, bits;
        uint32_t rate;
    };
    const Case cases[] = {{1, 8, 11025}, {1, 16, 22050}, {2, 8, 44100}, {2, 16, 48000}};
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        folder.Write("s.wav", Bytes().Fmt(1, c.channels, c.rate, c.bits).Data(data).Wave());
        DecodedSound sound;
        ASSERT_TRUE(ReadWaveFile("s.wav", sound)) << c.channels << "x" << c.bits;
        EXPECT_EQ(sound.mFormat.mChannels, c.channels);
        EXPECT_EQ(sound.mFormat.mBits, c.bits);
        EXPECT_EQ(sound.mFormat.mRate, c.rate);
        EXPECT_EQ(sound.mBytes, data);
    }
}

TEST(WaveFileTest, ChunkRules) {
    ScratchFolder folder;
    const std::vector<uint8_t> data = {10, 20, 30, 40};
    DecodedSound sound;
    std::string error;

    // No format chunk: 22050 Hz 16-bit mono.
    folder.Write("nofmt.wav", Bytes().Data(data).Wave());
    ASSERT_TRUE(ReadWaveFile("nofmt.wav", sound));
    EXPECT_EQ(sound.mFormat.mRate, 22050u);
    EXPECT_EQ(sound.mFormat.mBits, 16);
    EXPECT_EQ(sound.mFormat.mChannels, 1);

    // An odd-sized chunk is followed by the next one at once, with no padding byte.
    folder.Write("odd.wav", Bytes().Fmt(1, 1, 8000, 8).Tag("junk").U32(3).Raw({9, 9, 9}).Data(data).Wave());
    ASSERT_TRUE(ReadWaveFile("odd.wav", sound));
    EXPECT_EQ(sound.mBytes, data);

    // The key chunk descrambles the data; chunks after the data are never looked at.
    folder.Write("xor.wav",
                 Bytes().Tag("xor ").U32(1).Raw({0xFF}).Data({0xF5, 0xEB, 0xFF, 0xFF}).Tag("fmt ").U32(2).Raw({0, 0}).Wave());
    ASSERT_TRUE(ReadWaveFile("xor.wav", sound));
    EXPECT_EQ(sound.mBytes, (std::vector<uint8_t>{0x0A, 0x14, 0, 0}));

    // Refused: compressed or float data, no data chunk, a wrong magic, a size beyond the file, an empty file.
    const std::vector<std::vector<uint8_t>> refused = {
        Bytes().Fmt(2, 1, 22050, 4).Data(data).Wave(),
        Bytes().Fmt(3, 1, 22050, 32).Data(data).Wave(),
        Bytes().Fmt(1, 1, 22050, 16).Wave(),
        Bytes().Tag("RIFX").U32(4).Tag("WAVE").Get(),
        Bytes().Fmt(1, 1, 22050, 16).Tag("data").U32(0x7FFFFFF0).Raw(data).Wave(),
        Bytes().Fmt(1, 1, 22050, 16).Tag("junk").U32(0xFFFFFFF0).Data(data).Wave(),
        Bytes().Fmt(1, 5, 22050, 16).Data(data).Wave(),
        Bytes().Fmt(1, 1, 0, 16).Data(data).Wave(),
        Bytes().Fmt(1, 1, 22050, 16).Tag("data").Get(),
        {},
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        folder.Write("bad.wav", refused[i]);
        EXPECT_FALSE(ReadWaveFile("bad.wav", sound, &error)) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
    EXPECT_FALSE(ReadWaveFile("missing.wav", sound));
}

TEST(AuFileTest, MuLawFollowsItsTableIncludingTheTopEntry) {
    struct Case {
        uint8_t byte;
        int16_t sample;
    };
    const Case cases[] = {
        {0xFF, 0},       {0x7F, 0},       {0xF0, 120},     {0xE0, 368},      {0xD0, 864},      {0xC0, 1856},
        {0xB0, 3840},    {0xA0, 7808},    {0x90, 15744},   {0x81, 30592},    {0x80, 31616},    {0x00, -31616},
        {0x10, -15744},  {0x70, -120},
    };
    for (const Case& c : cases) EXPECT_EQ(MuLawToLinear(c.byte), c.sample) << int(c.byte);
}

TEST(AuFileTest, ReadsMuLawAndSignedLinear) {
    ScratchFolder folder;
    auto au = [](uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels,
                 const std::vector<uint8_t>& data) {
        Bytes bytes;
        bytes.Tag(".snd").U32BigEndian(offset).U32BigEndian(size).U32BigEndian(encoding).U32BigEndian(rate);
        bytes.U32BigEndian(channels);
        while (bytes.Get().size() < std::min<uint32_t>(offset, 64)) bytes.Raw({0});
        return bytes.Raw(data).Get();
    };
    DecodedSound sound;
    folder.Write("mu.au", au(28, 2, 1, 8000, 1, {0x80, 0x00}));
    ASSERT_TRUE(ReadAuFile("mu.au", sound));
    EXPECT_EQ(sound.mFormat.mBits, 16);
    EXPECT_EQ(sound.mFormat.mRate, 8000u);
    ASSERT_EQ(sound.mBytes.size(), 4u);
    int16_t samples[2];
    std::memcpy(samples, sound.mBytes.data(), 4);
    EXPECT_EQ(samples[0], 31616);
    EXPECT_EQ(samples[1], -31616);

    // 8-bit linear data is signed in the file and unsigned in the buffer.
    folder.Write("lin.au", au(24, 4, 2, 11025, 2, {0x00, 0x7F, 0x80, 0xFF}));
    ASSERT_TRUE(ReadAuFile("lin.au", sound));
    EXPECT_EQ(sound.mFormat.mBits, 8);
    EXPECT_EQ(sound.mFormat.mChannels, 2);
    EXPECT_EQ(sound.mBytes, (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));

    // An unknown size runs to the end of the file.
    folder.Write("open.au", au(24, 0xFFFFFFFF, 2, 8000, 1, {1, 2, 3, 4, 5}));
    ASSERT_TRUE(ReadAuFile("open.au", sound));
    EXPECT_EQ(sound.mBytes.size(), 5u);

    const std::vector<std::vector<uint8_t>> refused = {
        au(24, 4, 3, 8000, 1, {1, 2, 3, 4}),          // 16-bit linear is not read
        au(24, 0x7FFFFFFF, 1, 8000, 1, {1, 2, 3, 4}), // size beyond the file
        au(0x7FFFFFFF, 4, 1, 8000, 1, {1, 2, 3, 4}),  // offset beyond the file
        au(24, 4, 1, 8000, 3, {1, 2, 3, 4}),          // channels
        au(24, 4, 1, 0, 1, {1, 2, 3, 4}),             // rate
        Bytes().Tag(".snd").U32BigEndian(24).Get(),   // truncated header
        Bytes().Tag("snd.").Get(),
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        folder.Write("bad.au", refused[i]);
        EXPECT_FALSE(ReadAuFile("bad.au", sound)) << i;
    }
}

TEST(CompressedFileTest, OggAndMp3DecodeAndDamagedStreamsAreRefused) {
    DecodedSound ogg;
    std::string error;
    ASSERT_TRUE(ReadOggFile(DataFile("tone.ogg"), ogg, &error)) << error;
    EXPECT_EQ(ogg.mFormat.mChannels, 1);
    EXPECT_EQ(ogg.mFormat.mRate, 22050u);
    EXPECT_EQ(ogg.mFormat.mBits, 16);
    EXPECT_EQ(ogg.mBytes.size(), 2205u * 2); // exactly the encoded length

    DecodedSound mp3;
    ASSERT_TRUE(ReadMp3File(DataFile("tone.mp3"), mp3, &error)) << error;
    EXPECT_EQ(mp3.mFormat.mChannels, 1);
    EXPECT_EQ(mp3.mFormat.mRate, 44100u);
    EXPECT_EQ(mp3.mFormat.mBits, 16);
    EXPECT_GE(mp3.mBytes.size(), 4410u * 2);

    // Both tones are loud somewhere.
    for (const DecodedSound* sound : {&ogg, &mp3}) {
        int peak = 0;
        for (size_t i = 0; i + 1 < sound->mBytes.size(); i += 2) {
            int16_t s;
            std::memcpy(&s, &sound->mBytes[i], 2);
            peak = std::max(peak, std::abs(int(s)));
        }
        EXPECT_GT(peak, 8000);
    }

    // Cut in half, garbage, or of another kind: refused, never a crash.
    ScratchFolder folder;
    std::ifstream in(DataFile("tone.ogg"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    folder.Write("half.ogg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    EXPECT_FALSE(ReadOggFile("half.ogg", ogg));
    folder.Write("junk.mp3", std::vector<uint8_t>(3000, 0x5A));
    EXPECT_FALSE(ReadMp3File("junk.mp3", mp3));
    EXPECT_FALSE(ReadOggFile("junk.mp3", ogg));
    EXPECT_FALSE(ReadMp3File("missing.mp3", mp3));
}

TEST(SoundFileTest, PicksTheReaderByExtension) {
    DecodedSound sound;
    std::string error;
    EXPECT_TRUE(ReadSoundFile(DataFile("tone.ogg"), sound));
    EXPECT_TRUE(ReadSoundFile(DataFile("tone.mp3"), sound));
    EXPECT_FALSE(ReadSoundFile(DataFile("tone.flac"), sound, &error));
    EXPECT_EQ(error, "unknown sound file extension");
}

TEST(SoundCacheTest, CachePathsStayInsideTheCacheFolder) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"sounds/boom", "/c/sounds/boom.wav"},
        {"sounds\\sub\\boom", "/c/sounds/sub/boom.wav"},
        {"abc", "/c/abc.wav"},
        {"ab", ""},
        {"/abs/boom", ""},
        {"\\abs\\boom", ""},
        {"c:boom", ""},
        {"../boom", ""},
        {"sounds/../../boom", ""},
        {"sounds//boom", ""},
        {"./sounds/boom", ""},
        {"sounds/c:x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundCachePath("/c/", c.name), c.path) << c.name;
    EXPECT_EQ(SoundCachePath("/c", "sounds/boom"), "/c/sounds/boom.wav");
    EXPECT_EQ(SoundCachePath("", "sounds/boom"), "");
}

TEST(SoundCacheTest, CacheFileLayoutAndStaleness) {
    ScratchFolder folder;
    folder.Write("src.ogg", {1, 2, 3});
    const PcmFormat format{2, 44100, 16};
    const std::vector<uint8_t> data = {0x00, 0x11, 0x22, 0x33};
    ASSERT_TRUE(WriteCachedWave(folder.Path("cache/src.wav"), format, data.data(), 4, "src.ogg"));
    // The cache lies in the application-data folder: what it makes there is as private as that folder.
    EXPECT_EQ(std::filesystem::status(folder.Path("cache")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const auto file = folder.Read("cache/src.wav");
    const size_t n = 7;
    ASSERT_EQ(file.size(), 71 + n + 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(file[4], 63 + n + 4);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "dep ");
    EXPECT_EQ(file[40], n + 10);
    EXPECT_EQ(std::string(file.begin() + 46, file.begin() + 46 + n), "src.ogg");
    uint64_t time = 0;
    std::memcpy(&time, &file[46 + n], 8);
    EXPECT_EQ(time, SoundSourceTime("src.ogg"));
    EXPECT_NE(time, 0u);
    EXPECT_EQ(std::string(file.begin() + 54 + n, file.begin() + 58 + n), "xor ");
    EXPECT_EQ(file[62 + n], kSoundCacheKey);
    EXPECT_EQ(file[71 + n + 1], 0x11 ^ kSoundCacheKey);

    DecodedSound sound;
    ASSERT_TRUE(ReadWaveFile("cache/src.wav", sound));
    EXPECT_EQ(sound.mBytes, data);
    EXPECT_EQ(sound.mFormat.mChannels, 2);

    // Re-saving the source makes the cache file stale, within the same second too; a source that is gone does too.
    const auto wholeSecond = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time("src.ogg"));
    std::filesystem::last_write_time("src.ogg", wholeSecond);
    ASSERT_TRUE(WriteCachedWave(folder.Path("cache/src.wav"), format, data.data(), 4, "src.ogg"));
    ASSERT_TRUE(ReadWaveFile("cache/src.wav", sound));
    std::filesystem::last_write_time("src.ogg", wholeSecond + std::chrono::microseconds(1));
    EXPECT_FALSE(ReadWaveFile("cache/src.wav", sound));
    std::filesystem::last_write_time("src.ogg", std::filesystem::last_write_time("src.ogg") + std::chrono::hours(1));
    EXPECT_FALSE(ReadWaveFile("cache/src.wav", sound));
    std::filesystem::remove("src.ogg");
    EXPECT_FALSE(ReadWaveFile("cache/src.wav", sound));
    // A source that never was a plain file (time 0) keeps its cache file valid.
    ASSERT_TRUE(WriteCachedWave(folder.Path("cache/pak.wav"), format, data.data(), 4, "in/archive.ogg"));
    EXPECT_TRUE(ReadWaveFile("cache/pak.wav", sound));
    // A source path longer than 255 bytes is stored whole but read back cut, so that entry never matches.
    const std::string longName(300, 'x');
    ASSERT_TRUE(WriteCachedWave(folder.Path("cache/long.wav"), format, data.data(), 4, longName));
    EXPECT_EQ(folder.Read("cache/long.wav").size(), 71 + 300 + 4);
    EXPECT_FALSE(ReadWaveFile("cache/long.wav", sound));
}

} // namespace
} // namespace Vell
