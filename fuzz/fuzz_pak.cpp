// Feeds arbitrary bytes to the archive reader as an archive file, then reads every entry it accepted in every way a
// reader can. Any out-of-bounds access shows up under the sanitizers.
#include "engine/foundation/PakInterface.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// The reader maps files, so each input goes through one scratch file, removed when the run ends.
struct ScratchFile {
    std::string mPath = (std::filesystem::temp_directory_path() /
                         ("fuzz_pak_" + std::to_string(std::random_device()()) + ".pak"))
                            .string();
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(mPath, ignored);
    }
};

const std::string& ArchivePath() {
    static const ScratchFile scratch;
    return scratch.mPath;
}

void ReadEverything(PakInterface& pak, const PakRecord& record) {
    PakFile* file = pak.Open(record.mFileName.c_str(), "rb");
    if (!file) return;
    std::vector<uint8_t> buffer(static_cast<size_t>(record.mSize) + 8);
    pak.Read(buffer.data(), 1, buffer.size(), file);
    pak.Seek(file, -3, SEEK_END);
    pak.Read(buffer.data(), 4, 2, file);
    pak.Seek(file, 0, SEEK_SET);
    while (pak.GetChar(file) != EOF) {
        pak.UngetChar(0, file);
        pak.GetChar(file);
    }
    pak.Seek(file, 1, SEEK_SET);
    char line[17];
    while (pak.GetLine(line, sizeof line, file)) {
    }
    pak.AtEnd(file);
    pak.Close(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(ArchivePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    PakInterface pak;
    if (pak.RegisterArchive(ArchivePath().c_str())) {
        for (const auto& [key, record] : pak.GetRecords()) ReadEverything(pak, record);
        PakFindInfo info;
        if (PakFindData* search = pak.FindFirst("*", &info)) {
            for (size_t i = 0; i < pak.GetRecords().size() && pak.FindNext(search, &info); ++i) {
            }
            pak.FindClose(search);
        }
    }
    PakInterface::NormalizePakPath(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
