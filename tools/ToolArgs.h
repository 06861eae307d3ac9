#pragma once
// The command-line manners every tool keeps: "--help" (or "-h") prints the usage on standard output and succeeds;
// arguments the tool cannot take print the usage on standard error and exit with 2; failures exit with 1, their
// message on standard error.
#include <cstdio>
#include <cstring>

namespace ToolArgs {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

inline bool IsOption(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

inline bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// The exit status main() returns now, or -1 when the arguments are to be used. A tool whose arguments are only
// names (positionalOnly) refuses any other word that starts with '-', so "--help"-like typos never become files.
inline int Check(int argc, char** argv, const char* usage, bool argumentsFit, bool positionalOnly = true) {
    if (AsksForHelp(argc, argv)) {
        std::printf("usage: %s\n", usage);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (positionalOnly && IsOption(argv[i])) argumentsFit = false;
    if (argumentsFit) return -1;
    std::fprintf(stderr, "usage: %s\n", usage);
    return kBadArguments;
}

} // namespace ToolArgs
