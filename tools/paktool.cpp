// Lists, extracts and prints the entries of an archive, and builds an archive from a folder.
#include "engine/foundation/Common.h"
#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"
#include "engine/platform/FileSystem.h"
#include "tools/ToolArgs.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// The stream also picks the exit status: stdout means help was asked for and gives 0, stderr means
// the arguments did not fit and gives 2. The caller can return the call directly.
int Usage(std::FILE* out = stderr) {
    std::fputs("usage: paktool list ARCHIVE\n"
               "       paktool print ARCHIVE NAME\n"
               "       paktool extract ARCHIVE FOLDER\n"
               "       paktool build FOLDER ARCHIVE\n",
               out);
    return out == stdout ? 0 : 2;
}

// Returns 1 so that a caller can report and leave in one statement, or keep the value as its
// status and go on, as Extract does.
int Fail(const std::string& message) {
    std::fprintf(stderr, "paktool: %s\n", message.c_str());
    return 1;
}

bool Open(PakInterface& pak, const char* archive) {
    // Registration can succeed and still leave an error text. That text is printed as a warning
    // and the command goes on; a failed registration ends it.
    if (pak.RegisterArchive(archive)) {
        if (!pak.GetError().empty()) std::fprintf(stderr, "paktool: warning: %s\n", pak.GetError().c_str());
        return true;
    }
    std::fprintf(stderr, "paktool: %s\n", pak.GetError().c_str());
    return false;
}

std::vector<uint8_t> ReadEntry(PakInterface& pak, const PakRecord& record) {
    std::vector<uint8_t> data(static_cast<size_t>(record.mSize));
    // The record is already at hand, so the file handle is filled in here, at position 0, without
    // a second lookup by name. The cast is needed because the handle holds a non-const pointer.
    PakFile file{const_cast<PakRecord*>(&record), 0, nullptr};
    // With an element size of 1 the result counts bytes, so a short read gives a shorter vector,
    // not one padded with zeros.
    data.resize(pak.Read(data.data(), 1, data.size(), &file));
    return data;
}

// Entry names come from the archive: only plain relative paths may become files.
bool IsSafeEntryName(const std::string& name) {
    // Refuses an empty name, one that starts at a root, and one with a drive letter, such as C:x,
    // whose colon is the second character.
    if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return false;
    size_t start = 0;
    // The bound includes the size so that a trailing separator is caught: for "a\" the second
    // round starts at 2, equal to the size, and finds an empty part. For "a\b" the parts are "a"
    // and "b", then start becomes 4 and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

int List(const char* archive) {
    PakInterface pak;
    if (!Open(pak, archive)) return 1;
    for (const auto& [key, record] : pak.GetRecords()) {
        // File times count 100 ns ticks, ten million to the second. The subtraction is unsigned,
        // so the minimum makes a time before the Unix epoch 0 instead of a huge number; 600000000
        // ticks after the epoch give 60 seconds, shown as 1970-01-01 00:01.
        const auto seconds = static_cast<std::time_t>(
            (record.mFileTime - std::min(record.mFileTime, kFileTimeUnixEpoch)) / 10000000ull);
        // The question mark stays when gmtime cannot convert the time.
        char when[32] = "?";
        if (const std::tm* utc = std::gmtime(&seconds)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", utc);
        std::printf("%10d  %s  %s\n", record.mSize, when, record.mFileName.c_str());
    }
    return 0;
}

int Print(const char* archive, const char* name) {
    PakInterface pak;
    if (!Open(pak, archive)) return 1;
    const PakRecord* record = pak.FindRecord(name);
    if (!record) return Fail(StrFormat("%s is not in %s", name, archive));
    std::vector<uint8_t> data = ReadEntry(pak, *record);
    // The bytes go out as they are, with no line break added, so the output can be redirected to a
    // file.
    return std::fwrite(data.data(), 1, data.size(), stdout) == data.size() ? 0 : Fail("cannot write the output");
}

int Extract(const char* archive, const char* folder) {
    PakInterface pak;
    if (!Open(pak, archive)) return 1;
    if (!FileSystem::MakeFolderPath(folder)) return Fail(StrFormat("cannot make %s", folder));
    // One failed entry sets this to 1 while the loop goes on, so the other entries are still
    // extracted and the exit status tells that some were not.
    int status = 0;
    for (const auto& [key, record] : pak.GetRecords()) {
        if (!IsSafeEntryName(record.mFileName)) {
            status = Fail(StrFormat("skipping unsafe name %s", record.mFileName.c_str()));
            continue;
        }
        std::vector<uint8_t> data = ReadEntry(pak, record);
        // Never through a link already in the destination: the entry stays inside the folder or is not written.
        if (!FileSystem::WriteFileBelow(folder, record.mFileName, data.data(), data.size()))
            status = Fail(StrFormat("cannot write %s/%s", folder, record.mFileName.c_str()));
    }
    return status;
}

int Build(const char* folder, const char* archive) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<PakBuildEntry> entries;
    fs::recursive_directory_iterator it(folder, error), end;
    if (error) return Fail(StrFormat("cannot read %s", folder));
    for (; it != end; it.increment(error)) {
        if (error) return Fail(StrFormat("cannot read %s", folder));
        // Folders get no entry of their own; they show up only in the names of their files, so an
        // empty folder leaves no trace in the archive.
        if (!it->is_regular_file()) continue;
        PakBuildEntry entry;
        // Names are relative to the folder and use backslashes: with the folder "data", the file
        // data/img/a.png becomes img\a.png.
        entry.mName = fs::relative(it->path(), folder).generic_string();
        std::replace(entry.mName.begin(), entry.mName.end(), '/', '\\');
        if (!FileSystem::ReadWholeFile(it->path().string(), entry.mData))
            return Fail(StrFormat("cannot read %s", it->path().c_str()));
        // The reverse of the conversion in List: seconds since the Unix epoch become 100 ns ticks,
        // shifted to the file time epoch.
        entry.mFileTime = static_cast<uint64_t>(FileSystem::GetModifiedTime(it->path().string())) * 10000000ull +
                          kFileTimeUnixEpoch;
        entries.push_back(std::move(entry));
    }
    // Directory order does not depend on the order the disk lists files in.
    std::sort(entries.begin(), entries.end(),
              [](const PakBuildEntry& a, const PakBuildEntry& b) { return a.mName < b.mName; });
    std::string why;
    std::vector<uint8_t> bytes = BuildPakArchive(entries, &why);
    // An empty result is the builder's sign of failure, with the reason in why. The target is
    // written after this point, so a failure up to here leaves an existing archive untouched.
    if (bytes.empty()) return Fail(why);
    if (!FileSystem::WriteFileAtomic(archive, bytes.data(), bytes.size()))
        return Fail(StrFormat("cannot write %s", archive));
    std::fprintf(stderr, "paktool: %zu files into %s\n", entries.size(), archive);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (ToolArgs::AsksForHelp(argc, argv)) return Usage(stdout);
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    // A known command with the wrong number of arguments matches none of these tests and ends in
    // the usage text with status 2.
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "print" && argc == 4) return Print(argv[2], argv[3]);
    if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
    return Usage();
}
