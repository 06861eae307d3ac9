// Reads an arbitrary map file and annotates a report with it: a report of every kind of address line, and the input
// itself taken as a report too.
#include "engine/foundation/CrashMap.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Vell::CrashMap map;
    map.Read(text);
    (void)map.Annotate("Module: probe\r\nLogical Address: 0001:00000104\r\n\r\n00005555 0001:00000200 probe\r\n"
                       "7F00 0002:FFFFFFFF libc.so.6\r\n0000:00000000 0001:0000010x");
    (void)map.Annotate(text);
    return 0;
}
