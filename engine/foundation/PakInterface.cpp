/*
 * Serves named files out of memory-mapped archives and falls back to the disk. RegisterArchive
 * checks an archive's directory and enters its files in a sorted map under upper-case keys; Open
 * looks a normalised name up there and returns a PakFile that holds either a record or a FILE
 * pointer, and the reading methods branch on which it is. Archive bytes stay scrambled in the
 * mapping and are unscrambled as they are copied out. Searches go through the map first and the
 * disk afterwards. The free functions use one shared instance.
 */
#include "engine/foundation/PakInterface.h"

#include "engine/foundation/Common.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <limits>

namespace Vell {

// The state of one search between FindFirst and FindClose. The archive stage resumes after the
// last key reported, the disk stage walks a list fetched once; mOnDisk marks the switch, which is
// never undone.
struct PakFindData {
    std::string mPattern;  // normalised
    std::string mLastKey;  // of the last archive entry reported
    bool mAnyReported = false;
    bool mOnDisk = false;
    std::vector<FileSystem::FoundFile> mDiskMatches;
    size_t mDiskIndex = 0;
};

namespace {

// Reads the unscrambled directory straight out of the mapping; every read is checked against the end.
class DirectoryCursor {
public:
    DirectoryCursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool Take(void* out, size_t count) {
        // mPos never passes mSize, so the subtraction cannot wrap, whereas mPos + count could. A
        // refused read moves nothing.
        if (count > mSize - mPos) return false;
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < count; ++i) bytes[i] = mData[mPos + i] ^ kPakScramble;
        mPos += count;
        return true;
    }
    bool TakeU32(uint32_t& value) {
        uint8_t b[4];
        if (!Take(b, 4)) return false;
        // Low byte first: 01 02 00 00 gives 513. The last byte is widened before its shift because
        // a value of 128 or more would run into the sign bit of an int.
        value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool TakeU64(uint64_t& value) {
        uint32_t low, high;
        if (!TakeU32(low) || !TakeU32(high)) return false;
        value = low | (static_cast<uint64_t>(high) << 32);
        return true;
    }
    size_t Position() const { return mPos; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

struct DirectoryEntry {
    std::string mName;
    uint32_t mSize;
    uint64_t mFileTime;
    uint64_t mOffset; // from the directory end
};

bool IsReadMode(const char* mode) {
    return StringCompareNoCase(mode, "r") == 0 || StringCompareNoCase(mode, "rb") == 0 ||
           StringCompareNoCase(mode, "rt") == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

const uint8_t* RecordData(const PakRecord* record) {
    return record->mCollection->mMapping.Data() + record->mStart;
}

// The prefix of an absolute name that names the current folder, or 0.
size_t CurrentFolderPrefix(std::string_view name) {
    std::string folder = GetCurrentFolder();
    if (folder.empty()) return 0;
    // With the separator included, a folder /game does not match /game2/a, and the length returned
    // leaves a relative name.
    if (!IsSeparator(folder.back())) folder += '/';
    if (name.size() < folder.size()) return 0;
    for (size_t i = 0; i < folder.size(); ++i) {
        char a = name[i], b = folder[i];
        if (IsSeparator(a) && IsSeparator(b)) continue;
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return 0;
    }
    return folder.size();
}

void FillFromRecord(const PakRecord& record, PakFindInfo* info) {
    if (!info) return;
    info->mAttributes = 0;
    info->mCreationTime = info->mLastAccessTime = info->mLastWriteTime = record.mFileTime;
    info->mFileSizeLow = static_cast<uint32_t>(record.mSize);
    size_t cut = record.mFileName.rfind('\\');
    info->mFileName = cut == std::string::npos ? record.mFileName : record.mFileName.substr(cut + 1);
}

void FillFromDisk(const FileSystem::FoundFile& file, PakFindInfo* info) {
    if (!info) return;
    info->mAttributes = file.mIsFolder ? kFileAttributeDirectory : 0;
    // Disk times are turned from seconds into 100-nanosecond units, so one second adds 10000000.
    // Times before the Unix epoch are raised to it first, as a negative value would wrap when made
    // unsigned.
    uint64_t time = static_cast<uint64_t>(std::max<int64_t>(file.mModifiedTime, 0)) * 10000000ull + kFileTimeUnixEpoch;
    info->mCreationTime = info->mLastAccessTime = info->mLastWriteTime = time;
    info->mFileSizeLow = static_cast<uint32_t>(file.mSize);
    info->mFileName = file.mName;
}

} // namespace

// Gives the form the record map is keyed by: upper case, single backslashes, ".." resolved. For
// example, "images//ui/../a.png" becomes "IMAGES\A.PNG".
std::string PakInterface::NormalizePakPath(std::string_view name) {
    if (!name.empty() && IsSeparator(name.front())) name.remove_prefix(CurrentFolderPrefix(name));
    std::string out;
    out.reserve(name.size());
    bool afterSeparator = false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (IsSeparator(c)) {
            if (!afterSeparator) out += '\\';
            afterSeparator = true;
        } else if (c == '.' && afterSeparator && i + 1 < name.size() && name[i + 1] == '.') {
            // Back up over the separator just written and the folder before it. A leading separator is never
            // removed; a first folder with none before it is removed entirely.
            if (out.empty()) {
                ++i;
                continue;
            }
            size_t keep = out.size() - 1;
            size_t previous = keep == 0 ? std::string::npos : out.rfind('\\', keep - 1);
            out.resize(previous == std::string::npos ? (keep == 0 ? 1 : 0) : previous + 1);
            // afterSeparator stays set, so the separator that follows ".." is not written a second
            // time.
            ++i;
        } else {
            // Folding just the ASCII letters keeps the key independent of the locale. The keys
            // made by StringToUpper in RegisterArchive have to agree with it.
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            afterSeparator = false;
        }
    }
    return out;
}

bool PakInterface::RegisterArchive(const char* name) {
    mError.clear();
    auto collection = std::make_unique<PakCollection>();
    collection->mName = name;
    if (!collection->mMapping.Open(name)) {
        mError = StrFormat("cannot map %s", name);
        return false;
    }
    const size_t fileSize = collection->mMapping.Size();
    DirectoryCursor cursor(collection->mMapping.Data(), fileSize);
    uint32_t magic = 0, version = 0;
    if (!cursor.TakeU32(magic) || magic != kPakMagic) {
        mError = StrFormat("%s is not an archive", name);
        return false;
    }
    if (!cursor.TakeU32(version) || version != kPakVersion) {
        mError = StrFormat("%s has an unknown archive version %u", name, version);
        return false;
    }

    // The whole directory is read before anything is entered, so a broken one leaves the name map untouched.
    std::vector<DirectoryEntry> entries;
    // Entries carry no position of their own: each starts where the one before ends, so sizes 10,
    // 20 and 5 give offsets 0, 10 and 30. Even entries dropped later count here, or those after
    // them would shift.
    uint64_t offset = 0;
    size_t directoryEnd = fileSize; // a missing end marker ends the directory at the end of the file
    uint8_t flags;
    while (cursor.Take(&flags, 1)) {
        if (flags & kPakEndOfDirectory) {
            directoryEnd = cursor.Position();
            break;
        }
        uint8_t length;
        DirectoryEntry entry;
        bool whole = cursor.Take(&length, 1);
        entry.mName.resize(whole ? length : 0);
        whole = whole && cursor.Take(entry.mName.data(), entry.mName.size()) && cursor.TakeU32(entry.mSize) &&
                cursor.TakeU64(entry.mFileTime);
        if (!whole) {
            mError = StrFormat("%s: directory cut short", name);
            return false;
        }
        entry.mOffset = offset;
        offset += entry.mSize;
        entries.push_back(std::move(entry));
    }

    // Taken before the move empties collection. The object itself stays where it is, so the
    // records can keep pointing at it while more archives are added.
    PakCollection* owner = collection.get();
    mCollections.push_back(std::move(collection));
    size_t dropped = 0;
    for (const DirectoryEntry& entry : entries) {
        uint64_t start = directoryEnd + entry.mOffset;
        if (entry.mSize > static_cast<uint32_t>(INT_MAX) || start + entry.mSize > fileSize) {
            ++dropped; // its data would lie beyond the file
            continue;
        }
        // A name already present is overwritten, so the archive registered last wins; within one
        // archive, the later entry does.
        PakRecord& record = mRecords[StringToUpper(entry.mName)];
        record.mCollection = owner;
        record.mFileName = entry.mName;
        record.mFileTime = entry.mFileTime;
        record.mStart = static_cast<int64_t>(start);
        record.mSize = static_cast<int>(entry.mSize);
    }
    // A true result with an error text means the archive is usable but incomplete.
    if (dropped) mError = StrFormat("%s: %zu entries run past the end and were left out", name, dropped);
    return true;
}

const PakRecord* PakInterface::FindRecord(std::string_view name) const {
    auto it = mRecords.find(NormalizePakPath(name));
    return it == mRecords.end() ? nullptr : &it->second;
}

PakFile* PakInterface::OpenWide(const wchar_t*, const wchar_t*) { return nullptr; }

PakFile* PakInterface::Open(const char* name, const char* mode) {
    if (IsReadMode(mode)) {
        auto it = mRecords.find(NormalizePakPath(name));
        // The file holds a pointer into the map, so a record must outlive the files opened on it.
        // The caller owns the PakFile and gives it back through Close.
        if (it != mRecords.end()) return new PakFile{&it->second, 0, nullptr};
    }
    FILE* fp = FileSystem::OpenFile(name, mode);
    if (!fp) return nullptr;
    return new PakFile{nullptr, 0, fp};
}

int PakInterface::Close(PakFile* file) {
    if (!file) return 0;
    if (file->mFP) std::fclose(file->mFP);
    delete file;
    return 0;
}

int PakInterface::Seek(PakFile* file, long offset, int origin) {
    if (!file->mRecord) return std::fseek(file->mFP, offset, origin);
    int64_t position = file->mPos;
    if (origin == SEEK_SET) position = offset;
    else if (origin == SEEK_CUR) position += offset;
    else if (origin == SEEK_END) position = static_cast<int64_t>(file->mRecord->mSize) + offset;
    // Read subtracts mPos from the size, so the position has to stay within 0 to mSize. With 100
    // bytes, SEEK_END and -30 gives 70, and +10 stops at 100.
    file->mPos = static_cast<int>(std::clamp<int64_t>(position, 0, file->mRecord->mSize));
    return 0;
}

long PakInterface::Tell(PakFile* file) { return file->mRecord ? file->mPos : std::ftell(file->mFP); }

size_t PakInterface::Read(void* buffer, size_t elementSize, size_t count, PakFile* file) {
    if (!file->mRecord) return std::fread(buffer, elementSize, count, file->mFP);
    if (elementSize == 0) return 0;
    size_t left = static_cast<size_t>(file->mRecord->mSize - file->mPos);
    size_t wanted;
    if (__builtin_mul_overflow(elementSize, count, &wanted)) wanted = left;
    size_t n = std::min(wanted, left);
    const uint8_t* from = RecordData(file->mRecord) + file->mPos;
    auto* to = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < n; ++i) to[i] = from[i] ^ kPakScramble;
    file->mPos += static_cast<int>(n);
    // Counts whole elements, though the position has moved past a partial one: with 10 bytes left,
    // ten elements of 4 copy 10 bytes and return 2.
    return n / elementSize;
}

int PakInterface::GetChar(PakFile* file) {
    if (!file->mRecord) return std::fgetc(file->mFP);
    const uint8_t* data = RecordData(file->mRecord);
    while (file->mPos < file->mRecord->mSize) {
        int c = data[file->mPos++] ^ kPakScramble;
        // Carriage returns are dropped, so a line ending of CR LF reads as a single newline.
        if (c != '\r') return c;
    }
    return EOF;
}

int PakInterface::UngetChar(int ch, PakFile* file) {
    if (!file->mRecord) return std::ungetc(ch, file->mFP);
    // ch is not stored: the position steps back and the next read finds the archive's own byte, so
    // only the character just read can be put back.
    if (file->mPos > 0) --file->mPos;
    return ch;
}

wchar_t* PakInterface::GetLineWide(wchar_t* buffer, int, PakFile*) { return buffer; }

char* PakInterface::GetLine(char* buffer, int length, PakFile* file) {
    if (!file->mRecord) return std::fgets(buffer, length, file->mFP);
    if (length <= 0) return nullptr;
    const uint8_t* data = RecordData(file->mRecord);
    int stored = 0;
    while (stored < length - 1 && file->mPos < file->mRecord->mSize) {
        char c = static_cast<char>(data[file->mPos++] ^ kPakScramble);
        if (c == '\r') continue;
        buffer[stored++] = c;
        if (c == '\n') break;
    }
    // Null only when the end was reached with nothing stored; an empty line still returns its
    // newline.
    if (stored == 0 && file->mPos >= file->mRecord->mSize) return nullptr;
    buffer[stored] = '\0';
    return buffer;
}

int PakInterface::AtEnd(PakFile* file) {
    if (!file->mRecord) return std::feof(file->mFP);
    // True as soon as the last byte has been read, whereas feof waits for a read that fails.
    return file->mPos >= file->mRecord->mSize ? 1 : 0;
}

bool PakInterface::NextArchiveMatch(PakFindData& search, PakFindInfo* info) const {
    const std::string& pattern = search.mPattern;
    size_t star = pattern.find('*');
    // A pattern without a star gets no answer from the archives and goes on to the disk.
    if (star == std::string::npos) return false;
    std::string_view prefix(pattern.data(), star);
    std::string_view suffix = std::string_view(pattern).substr(star + 1);
    auto it = search.mAnyReported ? mRecords.upper_bound(search.mLastKey) : mRecords.lower_bound(std::string(prefix));
    for (; it != mRecords.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0) break; // keys are sorted: no later key has the prefix
        // The star spans backslashes too, so files in subfolders match. A suffix of ".*" accepts
        // names without a dot.
        if (suffix.empty() || suffix == ".*" ||
            (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)) {
            search.mLastKey = key;
            search.mAnyReported = true;
            FillFromRecord(it->second, info);
            return true;
        }
    }
    return false;
}

bool PakInterface::NextDiskMatch(PakFindData& search, PakFindInfo* info) const {
    if (!search.mOnDisk) {
        search.mOnDisk = true;
        // Listed once and kept, so files that appear later in the search are not seen. Nothing is
        // compared with the archive matches; a name held in both places can come up twice.
        FileSystem::FindFiles(search.mPattern, search.mDiskMatches);
        search.mDiskIndex = 0;
    }
    if (search.mDiskIndex >= search.mDiskMatches.size()) return false;
    FillFromDisk(search.mDiskMatches[search.mDiskIndex++], info);
    return true;
}

PakFindData* PakInterface::FindFirst(const char* pattern, PakFindInfo* info) {
    auto search = std::make_unique<PakFindData>();
    search->mPattern = NormalizePakPath(pattern);
    // On a match the caller owns the search and must pass it to FindClose; otherwise it is freed
    // here.
    if (NextArchiveMatch(*search, info) || NextDiskMatch(*search, info)) return search.release();
    return nullptr;
}

bool PakInterface::FindNext(PakFindData* search, PakFindInfo* info) {
    if (!search) return false;
    // Once the disk stage has begun the archives are not asked again, which would start them over
    // if they had reported nothing.
    if (!search->mOnDisk && NextArchiveMatch(*search, info)) return true;
    return NextDiskMatch(*search, info);
}

int PakInterface::FindClose(PakFindData* search) {
    delete search;
    return 1;
}

PakInterface* FindSharedPakInterface() {
    // One per process; a function-local static is made before its first use from any module.
    static PakInterface sInterface;
    return &sInterface;
}

PakFile* PakOpen(const char* name, const char* mode) { return FindSharedPakInterface()->Open(name, mode); }
int PakClose(PakFile* file) { return FindSharedPakInterface()->Close(file); }
int PakSeek(PakFile* file, long offset, int origin) { return FindSharedPakInterface()->Seek(file, offset, origin); }
long PakTell(PakFile* file) { return FindSharedPakInterface()->Tell(file); }
size_t PakRead(void* buffer, size_t elementSize, size_t count, PakFile* file) {
    return FindSharedPakInterface()->Read(buffer, elementSize, count, file);
}
int PakGetChar(PakFile* file) { return FindSharedPakInterface()->GetChar(file); }
int PakUngetChar(int ch, PakFile* file) { return FindSharedPakInterface()->UngetChar(ch, file); }
int PakAtEnd(PakFile* file) { return FindSharedPakInterface()->AtEnd(file); }

namespace {

// The file's first `limit` bytes (all of it when shorter); with refuseLonger, a longer file is not read at all.
bool ReadFileBounded(const std::string& name, std::vector<uint8_t>& out, size_t limit, bool refuseLonger) {
    PakFile* file = PakOpen(name.c_str(), "rb");
    if (!file) return false;
    bool ok = false;
    long length = -1;
    if (PakSeek(file, 0, SEEK_END) == 0) length = PakTell(file);
    if (length >= 0 && !(refuseLonger && static_cast<unsigned long>(length) > limit) &&
        PakSeek(file, 0, SEEK_SET) == 0) {
        // With a limit of 64, a file of 500 bytes gives its first 64 here, or has already been
        // refused when refuseLonger is set.
        out.resize(std::min(static_cast<size_t>(length), limit));
        // A short read is a failure. An empty file asks for 0 bytes, gets 0 and succeeds.
        ok = PakRead(out.data(), 1, out.size(), file) == out.size();
    }
    PakClose(file);
    if (!ok) out.clear();
    return ok;
}

} // namespace

bool PakReadWholeFile(const std::string& name, std::vector<uint8_t>& out) {
    return ReadFileBounded(name, out, std::numeric_limits<size_t>::max(), false);
}

bool PakReadFileUpTo(const std::string& name, std::vector<uint8_t>& out, size_t limit) {
    return ReadFileBounded(name, out, limit, false);
}

bool PakReadWholeFileWithin(const std::string& name, std::vector<uint8_t>& out, size_t limit) {
    return ReadFileBounded(name, out, limit, true);
}

} // namespace Vell
