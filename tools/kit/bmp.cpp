// The BMP file image writer.
#include "tools/kit/bmp.h"

namespace kit {

namespace {
constexpr std::uint32_t kHeadersSize = 14 + 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi
}  // namespace

Bytes MakeBmp(const BmpImage& image) {
    // Rows are rounded up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, 12 bytes.
    const std::uint32_t stride = ((std::uint32_t(image.width) * std::uint32_t(image.bits) + 31) / 32) * 4;
    // Counts the palette entries really written, whatever clrUsed claims.
    const std::uint32_t offBits = kHeadersSize + 4 * std::uint32_t(image.palette.size());
    const std::uint32_t pixelBytes = stride * std::uint32_t(image.height);
    Bytes b;
    b.reserve(offBits + pixelBytes);
    b.push_back('B');
    b.push_back('M');
    Put32(b, offBits + pixelBytes);
    Put32(b, 0);
    Put32(b, offBits);
    Put32(b, 40);
    Put32(b, std::uint32_t(image.width));
    Put32(b, std::uint32_t(image.height));  // positive: bottom-up rows
    Put16(b, 1);
    Put16(b, std::uint32_t(image.bits));
    Put32(b, 0);  // BI_RGB
    // An override changes this field alone; the file size and the rows still follow pixelBytes.
    Put32(b, image.sizeImage ? *image.sizeImage : pixelBytes);
    Put32(b, kPixelsPerMetre);
    Put32(b, kPixelsPerMetre);
    Put32(b, image.clrUsed);
    Put32(b, 0);
    for (std::uint32_t c : image.palette) Put32(b, c);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::size_t start = b.size();
        // The zero fill supplies the row padding, and the |= of the 1 and 4 bit cases relies on
        // it.
        b.resize(start + stride, 0);
        std::uint8_t* row = b.data() + start;
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t v = image.pixel(x, y);
            switch (image.bits) {
            // The leftmost pixel takes the highest bit: x = 9 lands in byte 1, bit 6.
            case 1: row[x / 8] |= std::uint8_t((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= std::uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = std::uint8_t(v); break;
            case 24:
                // Blue comes first, then green and red.
                row[3 * x] = std::uint8_t(v);
                row[3 * x + 1] = std::uint8_t(v >> 8);
                row[3 * x + 2] = std::uint8_t(v >> 16);
                break;
            }
        }
    }
    return b;
}

}  // namespace kit
