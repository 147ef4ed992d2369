// Fuzz target: LoadPicture over arbitrary file bytes. The first byte picks the entry
// (0 to 15: each of the game's 15 pictures, and one past them); the rest is the file, read
// as a BMP or as an archive.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/picture.h"
#include "platform/win32/gdi/gdi.h"

namespace {

const std::string& FilePath() {
    static std::string path = [] {
        char name[] = "/tmp/picture_fuzz_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    // libFuzzer ends through exit(), so the scratch file goes with the run.
    static const bool removed_at_exit = std::atexit([] { unlink(path.c_str()); }) == 0;
    (void)removed_at_exit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string& path = FilePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    HBITMAP bitmap = LoadPicture(path.c_str(), data[0] & 15);
    if (bitmap) {
        BITMAP description{};
        if (GetObjectA(bitmap, sizeof(BITMAP), &description) != int(sizeof(BITMAP))) std::abort();
        // Touch every byte of the section, so a wrong size shows up.
        const auto* bits = static_cast<const std::uint8_t*>(description.bmBits);
        std::uint64_t rows = description.bmHeight < 0 ? -std::int64_t(description.bmHeight) : description.bmHeight;
        volatile std::uint8_t sink = 0;
        for (std::uint64_t i = 0; i < std::uint64_t(description.bmWidthBytes) * rows; ++i) sink = sink ^ bits[i];
        if (!DeleteObject(bitmap)) std::abort();
    }
    return 0;
}
