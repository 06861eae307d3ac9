// descdump FILE: prints every statement of a descriptor file with the line it began on, then the defines that
// "Define NAME VALUE" statements made; stops at the first error and prints it with its line and statement.
#include "engine/foundation/Common.h"
#include "engine/foundation/DescParser.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <string>

namespace {

class DumpParser : public Vell::DescParser {
public:
    ~DumpParser() override {
        for (auto& entry : mDefineMap) delete entry.second;
    }

    bool Error(const std::string& text) override {
        std::fprintf(stderr, "line %d: %s\n  %s\n", mCurrentLineNum, text.c_str(), mCurrentLine.c_str());
        return DescParser::Error(text);
    }

    bool HandleCommand(const Vell::ListDataElement& params) override {
        std::printf("%d: %s\n", mCurrentLineNum, DataElementToString(&params).c_str());
        const auto& v = params.mElementVector;
        if (v.size() == 3 && Vell::StringToUpper(Text(v[0])) == "DEFINE" && !v[1]->mIsList)
            return Define(Text(v[1]), v[2]);
        return true;
    }

    void PrintDefines() const {
        for (const auto& [name, value] : mDefineMap)
            std::printf("define %s = %s\n", name.c_str(), DataElementToString(value).c_str());
    }

private:
    static const std::string& Text(const Vell::DataElement* e) {
        return static_cast<const Vell::SingleDataElement*>(e)->mString;
    }

    // A list is stored with its names resolved; a word naming a define takes a copy of it.
    bool Define(const std::string& name, const Vell::DataElement* value) {
        Vell::DataElement* stored;
        if (value->mIsList) {
            auto* list = new Vell::ListDataElement;
            if (!ExpandList(*static_cast<const Vell::ListDataElement*>(value), list)) {
                delete list;
                return false;
            }
            stored = list;
        } else if (const Vell::DataElement* existing = FindDefine(Text(value))) {
            stored = existing->Duplicate();
        } else {
            stored = value->Duplicate();
        }
        Vell::DataElement*& slot = mDefineMap[Vell::StringToUpper(name)];
        delete slot;
        slot = stored;
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (const int status = ToolArgs::Check(argc, argv, "descdump FILE", argc == 2); status >= 0) return status;
    DumpParser parser;
    bool ok = parser.ReadDescriptorFile(argv[1]);
    parser.PrintDefines();
    if (!ok && parser.mError.empty()) std::fprintf(stderr, "%s: cannot open\n", argv[1]);
    return ok ? 0 : 1;
}
