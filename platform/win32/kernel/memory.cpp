// Fixed global memory blocks over the C heap.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/win32/kernel/kernel.h"

namespace {

constexpr SIZE_T kLargestBlock = SIZE_T(1) << 30;

std::unordered_set<void*>& Blocks() {
    static std::unordered_set<void*> blocks;
    return blocks;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kLargestBlock) {
        SetLastError(8);  // not enough memory
        return nullptr;
    }
    void* block = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(8);
        return nullptr;
    }
    Blocks().insert(block);
    return block;
}

constexpr std::size_t kLargeBlock = 256 * 1024;

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block) return nullptr;
    if (!Blocks().erase(block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    // A large block is a picture's expanded image, freed once the picture is in its texture:
    // the heap's free pages go back to the kernel rather than stay with the process.
    const bool large = ::malloc_usable_size(block) >= kLargeBlock;
    std::free(block);
    if (large) ::malloc_trim(0);
    return nullptr;
}
