// Symbols from an ELF file's symbol table and lines from its DWARF line tables (elfutils' libelf and libdw), at
// offsets from the load address the dynamic loader reports for the module: the lowest loadable segment, rounded down
// to its page.
#include "engine/platform/ProgramSymbols.h"
#include <algorithm>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vell {

namespace {

constexpr std::uint64_t kPage = 4096;

struct ElfFile {
    int mFd = -1;
    Elf* mElf = nullptr;
    ~ElfFile() {
        if (mElf) elf_end(mElf);
        if (mFd >= 0) ::close(mFd);
    }
};

bool LoadAddress(Elf* elf, std::uint64_t& base) {
    std::size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0) return false;
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        GElf_Phdr header;
        if (!gelf_getphdr(elf, static_cast<int>(i), &header) || header.p_type != PT_LOAD) continue;
        const std::uint64_t start = header.p_vaddr & ~(kPage - 1);
        base = found ? std::min(base, start) : start;
        found = true;
    }
    return found;
}

// Where several symbols share an address, the one kept says most: a function over data, data over a bare label, a
// global over a local.
int Rank(const GElf_Sym& symbol) {
    const int type = GELF_ST_TYPE(symbol.st_info);
    const int kind = type == STT_FUNC || type == STT_GNU_IFUNC ? 2 : type == STT_OBJECT ? 1 : 0;
    return kind * 2 + (GELF_ST_BIND(symbol.st_info) != STB_LOCAL ? 1 : 0);
}

void ReadSymbols(Elf* elf, std::uint64_t base, std::vector<ProgramSymbol>& out) {
    Elf_Scn* table = nullptr;
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        if (!gelf_getshdr(section, &header)) continue;
        // The full table when the file has one; a stripped file keeps only its exported symbols.
        if (header.sh_type == SHT_SYMTAB || (header.sh_type == SHT_DYNSYM && !table)) table = section;
    }
    GElf_Shdr header;
    Elf_Data* data = table ? elf_getdata(table, nullptr) : nullptr;
    if (!data || !gelf_getshdr(table, &header) || header.sh_entsize == 0) return;
    std::vector<std::pair<ProgramSymbol, int>> found;
    for (std::size_t i = 0; i < header.sh_size / header.sh_entsize; ++i) {
        GElf_Sym symbol;
        if (!gelf_getsym(data, static_cast<int>(i), &symbol)) break;
        const int type = GELF_ST_TYPE(symbol.st_info);
        if (symbol.st_shndx == SHN_UNDEF || type == STT_SECTION || type == STT_FILE || type == STT_TLS ||
            symbol.st_value < base)
            continue;
        const char* name = elf_strptr(elf, header.sh_link, symbol.st_name);
        if (!name || !*name) continue;
        found.push_back({ProgramSymbol{symbol.st_value - base, name}, Rank(symbol)});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.mOffset != b.first.mOffset ? a.first.mOffset < b.first.mOffset : a.second > b.second;
    });
    for (const auto& [symbol, rank] : found)
        if (out.empty() || out.back().mOffset != symbol.mOffset) out.push_back(symbol);
}

void ReadLines(Elf* elf, std::uint64_t base, std::map<std::string, std::vector<ProgramLine>>& out) {
    Dwarf* dwarf = dwarf_begin_elf(elf, DWARF_C_READ, nullptr);
    if (!dwarf) return;
    Dwarf_Off offset = 0, next = 0;
    std::size_t headerSize = 0;
    while (dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die unit;
        Dwarf_Lines* lines = nullptr;
        std::size_t count = 0;
        if (dwarf_offdie(dwarf, offset + headerSize, &unit) && dwarf_getsrclines(&unit, &lines, &count) == 0) {
            for (std::size_t i = 0; i < count; ++i) {
                Dwarf_Line* line = dwarf_onesrcline(lines, i);
                bool end = false;
                Dwarf_Addr address = 0;
                int number = 0;
                const char* file = line ? dwarf_linesrc(line, nullptr, nullptr) : nullptr;
                // The end of a sequence is the address after its code; code the linker dropped sits at 0.
                if (!file || dwarf_lineendsequence(line, &end) != 0 || end || dwarf_lineaddr(line, &address) != 0 ||
                    dwarf_lineno(line, &number) != 0 || address == 0 || address < base)
                    continue;
                out[file].push_back(ProgramLine{address - base, number});
            }
        }
        offset = next;
    }
    dwarf_end(dwarf);
    for (auto& [file, entries] : out) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const ProgramLine& a, const ProgramLine& b) { return a.mOffset < b.mOffset; });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const ProgramLine& a, const ProgramLine& b) { return a.mOffset == b.mOffset; }),
                      entries.end());
    }
}

} // namespace

bool ReadProgramSymbols(const std::string& path, ProgramSymbols& out, std::string& error) {
    out = ProgramSymbols();
    elf_version(EV_CURRENT);
    ElfFile file;
    // Opened without waiting: a FIFO or device would otherwise hold the open (and the reads) for ever.
    file.mFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.mFd < 0) {
        error = "cannot be opened";
        return false;
    }
    struct stat info {};
    if (::fstat(file.mFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "is not a regular file";
        return false;
    }
    file.mElf = elf_begin(file.mFd, ELF_C_READ, nullptr);
    std::uint64_t base = 0;
    if (!file.mElf || elf_kind(file.mElf) != ELF_K_ELF || !LoadAddress(file.mElf, base)) {
        error = "is not a program or library";
        return false;
    }
    ReadSymbols(file.mElf, base, out.mSymbols);
    ReadLines(file.mElf, base, out.mLines);
    return true;
}

} // namespace Vell
