// The reference rasteriser: each pixel of each triangle worked out on its own from the
// device's rules, with no set-up shared between pixels and no special cases for speed.
#include "platform/raster/reference.h"

#include <algorithm>
#include <cmath>

namespace raster::reference {
namespace {

// Vertex positions snap to 1/256 pixel before coverage is decided; triangles reaching past
// 2^20 pixels, or with coordinates that are not finite, are not drawn.
constexpr std::int64_t kSubpixels = 256;
constexpr double kFarthest = double(1 << 20);
// Point sampling takes floor(u * width); a sample landing on a texel's left edge takes that
// texel even when the arithmetic comes out a hair short of it.
constexpr double kTexelEdge = 1.0 / 65536;

struct Point {
    std::int64_t x, y;
};

std::int64_t Snap(float f) {
    const double s = double(f) * kSubpixels;
    return std::int64_t(s < 0 ? s - 0.5 : s + 0.5);  // halves away from zero
}

// Twice the signed area of p, q, r: positive when they turn clockwise on the target (y down).
std::int64_t Cross(Point p, Point q, Point r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); }

// Whether the edge p-q of a triangle whose third corner is r is a top edge (horizontal, the
// triangle below it) or a left edge (the triangle on its right).
bool TopOrLeft(Point p, Point q, Point r) {
    if (p.y == q.y) return r.y > p.y;
    // Where the edge is at r's height, compared with r, as a sign that does not divide.
    const std::int64_t rightOfEdge = (r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x);
    return q.y > p.y ? rightOfEdge > 0 : rightOfEdge < 0;
}

// A pixel centre belongs to the triangle when it is inside all three edges, or on an edge
// that is a top or left one and inside the others.
bool Covers(const Point corner[3], Point centre) {
    for (int i = 0; i < 3; ++i) {
        const Point p = corner[i], q = corner[(i + 1) % 3], r = corner[(i + 2) % 3];
        const std::int64_t side = Cross(p, q, centre), inside = Cross(p, q, r);
        if (side == 0) {
            if (!TopOrLeft(p, q, r)) return false;
        } else if ((side > 0) != (inside > 0)) {
            return false;
        }
    }
    return true;
}

// Rounded x / 255 for x >= 0 (a quotient of 255 never ends in exactly one half).
std::uint32_t Over255(std::uint32_t x) { return (2 * x + 255) / 510; }

std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 255; }

std::uint32_t Weight(Factor f, std::uint32_t alpha) {
    switch (f) {
    case Factor::Zero: return 0;
    case Factor::One: return 255;
    case Factor::SrcAlpha: return alpha;
    case Factor::InvSrcAlpha: return 255 - alpha;
    }
    return 0;
}

// The texel index for a coordinate in texels, clamped to the texture.
int TexelIndex(double t, int size) {
    const double f = std::floor(t + kTexelEdge);
    if (!(f >= 0)) return 0;
    if (f >= size) return size - 1;
    return int(f);
}

// The texture coordinates at a pixel centre: interpolated over the triangle as given (not as
// snapped), and perspective-correct: u/w and 1/w are what vary linearly across the target.
void Coordinates(const Vertex* v[3], double x, double y, double& u, double& t) {
    const double area = (double(v[1]->x) - v[0]->x) * (double(v[2]->y) - v[0]->y) -
                        (double(v[2]->x) - v[0]->x) * (double(v[1]->y) - v[0]->y);
    if (area == 0) {
        u = v[0]->u, t = v[0]->v;
        return;
    }
    double weight[3];
    for (int i = 0; i < 3; ++i) {
        const Vertex& p = *v[(i + 1) % 3];
        const Vertex& q = *v[(i + 2) % 3];
        weight[i] = ((double(p.x) - x) * (double(q.y) - y) - (double(q.x) - x) * (double(p.y) - y)) / area;
    }
    const bool perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
    double su = 0, sv = 0, sw = 0;
    for (int i = 0; i < 3; ++i) {
        const double w = perspective ? double(v[i]->rhw) : 1.0;
        su += weight[i] * v[i]->u * w;
        sv += weight[i] * v[i]->v * w;
        sw += weight[i] * w;
    }
    u = su / sw;
    t = sv / sw;
}

