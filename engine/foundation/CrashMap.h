#pragma once
// Linker map files for the crash report: the reader that turns the report's "SSSS:OOOOOOOO" addresses into function
// names and source lines, and the writer that makes such a map for a program of ours (tools/makemap). The format is
// fixed by columns, so that maps written by other linkers in the same layout read as well:
//   public symbol:  " SSSS:OOOOOOOO       name ..."   (':' at column 5, a blank at column 20, the name from column 21)
//   line table:     "Line numbers for MODULE(SOURCE FILE) segment .text", then lines of exactly 80 characters with
//                   four entries at columns 0, 20, 40 and 60: "%6d SSSS:OOOOOOOO".
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vell {

// The report numbers each module as one section, its offsets counted from the module's load address.
inline constexpr unsigned kCrashModuleSection = 1;

class CrashMap {
public:
    // Reads the map's text; false when it holds neither a symbol nor a line entry.
    bool Read(const std::string& text);
    // The report with each address a symbol covers replaced by the symbol's name and offset, and the source line
    // when a line entry covers it. Addresses below a section's first symbol, or past its last one, stay as they are.
    // When the map names its module (its first line), so do the report's addresses (the file name after a frame's
    // address, the "Module: " line before the logical address): those of other modules stay as they are, since
    // every module numbers its sections alike.
    std::string Annotate(const std::string& report) const;

private:
    using Address = std::pair<unsigned, std::uint32_t>; // section, offset
    struct LineEntry {
        int mFile = 0;
        int mLine = 0;
    };
    void ReadLine(const std::string& line, int& file);
    void AppendAnnotation(std::string& out, Address address) const;

    bool IsMapModule(const std::string& module) const;

    std::string mModule;
    std::map<Address, std::string> mSymbols;
    std::map<Address, LineEntry> mLines;
    std::vector<std::string> mFiles;
};

// Annotates the report from the first "*.map" in the folder; the report as it was when there is none or it cannot be
// read. A map larger than the limit (a real one is a few MB) is not read: the report gains a line that says so.
inline constexpr std::uint32_t kMaxCrashMapBytes = 64u << 20;
std::string AnnotateCrashReportFromFolder(const std::string& report, const std::string& folder);

// What the writer is given: symbols and line entries at (section, offset) as the report numbers them.
struct CrashMapSymbol {
    unsigned mSection = 0;
    std::uint32_t mOffset = 0;
    std::string mName;
};
struct CrashMapLine {
    unsigned mSection = 0;
    std::uint32_t mOffset = 0;
    int mLine = 0;
};
struct CrashMapSource {
    std::string mFile;
    std::vector<CrashMapLine> mLines;
};
std::string FormatCrashMap(const std::string& module, const std::vector<CrashMapSymbol>& symbols,
                           const std::vector<CrashMapSource>& sources);

} // namespace Vell
