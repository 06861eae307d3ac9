#pragma once
// The file-system service. Data names come in the game's own form: '\' or '/' as separators and any letter case.
// Every function here takes such a name and resolves it against the disk component by component (the exact name
// first, then a case-insensitive match), so callers never deal with the host's case-sensitive paths themselves.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Vell::FileSystem {

// The host path for a data name: separators become '/', and each component that exists on disk under another letter
// case takes the disk's spelling. Components from the first missing one on are kept as given, so a name for a file
// about to be created resolves its folders and keeps its own file name.
std::string ResolvePath(std::string_view name);
// The absolute path a data name leads to, with every symbolic link and '.' or '..' step of the part that exists
// followed (the rest is appended as written): what a check that a name stays inside a folder must compare.
std::string CanonicalPath(std::string_view name);
// A stdio stream on a data name, resolved as above (every open of a data file goes through here); null on failure.
// A read-only open takes regular files only and never waits (a folder, device or FIFO gives null).
std::FILE* OpenFile(std::string_view name, const char* mode);

bool Exists(std::string_view name);
// Whether anything stands at the name itself: a file of any kind, a folder, or a symbolic link, also one that leads
// nowhere or in a loop. A name that cannot be looked at (a folder on its way that cannot be searched) counts as
// present: false means that the name is surely free.
bool IsPresent(std::string_view name);
bool IsFolder(std::string_view name);
// Last modification in seconds since 1 January 1970 (UTC); 0 when the file is missing.
int64_t GetModifiedTime(std::string_view name);
// The same in nanoseconds since 1970: a file saved twice within one second still shows the change.
int64_t GetModifiedTimeNanos(std::string_view name);
std::string GetCurrentFolder();

// One entry of a folder search.
struct FoundFile {
    std::string mName; // the entry's own name, no folder
    bool mIsFolder = false;
    uint64_t mSize = 0;
    int64_t mModifiedTime = 0; // seconds since 1970
};

// Lists the entries of the folder part of a pattern whose names match its last component, where '*' stands for any
// run of characters and '?' for one, letters compared without regard to case ("*.*" matches every name, as data
// patterns expect). "." and ".." are never listed. Entries come sorted by name. False when the folder cannot be read.
bool FindFiles(std::string_view pattern, std::vector<FoundFile>& out);
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// Creates one folder (mode 0755 unless given, less the umask, but always its owner's to read, write and search);
// true when it exists afterwards. A folder that exists already keeps its mode.
bool MakeFolder(std::string_view name, unsigned mode = 0755);
// Creates every missing folder along the path, each as MakeFolder makes it; true when the whole path exists
// afterwards.
bool MakeFolderPath(std::string_view name, unsigned mode = 0755);
bool DeleteFile(std::string_view name);
bool RemoveFolder(std::string_view name);
// Removes a folder and everything below it. A symbolic link is removed as a link and never followed, so a link inside
// the tree cannot lead the walk into another folder. True when everything was removed.
bool DeleteFolderTree(std::string_view name);
bool RenameFile(std::string_view from, std::string_view to);
// Moves a damaged file out of the way of the next write, to the name followed by ".bad" (".bad2" ... ".bad9" when
// those are taken), so that its bytes are kept while a new file takes its place. The name it went to; "" when it
// could not be moved.
std::string MoveAside(std::string_view name);
// Keeps a damaged file's bytes under the first of those names while the file itself stays where it is, for the
// caller to replace whole: a second name for the same file where the file system gives one, else a copy written as
// WriteFileAtomic writes. A name that already keeps them (a second name for the same file, or a file of the very same
// bytes: a keeping stopped before the file was replaced) is taken as it stands. The name the bytes are kept under; ""
// when they could not be kept.
std::string KeepAside(std::string_view name);
// Appends to an existing regular file, never creating it and never following a symbolic link at the name itself, so
// that a link planted in its place sends nothing to its target. True when every byte was written.
bool AppendToFile(std::string_view name, const void* data, size_t size);

// Replaces a whole file so that a crash leaves either the old or the new contents: a temporary file in the same
// folder, every write checked, fsync, rename over the target, then fsync of the folder. Temporary files that earlier
// writes to the same target left behind when they were killed are removed first. A replaced file keeps its mode,
// except that its owner may always read and write it.
bool WriteFileAtomic(std::string_view name, const void* data, size_t size);
// The same for a relative name below a folder, making missing folders (0755, as MakeFolder makes them) on the way. No
// symbolic link below the folder is ever followed, so names from outside data (an archive's entries) cannot be
// redirected out of it by a link already in the tree; "." and ".." components and absolute names are refused.
bool WriteFileBelow(std::string_view folder, std::string_view relativeName, const void* data, size_t size);
// Regular files only, as OpenFile reads them.
bool ReadWholeFile(std::string_view name, std::vector<uint8_t>& out);
// The same, keeping at most limit bytes and reading at most one chunk past them: a file whose stated size is no
// measure of what it holds (one under /proc, a link to one) costs no more. out.size() == limit leaves open whether
// more follows.
bool ReadFileUpTo(std::string_view name, std::vector<uint8_t>& out, size_t limit);

// A read-only mapping of a whole regular file (as OpenFile reads them). Moves, never copies; unmaps on destruction.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    bool Open(std::string_view name);
    void Close();
    bool IsOpen() const { return mData != nullptr || mOpenEmpty; }
    const uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mOpenEmpty = false; // an empty file maps to nothing but is still open
};

// Per-user folders, created (with their parents) with mode 0700 on first use, whatever the umask: $XDG_DATA_HOME,
// $XDG_CONFIG_HOME and $XDG_CACHE_HOME (defaults under $HOME) followed by company and product. The result ends with
// '/'; "" when no home can be found or the folder cannot be made.
enum class UserFolder { Data, Config, Cache };
std::string GetUserFolder(UserFolder kind, std::string_view company, std::string_view product);
// The folder GetUserFolder makes, without making it and without the trailing '/': what to name when it cannot be
// made. "" when no home can be found.
std::string UserFolderPath(UserFolder kind, std::string_view company, std::string_view product);

} // namespace Vell::FileSystem
