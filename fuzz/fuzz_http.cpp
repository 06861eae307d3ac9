// Feeds arbitrary replies to the web transfer's reply parser, whole and in pieces whose sizes the input chooses,
// and checks that both ways agree and that nothing is kept beyond the limits.
#include "engine/foundation/HTTPReply.h"

#include <cstdint>
#include <cstdlib>

using namespace Vell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::size_t kMaxHeader = 4096, kMaxBody = 65536;
    const char* text = reinterpret_cast<const char*>(data);
    HTTPReplyParser whole(kMaxHeader, kMaxBody);
    whole.Feed(text, size);
    whole.Close();

    HTTPReplyParser pieces(kMaxHeader, kMaxBody);
    std::size_t pos = 0, step = 0;
    while (pos < size && !pieces.Finished()) {
        const std::size_t count = 1 + data[step++ % size] % 17;
        const std::size_t take = count < size - pos ? count : size - pos;
        pieces.Feed(text + pos, take);
        pos += take;
    }
    pieces.Close();

    if (whole.GetContent().size() > kMaxBody || pieces.GetContent().size() > kMaxBody) std::abort();
    if (whole.GetOutcome() != pieces.GetOutcome()) std::abort();
    if (whole.GetOutcome() == HTTPReplyParser::DONE && whole.GetContent() != pieces.GetContent()) std::abort();
    return 0;
}
