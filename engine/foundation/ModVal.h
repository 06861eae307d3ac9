#pragma once
// Tweakable constants, a developer tool: a number or text written in the source as M(...) (or M1(...) to M9(...))
// keeps its compiled-in value until the developer key re-reads the source files (ReparseModValues); from then on the
// code reads the literal that stands at that place in the file now, so tuning values can be tried without a restart.
//
// Each marked place is a record (ModValSite) that registers itself with its source file, line and a counter (for
// several marks on one line) before main runs. The first time the marked code runs, its file joins the files that a
// reparse reads. Nothing touches the disk until the key is pressed, and only files inside the source tree are read.
//
// The marks themselves, M(...) and M1(...) to M9(...), come with "engine/foundation/ModValMarks.h", which a file
// includes only where it uses them; this header has the records and the re-reader without the short names.
#include <map>
#include <memory>
#include <string>

namespace Vell {

struct ModValRecord {
    bool mChanged = false;
    int mInt = 0;
    double mDouble = 0;
    std::string mString;
};

class ModValSite {
public:
    // The file as the compiler named it (__FILE__); kept relative to the source tree.
    ModValSite(const char* file, int line, int counter);
    ~ModValSite();
    ModValSite(const ModValSite&) = delete;
    ModValSite& operator=(const ModValSite&) = delete;

    // The value the marked code uses: the compiled-in one until a reparse gave the place another.
    int Read(int value);
    double Read(double value);
    float Read(float value) { return static_cast<float>(Read(static_cast<double>(value))); }
    const char* Read(const char* value);

    bool IsRegistered() const { return mRecord != nullptr; }
    ModValRecord* GetRecord() const { return mRecord.get(); }
    // Registers the place (a record and its file marked for reparsing), as a first run or a parsed value does.
    ModValRecord& Register();
    // Back to the compiled-in value.
    void Forget() { mRecord.reset(); }

    const std::string& GetPath() const { return mPath; }
    int GetLine() const { return mLine; }

private:
    std::string mPath;
    int mLine;
    int mCounter;
    std::unique_ptr<ModValRecord> mRecord;
};

// Re-reads every source file holding a marked place that has run, and stores the literal found at each mark. True
// when a file changed since the last reparse and every value parsed; false on an error (shown in a box) or when
// nothing changed (a warning box lists the files read).
bool ReparseModValues();

// The folder the stored source paths are relative to: by default the source tree the program was built from.
void SetModValSourceRoot(const std::string& folder);
// Identifiers an integer literal may name; empty unless a program adds to it.
std::map<std::string, int>& ModValNamedConstants();
// Every place goes back to its compiled-in value and no file counts as read; the next reparse compares with the
// program file's time again.
void ResetModValues();

namespace ModValDetail {
// One static record per marked place, made before main: the tag is a type local to the place.
template <typename Tag>
struct Anchor {
    static ModValSite sSite;
};
template <typename Tag>
ModValSite Anchor<Tag>::sSite{Tag::File(), Tag::Line(), Tag::Counter()};
} // namespace ModValDetail

} // namespace Vell

#define VELL_MODVAL_SITE()                                                                                             \
    ([]() -> ::Vell::ModValSite& {                                                                                     \
        struct Tag {                                                                                                   \
            static const char* File() { return __FILE__; }                                                             \
            static int Line() { return __LINE__; }                                                                     \
            static int Counter() { return __COUNTER__; }                                                               \
        };                                                                                                             \
        return ::Vell::ModValDetail::Anchor<Tag>::sSite;                                                               \
    }())
#define VELL_MODVAL(value) (VELL_MODVAL_SITE().Read(value))
