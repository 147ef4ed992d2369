// Painting every picture and reducing it as the archive stores it.
#include "content/pictures.h"

#include <stdexcept>

namespace content {
namespace {

// The night as the game shows it under a tint (the background lit by a coloured material).
std::vector<std::uint32_t> Tinted(const Picture& night, std::uint32_t mask) {
    std::vector<std::uint32_t> out;
    out.reserve(night.texels.size());
    for (std::uint16_t t : night.texels) out.push_back(Expand565(t) & mask);
    return out;
}

std::vector<std::uint32_t> Crop(const std::vector<std::uint32_t>& full, int x0, int y0, int w, int h) {
    std::vector<std::uint32_t> out;
    out.reserve(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = x0 + x, sy = y0 + y;
            out.push_back(sx < 300 && sy < 300 ? full[size_t(sy) * 300 + sx] : 0);
        }
    return out;
}

// Which visions are stored with a colour table; the rest are 24-bit.
constexpr bool kVisionPaletted[11] = {false, true, false, true, true, false, false, true, false, true, false};

ReduceOptions Options(bool keyed, bool paletted, std::vector<std::uint32_t> matte) {
    ReduceOptions o;
    o.keyed = keyed;
    o.paletted = paletted;
    o.matte = std::move(matte);
    return o;
}

}  // namespace

std::vector<Picture> MakePictures() {
    std::vector<Picture> pictures(15);
    Picture night = Reduce(PaintNight(), Options(false, false, {}));
    const std::vector<std::uint32_t> plain = Tinted(night, 0xFFFFFF);

    pictures[0] = Reduce(PaintTitleCard(), Options(false, true, {}));
    pictures[1] = Reduce(PaintVeil(), Options(false, false, {}));
    QImage figure = PaintFigure();
    // The figure rests at (15, 32); its soft edges are finished against the night there.
    pictures[2] = Reduce(figure, Options(true, true, Crop(plain, 15, 32, figure.width(), figure.height())));
    pictures[3] = night;
    for (int v = 0; v < 11; ++v) {
        QImage art = PaintVision(v);
        std::uint32_t mask = v == 8 || v == 9 ? 0xFF0000 : v == 10 ? 0xFF00FF : 0xFFFFFF;
        pictures[size_t(4 + v)] =
            Reduce(art, Options(true, kVisionPaletted[v], Crop(Tinted(night, mask), 0, 0, art.width(), art.height())));
    }
    for (const Picture& p : pictures)
        if (p.width <= 0 || p.height <= 0 || p.width > 300 || p.height > 300)
            throw std::runtime_error("a picture does not fit the frame");
    return pictures;
}

}  // namespace content
