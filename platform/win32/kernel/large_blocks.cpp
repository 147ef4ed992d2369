// Large blocks over anonymous mappings, with a header that records each one's capacity.
#include "platform/win32/kernel/large_blocks.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "platform/win32/kernel/populate.h"

// Under AddressSanitizer the bytes of a block past what was asked for, and a kept block
// whole, are poisoned: a read or write past a block is caught as on the heap.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SORVANE_ASAN 1
#endif
#ifdef SORVANE_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace win32 {
namespace {

// Capacities are whole steps of this: every picture of the game fits one step, so a kept
// block fits the next picture; pages past what a picture writes never become present.
constexpr std::size_t kStep = 512 * 1024;
// Larger blocks (an archive entry that claims to be huge, say) are neither populated ahead
// nor kept: only what is written of them becomes present, and only while they live.
constexpr std::size_t kLargestKept = 4 * kStep;
constexpr std::size_t kHeader = 64;  // keeps the block as aligned as the mapping's start

struct Kept {
    std::uint8_t* base = nullptr;  // the mapping, header included
    std::size_t capacity = 0;      // bytes after the header
};
Kept kept[2];
bool anyKeptSinceRelease = false;

std::size_t CapacityOf(const std::uint8_t* base) {
    std::size_t capacity;
    std::memcpy(&capacity, base, sizeof(capacity));
    return capacity;
}

void Unmap(std::uint8_t* base) {
    UNPOISON(base + kHeader, CapacityOf(base));
    ::munmap(base, CapacityOf(base) + kHeader);
}

// The block as a caller sees it: bytes usable, the rest of its capacity not.
void* HandOut(std::uint8_t* base, std::size_t bytes) {
    UNPOISON(base + kHeader, bytes);
    POISON(base + kHeader + bytes, CapacityOf(base) - bytes);
    return base + kHeader;
}

}  // namespace

void* TakeLargeBlock(std::size_t bytes, bool zeroed) {
    // The smallest kept block that holds it.
    Kept* best = nullptr;
    for (Kept& k : kept)
        if (k.base && k.capacity >= bytes && (!best || k.capacity < best->capacity)) best = &k;
    if (best) {
        std::uint8_t* base = best->base;
        *best = Kept{};
        void* block = HandOut(base, bytes);
        if (zeroed) std::memset(block, 0, bytes);
        return block;
    }
    if (bytes > SIZE_MAX - kHeader - kStep) return nullptr;
    const std::size_t capacity = (bytes + kStep - 1) / kStep * kStep;
    void* p = ::mmap(nullptr, capacity + kHeader, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* base = static_cast<std::uint8_t*>(p);
    std::memcpy(base, &capacity, sizeof(capacity));
    // Fresh pages are zero; they are about to be filled, so they come in with one call.
    if (bytes <= kLargestKept) PopulateForWriting(base + kHeader, bytes);
    return HandOut(base, bytes);
}

void KeepLargeBlock(void* block) {
    if (!block) return;
    auto* base = static_cast<std::uint8_t*>(block) - kHeader;
    if (CapacityOf(base) > kLargestKept) {
        Unmap(base);
        return;
    }
    POISON(block, CapacityOf(base));
    Kept* slot = kept[0].base == nullptr ? &kept[0] : kept[1].base == nullptr ? &kept[1] : nullptr;
    if (!slot) {
        slot = kept[0].capacity <= kept[1].capacity ? &kept[0] : &kept[1];
        if (slot->capacity > CapacityOf(base)) {
            Unmap(base);  // smaller than both kept ones
            return;
        }
        Unmap(slot->base);
    }
    *slot = Kept{base, CapacityOf(base)};
    anyKeptSinceRelease = true;
}

void ReleaseKeptBlocks() {
    if (!anyKeptSinceRelease) return;
    anyKeptSinceRelease = false;
    for (Kept& k : kept)
        if (k.base) {
            Unmap(k.base);
            k = Kept{};
        }
    // What start-up freed on the heap goes back too.
    ::malloc_trim(0);
}

}  // namespace win32
