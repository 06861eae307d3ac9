#pragma once
// A private folder of fixture files for one test, removed with it, and the same files packed into archives.
#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Vell::Test {

class TextFixtures {
public:
    TextFixtures() {
        std::random_device rd;
        std::string name = "vell_fixtures_" + std::to_string(rd()) + std::to_string(rd());
        mDir = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(mDir);
    }
    ~TextFixtures() {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    TextFixtures(const TextFixtures&) = delete;
    TextFixtures& operator=(const TextFixtures&) = delete;

    // Writes the bytes as they are (no newline translation) and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = mDir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Packs the bytes into an archive of their own, registers it with the process-wide file layer and returns the
    // name to open them by; nothing of that name exists on disk.
    std::string Pack(const std::string& name, const std::string& bytes) const {
        std::string folder = mDir.filename().string();
        PakBuildEntry entry{folder + "\\" + name, std::vector<uint8_t>(bytes.begin(), bytes.end()), 0};
        std::vector<uint8_t> archive = BuildPakArchive({entry});
        std::filesystem::path pak = mDir / (name + ".pak");
        std::ofstream(pak, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
        if (!FindSharedPakInterface()->RegisterArchive(pak.string().c_str())) return std::string();
        return folder + "/" + name;
    }
    std::string Path(const std::string& name) const { return (mDir / name).string(); }
    const std::filesystem::path& Dir() const { return mDir; }

private:
    std::filesystem::path mDir;
};

} // namespace Vell::Test
