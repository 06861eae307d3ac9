// The file-system service on POSIX: case-insensitive name resolution over readdir, mmap for read-only mappings,
// and *at() calls for tree removal so that symbolic links are never followed.
#include "engine/platform/FileSystem.h"
#include "engine/platform/posix/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vell::FileSystem {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> SplitComponents(std::string_view name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (IsSeparator(c)) {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of a folder whose name equals the wanted one without regard to ASCII case. When several do, the
// smallest in byte order wins, so the answer never depends on the order readdir happens to give. Takes the DIR.
bool FindNoCaseIn(DIR* dir, const std::string& wanted, std::string& found) {
    if (!dir) return false;
    bool any = false;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, wanted.c_str()) != 0) continue;
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
        any = true;
    }
    ::closedir(dir);
    return any;
}

bool FindNoCase(const std::string& folder, const std::string& wanted, std::string& found) {
    return FindNoCaseIn(::opendir(folder.empty() ? "." : folder.c_str()), wanted, found);
}

bool ExistsAt(int folderFd, const std::string& name) {
    struct stat st;
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The same inside an open folder; the descriptor stays open.
bool FindNoCaseAt(int folderFd, const std::string& wanted, std::string& found) {
    const int copy = ::dup(folderFd);
    if (copy < 0) return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) ::close(copy);
    return FindNoCaseIn(dir, wanted, found);
}

std::string StripTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Temporary files of an atomic write are "." + target + "." + six letters or digits, made in the target's folder.
constexpr size_t kTempSuffix = 6;

