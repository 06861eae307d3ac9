#pragma once
// A program file's own symbols and source lines, for the map file the crash report reads. Offsets are counted from
// the program's load address, as the report counts them for the program's addresses. Built only into the tool that
// writes map files (it needs the debugging-information library, which the game does not carry).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vell {

struct ProgramSymbol {
    std::uint64_t mOffset = 0;
    std::string mName; // as the symbol table holds it (not demangled)
};

struct ProgramLine {
    std::uint64_t mOffset = 0;
    int mLine = 0;
};

struct ProgramSymbols {
    // Sorted by offset, one per offset (a function rather than a label or data at the same place).
    std::vector<ProgramSymbol> mSymbols;
    // Per source file, sorted by offset, one per offset; empty when the program was built without line information.
    std::map<std::string, std::vector<ProgramLine>> mLines;
};

// False with the reason when the file is not a program or library this platform runs.
bool ReadProgramSymbols(const std::string& path, ProgramSymbols& out, std::string& error);

} // namespace Vell
