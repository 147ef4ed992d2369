// BMP file images built in code: the file header, a 40-byte info header, the colour
// table, then bottom-up rows padded to four bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tools/kit/bytes.h"

namespace kit {

struct BmpImage {
    int width = 1, height = 1;
    int bits = 24;  // 1, 4, 8 or 24
    // The colour table as written, 0x00RRGGBB each; its size is the table's.
    std::vector<std::uint32_t> palette;
    std::uint32_t clrUsed = 0;
    // biSizeImage; by default the size of the rows.
    std::optional<std::uint32_t> sizeImage;
    // Raw value of pixel (x, y), y counted from the top: a palette index, or 0x00RRGGBB.
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
};

// The file image: uncompressed (BI_RGB), 72 dpi, the header's fields as given. Values
// are written as they are, so a test can describe a malformed file.
Bytes MakeBmp(const BmpImage& image);

}  // namespace kit
