// PopulateForWriting over madvise(MADV_POPULATE_WRITE).
#include "platform/win32/kernel/populate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace win32 {

void PopulateForWriting(void* at, std::size_t bytes) {
    static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    if (!bytes) return;
    // The pages the range touches; populating leaves what they hold as it is.
    const std::uintptr_t from = std::uintptr_t(at) & ~(page - 1);
    const std::uintptr_t to = (std::uintptr_t(at) + bytes + page - 1) & ~(page - 1);
    static bool supported = true;
    if (supported && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
        supported = false;  // a kernel without it: the pages fault as they are written
}

void PopulateRows(std::uint8_t* firstRow, int rows, std::ptrdiff_t pitch) {
    if (rows <= 0) return;
    const std::size_t rowBytes = std::size_t(pitch < 0 ? -pitch : pitch);
    // Small copies, text and the like, are not worth a call into the kernel.
    if (rowBytes * std::size_t(rows) < 64 * 1024) return;
    std::uint8_t* lastRow = firstRow + pitch * std::ptrdiff_t(rows - 1);
    PopulateForWriting(pitch < 0 ? lastRow : firstRow, rowBytes * std::size_t(rows));
}

}  // namespace win32
