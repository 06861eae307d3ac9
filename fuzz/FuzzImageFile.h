#pragma once
// Shared by the image reader fuzz targets: the readers take a path, so each input is written to a file first. The
// file has no name in any folder (the system removes it when it is closed, or when the fuzzer ends a run that took
// too long without unwinding); the reader opens it through this process's own descriptor table. The readers run
// against their real pixel cap, which stays well within the fuzzer's memory limit; a forged header must be refused,
// not allocated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/graphics/ImageLib.h"

namespace FuzzImage {

template <typename Reader>
int Run(const uint8_t* data, size_t size, Reader read) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    if (!file || std::fwrite(data, 1, size, file.get()) != size || std::fflush(file.get()) != 0) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(file.get()));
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
