#pragma once
// Shared helpers of the scene tests: a private folder removed with the test, and archives registered with the
// process-wide file layer.
#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace VellTest {

class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device rd;
        mDir = std::filesystem::temp_directory_path() / ("vell_scene_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(mDir);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path p = mDir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p.string();
    }
    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(mDir / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(mDir / name); }
    std::string Path(const std::string& name = "") const { return (mDir / name).string(); }

    // Packs files into an archive, registers it, and returns the folder prefix their names are opened by (unique to
    // this folder, so archives of other tests never answer for it).
    std::string Pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
        const std::string prefix = mDir.filename().string() + "_pak" + std::to_string(mPacked++) + "/";
        std::vector<Vell::PakBuildEntry> entries;
        for (const auto& [name, bytes] : files) entries.push_back({prefix + name, bytes, 0});
        const std::string pak = Write(prefix.substr(0, prefix.size() - 1) + ".pak", Vell::BuildPakArchive(entries));
        if (!Vell::FindSharedPakInterface()->RegisterArchive(pak.c_str())) return "";
        return prefix;
    }

private:
    std::filesystem::path mDir;
    int mPacked = 0;
};

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

} // namespace VellTest
