#pragma once
// Shared by the image reader fuzz targets: the readers take a path, so each input is written to a scratch file
// first. The readers run against their real pixel cap, which stays well within the fuzzer's memory limit; a forged
// header must be refused, not allocated.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/graphics/ImageLib.h"

namespace FuzzImage {

// One scratch file per run, removed when the fuzzer exits.
class ScratchFile {
public:
    explicit ScratchFile(const char* extension) {
        std::random_device random;
        mPath = (std::filesystem::temp_directory_path() / ("vell-fuzz-" + std::to_string(random()) + extension)).string();
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

template <typename Reader>
int Run(const uint8_t* data, size_t size, const char* extension, Reader read) {
    static const ScratchFile scratch(extension);
    const std::string& path = scratch.Path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Vell::ImageLib::ImagePtr image = read(path);
    if (image) {
        // Touch every pixel so that a short allocation shows.
        uint32_t sum = 0;
        for (size_t i = 0; i < size_t(image->mWidth) * size_t(image->mHeight); ++i) sum += image->GetBits()[i];
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}

} // namespace FuzzImage
