// The eleven visions, painted over transparency where the night shows through; the eight
// seen over the untinted night are here.
#include "content/paint_kit.h"
#include "content/paint_visions_tinted.h"
#include "content/make_pictures.h"

#include <QLinearGradient>

#include <cmath>
#include <stdexcept>

namespace content {
namespace {

// Paints one vision per call, chosen by number in PaintVision, which also forwards three numbers
// to painters declared in the tinted header. Each painter here makes its own canvas, prepares a
// QPainter on it and layers shapes from back to front. Pen, brush and clip are state carried from
// one step to the next, so strokes are followed by switching the pen off again before plain fills.
// Random detail comes from streams with fixed seeds, so the order of the draws is part of the
// picture.
QPen Stroke(QColor c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Paper lanterns rising from the lake, their light doubled in the water.
QImage Lanterns() {
    QImage image = Canvas(300, 300);
    QPainter p(&image);
    Prepare(p);
    struct L { double x, y, s; };
    // Each row is a centre and a width; the body is 1.3 times as tall as it is wide. All rows
    // share one ripple stream, so inserting a row changes the reflections of the rows after it.
    const L lanterns[] = {{58, 70, 9}, {112, 118, 13}, {170, 52, 7}, {196, 150, 16}, {84, 186, 18},
                          {246, 104, 10}, {140, 210, 21}, {30, 140, 8}, {262, 196, 14}};
    // Their light broken into ripples on the water below them.
    Prng ripples(0x1A7E);
    // All reflections are painted before the first lantern, so a low lantern covers the streaks of
    // the others instead of being crossed by them.
    for (const L& l : lanterns) {
        // The widest lantern in the table is 21, which makes this 1 for it and less for the
        // others. A wider one would need a new divisor to stay within 1.
        double strength = l.s / 21.0;
        for (double y = Night::kShoreY + 3; y < 300; y += 2.2) {
            double u = (y - Night::kShoreY) / 64.0;
            // Streaks widen and fade with distance from the shore. For the lantern of size 21 at u
            // = 0.5, the half width is 11.55 times the ripple, so 4.6 to 13.9, and alpha lies
            // between 31 and 105.
            double half = l.s * (0.3 + 0.5 * u) * ripples.Range(0.4, 1.2);
            double x = l.x + ripples.Range(-1.5, 1.5) * (1 + 2 * u);
            int alpha = int(150 * strength * (1 - 0.6 * u) * ripples.Range(0.3, 1.0));
            p.setBrush(QColor(255, 176, 96, std::clamp(alpha, 0, 255)));
            // Rounding y down puts each strip on a whole pixel row, so it stays crisp. With a step
            // of 2.2 the rows are 2 or 3 apart, which leaves dark water between them.
            p.drawRoundedRect(QRectF(x - half, std::floor(y), 2 * half, 1.0), 0.5, 0.5);
        }
    }
    for (const L& l : lanterns) {
        Glow(p, QPointF(l.x, l.y), l.s * 1.9, QColor(255, 170, 90, 110));
        QRectF body(l.x - l.s / 2, l.y - l.s * 0.65, l.s, l.s * 1.3);
        QLinearGradient g(0, body.top(), 0, body.bottom());
        g.setColorAt(0, QColor(255, 232, 170));
        g.setColorAt(0.6, QColor(250, 176, 96));
        g.setColorAt(1, QColor(214, 104, 52));
        p.setBrush(g);
        p.drawRoundedRect(body, l.s * 0.28, l.s * 0.28);
        // The ribs scale with the lantern but stop thinning at 0.5: size 21 gives about 1.17,
        // while size 7 would give 0.39 and is raised.
        p.setPen(Stroke(QColor(170, 80, 40, 90), std::max(0.5, l.s / 18)));
        for (int k = 1; k < 4; ++k) {
            double y = body.top() + body.height() * k / 4;
            p.drawLine(QPointF(body.left() + 0.5, y), QPointF(body.right() - 0.5, y));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 34, 30));
        // Both caps are 0.12 of the size tall and overlap the body by 0.02 of it, so no gap opens
        // between cap and paper.
        p.drawRect(QRectF(l.x - l.s * 0.3, body.top() - l.s * 0.1, l.s * 0.6, l.s * 0.12));
        p.drawRect(QRectF(l.x - l.s * 0.3, body.bottom() - l.s * 0.02, l.s * 0.6, l.s * 0.12));
    }
    return image;
}

// A door standing alone on the hill, open on a day that is somewhere else.
QImage Door() {
    QImage image = Canvas(300, 300);
    QPainter p(&image);
    Prepare(p);
    const double ground = Night::NearRidge(150) + 4;
    // The bottom edge lies on the ground line, and the glow, figure, frame and leaf are placed
    // from the same ground value. Moving the door up or down means changing that value alone.
    const QRectF opening(134, ground - 78, 34, 78);
    Glow(p, opening.center(), 62, QColor(255, 226, 170, 70));
    // The day's light laid across the water below, broken by ripples.
    Prng ripples(0xD00A);
    for (double y = ground + 2; y < 300; y += 2.6) {
        double u = (y - ground) / (300 - ground);
        // u goes from near 0 at the door to 1 at the bottom of the picture. The half width before
        // rippling grows from 15 to 35 as the peak alpha falls from 235 to 47.
        double half = (15 + 20 * u) * ripples.Range(0.4, 1.0);
        double x = opening.center().x() + ripples.Range(-2, 2) * (1 + 3 * u);
        int alpha = int(235 * (1 - 0.8 * u) * ripples.Range(0.5, 1.0));
        p.setBrush(QColor(255, 214, 150, std::clamp(alpha, 0, 255)));
        p.drawRoundedRect(QRectF(x - half, std::floor(y), 2 * half, 1.0), 0.5, 0.5);
    }
    QLinearGradient day(0, opening.top(), 0, opening.bottom());
    day.setColorAt(0, QColor(186, 216, 246));
    day.setColorAt(0.55, QColor(246, 242, 220));
    day.setColorAt(1, QColor(255, 224, 168));
    p.setBrush(day);
    p.drawRect(opening);
    // Someone far away in the light.
    p.setBrush(QColor(70, 60, 70));
    // The figure ends 14.5 above the sill, which makes it read as standing far beyond the doorway.
    p.drawEllipse(QPointF(152, ground - 24), 1.6, 1.8);
    p.drawRoundedRect(QRectF(150.6, ground - 22.5, 2.8, 8), 1, 1);
    // The frame and the leaf swung open towards us.
    p.setPen(Stroke(QColor(30, 24, 28), 4));
    p.setBrush(Qt::NoBrush);
    // The pen is 4 wide and centred on its path, so moving the path out by 2 puts the inner edge
    // of the frame exactly on the opening and covers none of the daylight at the sides and top.
    p.drawRect(opening.adjusted(-2, -2, 2, 0));
    p.setPen(Qt::NoPen);
    QPainterPath leaf(QPointF(132, ground - 80));
    // The free edge is 92 tall against 80 at the hinge, and this difference is what makes the leaf
    // seem to swing towards the viewer.
    leaf.lineTo(QPointF(110, ground - 86));
    leaf.lineTo(QPointF(110, ground + 6));
    leaf.lineTo(QPointF(132, ground));
    leaf.closeSubpath();
    QLinearGradient lg(110, 0, 132, 0);
    lg.setColorAt(0, QColor(40, 32, 38));
    lg.setColorAt(1, QColor(84, 64, 60));
    p.setBrush(lg);
    p.drawPath(leaf);
    p.setBrush(QColor(220, 190, 120));
    p.drawEllipse(QPointF(114, ground - 40), 1.4, 1.4);
    return image;
}

// Draws the glow, then eight tentacles, then the bell over their roots, and last a bright core. s
// is half the width of the bell. The pen is left off on return, so calls can follow one another.
void Jelly(QPainter& p, QPointF c, double s, std::uint32_t seed) {
    Prng rng(seed);
    Glow(p, c, s * 1.6, QColor(120, 200, 255, 60));
    for (int k = 0; k < 8; ++k) {
        double x0 = c.x() - s * 0.8 + k * s * 0.23;
        QPainterPath t(QPointF(x0, c.y() + s * 0.1));
        double len = s * rng.Range(2.2, 3.6), phase = rng.Range(0, 6.28);
        // The repeated sum lands just under 1 at the tenth step, so the tentacle has ten segments
        // and reaches its full length. The sway is scaled by u, which keeps the root still and
        // lets the tip swing widest.
        for (double u = 0.1; u <= 1.0; u += 0.1)
            t.lineTo(x0 + Sin(phase + u * 7) * s * 0.16 * u, c.y() + s * 0.1 + len * u);
        // The gradient is set in picture coordinates and reaches alpha 0 at c.y() + len, slightly
        // above the tip, so the tentacle dissolves without a visible end.
        QLinearGradient fade(0, c.y(), 0, c.y() + len);
        fade.setColorAt(0, QColor(190, 230, 255, 140));
        fade.setColorAt(1, QColor(190, 230, 255, 0));
        p.setPen(QPen(QBrush(fade), k % 3 == 1 ? 1.6 : 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(t);
    }
    p.setPen(Qt::NoPen);
    QPainterPath bell(QPointF(c.x() - s, c.y() + s * 0.15));
    bell.cubicTo(QPointF(c.x() - s, c.y() - s * 1.1), QPointF(c.x() + s, c.y() - s * 1.1), QPointF(c.x() + s, c.y() + s * 0.15));
    for (int k = 0; k < 6; ++k) {
        // Six scallops, each a third of s wide, run from right to left along the hem. The last
        // ends at c.x() - s, where the bell began, so the outline closes by itself.
        double x1 = c.x() + s - (k + 1) * s / 3;
        bell.quadTo(QPointF(x1 + s / 6, c.y() + s * 0.32), QPointF(x1, c.y() + s * 0.15));
    }
    QRadialGradient g(c - QPointF(0, s * 0.3), s * 1.2);
    g.setColorAt(0, QColor(230, 248, 255, 200));
    g.setColorAt(0.5, QColor(150, 210, 255, 120));
    g.setColorAt(1, QColor(110, 160, 255, 90));
    p.setBrush(g);
    p.drawPath(bell);
    p.setPen(Stroke(QColor(230, 250, 255, 150), 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bell);
    p.setPen(Qt::NoPen);
    Glow(p, c - QPointF(0, s * 0.25), s * 0.5, QColor(255, 240, 255, 160));
}

// Jellyfish drifting through the sky as if it were the sea.
QImage Jellyfish() {
    QImage image = Canvas(300, 230);
    QPainter p(&image);
    Prepare(p);
    Jelly(p, QPointF(92, 70), 22, 1);
    // This one sets the canvas height: its longest possible tentacle ends at 118 + 3 + 30 * 3.6 =
    // 229, just inside the 230 rows.
    Jelly(p, QPointF(196, 118), 30, 2);
    Jelly(p, QPointF(150, 40), 12, 3);
    Jelly(p, QPointF(50, 150), 14, 4);
    Jelly(p, QPointF(262, 50), 10, 5);
    return image;
}

// A whale crossing the stars, dusted with them.
QImage Whale() {
    QImage image = Canvas(300, 200);
    QPainter p(&image);
    Prepare(p);
    QPainterPath body(QPointF(28, 104));
    // The outline runs from the snout along the back to the tail, round the flukes and home along
    // the belly. It ends on its starting point, which matters because it also serves as the clip.
    body.cubicTo(QPointF(34, 72), QPointF(86, 60), QPointF(140, 68));
    body.cubicTo(QPointF(190, 74), QPointF(226, 84), QPointF(252, 88));
    body.cubicTo(QPointF(262, 76), QPointF(276, 64), QPointF(292, 62));
    body.cubicTo(QPointF(282, 78), QPointF(278, 88), QPointF(286, 100));
    body.cubicTo(QPointF(270, 98), QPointF(260, 96), QPointF(250, 96));
    body.cubicTo(QPointF(210, 110), QPointF(170, 126), QPointF(120, 128));
    body.cubicTo(QPointF(70, 130), QPointF(30, 124), QPointF(28, 104));
    
    QLinearGradient skin(0, 62, 0, 130);
    skin.setColorAt(0, QColor(60, 74, 114));
    skin.setColorAt(0.55, QColor(34, 42, 74));
    skin.setColorAt(1, QColor(92, 108, 150));
    p.setBrush(skin);
    p.drawPath(body);
    p.save();
    // Grooves, stars and rim light are scattered or drawn past the outline and trimmed by this
    // clip. The save and restore around it keep the clip away from the fin, which hangs below the
    // body.
    p.setClipPath(body);
    p.setPen(Stroke(QColor(140, 158, 200, 90), 0.8));
    for (int k = 0; k < 6; ++k) p.drawLine(QPointF(40 + k * 8, 114 + k * 0.8), QPointF(110 + k * 10, 124 + k * 0.4));
    p.setPen(Qt::NoPen);
    Prng rng(0x3A1E);
    for (int i = 0; i < 120; ++i) {
        // Separate declarators fix the order of the three draws, which function arguments would
        // not. Stars that fall outside the body still use up their numbers.
        const double x = rng.Range(30, 290), y = rng.Range(60, 130), b = rng.Range(0.1, 0.6);
        Star(p, QPointF(x, y), b, QColor(220, 230, 255));
    }
    p.setPen(Stroke(QColor(210, 222, 255, 150), 1.4));
    p.setBrush(Qt::NoBrush);
    // Shifted down by 1.5, the outline falls inside the clip along the back and outside it along
    // the belly. What remains is a line of light on the upper edge.
    p.drawPath(body.translated(0, 1.5));
    p.restore();
    p.setPen(Qt::NoPen);
    QPainterPath fin(QPointF(92, 118));
    fin.cubicTo(QPointF(100, 138), QPointF(118, 152), QPointF(134, 156));
    fin.cubicTo(QPointF(124, 142), QPointF(116, 128), QPointF(112, 120));
    p.setBrush(QColor(48, 58, 94));
    p.drawPath(fin);
    p.setBrush(QColor(200, 214, 240));
    p.drawEllipse(QPointF(58, 100), 1.8, 1.4);
    return image;
}

// Traces the upper edge from left tip to right tip and the lower edge back, and fills it without a
// pen. flap scales the height of the wings: near 0 they lie almost level, and at 1.3 they are
// raised high. The right tip sits a little higher than the left, so the bird is not a mirror
// image.
void Bird(QPainter& p, QPointF c, double s, double flap) {
    QPainterPath w(QPointF(c.x() - s, c.y() - s * 0.3 * flap));
    w.quadTo(QPointF(c.x() - s * 0.45, c.y() - s * 0.45 * flap), QPointF(c.x(), c.y() + s * 0.08));
    w.quadTo(QPointF(c.x() + s * 0.45, c.y() - s * 0.5 * flap), QPointF(c.x() + s, c.y() - s * 0.35 * flap));
    w.quadTo(QPointF(c.x() + s * 0.45, c.y() - s * 0.2 * flap), QPointF(c.x(), c.y() + s * 0.28));
    w.quadTo(QPointF(c.x() - s * 0.45, c.y() - s * 0.15 * flap), QPointF(c.x() - s, c.y() - s * 0.3 * flap));
    Glow(p, c, s * 1.3, QColor(200, 215, 255, 50));
    p.setBrush(QColor(238, 240, 250));
    p.drawPath(w);
}

// White birds crossing the moon in silence.
QImage Birds() {
    QImage image = Canvas(300, 180);
    QPainter p(&image);
    Prepare(p);
    Prng rng(0xB12D);
    for (int i = 0; i < 13; ++i) {
        double u = i / 12.0;
        const double dx = rng.Range(-14, 14), dy = rng.Range(-16, 16), size = rng.Unit(), flap = rng.Range(0.4, 1.3);
        // The flock follows a diagonal from (40, 150) to (270, 40), with jitter. Size grows along
        // it: the first bird stays below 10, the last can come close to 20.
        Bird(p, QPointF(40 + 230 * u + dx, 150 - 110 * u + dy), 5 + 10 * size * (0.5 + u), flap);
    }
    return image;
}

// A stair of pale stone rising from the water into the sky and fading there.
QImage Stairs() {
    QImage image = Canvas(300, 260);
    QPainter p(&image);
    Prepare(p);
    Glow(p, QPointF(56, 28), 38, QColor(230, 235, 255, 120));
    const int steps = 26;
    // Steps are painted from the top down, so each nearer step overlaps the one behind it.
    for (int k = steps - 1; k >= 0; --k) {
        double u = double(k) / steps;
        double x = 170 - 120 * u, y = 252 - 222 * u;
        // Steps are 222 / 26, about 8.5, apart. At the foot the riser fills that distance, but it
        // shrinks with height, so beyond u of about 0.6 the night shows between the steps.
        double w = 46 - 22 * u, rise = 8.5 - 4 * u;
        double a = 1.0 - 0.9 * Smooth(0.2, 1.0, u);
        QPainterPath top;
        top.moveTo(x - w / 2, y);
        top.lineTo(x + w / 2, y);
        // The back edge is pushed left by up to 5 to show the tread at an angle. The push shrinks
        // to almost nothing at the top.
        top.lineTo(x + w / 2 - 5 * (1 - u), y - 2.5);
        top.lineTo(x - w / 2 - 5 * (1 - u), y - 2.5);
        top.closeSubpath();
        p.setBrush(QColor(130, 136, 170, int(255 * a)));
        p.drawRect(QRectF(x - w / 2, y, w, rise));
        p.setBrush(QColor(214, 218, 236, int(255 * a)));
        p.drawPath(top);
        p.setBrush(QColor(250, 250, 255, int(160 * a)));
        p.drawRect(QRectF(x - w / 2, y - 0.6, w, 0.9));
    }
    return image;
}

// A window hanging in the night air, open on a blue afternoon.
QImage Window() {
    QImage image = Canvas(300, 210);
    QPainter p(&image);
    Prepare(p);
    const QRectF pane(100, 40, 104, 126);
    Glow(p, pane.center(), 84, QColor(170, 210, 255, 80));
    // The view is computed at the size of the pane, one pixel to one unit, so it is drawn below
    // without scaling. Changing the pane changes the view with it.
    QImage day(int(pane.width()), int(pane.height()), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < day.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(day.scanLine(y));
        for (int x = 0; x < day.width(); ++x) {
            double t = double(y) / day.height();
            double cloud = Smooth(0.5, 0.75, Fbm(x / 26.0, y / 12.0, 61, 5)) * (0.6 + 0.4 * t);
            double r = 92 + 80 * t, g = 150 + 60 * t, b = 226 + 20 * t;
            // Moves each channel towards near white by the share of cloud. With red at 132 and
            // cloud at 0.5, the result is 132 + 118 * 0.5 = 191.
            r += (250 - r) * cloud;
            g += (250 - g) * cloud;
            b += (252 - b) * cloud;
            row[x] = qRgb(int(r), int(g), int(b));
        }
    }
    p.drawImage(pane.topLeft(), day);
    // A curtain stirring in from the right.
    QPainterPath curtain(pane.topRight());
    curtain.cubicTo(QPointF(pane.right() - 30, pane.top() + 40), QPointF(pane.right() - 10, pane.top() + 90),
                    QPointF(pane.right() - 26, pane.bottom()));
    curtain.lineTo(pane.bottomRight());
    curtain.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawPath(curtain);
    // The frame comes after the view and the curtain because half of its 6 wide stroke lies inside
    // the pane and hides their edges.
    p.setPen(Stroke(QColor(44, 34, 36), 6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pane);
    p.setPen(Stroke(QColor(52, 40, 42), 4));
    p.drawLine(QPointF(pane.center().x(), pane.top()), QPointF(pane.center().x(), pane.bottom()));
    p.drawLine(QPointF(pane.left(), pane.center().y()), QPointF(pane.right(), pane.center().y()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 46, 46));
    p.drawRect(QRectF(pane.left() - 8, pane.bottom() + 2, pane.width() + 16, 6));
    return image;
}

// A ringed moon, far too large, rising behind the hills.
QImage RingedMoon() {
    QImage image = Canvas(300, 240);
    QPainter p(&image);
    Prepare(p);
    QPainterPath sky;
    sky.moveTo(-2, -2);
    sky.lineTo(302, -2);
    // Follows the far ridge back from right to left, one unit at a time, so the clip holds the sky
    // above the hills. Starting 2 outside the canvas keeps the side edges out of sight.
    for (double x = 302; x >= -2; x -= 1) sky.lineTo(x, Night::FarRidge(x));
    sky.closeSubpath();
    p.setClipPath(sky);
    const QPointF c(84, 184);
    const double r = 80;
    Glow(p, c, r * 1.25, QColor(150, 220, 200, 70));
    // Draws one half of the ring, split along its long axis. The back half goes under the disc and
    // the front half over it, so the order of the two calls around the disc makes the ring pass
    // round the moon.
    auto ring = [&](bool front) {
        p.save();
        p.translate(c);
        p.rotate(-16);
        QPainterPath band;
        band.addEllipse(QPointF(0, 0), r * 1.72, r * 0.4);
        QPainterPath inner;
        inner.addEllipse(QPointF(0, 0), r * 1.36, r * 0.26);
        band = band.subtracted(inner);
        // Intersecting keeps the ridge clip in force; replacing it would let the ring show in
        // front of the hills. The rectangle is in the turned coordinates, so the split tilts with
        // the ring.
        p.setClipRect(QRectF(-r * 2, front ? 0 : -r, r * 4, r), Qt::IntersectClip);
        p.setBrush(QColor(200, 230, 214, 150));
        p.drawPath(band);
        p.restore();
    };
    ring(false);
    QImage disc(int(2 * r + 2), int(2 * r + 2), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the loop skips pixels outside the circle, so they
    // must be cleared first.
    disc.fill(Qt::transparent);
    for (int y = 0; y < disc.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(disc.scanLine(y));
        for (int x = 0; x < disc.width(); ++x) {
            // The disc image has a margin of 1 on each side. The same 1 is subtracted here and
            // when the disc is placed, which keeps it centred on c.
            double dx = (x - r - 1) / r, dy = (y - r - 1) / r;
            double d2 = dx * dx + dy * dy;
            if (d2 > 1) continue;
            double bands = Fbm(dy * 5 + 0.3 * Noise(dx * 3, dy * 8, 5), 0.5, 71, 4);
            // The square root is the depth of the sphere at this pixel, which gives light from the
            // upper right and the front. The centre gets 0.35 + 0.65 * 0.6 = 0.74; at dx = -0.8,
            // dy = 0.5 the sum is about 0.04 and is raised to 0.12.
            double light = std::clamp(0.35 + 0.65 * (0.6 * dx - 0.4 * dy + 0.6 * std::sqrt(1 - d2)), 0.12, 1.0);
            // The distance to the rim in pixels, capped at 1: a pixel half a unit inside the rim
            // gets half cover, which smooths the edge.
            double edge = std::min(1.0, (1 - std::sqrt(d2)) * r);
            double rr = (140 + 70 * bands) * light, gg = (190 + 50 * bands) * light, bb = (170 + 40 * bands) * light;
            // The image format holds premultiplied colour, so the straight colour must be
            // multiplied by its alpha before it is stored.
            row[x] = qPremultiply(qRgba(int(rr), int(gg), int(bb), int(255 * edge)));
        }
    }
    p.drawImage(QPointF(c.x() - r - 1, c.y() - r - 1), disc);
    ring(true);
    return image;
}

}  // namespace

// The numbers are fixed by this switch, and 8 to 10 are also noted in the tinted header. A number
// outside 0 to 10 falls through to the throw, so a caller never gets an empty picture for it.
QImage PaintVision(int v) {
    switch (v) {
        case 0: return Lanterns();
        case 1: return Door();
        case 2: return Jellyfish();
        case 3: return Whale();
        case 4: return Birds();
        case 5: return Stairs();
        case 6: return Window();
        case 7: return RingedMoon();
        case 8: return PaintLilies();
        case 9: return PaintEye();
        case 10: return PaintMoth();
    }
    throw std::runtime_error("there are eleven visions");
}

}  // namespace content
