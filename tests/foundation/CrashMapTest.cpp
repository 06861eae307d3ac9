// Map files for the crash report: the fixed-column reader on a hand-written map (public symbols and line tables, the
// lower-symbol rule, hexadecimal in either case, fields that are not hexadecimal), the folder lookup with its failure
// rule, and maps from the writer read back.
#include "engine/foundation/CrashMap.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vell;

namespace {
namespace crashmap {

const char* const kHandMap = " probe\r\n"
                             "\r\n"
                             "  Address         Publics by Value              Rva+Base       Lib:Object\r\n"
                             "\r\n"
                             " 0001:00000100       _ZN4Vell5FirstEv           00401100 f   first.obj\r\n"
                             " 0001:00000200       second_function            00401200 f   first.obj\r\n"
                             " 0001:00000a00       _end\r\n"
                             " 0002:00000010       data_start\r\n"
                             " 0002:00000100       data_end\r\n"
                             " 000g:00000300       bad_section\r\n"
                             " 0001:0000030z       bad_offset\r\n"
                             "\r\n"
                             "Line numbers for probe(src/first (copy).cpp) segment .text\r\n"
                             "\r\n"
                             "    10 0001:00000100    11 0001:00000110    12 0001:00000120    13 0001:00000140\r\n"
                             "    20 0001:00000200    21 0001:0000020a    22 0001:0000020A\r\n"
                             "    30 0001:00000300    31 0001:00000310    32 0001:00000320    3x 0001:00000380\r\n";

std::string Annotated(const std::string& map, const std::string& report) {
    CrashMap reader;
    EXPECT_TRUE(reader.Read(map));
    return reader.Annotate(report);
}

std::filesystem::path MapFolder(const std::string& name) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vell_crashmap_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace crashmap
} // namespace

TEST(CrashMapTest, HandWrittenMapAnnotatesTheAddressesItCovers) {
    const struct {
        const char* mAddress;
        const char* mAnnotated;
    } kCases[] = {
        // The lower symbol names an address between two, with the nearest line entry at or below it.
        {"0001:00000104", "Vell::First()+0x4\r\n    src/first (copy).cpp line 10 +0x4"},
        {"0001:00000200", "second_function\r\n    src/first (copy).cpp line 13 +0xC0"},
        // Hexadecimal in either case. A table's short row is not read.
        {"0001:0000020b", "second_function+0xB\r\n    src/first (copy).cpp line 13 +0xCB"},
        {"0001:00000315", "second_function+0x115\r\n    src/first (copy).cpp line 31 +0x5"},
        // An entry whose line number is not a number is not read.
        {"0001:00000390", "second_function+0x190\r\n    src/first (copy).cpp line 32 +0x70"},
        {"0001:00000A00", "_end\r\n    src/first (copy).cpp line 32 +0x6E0"},
        {"0002:00000020", "data_start+0x10"},
        // Below the section's first symbol, past its last one, in a section without symbols, not hexadecimal.
        {"0001:00000050", "0001:00000050"},
        {"0001:00000a01", "0001:00000a01"},
        {"0003:00000000", "0003:00000000"},
        {"000G:00000104", "000G:00000104"},
        {"0001:0000010x", "0001:0000010x"},
    };
    for (const auto& c : kCases) {
        const std::string report = std::string("Logical Address: ") + c.mAddress + "\r\n";
        EXPECT_EQ(crashmap::Annotated(crashmap::kHandMap, report),
                  std::string("Logical Address: ") + c.mAnnotated + "\r\n")
            << c.mAddress;
    }
    // Every address of a frame line, the rest of the line kept.
    EXPECT_EQ(crashmap::Annotated(crashmap::kHandMap, "00005555 0001:00000104 probe\r\n0001:00000100-0002:00000010"),
              "00005555 Vell::First()+0x4\r\n    src/first (copy).cpp line 10 +0x4 probe\r\n"
              "Vell::First()\r\n    src/first (copy).cpp line 10 +0x0-data_start");
    // Every module numbers its sections alike: the addresses of another module than the map's stay as they are.
    EXPECT_EQ(crashmap::Annotated(crashmap::kHandMap, "Module: libc.so.6\r\nLogical Address: 0001:00000104\r\n"
                                                      "7F00 0001:00000104 libc.so.6\r\n5555 0001:00000104 probe.bin\r\n"
                                                      "Module: probe\r\nLogical Address: 0001:00000104\r\n"),
              "Module: libc.so.6\r\nLogical Address: 0001:00000104\r\n7F00 0001:00000104 libc.so.6\r\n"
              "5555 Vell::First()+0x4\r\n    src/first (copy).cpp line 10 +0x4 probe.bin\r\n"
              "Module: probe\r\nLogical Address: Vell::First()+0x4\r\n    src/first (copy).cpp line 10 +0x4\r\n");
    CrashMap empty;
    EXPECT_FALSE(empty.Read("no map here\r\n 0001:00000100 short\r\n"));
}

TEST(CrashMapTest, TheFirstMapOfTheFolderIsReadAndAnUnreadableOneChangesNothing) {
    const auto folder = crashmap::MapFolder("folder");
    const std::string report = "Logical Address: 0001:00000104\r\n";
    EXPECT_EQ(AnnotateCrashReportFromFolder(report, folder.string()), report);
    std::ofstream(folder / "probe.map", std::ios::binary) << crashmap::kHandMap;
    std::ofstream(folder / "zz.map", std::ios::binary) << " 0001:00000100       other_name\r\n";
    EXPECT_EQ(AnnotateCrashReportFromFolder(report, folder.string() + "/"),
              "Logical Address: Vell::First()+0x4\r\n    src/first (copy).cpp line 10 +0x4\r\n");
    // A map that cannot be read comes first: the report stays as it was.
    std::filesystem::create_symlink(folder / "missing", folder / "a.map");
    EXPECT_EQ(AnnotateCrashReportFromFolder(report, folder.string()), report);
    std::filesystem::remove_all(folder);
}

// A huge file among the maps is not read on the crash path (it would cost the report gigabytes and many seconds): the
// report says it was skipped and keeps its addresses.
TEST(CrashMapTest, AMapAboveTheLimitIsSkippedWithALine) {
    const auto folder = crashmap::MapFolder("huge");
    const std::string report = "Logical Address: 0001:00000104\r\n";
    std::ofstream(folder / "probe.map", std::ios::binary) << crashmap::kHandMap;
    std::ofstream(folder / "a.map", std::ios::binary).close();
    std::filesystem::resize_file(folder / "a.map", kMaxCrashMapBytes + 1ull);  // sparse: no disk used
    EXPECT_EQ(AnnotateCrashReportFromFolder(report, folder.string()),
              report + "Map file a.map skipped: 67108865 bytes, more than 64 MB\r\n");
    // A file that states no size and never ends (the page map of the process reading it, through a link) is read
    // up to the limit only.
    std::filesystem::remove(folder / "a.map");
    std::filesystem::create_symlink("/proc/self/pagemap", folder / "a.map");
    EXPECT_EQ(AnnotateCrashReportFromFolder(report, folder.string()),
              report + "Map file a.map skipped: more than 64 MB\r\n");
    std::filesystem::remove_all(folder);
}

TEST(CrashMapTest, WrittenMapsReadBackWithEveryLineEntry) {
    const std::vector<CrashMapSymbol> symbols = {
        {1, 0x1000, "_ZN4Vell13RaiseCrashNowEv"}, {1, 0x1100, "has space"}, {1, 0x1100, "next"}, {1, 0x2000, "_end"}};
    CrashMapSource source{"/src/engine/platform/posix/PosixCrashSignals.cpp", {}};
    for (int i = 0; i < 5; ++i) source.mLines.push_back({1, static_cast<std::uint32_t>(0x1000 + i * 0x10), 400 + i});
    source.mLines.push_back({1, 0x1090, 1000000}); // too long for its column: left out
    const std::string map = FormatCrashMap("vellgame", symbols, {source});
    // The last row of a table is filled up: a short row would not be read.
    EXPECT_EQ(map.find("has space"), std::string::npos);
    EXPECT_EQ(map.find("1000000"), std::string::npos);
    EXPECT_EQ(crashmap::Annotated(map, "0001:00001042\r\n0001:00001104"),
              "Vell::RaiseCrashNow()+0x42\r\n    /src/engine/platform/posix/PosixCrashSignals.cpp line 404 +0x2\r\n"
              "next+0x4\r\n    /src/engine/platform/posix/PosixCrashSignals.cpp line 404 +0xC4");
}
