#pragma once
// A scene folder of this process's own for the script fuzz targets: each input is cut at 0xFF bytes into the texts
// of a fixed list of files, which are written into the folder (a missing part removes its file), so that the
// scripts are read through the real file layer with its name resolution. The folder also holds a subfolder, so
// that names of folders, '.' steps and other spellings of one file reach the readers. Memory-backed storage is used
// where the system has it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Vell::Fuzz {

class SceneFolder {
public:
    explicit SceneFolder(std::vector<std::string> files) : mFiles(std::move(files)) {
        std::random_device rd;
        std::error_code ec;
        std::filesystem::path dir = "/dev/shm";
        if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
        mRoot = dir / ("vell_fuzz_scene_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(mRoot / "sub", ec);
    }
    ~SceneFolder() {
        std::error_code ec;
        std::filesystem::remove_all(mRoot, ec);
    }
    SceneFolder(const SceneFolder&) = delete;
    SceneFolder& operator=(const SceneFolder&) = delete;

    // The folder with its trailing separator, as scenes name their folder.
    std::string Path() const { return mRoot.string() + "/"; }

    void Fill(const uint8_t* data, size_t size) {
        const std::string input(reinterpret_cast<const char*>(data), size);
        size_t start = 0;
        for (size_t k = 0; k < mFiles.size(); ++k) {
            const std::filesystem::path path = mRoot / mFiles[k];
            std::error_code ec;
            if (start > input.size()) {
                std::filesystem::remove(path, ec);
                continue;
            }
            size_t end = input.find('\xFF', start);
            if (end == std::string::npos || k + 1 == mFiles.size()) end = input.size();
            std::ofstream(path, std::ios::binary | std::ios::trunc).write(input.data() + start,
                                                                         std::streamsize(end - start));
            start = end + 1;
        }
    }

private:
    std::filesystem::path mRoot;
    std::vector<std::string> mFiles;
};

} // namespace Vell::Fuzz
