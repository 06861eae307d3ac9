#pragma once
// Whole-file writes that a crash or a full disk cannot half-do: the data go to a temporary file in the same folder,
// every write is checked, the file is synced and then renamed over the target.
#include <cstddef>
#include <string>

namespace Vell {

// Creates the folders on the way. Returns false (and leaves any old file untouched) on any failure.
bool WriteWholeFileAtomically(const std::string& path, const void* data, std::size_t length,
                              std::string* error = nullptr);

// Test hook: the writer fails once this many bytes have been written (-1 = never).
void SetAtomicWriteFaultAfter(long long bytes);

} // namespace Vell
