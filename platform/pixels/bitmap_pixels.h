// Reading and writing single pixels of every format the layer stores, as raw values and
// as 0xAARRGGBB colours.
#pragma once

#include <cstdint>

#include "platform/pixels/pixels.h"

namespace win32 {

// The raw value of pixel x of a row (palette index, 16-, 24- or 32-bit value).
std::uint32_t ReadRaw(const std::uint8_t* row, PixelFormat format, int x);
void WriteRaw(std::uint8_t* row, PixelFormat format, int x, std::uint32_t raw);

// Raw value to 0xAARRGGBB. Narrow channels widen by bit replication (5 bits c become
// (c << 3) | (c >> 2), 6 bits (c << 2) | (c >> 4)); formats without alpha give 255.
// Indexed formats look the value up in palette (0x00RRGGBB entries, count entries).
std::uint32_t DecodeRaw(PixelFormat format, std::uint32_t raw, const std::uint32_t* palette = nullptr,
                        int count = 0);
// 0xAARRGGBB to the raw value of the format, channels truncated to their width.
// Indexed formats are not encoded (0).
std::uint32_t EncodeArgb(PixelFormat format, std::uint32_t argb);

// Whether the format carries its own alpha channel.
bool HasAlpha(PixelFormat format);

}  // namespace win32