// The colour the stages and the blend make of one pixel, or false when its texel is keyed.
bool Shade(const State& st, const Vertex* v[3], std::uint32_t diffuse, int x, int y, std::uint32_t& pixel) {
    std::uint32_t texel = 0xFFFFFFFFu;  // untextured: the texture's colour reads as white
    if (st.texture) {
        const Picture& pic = *st.texture;
        double u, t;
        Coordinates(v, x, y, u, t);
        const int column = TexelIndex(u * pic.width, pic.width), row = TexelIndex(t * pic.height, pic.height);
        const std::uint32_t raw = pic.raw[std::size_t(row) * pic.width + column];
        // The key compares raw values, before any widening.
        if (st.colourKey && pic.hasKey && raw >= pic.keyLow && raw <= pic.keyHigh) return false;
        texel = Decode(pic.format, raw);
    }
    const std::uint32_t da = Channel(diffuse, 24), ta = Channel(texel, 24);
    std::uint32_t colour[3];
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t t = Channel(texel, 8 * c), d = Channel(diffuse, 8 * c);
        colour[c] = st.colorOp == ColorOp::Modulate ? Over255(t * d) : st.colorOp == ColorOp::SelectDiffuse ? d : t;
    }
    std::uint32_t alpha = da;  // with no texture the stage's alpha argument is the diffuse
    if (st.texture) {
        switch (st.alphaOp) {
        case AlphaOp::SelectTexture: alpha = ta; break;
        case AlphaOp::SelectDiffuse: alpha = da; break;
        case AlphaOp::Modulate: alpha = Over255(ta * da); break;
        // texture * A + diffuse * (1 - A), A the diffuse alpha, rounded once.
        case AlphaOp::BlendDiffuseAlpha: alpha = Over255(ta * da + da * (255 - da)); break;
        }
    }
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        std::uint32_t value = colour[c];
        if (st.blend) {
            // source * its factor + destination * its factor, rounded once, at most 255.
            const std::uint32_t dst = Channel(pixel, 8 * c);
            value = std::min<std::uint32_t>(
                255, Over255(colour[c] * Weight(st.source, alpha) + dst * Weight(st.destination, alpha)));
        }
        out |= value << (8 * c);
    }
    pixel = out;
    return true;
}

bool Usable(const Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= kFarthest && std::fabs(v.y) <= kFarthest;
}

void DrawTriangle(Image& target, const State& st, const Vertex* v[3], std::uint32_t diffuse) {
    for (int i = 0; i < 3; ++i)
        if (!Usable(*v[i])) return;
    Point corner[3];
    for (int i = 0; i < 3; ++i) corner[i] = {Snap(v[i]->x), Snap(v[i]->y)};
    if (Cross(corner[0], corner[1], corner[2]) == 0) return;
    // Only the pixels whose centres lie within the corners' bounds can be covered.
    std::int64_t lowX = corner[0].x, highX = lowX, lowY = corner[0].y, highY = lowY;
    for (const Point& p : corner) {
        lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
        lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
    }
    const int x0 = int(std::max<std::int64_t>(0, lowX / kSubpixels - 1));
    const int x1 = int(std::min<std::int64_t>(target.width - 1, highX / kSubpixels + 1));
    const int y0 = int(std::max<std::int64_t>(0, lowY / kSubpixels - 1));
    const int y1 = int(std::min<std::int64_t>(target.height - 1, highY / kSubpixels + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (!Covers(corner, {x * kSubpixels, y * kSubpixels})) continue;
            std::uint32_t& pixel = target.pixels[std::size_t(y) * target.width + x];
            std::uint32_t shaded = pixel;
            if (Shade(st, v, diffuse, x, y, shaded)) pixel = shaded;
        }
}

}  // namespace

std::uint32_t Decode(win32::PixelFormat format, std::uint32_t raw) {
    using F = win32::PixelFormat;
    auto widen = [](std::uint32_t c, int bits) {
        // The channel's bits repeated from the top of the byte down.
        std::uint32_t out = 0;
        for (int at = 8 - bits; at > -bits; at -= bits) out |= at >= 0 ? c << at : c >> -at;
        return out & 255;
    };
    auto argb = [](std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return a << 24 | r << 16 | g << 8 | b;
    };
    switch (format) {
    case F::R5G6B5: return argb(255, widen(raw >> 11 & 31, 5), widen(raw >> 5 & 63, 6), widen(raw & 31, 5));
    case F::A1R5G5B5:
        return argb(raw & 0x8000 ? 255 : 0, widen(raw >> 10 & 31, 5), widen(raw >> 5 & 31, 5), widen(raw & 31, 5));
    case F::A4R4G4B4:
        return argb(widen(raw >> 12 & 15, 4), widen(raw >> 8 & 15, 4), widen(raw >> 4 & 15, 4), widen(raw & 15, 4));
    case F::B8G8R8:
    case F::X8R8G8B8: return 0xFF000000u | (raw & 0x00FFFFFFu);
    case F::A8R8G8B8: return raw;
    default: break;
    }
    return 0;
}

void DrawStrip(Image& target, const State& st, const Vertex* vertices, int count) {
    for (int i = 0; i + 2 < count; ++i) {
        const Vertex* v[3] = {&vertices[i], &vertices[i + 1], &vertices[i + 2]};
        // Strips turn the other way at every other triangle; the cull mode applies to each
        // triangle as listed, the first one's winding as it is.
        double area = (double(v[1]->x) - v[0]->x) * (double(v[2]->y) - v[0]->y) -
                      (double(v[1]->y) - v[0]->y) * (double(v[2]->x) - v[0]->x);
        if (i & 1) area = -area;
        const bool clockwise = area > 0;
        if (st.cull == Cull::Clockwise && clockwise) continue;
        if (st.cull == Cull::CounterClockwise && !clockwise) continue;
        // Flat shading: the colour of the triangle's first vertex.
        DrawTriangle(target, st, v, vertices[i].diffuse);
    }
}

}  // namespace raster::reference
