// Pixel formats and the view of a block of pixels that surfaces, DIB sections and
// device contexts share.
#pragma once

#include <cstdint>

namespace win32 {

enum class PixelFormat {
    Unknown,
    Indexed1,   // DIB sections only: palette indices
    Indexed4,
    Indexed8,
    B8G8R8,     // 24-bit, bytes blue, green, red (DIB sections, R8G8B8 textures)
    R5G6B5,
    X8R8G8B8,   // 32-bit, little-endian 0xXXRRGGBB
    A8R8G8B8,
    A1R5G5B5,
    A4R4G4B4,
};

int BitsPerPixel(PixelFormat);

// A rectangle of pixels in memory, rows top-down, pitch in bytes.
struct PixelView {
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;
    PixelFormat format = PixelFormat::Unknown;
};

}  // namespace win32
