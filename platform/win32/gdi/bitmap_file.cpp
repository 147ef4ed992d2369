// LoadImageA for BMP files: every header value is checked against the file before a
// byte of it is used.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/objects.h"
#include "platform/win32/kernel/data_file.h"
#include "platform/win32/kernel/paths.h"

namespace {

constexpr std::size_t kLargestFile = std::size_t(1) << 28;

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}

HBITMAP BitmapFromFile(const std::vector<std::uint8_t>& file) {
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') return nullptr;
    std::uint32_t offBits = U32(file, 10);
    std::uint32_t headerSize = U32(file, 14);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) return nullptr;
    if (14 + std::uint64_t(headerSize) > file.size()) return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, file.data() + 14, sizeof(header));
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biSizeImage = 0;
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    std::memcpy(info.data(), &header, sizeof(header));
    win32::DibLayout layout;
    if (!win32::DescribeDib(reinterpret_cast<const BITMAPINFO*>(info.data()), layout)) return nullptr;
    std::uint64_t paletteAt = 14 + std::uint64_t(headerSize);
    std::uint64_t paletteBytes = std::uint64_t(layout.paletteSize) * 4;
    if (paletteAt + paletteBytes > file.size()) return nullptr;
    std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), file.data() + paletteAt, std::size_t(paletteBytes));
    std::uint64_t pixelBytes = std::uint64_t(layout.stride) * layout.height;
    if (offBits > file.size() || pixelBytes > file.size() - offBits) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    // The section stores its rows in the file's order, so they copy as they are.
    std::memcpy(bits, file.data() + offBits, std::size_t(pixelBytes));
    return bitmap;
}

}  // namespace

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int width, int height, UINT flags) {
    if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || width != 0 || height != 0) return nullptr;
    std::vector<std::uint8_t> file;
    // The game asks for its archive here first: a file that does not begin as a BMP file is
    // not read past its first bytes, and is not worth a word.
    if (!win32::ReadReported(win32::HostPath(name), kLargestFile, file, "BM")) return nullptr;
    return BitmapFromFile(file);
}
