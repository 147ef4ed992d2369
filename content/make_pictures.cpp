// Painting every picture and reducing it as the archive stores it.
#include "content/make_pictures.h"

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
constexpr bool kVisionPaletted[11] = {false, false, false, true, true, true, false, true, false, true, false};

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

    pictures[0] = Reduce(PaintTitleCard(), Options(false, true, {}));
    pictures[1] = Reduce(PaintVeil(), Options(false, false, {}));
    QImage figure = PaintFigure();
    // The figure rests at (15, 32); its soft edges are finished against the night there.
    // The figure stands over four glowing copies of itself, so its edges keep its own colour.
    ReduceOptions figureOptions = Options(true, true, {});
    figureOptions.solidEdges = true;
    figureOptions.keyBelow = 0.4;
    figureOptions.keyAbove = 0.4;
    pictures[2] = Reduce(figure, figureOptions);
    pictures[3] = night;
    for (int v = 0; v < 11; ++v) {
        QImage art = PaintVision(v);
        std::uint32_t mask = v == 8 || v == 9 ? 0xFF0000 : v == 10 ? 0xFF00FF : 0xFFFFFF;
        ReduceOptions o = Options(true, kVisionPaletted[v], Crop(Tinted(night, mask), 0, 0, art.width(), art.height()));
        // A vision fades in darkening what it covers on the way, so its glows are kept tight
        // and end in a thin stipple.
        o.keyBelow = 0.03;
        o.keyAbove = 0.10;
        pictures[size_t(4 + v)] = Reduce(art, o);
    }
    for (const Picture& p : pictures)
        if (p.width <= 0 || p.height <= 0 || p.width > 300 || p.height > 300)
            throw std::runtime_error("a picture does not fit the frame");
    return pictures;
}

}  // namespace content
