/*
 * Checks a web address and hands it to something that can show it. OpenWebAddress validates first,
 * then calls the function installed through SetWebAddressOpener; with none installed it starts
 * xdg-open as a child process.
 */
#include "engine/platform/WebAddress.h"
#include "engine/platform/CrashSignals.h"
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

extern char** environ;

namespace Vell {

namespace {

WebAddressOpener& Opener() {
    static WebAddressOpener opener;
    return opener;
}

// The prefix must be in lower case, because only the text's letters are lowered before comparing.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return text.size() > i;
}

bool SpawnOpener(const std::string& address) {
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The opener hands over to the browser and ends; reap it so it leaves no zombie behind.
    StartThread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace

bool IsOpenableWebAddress(const std::string& address) {
    if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) return false;
    for (char c : address) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes from 128 up pass instead of turning negative and counting
        // as control characters.
        if (byte <= 32 || byte == 127) return false;
    }
    return true;
}

bool OpenWebAddress(const std::string& address) {
    if (!IsOpenableWebAddress(address)) return false;
    if (Opener()) return Opener()(address);
    return SpawnOpener(address);
}

// Returns the opener that was installed before, so a caller can put it back.
WebAddressOpener SetWebAddressOpener(WebAddressOpener opener) { return std::exchange(Opener(), std::move(opener)); }

} // namespace Vell
