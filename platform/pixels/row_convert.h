// Row converters from the game's picture formats into its 5-6-5 textures.
#pragma once

#include <cstdint>

namespace win32 {

// count pixels of 24-bit blue, green, red bytes to 5-6-5 values, each channel truncated.
// Reads exactly 3 × count bytes and writes 2 × count; rows may lie anywhere in memory.
void Bgr24RowTo565(const std::uint8_t* from, std::uint8_t* to, long long count);

// count 8-bit indices to the 16-bit values table gives them (256 entries, low 16 bits used).
void Indexed8RowTo565(const std::uint8_t* from, std::uint8_t* to, long long count, const std::uint32_t* table);

}  // namespace win32
