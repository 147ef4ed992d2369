// The night scene behind everything: sky, moon, hills, a lake and a lone tree.
#include "content/paint_kit.h"
#include "content/make_pictures.h"

#include <QLinearGradient>

#include <cmath>

namespace content {

// Subtracting raises the hill, as y grows downwards: by 10 pixels at x = 96 and about 3.7 at 49
// pixels to either side. The subtraction leaves the 1/1024 grid that Ridge rounds to, hence the
// second rounding. Stars uses the same curve to stop at the skyline.
double Night::FarRidge(double x) {
    double y = Ridge(x, 204, 46, 90, kFarSeed) - 10 * Exp(-((x - 96) * (x - 96)) / 2400.0);
    return std::round(y * 1024) / 1024;
}
double Night::NearRidge(double x) { return Ridge(x, 228, 22, 48, kNearSeed); }

namespace {

// Writes every pixel opaque, which is why PaintNight need not fill its new image first and why the
// later passes can blend colours without handling alpha.
void Sky(QImage& image) {
    // Painted per pixel: a vertical ramp with a faint violet warmth low down and the moon's
    // light spreading through the air.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            double t = y / 240.0;
            double r = 7 + 30 * t * t + 14 * t, g = 9 + 30 * t * t + 12 * t, b = 26 + 46 * t + 8 * t * t;
            double dx = x - Night::kMoonX, dy = y - Night::kMoonY;
            double d = std::sqrt(dx * dx + dy * dy);
            double moon = 0.55 * Exp(-d / 70.0) + 0.25 * Exp(-d / 160.0);
            r += 70 * moon;
            g += 80 * moon;
            b += 100 * moon;
            row[x] = qRgb(int(std::min(255.0, r)), int(std::min(255.0, g)), int(std::min(255.0, b)));
        }
    }
}

void Stars(QPainter& p) {
    Prng rng(0x51A55);
    for (int i = 0; i < 260; ++i) {
        double x = rng.Range(0, 300), y = rng.Range(0, 215);
        double u = rng.Unit();
        // The fourth power makes bright stars rare: u = 0.5 gives 0.06, u = 0.9 gives 0.66.
        double b = u * u * u * u;
        double dx = x - Night::kMoonX, dy = y - Night::kMoonY;
        double nearMoon = Smooth(30, 110, std::sqrt(dx * dx + dy * dy));
        b *= nearMoon * (1 - 0.6 * Smooth(120, 215, y));
        // Stars within 30 pixels of the moon have b = 0 and are dropped here. A dropped star draws
        // no tint from rng, so changing this test can shift all the stars after it.
        if (b < 0.04 || y > Night::FarRidge(x) - 2) continue;
        QColor tint = rng.Chance(0.2) ? QColor(255, 226, 200) : rng.Chance(0.3) ? QColor(200, 215, 255) : QColor(240, 242, 255);
        Star(p, QPointF(x, y), std::min(1.0, 0.18 + b * 0.95), tint);
    }
}

void Moon(QPainter& p) {
    const QPointF c(Night::kMoonX, Night::kMoonY);
    Glow(p, c, 58, QColor(190, 205, 240, 90));
    Glow(p, c, 34, QColor(230, 235, 250, 120));
    // The gradient centre sits up and to the left of the disc's, so the lower right edge comes out
    // darkest.
    QRadialGradient disc(c - QPointF(6, 6), Night::kMoonR * 1.5);
    disc.setColorAt(0, QColor(252, 250, 238));
    disc.setColorAt(0.7, QColor(236, 234, 220));
    disc.setColorAt(1, QColor(206, 206, 200));
    p.setBrush(disc);
    p.drawEllipse(c, Night::kMoonR, Night::kMoonR);
}

// Faint irregular seas on the moon's face.
void MoonSeas(QImage& image) {
    for (int y = int(Night::kMoonY - Night::kMoonR); y <= int(Night::kMoonY + Night::kMoonR); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = int(Night::kMoonX - Night::kMoonR); x <= int(Night::kMoonX + Night::kMoonR); ++x) {
            double dx = x + 0.5 - Night::kMoonX, dy = y + 0.5 - Night::kMoonY;
            // Leaves out the outermost pixel of the disc, so its smoothed edge stays intact, and
            // fades the seas in over the next three.
            double inside = Night::kMoonR - 1 - std::sqrt(dx * dx + dy * dy);
            if (inside <= 0) continue;
            double sea = Smooth(0.48, 0.68, Fbm(x / 9.0, y / 9.0, 91, 4)) * std::min(1.0, inside / 3);
            double f = 1 - 0.16 * sea;
            QRgb o = row[x];
            // Blue is dimmed less than red and green, so the seas turn slightly cool: at full
            // strength 0.87 against 0.84.
            row[x] = qRgb(int(qRed(o) * f), int(qGreen(o) * f), int(qBlue(o) * (f + 0.03 * sea)));
        }
    }
}

