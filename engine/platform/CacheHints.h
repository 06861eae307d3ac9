#pragma once
// Small drawings at scattered places of large pictures touch a few lines of many rows, each a miss when the picture
// was last used a frame ago. Asking for all of a block's lines before the work lets those misses overlap instead of
// being waited for one after another.
#include <cstddef>
#include <cstdint>

namespace Vell {

// Asks for every cache line of `rows` rows of `rowBytes` bytes, `pitch` bytes apart, from `first` on; `forWrite`
// when the rows are about to be written. Only the first rows of a large block: what is asked for must still be in
// the first-level cache when the work reaches it, and long rows are foreseen by the processor anyway.
inline void PrefetchRows(const void* first, std::ptrdiff_t pitch, std::size_t rowBytes, int rows, bool forWrite) {
    constexpr std::uintptr_t kLine = 64;
    constexpr std::size_t kMostBytes = 16 * 1024;
    if (rowBytes * std::size_t(rows > 0 ? rows : 0) > kMostBytes) rows = int(kMostBytes / (rowBytes + kLine));
    const auto* row = static_cast<const unsigned char*>(first);
    for (int y = 0; y < rows; ++y, row += pitch) {
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(row) & ~(kLine - 1);
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(row) + rowBytes;
        for (std::uintptr_t at = start; at < end; at += kLine) {
            if (forWrite) __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
            else __builtin_prefetch(reinterpret_cast<const void*>(at));
        }
    }
}

} // namespace Vell
