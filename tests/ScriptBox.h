#pragma once
// The message a script error box reports: its text without the place it names and the closing question. Texts of
// other boxes come back whole.
#include <string>

namespace VellTest {

inline std::string ScriptBoxMessage(const std::string& text) {
    static const std::string kTail = "\n\nContinue?";
    if (text.size() < kTail.size() || text.compare(text.size() - kTail.size(), kTail.size(), kTail) != 0) return text;
    std::string message = text.substr(0, text.size() - kTail.size());
    const size_t place = message.rfind("\n\n");
    if (place != std::string::npos) message.resize(place);
    return message;
}

} // namespace VellTest
