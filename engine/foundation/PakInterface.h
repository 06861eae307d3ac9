#pragma once
// The archive-aware file layer: every data file is read through these helpers, which look into the registered
// read-only archives first and fall back to the disk.
#include "engine/platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vell {

// Archive bytes are stored exclusive-or'ed with this constant, header and directory included.
constexpr uint8_t kPakScramble = 0xF7;
constexpr uint32_t kPakMagic = 0xBAC04AC0;
constexpr uint32_t kPakVersion = 0;
// A directory flags byte with this bit set ends the directory.
constexpr uint8_t kPakEndOfDirectory = 0x80;
// 1 January 1970 in the archive's time base: 100-nanosecond units since 1601.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
constexpr uint32_t kFileAttributeDirectory = 0x10;

// One registered archive: its read-only mapping, kept for the rest of the run.
struct PakCollection {
    std::string mName;
    FileSystem::MappedFile mMapping;
};

// One file inside an archive.
struct PakRecord {
    PakCollection* mCollection = nullptr;
    std::string mFileName; // as stored, letter case kept
    uint64_t mFileTime = 0; // 100-nanosecond units since 1601
    int64_t mStart = 0;     // absolute offset in the archive file
    int mSize = 0;
};

// One open file: inside an archive (record set) or on disk (file set).
struct PakFile {
    PakRecord* mRecord = nullptr;
    int mPos = 0;
    FILE* mFP = nullptr;
};

// What a search reports about one match.
struct PakFindInfo {
    uint32_t mAttributes = 0;
    uint64_t mCreationTime = 0;
    uint64_t mLastAccessTime = 0;
    uint64_t mLastWriteTime = 0;
    uint32_t mFileSizeLow = 0;
    std::string mFileName; // without its folder
};

struct PakFindData; // a search in progress; null stands for "no search"

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
    virtual PakFile* OpenWide(const wchar_t* name, const wchar_t* mode) = 0;
    virtual PakFile* Open(const char* name, const char* mode) = 0;
    virtual int Close(PakFile* file) = 0;
    virtual int Seek(PakFile* file, long offset, int origin) = 0;
    virtual long Tell(PakFile* file) = 0;
    virtual size_t Read(void* buffer, size_t elementSize, size_t count, PakFile* file) = 0;
    virtual int GetChar(PakFile* file) = 0;
    virtual int UngetChar(int ch, PakFile* file) = 0;
    virtual wchar_t* GetLineWide(wchar_t* buffer, int length, PakFile* file) = 0;
    virtual char* GetLine(char* buffer, int length, PakFile* file) = 0;
    virtual int AtEnd(PakFile* file) = 0;
    virtual PakFindData* FindFirst(const char* pattern, PakFindInfo* info) = 0;
    virtual bool FindNext(PakFindData* search, PakFindInfo* info) = 0;
    virtual int FindClose(PakFindData* search) = 0;
};

class PakInterface : public PakInterfaceBase {
public:
    PakInterface() = default;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps an archive and enters its directory. False for a missing, truncated or foreign file; GetError says why.
    bool RegisterArchive(const char* name);
    // The lookup key of a name: separators as single backslashes, leading ".." folders resolved, letters upper case,
    // and the current folder dropped from the front of an absolute name.
    static std::string NormalizePakPath(std::string_view name);
    const std::string& GetError() const { return mError; }
    const PakRecord* FindRecord(std::string_view name) const;
    // Every entry, by key.
    const std::map<std::string, PakRecord>& GetRecords() const { return mRecords; }

    PakFile* OpenWide(const wchar_t* name, const wchar_t* mode) override;
    PakFile* Open(const char* name, const char* mode) override;
    int Close(PakFile* file) override;
    int Seek(PakFile* file, long offset, int origin) override;
    long Tell(PakFile* file) override;
    size_t Read(void* buffer, size_t elementSize, size_t count, PakFile* file) override;
    int GetChar(PakFile* file) override;
    int UngetChar(int ch, PakFile* file) override;
    wchar_t* GetLineWide(wchar_t* buffer, int length, PakFile* file) override;
    char* GetLine(char* buffer, int length, PakFile* file) override;
    int AtEnd(PakFile* file) override;
    PakFindData* FindFirst(const char* pattern, PakFindInfo* info) override;
    bool FindNext(PakFindData* search, PakFindInfo* info) override;
    int FindClose(PakFindData* search) override;

private:
    bool NextArchiveMatch(PakFindData& search, PakFindInfo* info) const;
    bool NextDiskMatch(PakFindData& search, PakFindInfo* info) const;

    std::vector<std::unique_ptr<PakCollection>> mCollections;
    std::map<std::string, PakRecord> mRecords; // key: upper-case name
    std::string mError;
};

// The process-wide interface, made on first use and shared by every module.
PakInterface* FindSharedPakInterface();

PakFile* PakOpen(const char* name, const char* mode);
int PakClose(PakFile* file);
int PakSeek(PakFile* file, long offset, int origin);
long PakTell(PakFile* file);
size_t PakRead(void* buffer, size_t elementSize, size_t count, PakFile* file);
int PakGetChar(PakFile* file);
int PakUngetChar(int ch, PakFile* file);
int PakAtEnd(PakFile* file);
// Reads a whole file through the archives or the disk. False when it cannot be opened or read in full.
bool PakReadWholeFile(const std::string& name, std::vector<uint8_t>& out);
// The same, keeping only the first limit bytes (the rest is never read): a reader with a size bound asks for one
// byte more than it takes, and out.size() beyond the bound tells it the file is too large.
bool PakReadFileUpTo(const std::string& name, std::vector<uint8_t>& out, size_t limit);
// The same for a reader that takes nothing from a file over its bound: false, with nothing read, when the file is
// longer than limit bytes, so that the bound costs no more than opening the file.
bool PakReadWholeFileWithin(const std::string& name, std::vector<uint8_t>& out, size_t limit);

} // namespace Vell