void Clouds(QImage& image) {
    // Thin bands that drift across the moon, lit where they pass it.
    for (int y = 30; y < 150; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Two bands: a broad one waving 14 pixels around row 98, and a thinner, weaker one
            // climbing from row 58 at the left edge to about row 28 at the right.
            double band = Exp(-Square((y - 98 - 14 * Sin(x / 60.0)) / 9.0));
            band += 0.6 * Exp(-Square((y - 58 + 0.1 * x) / 5.0));
            double n = Fbm(x / 40.0, y / 9.0, 77, 5);
            // The bands add up to at most 1.6, so a stays below 0.88 and the blend cannot
            // overshoot; no clamp is needed.
            double a = band * Smooth(0.42, 0.78, n) * 0.55;
            if (a <= 0.002) continue;
            double dx = x - Night::kMoonX, dy = y - Night::kMoonY;
            double lit = Exp(-std::sqrt(dx * dx + dy * dy) / 45.0);
            double cr = 70 + 150 * lit, cg = 76 + 150 * lit, cb = 104 + 140 * lit;
            QRgb o = row[x];
            row[x] = qRgb(int(qRed(o) + (cr - qRed(o)) * a), int(qGreen(o) + (cg - qGreen(o)) * a),
                          int(qBlue(o) + (cb - qBlue(o)) * a));
        }
    }
}

// Draws one bent limb, then calls itself from the tip for thinner, shorter ones. With y downwards,
// an angle near -1.57 points straight up.
void Branch(QPainter& p, Prng& rng, QPointF from, double angle, double length, double width, int depth) {
    QPointF to = from + QPointF(Cos(angle) * length, Sin(angle) * length);
    p.setPen(QPen(QColor(8, 8, 18), width, Qt::SolidLine, Qt::RoundCap));
    QPainterPath path(from);
    // Drawn into named values one after the other, because the order in which constructor
    // arguments are evaluated is not fixed and would change the tree.
    const double bx = rng.Range(-2, 2), by = rng.Range(-2, 2);
    QPointF bend = (from + to) / 2 + QPointF(bx, by) * (length / 12);
    path.quadTo(bend, to);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    // From width 5.0 and depth 7 the width ends the recursion first: after six forks it is about
    // 0.41, with depth still 1.
    if (depth == 0 || width < 0.5) return;
    int forks = depth > 4 ? 2 : (rng.Chance(0.4) ? 3 : 2);
    for (int i = 0; i < forks; ++i) {
        // Children alternate sides. The spread is at least 0.25 and turn at most 0.15, so none
        // swings across its parent's line.
        double spread = rng.Range(0.25, 0.65) * (i % 2 ? 1 : -1);
        const double turn = rng.Range(-0.15, 0.15), shrink = rng.Range(0.62, 0.8);
        Branch(p, rng, to, angle + spread + turn, length * shrink, width * 0.66, depth - 1);
    }
}

void Lake(QImage& image) {
    // The water mirrors the sky darkly; the moon's path shimmers in broken lines.
    const QImage sky = image.copy();
    for (int y = int(Night::kShoreY) - 8; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The shoreline wavers by up to 1.5 pixels; starting the loop 8 rows higher covers
            // that.
            double waterTop = Night::kShoreY + 3 * (Fbm(x / 30.0, 3.1, 5, 3) - 0.5);
            if (y < waterTop) continue;
            double depth = (y - Night::kShoreY) / 64.0;
            // Mirrors the row about the shore and looks 40 rows higher still. The fixed limits
            // assume the 300 pixel wide picture made by PaintNight.
            int my = std::clamp(int(2 * Night::kShoreY - y - 40), 0, 199);
            int mx = std::clamp(x + int(3 * (Noise(x / 7.0, y / 1.5, 9) - 0.5)), 0, 299);
            QRgb m = sky.pixel(mx, my);
            double dim = 0.42 - 0.12 * depth;
            double r = qRed(m) * dim, g = qGreen(m) * dim, b = qBlue(m) * dim + 4;
            // The moon's path widens towards the viewer, from 10 at the shore to 32 at 64 rows
            // below it, while its strength halves.
            double dx = (x - Night::kMoonX) / (10 + 22 * depth);
            double path = Exp(-dx * dx) * Smooth(0.45, 0.75, Noise(x / 6.0, y / 1.3, 31));
            path *= 1.0 - 0.5 * depth;
            r += 190 * path;
            g += 196 * path;
            b += 205 * path;
            row[x] = qRgb(int(std::min(255.0, r)), int(std::min(255.0, g)), int(std::min(255.0, b)));
        }
    }
}

}  // namespace

