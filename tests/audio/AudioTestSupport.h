/*
 * Gives sound tests a private working directory and a builder for byte-exact WAV images.
 * ScratchFolder moves the whole process into its directory for as long as it lives, so relative
 * names resolve there. Bytes collects chunks through chained calls, and Wave() then puts the RIFF
 * header in front of a copy of them, so the chunks have to be added first. The resulting vector
 * can go straight to ScratchFolder::Write.
 */
#pragma once
// Fixtures for the sound tests: a scratch folder, files written there, and RIFF files assembled chunk by chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Vell::AudioTest {

inline std::string DataFile(const std::string& name) { return std::string(VELL_TEST_DATA_DIR "/audio/") + name; }

// A fresh folder per test, also the current folder while the test runs (sound names are relative to it).
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mPath = std::filesystem::temp_directory_path() /
                ("vell_audio_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        // The name joins the test name and the process id, so test processes running side by side
        // stay apart; leftovers under a reused id are cleared first.
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
        mOldCurrent = std::filesystem::current_path();
        std::filesystem::current_path(mPath);
    }
    ~ScratchFolder() {
        // Leave the directory before deleting it, or the process would keep a current directory
        // that no longer exists.
        std::filesystem::current_path(mOldCurrent);
        std::error_code ec;
        // A failed delete is reported through ec instead of being thrown out of the destructor.
        std::filesystem::remove_all(mPath, ec);
    }
    std::string Path(const std::string& name) const { return (mPath / name).string(); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const auto path = mPath / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(mPath / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path mPath, mOldCurrent;
};

// Little-endian RIFF pieces.
class Bytes {
public:
    Bytes& Tag(const char* tag) {
        for (int k = 0; k < 4; ++k) mBytes.push_back(uint8_t(tag[k]));
        return *this;
    }
    Bytes& U16(uint32_t v) {
        mBytes.push_back(uint8_t(v));
        mBytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& U32BigEndian(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) mBytes.push_back(uint8_t(v >> shift));
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& bytes) {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
        // Bytes per frame: stereo 16-bit gives 2 * 16 / 8 = 4, so at 22050 Hz the byte rate is
        // 88200.
        const uint16_t block = uint16_t(channels * bits / 8);
        return Tag("fmt ").U32(16).U16(tag).U16(channels).U32(rate).U32(rate * block).U16(block).U16(bits);
    }
    Bytes& Data(const std::vector<uint8_t>& bytes) { return Tag("data").U32(uint32_t(bytes.size())).Raw(bytes); }
    // "RIFF" size "WAVE" around what was added so far.
    std::vector<uint8_t> Wave() const {
        Bytes riff;
        // The RIFF size counts the WAVE tag, hence the 4, but not the eight bytes before it.
        riff.Tag("RIFF").U32(uint32_t(mBytes.size() + 4)).Tag("WAVE").Raw(mBytes);
        return riff.mBytes;
    }
    const std::vector<uint8_t>& Get() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

} // namespace Vell::AudioTest
