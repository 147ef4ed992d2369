// Single-pixel access and colour conversion for the stored pixel formats.
#include "platform/pixels/bitmap_pixels.h"

namespace win32 {
namespace {

// Repeating the top bits in the freed low bits stretches the range to its full width: 31 becomes
// 255 and 0 stays 0, where a bare shift would stop at 248.
std::uint32_t Widen5(std::uint32_t c) { return (c << 3) | (c >> 2); }
std::uint32_t Widen6(std::uint32_t c) { return (c << 2) | (c >> 4); }
// Multiplying by 17 copies the four bits into both halves of the byte: 8 becomes 0x88, 15 becomes
// 255.
std::uint32_t Widen4(std::uint32_t c) { return c * 17; }

std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// Neither x nor the row's length is checked, so the caller keeps x inside the row. Wider values
// are put together byte by byte, low byte first, so the row needs no alignment.
std::uint32_t ReadRaw(const std::uint8_t* row, PixelFormat format, int x) {
    switch (format) {
    // The leftmost pixel sits in the highest bit: x = 10 takes byte 1 shifted right by 5.
    case PixelFormat::Indexed1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Indexed4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case PixelFormat::Indexed8: return row[x];
    case PixelFormat::B8G8R8: {
        const std::uint8_t* p = row + 3 * x;
        return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    case PixelFormat::R5G6B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4: {
        const std::uint8_t* p = row + 2 * x;
        return p[0] | (std::uint32_t(p[1]) << 8);
    }
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8R8G8B8: {
        const std::uint8_t* p = row + 4 * x;
        // The top byte comes back as stored, also for X8R8G8B8, where DecodeRaw drops it.
        return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    }
    case PixelFormat::Unknown: break;
    }
    return 0;
}

void WriteRaw(std::uint8_t* row, PixelFormat format, int x, std::uint32_t raw) {
    switch (format) {
    case PixelFormat::Indexed1: {
        // Pixels sharing the byte must survive, so it is read, one bit replaced, and written back;
        // x = 10 uses mask 0x20 in byte 1.
        std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
        row[x >> 3] = std::uint8_t((row[x >> 3] & ~bit) | ((raw & 1) ? bit : 0));
        return;
    }
    case PixelFormat::Indexed4: {
        // Even x is the high half of the byte, the same order ReadRaw uses.
        int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = std::uint8_t((row[x >> 1] & ~(15 << shift)) | ((raw & 15) << shift));
        return;
    }
    case PixelFormat::Indexed8: row[x] = std::uint8_t(raw); return;
    case PixelFormat::B8G8R8:
        for (int i = 0; i < 3; ++i) row[3 * x + i] = std::uint8_t(raw >> (8 * i));
        return;
    case PixelFormat::R5G6B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4:
        for (int i = 0; i < 2; ++i) row[2 * x + i] = std::uint8_t(raw >> (8 * i));
        return;
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8R8G8B8:
        for (int i = 0; i < 4; ++i) row[4 * x + i] = std::uint8_t(raw >> (8 * i));
        return;
    case PixelFormat::Unknown: return;
    }
}

std::uint32_t DecodeRaw(PixelFormat format, std::uint32_t raw, const std::uint32_t* palette, int count) {
    switch (format) {
    case PixelFormat::Indexed1:
    case PixelFormat::Indexed4:
    case PixelFormat::Indexed8:
        // An index past the table shows black, as GDI does.
        return 0xFF000000u | ((palette && int(raw) < count) ? (palette[raw] & 0x00FFFFFFu) : 0u);
    case PixelFormat::B8G8R8:
    case PixelFormat::X8R8G8B8: return 0xFF000000u | (raw & 0x00FFFFFFu);
    case PixelFormat::A8R8G8B8: return raw;
    case PixelFormat::R5G6B5:
        // 0x8410 splits into 16, 32 and 16, which widen to 132, 130 and 132: 0xFF848284.
        return Argb(255, Widen5((raw >> 11) & 31), Widen6((raw >> 5) & 63), Widen5(raw & 31));
    case PixelFormat::A1R5G5B5:
        return Argb((raw & 0x8000) ? 255 : 0, Widen5((raw >> 10) & 31), Widen5((raw >> 5) & 31),
                    Widen5(raw & 31));
    case PixelFormat::A4R4G4B4:
        return Argb(Widen4((raw >> 12) & 15), Widen4((raw >> 8) & 15), Widen4((raw >> 4) & 15), Widen4(raw & 15));
    case PixelFormat::Unknown: break;
    }
    return 0;
}

// Truncation undoes the widening in DecodeRaw, so a 16-bit value decoded and encoded again comes
// out unchanged: 0xFF848284 gives 0x8410 in R5G6B5.
std::uint32_t EncodeArgb(PixelFormat format, std::uint32_t argb) {
    std::uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    switch (format) {
    case PixelFormat::B8G8R8: return argb & 0x00FFFFFFu;
    case PixelFormat::X8R8G8B8: return argb & 0x00FFFFFFu;
    case PixelFormat::A8R8G8B8: return argb;
    case PixelFormat::R5G6B5: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    // Alpha of 128 or more sets the bit; 127 and below clears it.
    case PixelFormat::A1R5G5B5: return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PixelFormat::A4R4G4B4: return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    default: break;
    }
    return 0;
}

bool HasAlpha(PixelFormat format) {
    return format == PixelFormat::A8R8G8B8 || format == PixelFormat::A1R5G5B5 || format == PixelFormat::A4R4G4B4;
}

}  // namespace win32
