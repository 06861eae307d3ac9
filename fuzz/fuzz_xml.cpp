// Reads every node of an arbitrary file; the reader must end with a node count or an error, never crash or hang.
#include "engine/foundation/XMLParser.h"
#include "fuzz/FuzzTempFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::XMLParser parser;
    if (!parser.OpenFile(Vell::Fuzz::WriteInput(data, size))) return 0;
    Vell::XMLElement e;
    while (parser.ReadNextNode(&e)) {
        for (const auto& it : e.mAttributeOrder) (void)it->second.size();
    }
    (void)parser.GetErrorText();
    return 0;
}
