#pragma once
// The archive-aware file layer: every data file is read through these helpers, which look into the registered
// read-only archives first and fall back to the disk.
#include <cstddef>
#include <cstdio>

namespace Vell {

struct PakRecord;

// One open file: inside an archive (record set) or on disk (file set).
struct PakFile {
    PakRecord* mRecord = nullptr;
    int mPos = 0;
    FILE* mFP = nullptr;
};

PakFile* PakOpen(const char* name, const char* mode);
int PakClose(PakFile* file);
int PakSeek(PakFile* file, long offset, int origin);
long PakTell(PakFile* file);
size_t PakRead(void* buffer, size_t elementSize, size_t count, PakFile* file);
int PakGetChar(PakFile* file);
int PakUngetChar(int ch, PakFile* file);
int PakAtEnd(PakFile* file);

} // namespace Vell
