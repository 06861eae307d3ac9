// xmldump FILE: prints every node the XML reader gives, one a line (a long section path cut to its last 64
// characters), or the error that stopped it with its line.
#include "engine/foundation/XMLParser.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <string>

namespace {

// Only the innermost part of a long path: printed whole on every line, deep nesting would make the output
// quadratic in the file's size.
constexpr size_t kShownSection = 64;

std::string ShortSection(const std::string& section) {
    if (section.size() <= kShownSection) return section;
    return "..." + section.substr(section.size() - kShownSection);
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = ToolArgs::Check(argc, argv, "xmldump FILE", argc == 2); status >= 0) return status;
    static const char* const kKinds[] = {"none", "start", "end", "text", "instruction", "comment"};
    Vell::XMLParser parser;
    if (parser.OpenFile(argv[1])) {
        Vell::XMLElement e;
        while (parser.ReadNextNode(&e)) {
            std::string line = std::to_string(parser.GetCurrentLineNum()) + " " + kKinds[e.mType] + " [" +
                               ShortSection(e.mSection) + "] \"" + e.mValue + "\"";
            for (const auto& it : e.mAttributeOrder) line += " " + it->first + "=\"" + it->second + "\"";
            if (!e.mInstruction.empty()) line += " {" + e.mInstruction + "}";
            std::printf("%s\n", line.c_str());
        }
    }
    if (parser.HasFailed()) {
        std::fprintf(stderr, "%s:%d: %s\n", parser.GetFileName().c_str(), parser.GetCurrentLineNum(),
                     parser.GetErrorText().c_str());
        return 1;
    }
    return 0;
}
