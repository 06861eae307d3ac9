// makemap PROGRAM OUT.map: writes the map file the crash report reads, for one of our programs (or libraries): its
// symbols and, when it was built with line information (-g, as RelWithDebInfo builds are), its source lines, at the
// section:offset addresses the report prints for it. Put the map in the folder the program writes crash.txt to.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/Common.h"
#include "engine/foundation/CrashMap.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/ProgramSymbols.h"
#include "tools/ToolArgs.h"

int main(int argc, char** argv) {
    using namespace Vell;
    if (const int status = ToolArgs::Check(argc, argv, "makemap PROGRAM OUT.map", argc == 3); status >= 0)
        return status;
    ProgramSymbols program;
    std::string error;
    if (!ReadProgramSymbols(argv[1], program, error)) {
        std::fprintf(stderr, "makemap: %s %s\n", argv[1], error.c_str());
        return ToolArgs::kFailed;
    }
    // The map can only name what fits its eight digits.
    std::vector<CrashMapSymbol> symbols;
    for (const ProgramSymbol& symbol : program.mSymbols)
        if (symbol.mOffset <= 0xFFFFFFFFu)
            symbols.push_back({kCrashModuleSection, static_cast<std::uint32_t>(symbol.mOffset), symbol.mName});
    std::vector<CrashMapSource> sources;
    std::size_t lineCount = 0;
    for (const auto& [file, lines] : program.mLines) {
        CrashMapSource source{file, {}};
        for (const ProgramLine& line : lines)
            if (line.mOffset <= 0xFFFFFFFFu)
                source.mLines.push_back({kCrashModuleSection, static_cast<std::uint32_t>(line.mOffset), line.mLine});
        lineCount += source.mLines.size();
        sources.push_back(std::move(source));
    }
    const std::string text = FormatCrashMap(GetPathFileName(argv[1]), symbols, sources);
    if (!FileSystem::WriteFileAtomic(argv[2], text.data(), text.size())) {
        std::fprintf(stderr, "makemap: cannot write %s\n", argv[2]);
        return ToolArgs::kFailed;
    }
    std::printf("%s: %zu symbols, %zu lines in %zu source files\n", argv[2], symbols.size(), lineCount, sources.size());
    return 0;
}
