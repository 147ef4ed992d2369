// The title card and the veil that lifts from the figure.
#include "content/paint_kit.h"
#include "content/make_pictures.h"

#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>

#include <cmath>

namespace content {

// Computes two opaque 300 by 300 pictures. Each starts with a loop that writes pixel values
// straight into the scan lines. The title card then opens a painter on that background and adds
// stars, crescent, lettering and rule from back to front, while the veil is finished by its loop
// alone. The star stream starts from a fixed seed, so repeated calls scatter the same stars.
QImage PaintTitleCard() {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 300; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 300; ++x) {
            double dx = (x - 150) / 150.0, dy = (y - 138) / 150.0;
            double d = std::sqrt(dx * dx + dy * dy);
            double lift = Exp(-d * d * 2.2);
            double mist = Fbm(x / 55.0, y / 30.0, 3, 5);
            double r = 3 + 18 * lift + 6 * mist * lift, g = 3 + 16 * lift + 6 * mist * lift, b = 10 + 34 * lift + 10 * mist * lift;
            row[x] = qRgb(int(r), int(g), int(b));
        }
    }
    QPainter p(&image);
    Prepare(p);
    Prng rng(0x717);
    for (int i = 0; i < 90; ++i) {
        // Declarators are evaluated in order, but the order of function arguments is left to the
        // compiler. Drawing both numbers inside the QPointF call could swap x and y between
        // builds.
        const double x = rng.Range(0, 300), y = rng.Range(0, 300);
        QPointF at(x, y);
        double b = 0.15 + 0.6 * Square(Square(rng.Unit()));
        if (std::fabs(at.y() - 150) < 40 && std::fabs(at.x() - 150) < 110) b *= 0.3;
        Star(p, at, b, QColor(210, 215, 240));
    }
    // A thin crescent above the name.
    QPainterPath crescent;
    crescent.addEllipse(QPointF(150, 100), 13, 13);
    QPainterPath bite;
    bite.addEllipse(QPointF(155.5, 97), 11.5, 11.5);
    crescent = crescent.subtracted(bite);
    Glow(p, QPointF(146, 102), 30, QColor(170, 180, 230, 60));
    p.setBrush(QColor(228, 226, 212));
    p.drawPath(crescent);

    QFont font(QFontDatabase::applicationFontFamilies(FontId()).value(0));
    font.setPixelSize(40);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 9);
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath name;
    name.addText(0, 0, font, "Sorvane");
    QRectF box = name.boundingRect();
    name.translate(150 - box.center().x(), 160 - box.center().y());
    // Its glow: wide faint strokes under the letters.
    for (int k = 6; k >= 1; --k) {
        // k runs down from 6, so the widest stroke (15.6, alpha 10) goes first and the narrowest
        // (2.6, alpha 30) last. The overlaps add up towards the letter edges.
        p.setPen(QPen(QColor(120, 140, 220, 10 + 4 * (6 - k)), k * 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(name);
    }
    p.setPen(Qt::NoPen);
    // The box was measured before the path moved, so the same vertical shift is added again to
    // make the gradient span the letters where they now stand.
    QLinearGradient fill(0, box.top() + 160 - box.center().y(), 0, box.bottom() + 160 - box.center().y());
    fill.setColorAt(0, QColor(244, 244, 252));
    fill.setColorAt(1, QColor(176, 186, 220));
    p.setBrush(fill);
    p.drawPath(name);
    // A rule beneath, fading at both ends.
    QLinearGradient rule(70, 0, 230, 0);
    rule.setColorAt(0, QColor(160, 170, 220, 0));
    rule.setColorAt(0.5, QColor(190, 198, 236, 200));
    rule.setColorAt(1, QColor(160, 170, 220, 0));
    p.setBrush(rule);
    p.drawRect(QRectF(70, 189, 160, 1.2));
    p.setBrush(QColor(200, 206, 240, 180));
    p.drawEllipse(QPointF(150, 189.6), 1.6, 1.6);
    return image;
}

QImage PaintVeil() {
    // Moonlit mist: a bright haze that thins into slow drifting wisps.
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 300; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 300; ++x) {
            double warp = Fbm(x / 70.0, y / 70.0, 41, 4);
            double n = Fbm(x / 90.0 + 2.0 * warp, y / 38.0 + warp, 43, 6);
            double wisp = Smooth(0.3, 0.8, n);
            double dx = x - Night::kMoonX, dy = y - Night::kMoonY;
            double moon = Exp(-std::sqrt(dx * dx + dy * dy) / 120.0);
            double low = Smooth(120, 300, y);
            double v = 0.35 + 0.4 * wisp + 0.35 * moon + 0.1 * low;
            // The weights above add up to 1.2. Uncapped, blue could reach 72 + 170 * 1.2 = 276,
            // which qRgb would wrap round to 20.
            v = std::min(v, 1.0);
            row[x] = qRgb(int(40 + 170 * v), int(46 + 172 * v), int(72 + 170 * v));
        }
    }
    return image;
}

}  // namespace content
