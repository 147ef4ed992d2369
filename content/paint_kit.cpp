// Painting helpers: glows, value noise, stars and ridges.
#include "content/paint_kit.h"

#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace content {

// A new QImage holds uninitialised pixels, so the transparent fill must come before any painting.
QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Turns outlines off as well. Glow and Star hand the painter back in that state, and a dim Star
// relies on it, since it never sets the pen itself.
void Prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setPen(Qt::NoPen);
}

namespace {

// A bell-shaped falloff in gradient stops, so glows have no visible rim.
void SetGlowStops(QRadialGradient& g, QColor colour) {
    for (int k = 0; k <= 8; ++k) {
        double t = k / 8.0;
        QColor c = colour;
        // The bell alone would leave about 1 percent of the alpha at the rim; the factor 1 - t * t
        // brings it to zero. Halfway out, 0.32 * 0.75 leaves about 24 percent.
        c.setAlphaF(float(colour.alphaF() * Exp(-4.5 * t * t) * (1 - t * t)));
        g.setColorAt(t, c);
    }
}

}  // namespace

void Glow(QPainter& painter, QPointF centre, double radius, QColor colour) {
    QRadialGradient g(centre, radius);
    SetGlowStops(g, colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(g);
    painter.drawEllipse(centre, radius, radius);
}

namespace {

// Repeatable value in [0, 1] for a lattice point. Unsigned arithmetic wraps, so negative
// coordinates and large products are well defined.
double Hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

}  // namespace

double Noise(double x, double y, std::uint32_t seed) {
    // Floor, not a plain cast, keeps the cells even below zero: x = -0.25 gives cell -1 and
    // fraction 0.75.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    double fx = x - ix, fy = y - iy;
    // These weights have zero slope at 0 and 1, so neighbouring cells meet without creases.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Needs at least one octave, or norm stays zero. Dividing by norm keeps the result in [0, 1], as
// five octaves weigh only 0.96875 together.
double Fbm(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x, y, seed + std::uint32_t(o) * 101u);
        norm += amp;
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 5.3;
        amp *= 0.5;
    }
    return sum / norm;
}

void Star(QPainter& painter, QPointF at, double brightness, QColor tint) {
    QColor core = tint;
    core.setAlphaF(float(std::min(1.0, brightness)));
    if (brightness > 0.85) {
        QColor halo = tint;
        halo.setAlphaF(float(0.35 * brightness));
        Glow(painter, at, 2.5 + 3 * brightness, halo);
        QColor ray = tint;
        ray.setAlphaF(float(0.25 * brightness));
        painter.setPen(QPen(ray, 0.6));
        double len = 2 + 3 * brightness;
        painter.drawLine(at - QPointF(len, 0), at + QPointF(len, 0));
        painter.drawLine(at - QPointF(0, len), at + QPointF(0, len));
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(core);
    double r = 0.45 + 0.6 * brightness;
    painter.drawEllipse(at, r, r);
}

double Ridge(double x, double base, double amplitude, double scale, std::uint32_t seed) {
    // Held to 1/1024 pixel, so that a last-bit difference in the arithmetic of another build
    // cannot move an edge.
    return std::round((base + amplitude * (Fbm(x / scale, 0.5, seed, 5) - 0.5)) * 1024) / 1024;
}

// Eased step from 0 at e0 to 1 at e1, flat outside them; the two must differ. Smooth(30, 110, 70)
// gives 0.5.
double Smooth(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

}  // namespace content

#include <QFontDatabase>

#include <stdexcept>

namespace content {

int FontId() {
    // The initialiser runs once, so the font is registered a single time. If it throws, id stays
    // unset and the next call tries again.
    static const int id = [] {
        int loaded = QFontDatabase::addApplicationFont("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf");
        if (loaded < 0) throw std::runtime_error("cannot load /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf");
        return loaded;
    }();
    return id;
}

}  // namespace content
