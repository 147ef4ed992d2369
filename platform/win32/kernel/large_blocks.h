// Large blocks of memory kept for reuse while the pictures of start-up are loaded.
#pragma once

#include <cstddef>

namespace win32 {

// Blocks at least this large come from here; smaller ones from the C heap.
constexpr std::size_t kLargeBlockBytes = 64 * 1024;

// A block of at least bytes, zero-filled if zeroed is set, or null. A block given back by
// KeepLargeBlock is handed out again when it is large enough: its pages are already present,
// where fresh ones would fault in one by one.
void* TakeLargeBlock(std::size_t bytes, bool zeroed);
// Gives back a block from TakeLargeBlock. Two of up to 2 MiB are kept (a picture's expanded
// image and its bitmap); one more replaces the smaller of them; larger ones go at once.
void KeepLargeBlock(void* block);
// Returns the kept blocks, and the C heap's free pages, to the kernel; cheap when nothing
// is kept. Called once the program waits for messages, when start-up is over.
void ReleaseKeptBlocks();

}  // namespace win32