bool IsTempNameOf(const char* entry, const std::string& base) {
    const size_t length = std::strlen(entry);
    if (length != base.size() + 2 + kTempSuffix || entry[0] != '.' || base.compare(0, base.size(), entry + 1,
                                                                                      base.size()) != 0)
        return false;
    if (entry[1 + base.size()] != '.') return false;
    for (size_t i = length - kTempSuffix; i < length; ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// A writer holds a lock on its temporary file until the rename, so one that can be locked was left behind by a
// writer that died before renaming: removed, so interrupted writes do not pile up beside the target.
void RemoveStaleTemps(int folderFd, const std::string& base) {
    const int copy = ::dup(folderFd);
    if (copy < 0) return;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return;
    }
    std::vector<std::string> stale;
    while (dirent* entry = ::readdir(dir)) {
        if (!IsTempNameOf(entry->d_name, base)) continue;
        const int fd = OpenRegularFileAt(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) stale.emplace_back(entry->d_name);
        ::close(fd);
    }
    ::closedir(dir);
    for (const std::string& name : stale) ::unlinkat(folderFd, name.c_str(), 0);
}

// A new temporary file for base, created exclusively (never through an existing name or link) and locked.
int CreateTemp(int folderFd, const std::string& base, std::string& tempName) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = "." + base + ".";
        for (size_t i = 0; i < kTempSuffix; ++i) tempName += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::openat(folderFd, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// The atomic write inside an open folder: temporary file, every write checked, fsync, rename over the target while
// the temporary is still locked, then fsync of the folder.
bool WriteAtomicAt(int folderFd, const std::string& base, const uint8_t* data, size_t size) {
    RemoveStaleTemps(folderFd, base);
    std::string temp;
    const int fd = CreateTemp(folderFd, base, temp);
    if (fd < 0) return false;
    // A replaced file keeps its mode; a new one keeps the temporary's, 0600 less the umask: saves and settings are
    // the user's own, and a stricter umask must not be widened. Only the owner's reading and writing are always
    // given: a file the owner could not read (one restored under another owner's mode, say) would otherwise stay
    // so through every save, and each later start would lose what it holds.
    struct stat st;
    const bool replaced = ::fstatat(folderFd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    bool ok = replaced || ::fstat(fd, &st) == 0;
    ok = ok && ::fchmod(fd, (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0;
    ok = ok && WriteAll(fd, data, size);
    ok = ok && ::fsync(fd) == 0;
    ok = ok && ::renameat(folderFd, temp.c_str(), folderFd, base.c_str()) == 0;
    if (!ok) ::unlinkat(folderFd, temp.c_str(), 0);
    ::close(fd);
    // The rename itself lives in the folder; without this a crash could still bring back the old name.
    if (ok) ::fsync(folderFd);
    return ok;
}

// A folder the game makes is its owner's to read, write and search whatever the umask took away: under a umask of
// 0277 or stricter it would otherwise be one that no file can ever be made in. The other bits stay as the umask gave
// them, and a folder that was there already is left as its owner keeps it (this runs only after mkdir made it).
bool MakeOwnFolderAt(int atFd, const char* path, mode_t mode) {
    if (::mkdirat(atFd, path, mode) != 0) return false;
    struct stat st;
    if (::fstatat(atFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(atFd, path, (st.st_mode & 07777) | S_IRWXU, 0);
    return true;
}

// The names a damaged file is kept under, beside it: ".bad", then ".bad2" ... ".bad9".
constexpr int kAsideNames = 9;
std::string AsideName(std::string_view name, int n) {
    return std::string(name) + ".bad" + (n == 1 ? std::string() : std::to_string(n));
}

// The folder's own record of a new name, on disk before anything that relies on it.
void SyncFolderOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool DeleteTreeAt(int parentFd, const char* name) {
    int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            ok = DeleteTreeAt(fd, entry->d_name) && ok;
        } else if (::unlinkat(fd, entry->d_name, 0) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0) ok = false;
    return ok;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

} // namespace

std::string ResolvePath(std::string_view name) {
    const bool absolute = !name.empty() && IsSeparator(name.front());
    const bool trailing = name.size() > 1 && IsSeparator(name.back());
    std::string path = absolute ? "/" : "";
    bool resolving = true;
    for (const std::string& part : SplitComponents(name)) {
        std::string exact = JoinPath(path, part);
        if (resolving && !PathExists(exact) && part != "." && part != "..") {
            std::string found;
            if (FindNoCase(path, part, found)) {
                path = JoinPath(path, found);
                continue;
            }
            resolving = false;
        }
        path = std::move(exact);
    }
    if (trailing && !path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string CanonicalPath(std::string_view name) {
    std::string path = ResolvePath(name);
    if (path.empty() || path[0] != '/') path = GetCurrentFolder() + "/" + path;
    std::vector<std::string> rest;
    std::string head = StripTrailingSeparators(path);
    for (;;) {
        if (char* real = ::realpath(head.empty() ? "/" : head.c_str(), nullptr)) {
            std::string out = real;
            std::free(real);
            for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
                if (*part == "..") out.resize(std::max<size_t>(1, out.find_last_of('/')));
                else if (*part != ".") out += (out.back() == '/' ? "" : "/") + *part;
            }
            return out;
        }
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || head.empty()) return path;
        if (!head.substr(slash + 1).empty()) rest.push_back(head.substr(slash + 1));
        head.resize(slash);
    }
}

std::FILE* OpenFile(std::string_view name, const char* mode) {
    const std::string path = ResolvePath(name);
    const bool readOnly = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    if (!readOnly) return std::fopen(path.c_str(), mode);
    const int fd = OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) ::close(fd);
    return file;
}

bool Exists(std::string_view name) {
    struct stat st;
    return ::stat(ResolvePath(name).c_str(), &st) == 0;
}

bool IsPresent(std::string_view name) {
    struct stat st;
    if (::lstat(ResolvePath(name).c_str(), &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

bool IsFolder(std::string_view name) {
    struct stat st;
    return ::stat(ResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t GetModifiedTime(std::string_view name) {
    struct stat st;
    if (::stat(ResolvePath(name).c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

int64_t GetModifiedTimeNanos(std::string_view name) {
    struct stat st;
    if (::stat(ResolvePath(name).c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string GetCurrentFolder() {
    std::vector<char> buffer(256);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Iterative glob with one backtrack point: the last star seen.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool FindFiles(std::string_view pattern, std::vector<FoundFile>& out) {
    out.clear();
    size_t cut = pattern.find_last_of("/\\");
    std::string folder = cut == std::string_view::npos ? "." : ResolvePath(pattern.substr(0, cut + 1));
    std::string_view filePattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (!MatchesWildcard(entry->d_name, filePattern)) continue;
        FoundFile file;
        file.mName = entry->d_name;
        struct stat st;
        std::string full = JoinPath(folder, file.mName);
        if (::stat(full.c_str(), &st) == 0 || ::lstat(full.c_str(), &st) == 0) {
            file.mIsFolder = S_ISDIR(st.st_mode);
            file.mSize = static_cast<uint64_t>(st.st_size);
            file.mModifiedTime = static_cast<int64_t>(st.st_mtime);
        }
        out.push_back(std::move(file));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const FoundFile& a, const FoundFile& b) { return a.mName < b.mName; });
    return true;
}

bool MakeFolder(std::string_view name, unsigned mode) {
    std::string path = StripTrailingSeparators(ResolvePath(name));
    if (MakeOwnFolderAt(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode))) return true;
    struct stat st;
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolderPath(std::string_view name, unsigned mode) {
    std::string path = ResolvePath(name);
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') MakeFolder(path.substr(0, i), mode);
    }
    return MakeFolder(path, mode);
}

bool DeleteFile(std::string_view name) { return ::unlink(ResolvePath(name).c_str()) == 0; }

bool RemoveFolder(std::string_view name) {
    return ::rmdir(StripTrailingSeparators(ResolvePath(name)).c_str()) == 0;
}

bool DeleteFolderTree(std::string_view name) {
    std::string path = StripTrailingSeparators(ResolvePath(name));
    if (path.empty()) return false;
    return DeleteTreeAt(AT_FDCWD, path.c_str());
}

bool RenameFile(std::string_view from, std::string_view to) {
    return ::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

std::string MoveAside(std::string_view name) {
    for (int n = 1; n <= kAsideNames; ++n) {
        std::string aside = AsideName(name, n);
        // Whatever stands at a name, a link to nowhere included, is someone's: rename would replace it.
        if (IsPresent(aside)) continue;
        if (RenameFile(name, aside)) return aside;
        break;
    }
    return {};
}

std::string KeepAside(std::string_view name) {
    const std::string path = ResolvePath(name);
    struct stat original;
    if (::lstat(path.c_str(), &original) != 0) return {};
    // The file's bytes, read once, when a copy is to be made or compared.
    std::vector<uint8_t> bytes;
    bool read = false;
    const auto readOwn = [&] { return read || (read = ReadWholeFile(path, bytes)); };
    for (int n = 1; n <= kAsideNames; ++n) {
        std::string aside = AsideName(name, n);
        const std::string target = AsideName(path, n);
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0) {
            // The file's own second name, or a copy of its very bytes: left by a keeping that was stopped before the
            // file was replaced. Kept again, each stop would leave one more copy, until no name was left.
            if (st.st_dev == original.st_dev && st.st_ino == original.st_ino) return aside;
            std::vector<uint8_t> kept;
            if (S_ISREG(st.st_mode) && st.st_size == original.st_size && readOwn() &&
                ReadFileUpTo(target, kept, bytes.size() + 1) && kept == bytes)
                return aside;
            continue;
        }
        // A name that cannot be looked at may be someone's, as IsPresent counts it.
        if (errno != ENOENT) continue;
        if (::link(path.c_str(), target.c_str()) == 0) {
            SyncFolderOf(target);
            return aside;
        }
        if (errno == EEXIST) continue;
        // No second name to be had (a file system without them, another owner's file under protected hard links):
        // a copy, written whole before it takes the name.
        if (readOwn() && WriteFileAtomic(target, bytes.data(), bytes.size())) return aside;
        break;
    }
    return {};
}

bool AppendToFile(std::string_view name, const void* data, size_t size) {
    const int fd = OpenRegularFile(ResolvePath(name).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size);
    return ::close(fd) == 0 && ok;
}

bool WriteFileAtomic(std::string_view name, const void* data, size_t size) {
    std::string path = ResolvePath(name);
    if (path.empty() || path.back() == '/') return false;
    size_t cut = path.rfind('/');
    std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
    std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    const bool ok = WriteAtomicAt(folderFd, base, static_cast<const uint8_t*>(data), size);
    ::close(folderFd);
    return ok;
}

bool WriteFileBelow(std::string_view folder, std::string_view relativeName, const void* data, size_t size) {
    const std::vector<std::string> parts = SplitComponents(relativeName);
    if (parts.empty() || relativeName.empty() || IsSeparator(relativeName.front())) return false;
    for (const std::string& part : parts)
        if (part == "." || part == "..") return false;
    const std::string root = StripTrailingSeparators(ResolvePath(folder));
    int fd = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string part = parts[i];
        std::string found;
        if (!ExistsAt(fd, part) && FindNoCaseAt(fd, part, found))
            part = found;
        if (!MakeOwnFolderAt(fd, part.c_str(), 0755) && errno != EEXIST) {
            ::close(fd);
            return false;
        }
        // O_NOFOLLOW: a component that is a symbolic link fails here instead of leading the write elsewhere.
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0) return false;
        fd = next;
    }
    std::string base = parts.back();
    std::string found;
    if (!ExistsAt(fd, base) && FindNoCaseAt(fd, base, found)) base = found;
    const bool ok = WriteAtomicAt(fd, base, static_cast<const uint8_t*>(data), size);
    ::close(fd);
    return ok;
}

bool ReadWholeFile(std::string_view name, std::vector<uint8_t>& out) {
    return ReadFileUpTo(name, out, std::numeric_limits<size_t>::max());
}

bool ReadFileUpTo(std::string_view name, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    const int fd = OpenRegularFile(ResolvePath(name).c_str(), O_RDONLY);
    if (fd < 0) return false;
    uint8_t chunk[65536];
    bool ok = true;
    // Whole chunks even for the last one: some files take no other read size (pagemap reads whole entries only).
    while (out.size() < limit) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + std::min(static_cast<size_t>(n), limit - out.size()));
    }
    ::close(fd);
    return ok;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mData(other.mData), mSize(other.mSize), mOpenEmpty(other.mOpenEmpty) {
    other.mData = nullptr;
    other.mSize = 0;
    other.mOpenEmpty = false;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        std::swap(mData, other.mData);
        std::swap(mSize, other.mSize);
        std::swap(mOpenEmpty, other.mOpenEmpty);
    }
    return *this;
}

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(std::string_view name) {
    Close();
    const int fd = OpenRegularFile(ResolvePath(name).c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    if (st.st_size == 0) {
        ::close(fd);
        mOpenEmpty = true;
        return true;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd); // the mapping keeps the file alive
    if (view == MAP_FAILED) return false;
    mData = static_cast<const uint8_t*>(view);
    mSize = static_cast<size_t>(st.st_size);
    return true;
}

void MappedFile::Close() {
    if (mData) ::munmap(const_cast<uint8_t*>(mData), mSize);
    mData = nullptr;
    mSize = 0;
    mOpenEmpty = false;
}

std::string UserFolderPath(UserFolder kind, std::string_view company, std::string_view product) {
    static const struct { const char* variable; const char* fallback; } kBases[] = {
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_CACHE_HOME", ".cache"},
    };
    const auto& base = kBases[static_cast<int>(kind)];
    std::string folder;
    // The base directory specification ignores relative values.
    if (const char* value = std::getenv(base.variable); value && value[0] == '/') {
        folder = value;
    } else {
        std::string home = HomeFolder();
        if (home.empty()) return {};
        folder = JoinPath(home, base.fallback);
    }
    if (!company.empty()) folder = JoinPath(folder, company);
    if (!product.empty()) folder = JoinPath(folder, product);
    return folder;
}

std::string GetUserFolder(UserFolder kind, std::string_view company, std::string_view product) {
    const std::string folder = UserFolderPath(kind, company, product);
    if (folder.empty()) return {};
    // Only folders made here get 0700; an existing base keeps the mode its owner chose.
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            std::string prefix = folder.substr(0, i);
            if (!MakeOwnFolderAt(AT_FDCWD, prefix.c_str(), 0700) && errno != EEXIST) return {};
        }
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return StripTrailingSeparators(folder) + "/";
}

} // namespace Vell::FileSystem