// The order matters: clouds must cover the stars and moon, and the lake must mirror all of them
// before the hills are drawn.
QImage PaintNight() {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    Sky(image);
    {
        // This painter lives in its own block so that it has finished before the passes below
        // write to the pixels directly.
        QPainter p(&image);
        Prepare(p);
        Stars(p);
        Moon(p);
    }
    MoonSeas(image);
    Clouds(image);
    Lake(image);
    QPainter p(&image);
    Prepare(p);
    // Distant hills, lit faintly on their crests, then the nearer dark ones.
    QPainterPath far;
    far.moveTo(-2, Night::kShoreY + 2);
    // Running from -2 to 302 keeps the smoothed side edges outside the picture.
    for (double x = -2; x <= 302; x += 1) far.lineTo(x, Night::FarRidge(x));
    far.lineTo(302, Night::kShoreY + 2);
    far.closeSubpath();
    QLinearGradient farFill(0, 160, 0, Night::kShoreY);
    farFill.setColorAt(0, QColor(40, 44, 74));
    farFill.setColorAt(1, QColor(22, 24, 44));
    p.setBrush(farFill);
    p.drawPath(far);
    p.setPen(QPen(QColor(120, 130, 170, 70), 1.0));
    p.setBrush(Qt::NoBrush);
    QPainterPath crest;
    crest.moveTo(150, Night::FarRidge(150));
    for (double x = 150; x <= 302; x += 1) crest.lineTo(x, Night::FarRidge(x));
    p.drawPath(crest);
    p.setPen(Qt::NoPen);
    QPainterPath near;
    near.moveTo(-2, Night::kShoreY + 1);
    // Where the ridge dips below the shore it is held at the base line, so the outline never folds
    // under itself.
    for (double x = -2; x <= 302; x += 1) near.lineTo(x, std::min(Night::kShoreY + 1, Night::NearRidge(x)));
    near.lineTo(302, Night::kShoreY + 1);
    near.closeSubpath();
    p.setBrush(QColor(12, 13, 26));
    p.drawPath(near);
    // A lone bare tree on the right, its twigs against the moon's light.
    Prng rng(0x7EE);
    // Sunk 3 pixels into the hill to hide the foot of the trunk.
    QPointF root(268, Night::NearRidge(268) + 3);
    Branch(p, rng, root, -1.62, 38, 5.0, 7);
    // Reeds on both banks in the foreground.
    Prng reeds(0x2EED);
    for (int i = 0; i < 70; ++i) {
        bool left = i < 40;
        double x = left ? reeds.Range(-4, 70) : reeds.Range(250, 304);
        double h = reeds.Range(12, 40) * (left ? 1.0 : 0.8);
        double lean = reeds.Range(-6, 6);
        // Blades start below the bottom edge, so their round ends do not show.
        QPainterPath blade(QPointF(x, 302));
        blade.quadTo(QPointF(x + lean * 0.3, 302 - h * 0.6), QPointF(x + lean, 302 - h));
        p.setPen(QPen(QColor(5, 5, 12), reeds.Range(0.8, 1.8), Qt::SolidLine, Qt::RoundCap));
        // Branch left the brush off; with a brush set, each curved blade would be filled.
        p.drawPath(blade);
    }
    p.setPen(Qt::NoPen);
    // A soft darkening at the corners keeps the eye in the middle.
    QRadialGradient vignette(QPointF(170, 140), 260);
    // Clear up to 143 pixels from the centre. The lower left corner, about 233 away, gets an alpha
    // near 85. Drawn last, it shades everything.
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 8, 110));
    p.setBrush(vignette);
    p.drawRect(0, 0, 300, 300);
    return image;
}

}  // namespace content
