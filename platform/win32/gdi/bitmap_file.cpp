// LoadImageA for BMP files: every header value is checked against the file before a
// byte of it is used.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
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

// The whole file, when it begins as a BMP file does: the game asks for archives here
// first, and those are not read past their first bytes. A file that is there but is no
// bitmap is not worth a word; one that can't be opened is said once.
bool ReadWholeBitmap(const std::string& path, std::vector<std::uint8_t>& out) {
    int fd = win32::OpenReported(path);
    if (fd < 0) return false;
    struct stat st;
    char magic[2] = {};
    bool ok = pread(fd, magic, 2, 0) == 2 && magic[0] == 'B' && magic[1] == 'M' && fstat(fd, &st) == 0 &&
              st.st_size >= 0 && std::uint64_t(st.st_size) <= kLargestFile;
    if (ok) {
        out.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = pread(fd, out.data() + done, out.size() - done, off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ok = done == out.size();
    }
    close(fd);
    return ok;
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
    if (!ReadWholeBitmap(win32::HostPath(name), file)) return nullptr;
    return BitmapFromFile(file);
}
