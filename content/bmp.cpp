// Writing pictures as BMP file images with a BITMAPINFOHEADER.
#include "content/bmp.h"

#include <cstddef>

#include "tools/kit/bmp.h"

namespace content {

// Hands the picture to kit::MakeBmp as a per-pixel callback: colour-table indices for a paletted
// picture, otherwise 16-bit texels widened by Expand565.
std::vector<std::uint8_t> EncodeBmp(const Picture& p) {
    kit::BmpImage image;
    image.width = p.width;
    image.height = p.height;
    image.bits = p.paletted ? 8 : 24;
    if (p.paletted) {
        image.palette = p.palette;
        // A shorter palette is padded with zeros to the full 256 entries.
        image.palette.resize(256, 0);
        image.pixel = [&p](int x, int y) -> std::uint32_t { return p.indices[std::size_t(y) * p.width + x]; };
    } else {
        image.pixel = [&p](int x, int y) { return Expand565(p.texels[std::size_t(y) * p.width + x]); };
    }
    return kit::MakeBmp(image);
}

}  // namespace content
