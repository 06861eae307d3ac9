#pragma once
// Opening a web address in the user's browser. Only http and https addresses are passed on, as one argument to the
// desktop's opener, without a shell.
#include <functional>
#include <string>

namespace Vell {

// True for "http://" or "https://" (any case) followed by something, with no control characters or blanks.
bool IsOpenableWebAddress(const std::string& address);

// Starts the opener; false when the address is refused or the opener could not be started.
bool OpenWebAddress(const std::string& address);

// Test hook: stands in for the opener (the address is checked first); an empty function restores the real one.
using WebAddressOpener = std::function<bool(const std::string&)>;
WebAddressOpener SetWebAddressOpener(WebAddressOpener opener);

} // namespace Vell
