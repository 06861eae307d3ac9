#pragma once
// A private folder of fixture files for one test, removed with it.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace Vell::Test {

class TextFixtures {
public:
    TextFixtures() {
        std::random_device rd;
        mDir = std::filesystem::temp_directory_path() / ("vell_fixtures_" + std::to_string(rd()) + std::to_string(rd()));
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
    std::string Path(const std::string& name) const { return (mDir / name).string(); }
    const std::filesystem::path& Dir() const { return mDir; }

private:
    std::filesystem::path mDir;
};

} // namespace Vell::Test
