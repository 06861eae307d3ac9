// Reads an arbitrary descriptor file through a reader that defines names and runs every value accessor on every
// value, so that expansion and conversion see hostile values too.
#include "engine/foundation/Common.h"
#include "engine/foundation/DescParser.h"
#include "fuzz/FuzzTempFile.h"

namespace {

class FuzzParser : public Vell::DescParser {
public:
    ~FuzzParser() override {
        for (auto& entry : mDefineMap) delete entry.second;
    }
    // Conversion results are ignored, since refusing a value is a valid outcome. Each value gets
    // fresh outputs, so nothing carries over from the one before.
    bool HandleCommand(const Vell::ListDataElement& params) override {
        const auto& v = params.mElementVector;
        for (const Vell::DataElement* value : v) {
            std::string text;
            std::vector<std::string> texts;
            std::vector<int> ints;
            std::vector<double> doubles;
            Vell::ListDataElement list;
            DataToString(value, &text);
            DataToStringVector(value, &texts);
            DataToIntVector(value, &ints);
            DataToDoubleVector(value, &doubles);
            DataToList(value, &list);
            (void)DataElementToString(value);
        }
        // The list check must come before the cast below; the third element may be of either kind.
        if (v.size() == 3 && !v[1]->mIsList) {
            const std::string& name = static_cast<const Vell::SingleDataElement*>(v[1])->mString;
            // Upper-casing makes names that differ only in case share one slot, which starts as
            // null.
            Vell::DataElement*& slot = mDefineMap[Vell::StringToUpper(name)];
            // Copying before deleting keeps the slot valid if the copy throws. The map owns the
            // copy until it is redefined or the destructor runs.
            Vell::DataElement* stored = v[2]->Duplicate();
            delete slot;
            slot = stored;
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A parser per input keeps definitions from reaching the next one.
    FuzzParser parser;
    parser.ReadDescriptorFile(Vell::Fuzz::WriteInput(data, size));
    return 0;
}
