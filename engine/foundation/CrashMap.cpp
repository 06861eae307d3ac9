// Linker map files: reading them into symbols and line entries, annotating a crash report, writing one.
#include "engine/foundation/CrashMap.h"
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace Vell {

namespace {

// Lines are read as a fixed buffer of 4096 would read them: a longer line comes in pieces.
constexpr std::size_t kMaxLine = 4095;

bool ParseHex(const std::string& text, std::size_t at, std::size_t digits, std::uint32_t& value) {
    if (at + digits > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// "SSSS:OOOOOOOO" at the position.
bool ParseAddress(const std::string& text, std::size_t at, unsigned& section, std::uint32_t& offset) {
    std::uint32_t sectionValue = 0;
    if (!ParseHex(text, at, 4, sectionValue) || at + 4 >= text.size() || text[at + 4] != ':' ||
        !ParseHex(text, at + 5, 8, offset))
        return false;
    section = sectionValue;
    return true;
}

// A right-aligned decimal of six characters.
bool ParseLineNumber(const std::string& text, std::size_t at, int& number) {
    std::size_t i = at;
    while (i < at + 6 && text[i] == ' ') ++i;
    if (i == at + 6) return false;
    number = 0;
    for (; i < at + 6; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
    }
    return true;
}

std::string Demangled(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && plain ? std::string(plain.get()) : name;
}

} // namespace

void CrashMap::ReadLine(const std::string& line, int& file) {
    unsigned section = 0;
    std::uint32_t offset = 0;
    if (line.size() > 22 && line[5] == ':' && line[20] == ' ') {
        if (!ParseAddress(line, 1, section, offset)) return;
        const std::size_t end = line.find(' ', 21);
        const std::string name = line.substr(21, end == std::string::npos ? std::string::npos : end - 21);
        if (!name.empty()) mSymbols[{section, offset}] = name;
        return;
    }
    if (line.starts_with("Line numbers")) {
        const std::size_t open = line.find('('), close = line.rfind(')');
        mFiles.push_back(open != std::string::npos && close != std::string::npos && close > open
                             ? line.substr(open + 1, close - open - 1)
                             : std::string());
        file = static_cast<int>(mFiles.size()) - 1;
        return;
    }
    if (file < 0 || line.size() != 80) return;
    for (std::size_t column = 0; column < 80; column += 20) {
        int number = 0;
        if (ParseLineNumber(line, column, number) && ParseAddress(line, column + 7, section, offset))
            mLines[{section, offset}] = LineEntry{file, number};
    }
}

bool CrashMap::Read(const std::string& text) {
    mModule.clear();
    mSymbols.clear();
    mLines.clear();
    mFiles.clear();
    int file = -1;
    std::size_t start = 0;
    const std::string first = text.substr(0, text.find_first_of("\r\n"));
    if (first.size() > 1 && first[0] == ' ' && first.find(' ', 1) == std::string::npos) mModule = first.substr(1);
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t next = end + 1;
        if (end > start && text[end - 1] == '\r') --end;
        std::size_t piece = start;
        do {
            ReadLine(text.substr(piece, std::min(kMaxLine, end - piece)), file);
            piece += kMaxLine;
        } while (piece < end);
        start = next;
    }
    return !mSymbols.empty() || !mLines.empty();
}

void CrashMap::AppendAnnotation(std::string& out, Address address) const {
    auto symbol = mSymbols.upper_bound(address);
    const bool pastLast = symbol == mSymbols.end() || symbol->first.first != address.first;
    if (symbol == mSymbols.begin()) return;
    --symbol;
    // Where the last symbol of a section ends is not known: an address past it is left alone.
    if (symbol->first.first != address.first || (pastLast && symbol->first != address)) return;
    out += Demangled(symbol->second);
    if (address.second != symbol->first.second) out += StrFormat("+0x%X", address.second - symbol->first.second);
    auto line = mLines.upper_bound(address);
    if (line == mLines.begin()) return;
    --line;
    if (line->first.first != address.first) return;
    out += StrFormat("\r\n    %s line %d +0x%X", mFiles[static_cast<std::size_t>(line->second.mFile)].c_str(),
                     line->second.mLine, address.second - line->first.second);
}

bool CrashMap::IsMapModule(const std::string& module) const {
    // A map may name its program without the file's extension.
    return mModule.empty() || module.empty() || module == mModule || module.substr(0, module.find('.')) == mModule;
}

std::string CrashMap::Annotate(const std::string& report) const {
    std::string out;
    out.reserve(report.size());
    std::string reportModule;
    for (std::size_t i = 0; i < report.size();) {
        const std::size_t lineEnd = std::min(report.find_first_of("\r\n", i), report.size());
        if ((i == 0 || report[i - 1] == '\n') && report.compare(i, 8, "Module: ") == 0)
            reportModule = report.substr(i + 8, lineEnd - i - 8);
        unsigned section = 0;
        std::uint32_t offset = 0;
        // A frame's address is followed by its module's file name, which ends the line.
        const std::size_t after = i + 13;
        const bool named = after < lineEnd && report[after] == ' ' && report.find(' ', after + 1) >= lineEnd;
        if (ParseAddress(report, i, section, offset) &&
            IsMapModule(named ? report.substr(after + 1, lineEnd - after - 1) : reportModule)) {
            const std::size_t before = out.size();
            AppendAnnotation(out, {section, offset});
            if (out.size() != before) {
                i += 13;
                continue;
            }
        }
        out += report[i++];
    }
    return out;
}

std::string AnnotateCrashReportFromFolder(const std::string& report, const std::string& folder) {
    std::vector<FileSystem::FoundFile> found;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (!FileSystem::FindFiles(prefix + "*.map", found)) return report;
    for (const FileSystem::FoundFile& file : found) {
        if (file.mIsFolder) continue;
        // Read on the crash path, whole: a stray huge file there would cost the report its memory and its time.
        if (file.mSize > kMaxCrashMapBytes)
            return report + StrFormat("Map file %s skipped: %llu bytes, more than %u MB\r\n", file.mName.c_str(),
                                      static_cast<unsigned long long>(file.mSize), kMaxCrashMapBytes >> 20);
        // The stated size is not what a read gives (a link to a file under /proc states 0 and never ends): the read
        // itself stops one byte past the bound, and that byte says the file is too large.
        std::vector<std::uint8_t> bytes;
        if (!FileSystem::ReadFileUpTo(prefix + file.mName, bytes, kMaxCrashMapBytes + std::size_t{1})) return report;
        if (bytes.size() > kMaxCrashMapBytes)
            return report + StrFormat("Map file %s skipped: more than %u MB\r\n", file.mName.c_str(),
                                      kMaxCrashMapBytes >> 20);
        CrashMap map;
        if (!map.Read(std::string(bytes.begin(), bytes.end()))) return report;
        return map.Annotate(report);
    }
    return report;
}

std::string FormatCrashMap(const std::string& module, const std::vector<CrashMapSymbol>& symbols,
                           const std::vector<CrashMapSource>& sources) {
    std::string out = " " + module + "\r\n\r\n  Address         Publics by Value\r\n\r\n";
    for (const CrashMapSymbol& symbol : symbols) {
        // A name runs to the next blank, and the section has four digits.
        if (symbol.mName.empty() || symbol.mName.find_first_of(" \r\n") != std::string::npos ||
            symbol.mSection > 0xFFFF)
            continue;
        out += StrFormat(" %04X:%08X       %s\r\n", symbol.mSection, symbol.mOffset, symbol.mName.c_str());
    }
    for (const CrashMapSource& source : sources) {
        std::vector<std::string> entries;
        for (const CrashMapLine& line : source.mLines) {
            if (line.mLine < 0 || line.mLine > 999999 || line.mSection > 0xFFFF) continue;
            entries.push_back(StrFormat("%6d %04X:%08X", line.mLine, line.mSection, line.mOffset));
        }
        if (entries.empty() || source.mFile.find_first_of("\r\n") != std::string::npos) continue;
        out += "\r\nLine numbers for " + module + "(" + source.mFile + ") segment .text\r\n\r\n";
        // Only full lines of four entries are read: the last one is filled up with its own last entry.
        while (entries.size() % 4 != 0) entries.push_back(entries.back());
        for (std::size_t i = 0; i < entries.size(); i += 4)
            out += entries[i] + entries[i + 1] + entries[i + 2] + entries[i + 3] + "\r\n";
    }
    return out;
}

} // namespace Vell
