// The archive reader's rules for an expanded entry, with a reason for each: a 40-byte
// header over uncompressed bottom-up rows of 1, 4, 8 or 24 bits, everything inside the image.
#include "tools/tpx/bmp_check.h"

#include <cstdint>

namespace tpx {
namespace {

// Tests a BMP image rule by rule and returns the first one broken as a sentence, or an empty
// string. The order matters: the size tests precede the header reads, which check no bounds
// themselves, and the table and row sizes are worked out only from a depth and dimensions already
// accepted.
constexpr std::size_t kHeaders = 14 + 40;
constexpr std::size_t kLargestImage = std::size_t(64) << 20;  // the reader refuses larger entries

// Lowest byte first; the caller makes sure that at + 3 lies inside the image.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t U16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); }

}  // namespace

std::string BmpFault(const Bytes& image) {
    if (image.size() < 2 || image[0] != 'B' || image[1] != 'M') return "not a BMP file (it does not start with \"BM\")";
    if (image.size() < kHeaders)
        return "cut off: the BMP headers take 54 bytes, the file has " + std::to_string(image.size());
    if (image.size() > kLargestImage) return "larger than 64 MiB, which the game does not read";
    std::uint32_t offBits = U32(image, 10), headerSize = U32(image, 14);
    // Read as signed, so that a top-down picture shows up as a negative height and is refused
    // below.
    std::int32_t width = std::int32_t(U32(image, 18)), height = std::int32_t(U32(image, 22));
    std::uint16_t planes = U16(image, 26), bits = U16(image, 28);
    std::uint32_t compression = U32(image, 30);
    if (headerSize != 40) return "its information header is " + std::to_string(headerSize) + " bytes; the game reads 40";
    if (planes != 1) return std::to_string(planes) + " planes; the game reads 1";
    if (compression != 0) return "compressed (method " + std::to_string(compression) + "); the game reads plain rows";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return std::to_string(bits) + " bits a pixel; the game reads 1, 4, 8 or 24";
    if (width <= 0 || height <= 0)
        return "width " + std::to_string(width) + " and height " + std::to_string(height) +
               "; the game reads bottom-up pictures of positive size";
    // Four bytes for each of 2^bits colours: 8, 64 or 1024 bytes. The header's own colour count is
    // not consulted.
    std::uint64_t table = bits == 24 ? 0 : std::uint64_t(4) << bits;
    if (kHeaders + table > image.size()) return "its colour table of " + std::to_string(table) + " bytes is cut off";
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // 16 bytes.
    std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
    std::uint64_t rows = stride * std::uint64_t(height);
    // Testing the offset first keeps the subtraction from wrapping below zero.
    if (offBits > image.size() || rows > image.size() - offBits)
        return "its pixel rows (" + std::to_string(rows) + " bytes from offset " + std::to_string(offBits) +
               ") pass the end of the file (" + std::to_string(image.size()) + " bytes)";
    return "";
}

}  // namespace tpx
