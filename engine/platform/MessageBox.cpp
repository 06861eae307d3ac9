/*
 * Answers a message box from the first of three places that can: an installed hook, the back end's
 * own box, or a default picked from the flags once the text is echoed to stderr. The hook is
 * shared by the whole process and guarded by a mutex. The wrapping function stands apart; nothing
 * here calls it.
 */
#include "engine/platform/MessageBox.h"
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <mutex>

namespace Vell {

namespace {

std::mutex gHookMutex;
MessageBoxHook gHook;

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(gHookMutex);
    MessageBoxHook previous = std::move(gHook);
    gHook = std::move(hook);
    return previous;
}

std::string BoxEchoLine(const std::string& caption, const std::string& text) {
    const bool colon = !caption.empty() && caption.back() == ':';
    const size_t end = text.find_last_not_of("\r\n");
    return caption + (colon ? " " : ": ") + (end == std::string::npos ? std::string() : text.substr(0, end + 1));
}

std::string WrapBoxText(const std::string& text, size_t width, const std::function<size_t(char)>& glyphWidth) {
    std::string out;
    size_t start = 0;
    for (;;) {
        // On the last line find gives npos, which min turns into the text's size, the value the
        // return below tests for.
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        for (;;) {
            size_t fits = 0;
            for (size_t used = 0; fits < line.size() && (used += glyphWidth(line[fits])) <= width;) ++fits;
            if (fits == line.size()) break;
            // A blank just past what fits still leaves a line that fits; the blank broken at is dropped.
            size_t cut = line.find_last_of(' ', fits);
            size_t skip = 1;
            if (cut == std::string_view::npos || cut == 0) {
                const size_t separator = fits == 0 ? std::string_view::npos : line.find_last_of("/\\", fits - 1);
                // With unit glyphs and width 5, "ab/cdef" becomes "ab/" and "cdef". One character
                // is taken even when none fits, or the loop would never end.
                cut = separator == std::string_view::npos || separator == 0 ? std::max<size_t>(fits, 1) : separator + 1;
                skip = 0;
            }
            out.append(line.substr(0, cut)).push_back('\n');
            line.remove_prefix(cut + skip);
        }
        out.append(line);
        if (end == text.size()) return out;
        out.push_back('\n');
        start = end + 1;
    }
}

int DefaultMessageBoxAnswer(unsigned flags) {
    // Masking drops the icon bits: 0x24 becomes MB_YESNO and gives IDYES.
    switch (flags & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    // Nobody there to give up a retry: a headless box gives up rather than retrying for ever.
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

int ShowMessageBox(void* nativeOwner, const std::string& text, const std::string& caption, unsigned flags) {
    const MessageBoxRequest request{text, caption, flags};
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(gHookMutex);
        // Copied so that the hook runs with the mutex released: one that shows a box or sets a
        // hook itself would otherwise deadlock.
        hook = gHook;
    }
    if (hook) return hook(request);
    int answer = 0;
    if (ShowSystemMessageBox(nativeOwner, request, answer)) return answer;
    std::fprintf(stderr, "[message box] %s\n", BoxEchoLine(caption, text).c_str());
    std::fflush(stderr);
    return DefaultMessageBoxAnswer(flags);
}

} // namespace Vell
