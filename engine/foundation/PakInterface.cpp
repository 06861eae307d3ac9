#include "engine/foundation/PakInterface.h"

// Disk-only placeholder until the archive registry lands.
namespace Vell {

PakFile* PakOpen(const char* name, const char* mode) {
    FILE* fp = std::fopen(name, mode);
    if (!fp) return nullptr;
    auto* f = new PakFile;
    f->mFP = fp;
    return f;
}
int PakClose(PakFile* file) { if (file->mFP) std::fclose(file->mFP); delete file; return 0; }
int PakSeek(PakFile* file, long offset, int origin) { return std::fseek(file->mFP, offset, origin); }
long PakTell(PakFile* file) { return std::ftell(file->mFP); }
size_t PakRead(void* buffer, size_t size, size_t count, PakFile* file) { return std::fread(buffer, size, count, file->mFP); }
int PakGetChar(PakFile* file) { return std::fgetc(file->mFP); }
int PakUngetChar(int ch, PakFile* file) { return std::ungetc(ch, file->mFP); }
int PakAtEnd(PakFile* file) { return std::feof(file->mFP); }

} // namespace Vell
