#pragma once
// The readers take file names, so each fuzz input is written to a file of this process's own first.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace Vell::Fuzz {

inline const std::string& WriteInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::random_device rd;
        return (std::filesystem::temp_directory_path() /
                ("vell_fuzz_" + std::to_string(rd()) + std::to_string(rd())))
            .string();
    }();
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } cleanup;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  std::streamsize(size));
    return path;
}

} // namespace Vell::Fuzz
