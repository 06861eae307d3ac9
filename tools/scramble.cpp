// scramble encode|decode IN OUT: makes the scrambled twin of a data file, or the plain text of a twin, with the
// key and step the game is built with. Both directions are the same operation; the words only say what is meant.
#include "engine/platform/FileSystem.h"
#include "game/scene/Scramble.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (const int status =
            ToolArgs::Check(argc, argv, "scramble encode|decode IN OUT",
                            argc == 4 && (std::strcmp(argv[1], "encode") == 0 || std::strcmp(argv[1], "decode") == 0));
        status >= 0)
        return status;
    std::vector<uint8_t> bytes;
    if (!Vell::FileSystem::ReadWholeFile(argv[2], bytes)) {
        std::fprintf(stderr, "scramble: cannot read %s\n", argv[2]);
        return 1;
    }
    Vell::ScrambleBytes(bytes);
    if (!Vell::FileSystem::WriteFileAtomic(argv[3], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "scramble: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
