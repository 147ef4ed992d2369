// Making fresh pages of memory present before they are written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win32 {

// Asks the kernel to back the whole pages inside [at, at + bytes) now, in one call, rather
// than one fault at a time as they are first written; only worth it for large writes that
// are about to happen. Pages already present are left as they are; without kernel support
// it does nothing.
void PopulateForWriting(void* at, std::size_t bytes);

// The same for rows whole rows of pitch bytes (negative for bottom-up storage) from
// firstRow, when they are large enough to be worth the call.
void PopulateRows(std::uint8_t* firstRow, int rows, std::ptrdiff_t pitch);

}  // namespace win32
