#pragma once
// A private folder of fixture files for one test, removed with it, and the same files packed into archives by the
// archive tool.
#include "engine/foundation/PakInterface.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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
    // Packs the bytes into an archive of their own with the archive tool, registers it with the process-wide file
    // layer and returns the name to open them by; nothing of that name exists on disk. "" when that fails.
    std::string Pack(const std::string& name, const std::string& bytes) {
        std::string folder = mDir.filename().string();
        std::string n = std::to_string(mPacked++);
        std::filesystem::path source = mDir / ("pack" + n);
        std::filesystem::create_directories(source / folder);
        std::ofstream(source / folder / name, std::ios::binary) << bytes;
        std::string pak = (mDir / ("pack" + n + ".pak")).string();
        std::string command = "\"" VELL_PAKTOOL "\" build \"" + source.string() + "\" \"" + pak + "\" 2>/dev/null";
        if (std::system(command.c_str()) != 0) return std::string();
        if (!FindSharedPakInterface()->RegisterArchive(pak.c_str())) return std::string();
        return folder + "/" + name;
    }
    std::string Path(const std::string& name) const { return (mDir / name).string(); }
    const std::filesystem::path& Dir() const { return mDir; }

private:
    std::filesystem::path mDir;
    int mPacked = 0;
};

} // namespace Vell::Test
