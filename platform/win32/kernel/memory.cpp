// Fixed global memory blocks over the C heap, and over kept large blocks for big ones.
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/large_blocks.h"

namespace {

constexpr SIZE_T kLargestBlock = SIZE_T(1) << 30;

// Each live block, and whether it is a large one.
std::unordered_map<void*, bool>& Blocks() {
    static std::unordered_map<void*, bool> blocks;
    return blocks;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kLargestBlock) {
        SetLastError(8);  // not enough memory
        return nullptr;
    }
    // A large block is a picture's expanded image, freed once the picture is in its texture;
    // the next picture takes the same pages.
    const bool large = bytes >= win32::kLargeBlockBytes;
    const bool zeroed = (flags & GMEM_ZEROINIT) != 0;
    void* block = large    ? win32::TakeLargeBlock(bytes, zeroed)
                  : zeroed ? std::calloc(1, bytes ? bytes : 1)
                           : std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(8);
        return nullptr;
    }
    Blocks().emplace(block, large);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block) return nullptr;
    auto it = Blocks().find(block);
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    const bool large = it->second;
    Blocks().erase(it);
    if (large)
        win32::KeepLargeBlock(block);
    else
        std::free(block);
    return nullptr;
}
