#pragma once
// A whole file as bytes: reports, transcripts and guides that the tests compare.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace VellTest {

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace VellTest
