// Writing pictures as BMP file images with a BITMAPINFOHEADER.
#include "content/bmp.h"

#include <cstddef>

namespace content {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Picture& p) {
    const int bits = p.paletted ? 8 : 24;
    const std::uint32_t stride = (std::uint32_t(p.width) * bits / 8 + 3) & ~3u;
    const std::uint32_t tableBytes = p.paletted ? 256 * 4 : 0;
    const std::uint32_t offBits = 14 + 40 + tableBytes;
    const std::uint32_t imageBytes = stride * std::uint32_t(p.height);
    std::vector<std::uint8_t> out;
    out.reserve(offBits + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offBits + imageBytes);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, 40);
    Put32(out, std::uint32_t(p.width));
    Put32(out, std::uint32_t(p.height));  // positive: bottom-up rows
    Put16(out, 1);
    Put16(out, std::uint32_t(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    if (p.paletted) {
        for (std::size_t k = 0; k < 256; ++k) {
            std::uint32_t c = k < p.palette.size() ? p.palette[k] : 0;
            out.push_back(std::uint8_t(c));
            out.push_back(std::uint8_t(c >> 8));
            out.push_back(std::uint8_t(c >> 16));
            out.push_back(0);
        }
    }
    for (int y = p.height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < p.width; ++x) {
            std::size_t i = std::size_t(y) * p.width + x;
            if (p.paletted) {
                out.push_back(p.indices[i]);
            } else {
                std::uint32_t c = Expand565(p.texels[i]);
                out.push_back(std::uint8_t(c));
                out.push_back(std::uint8_t(c >> 8));
                out.push_back(std::uint8_t(c >> 16));
            }
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    return out;
}

}  // namespace content
