#include "engine/platform/MessageBox.h"
#include <cstdio>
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

int DefaultMessageBoxAnswer(unsigned flags) {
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
