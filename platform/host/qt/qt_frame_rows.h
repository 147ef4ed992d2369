// The Qt host's row engine: the game's X8R8G8B8 rows made opaque, compared, widened.
#pragma once

#include <cstdint>

namespace qt {

// One row of X8R8G8B8 into 0xFFRRGGBB, into dst and, when given, also: the unused byte
// may hold anything, Qt's 32-bit formats want it opaque.
void ConvertRow(const std::uint32_t* src, std::uint32_t* dst, std::uint32_t* also, int width);

// Whether a row of the game's frame, made opaque, is what kept already holds.
bool SameRow(const std::uint32_t* src, const std::uint32_t* kept, int width);

// One opaque row into dst with each pixel repeated scale times (width * scale pixels):
// one row of a frame stretched by nearest neighbour to a whole multiple.
void WidenRow(const std::uint32_t* src, std::uint32_t* dst, int width, int scale);

// Ensures streamed rows are complete before anyone else reads them.
void FinishRows();

}  // namespace qt
