// The visions seen over a tinted night: two in red, one in magenta.
#include "content/paint_kit.h"
#include "content/paint_visions_tinted.h"

#include <QLinearGradient>

namespace content {
namespace {

// Paints three visions, each on a transparent canvas of its own height and in a fixed order of
// layers. Shapes are built around a centre point or a flower head, so parts move together when
// that point moves. Clips are set between save and restore to trim inner detail, and outlines are
// stroked after the restore so that they keep their full width. The lilies and the moth's sparks
// draw from seeded streams, and adding a draw would change what follows it.
QPen Stroke(QColor c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

}  // namespace

// A field of red spider lilies opening along the near shore.
QImage PaintLilies() {
    QImage image = Canvas(300, 300);
    QPainter p(&image);
    Prepare(p);
    Prng rng(0x11C1);
    for (int i = 0; i < 17; ++i) {
        double x = 10 + i * 17 + rng.Range(-6, 6), top = rng.Range(206, 262);
        // Flowers that open lower in the picture are larger, as if nearer: a top at 206 gives
        // about 7.6, one at 262 gives 13.
        double s = 7 + 6 * (top - 200) / 62;
        p.setPen(Stroke(QColor(40, 16, 16), 1.4));
        p.setBrush(Qt::NoBrush);
        // The stem starts at 302, below the canvas, so its round end is not seen.
        p.drawLine(QPointF(x + rng.Range(-3, 3), 302), QPointF(x, top));
        Glow(p, QPointF(x, top), s * 2.0, QColor(255, 50, 40, 60));
        for (int k = 0; k < 6; ++k) {
            // Six directions fan out around straight up, which is minus a quarter turn because y
            // grows downwards. Without the jitter they reach 2.5 * 0.55 = 1.375 radians to either
            // side.
            double a = -3.14159 / 2 + (k - 2.5) * 0.55 + rng.Range(-0.1, 0.1);
            QPointF tip(x + Cos(a) * s * 1.1, top + Sin(a) * s * 0.8);
            QPainterPath petal(QPointF(x, top));
            petal.quadTo(QPointF(x + Cos(a) * s * 0.9, top + Sin(a) * s * 1.1), tip);
            // The second curve drops 3.5 below the tip and slightly outwards, which gives the
            // petal its hooked end.
            petal.quadTo(tip + QPointF(Cos(a) * 2, 2), tip + QPointF(Cos(a) * 2.5, 3.5));
            p.setPen(Stroke(QColor(214, 28, 36), 2.0));
            p.drawPath(petal);
            // Stamens reach twice the flower size sideways against 1.1 for the petals, so their
            // tips stand clear of the flower.
            QPointF end(x + Cos(a) * s * 2.0, top + Sin(a) * s * 1.7 - 4);
            QPainterPath stamen(QPointF(x, top));
            stamen.quadTo(QPointF(x + Cos(a) * s * 1.4, top + Sin(a) * s * 1.8), end);
            p.setPen(Stroke(QColor(236, 60, 60), 0.6));
            p.drawPath(stamen);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 170, 120));
            p.drawEllipse(end, 0.9, 0.9);
            // Without this the next petal, an open path, would be filled with the colour of the
            // stamen tip.
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(Qt::NoPen);
    }
    return image;
}

// A great calm eye, half open in the red sky.
QImage PaintEye() {
    QImage image = Canvas(300, 200);
    QPainter p(&image);
    Prepare(p);
    const QPointF c(150, 96);
    Glow(p, c, 112, QColor(255, 40, 40, 80));
    QPainterPath almond(QPointF(c.x() - 100, c.y()));
    // With both control points 46 up, the curve peaks at three quarters of that, 34.5 above the
    // centre. The lower lid reaches 28.5 down by the same rule.
    almond.cubicTo(QPointF(c.x() - 50, c.y() - 46), QPointF(c.x() + 50, c.y() - 46), QPointF(c.x() + 100, c.y()));
    almond.cubicTo(QPointF(c.x() + 50, c.y() + 38), QPointF(c.x() - 50, c.y() + 38), QPointF(c.x() - 100, c.y()));
    QRadialGradient white(c + QPointF(0, 10), 100);
    white.setColorAt(0, QColor(244, 226, 220));
    white.setColorAt(1, QColor(170, 120, 120));
    p.setBrush(white);
    p.drawPath(almond);
    p.save();
    // The iris reaches 36 below the centre, past the lower lid at 28.5, so the clip cuts it off
    // there. The lid's shadow is a plain rectangle and is trimmed to the eye in the same way.
    p.setClipPath(almond);
    QRadialGradient iris(c + QPointF(0, 4), 32);
    iris.setColorAt(0, QColor(255, 90, 60));
    iris.setColorAt(0.6, QColor(196, 20, 28));
    iris.setColorAt(1, QColor(80, 0, 10));
    p.setBrush(iris);
    p.drawEllipse(c + QPointF(0, 4), 32, 32);
    p.setBrush(QColor(10, 0, 4));
    p.drawEllipse(c + QPointF(0, 4), 12, 13);
    p.setBrush(QColor(255, 245, 240, 230));
    p.drawEllipse(c + QPointF(-9, -6), 4, 3);
    // The heavy upper lid's shadow.
    QLinearGradient lid(0, c.y() - 40, 0, c.y() - 6);
    lid.setColorAt(0, QColor(60, 10, 14, 230));
    lid.setColorAt(1, QColor(60, 10, 14, 0));
    p.setBrush(lid);
    p.drawRect(QRectF(c.x() - 100, c.y() - 40, 200, 34));
    p.restore();
    p.setPen(Stroke(QColor(40, 6, 10), 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(almond);
    for (int k = 0; k < 15; ++k) {
        double u = (k + 0.5) / 15.0, x = c.x() - 90 + 180 * u;
        // Approximates the upper lid with a sine, so the lash roots sit on it: at the middle it
        // gives 35 above the centre, against 34.5 for the curve. A change to the almond needs a
        // matching change here.
        double y = c.y() - 34 * Sin(3.14159 * u) - 1;
        p.setPen(Stroke(QColor(40, 6, 10), 1.4));
        // Lashes lean outwards by up to 5.6 at the ends, stand upright in the middle, and are
        // longest there at 13.
        p.drawLine(QPointF(x, y), QPointF(x + (u - 0.5) * 12, y - 9 - 4 * Sin(3.14159 * u)));
    }
    p.setPen(Qt::NoPen);
    return image;
}

// A moth of light with eyes on its wings, shedding sparks as it hangs in the air.
QImage PaintMoth() {
    QImage image = Canvas(300, 260);
    QPainter p(&image);
    Prepare(p);
    const QPointF c(150, 112);
    Glow(p, c, 104, QColor(255, 70, 220, 70));
    // Builds one wing whose path starts and ends at the centre. side is -1 or 1 and multiplies
    // each x offset, so left and right mirror each other.
    auto wing = [&](double side, bool fore) {
        QPainterPath w(c);
        if (fore) {
            w.cubicTo(c + QPointF(side * 40, -70), c + QPointF(side * 120, -80), c + QPointF(side * 128, -40));
            w.cubicTo(c + QPointF(side * 130, -10), c + QPointF(side * 70, 10), c);
        } else {
            w.cubicTo(c + QPointF(side * 90, 10), c + QPointF(side * 100, 60), c + QPointF(side * 70, 82));
            w.cubicTo(c + QPointF(side * 40, 96), c + QPointF(side * 10, 40), c);
        }
        QRadialGradient g(c + QPointF(side * (fore ? 70 : 50), fore ? -36 : 40), fore ? 80 : 60);
        g.setColorAt(0, QColor(255, 170, 245, 235));
        g.setColorAt(0.6, QColor(220, 70, 210, 220));
        g.setColorAt(1, QColor(110, 30, 170, 200));
        p.setBrush(g);
        p.drawPath(w);
        p.save();
        p.setClipPath(w);
        p.setPen(Stroke(QColor(255, 220, 255, 110), 0.8));
        for (int k = 0; k < 6; ++k) {
            double a = fore ? -1.25 + k * 0.2 : 0.15 + k * 0.22;
            // The veins are 140 long, more than the distance to the wing tip (about 134), so they
            // run to the edge and the clip ends them there.
            p.drawLine(c, c + QPointF(side * Cos(a) * 140, Sin(a) * 140));
        }
        p.setPen(Qt::NoPen);
        if (!fore) {
            QPointF eye = c + QPointF(side * 56, 44);
            p.setBrush(QColor(60, 10, 90));
            p.drawEllipse(eye, 13, 13);
            p.setBrush(QColor(255, 210, 250));
            p.drawEllipse(eye, 9, 9);
            p.setBrush(QColor(40, 0, 60));
            p.drawEllipse(eye, 5, 5);
        }
        p.restore();
        p.setPen(Stroke(QColor(255, 200, 250, 170), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(w);
        p.setPen(Qt::NoPen);
    };
    for (double side : {-1.0, 1.0}) {
        // The hind wing goes first so that the fore wing overlaps it. The body is painted after
        // both pairs and covers the point where they meet.
        wing(side, false);
        wing(side, true);
    }
    p.setBrush(QColor(50, 20, 60));
    p.drawEllipse(c + QPointF(0, 12), 6, 26);
    p.setPen(Stroke(QColor(230, 160, 230), 1.0));
    p.setBrush(Qt::NoBrush);
    for (double side : {-1.0, 1.0}) {
        QPainterPath a(c + QPointF(0, -12));
        a.quadTo(c + QPointF(side * 8, -36), c + QPointF(side * 26, -46));
        p.drawPath(a);
    }
    p.setPen(Qt::NoPen);
    Prng rng(0x307);
    for (int i = 0; i < 40; ++i) {
        double u = rng.Unit();
        const double dx = rng.Range(-60, 60), b = rng.Unit();
        // Sparks drift down from 60 to 140 below the centre as u grows, drawing in to half their
        // sideways spread and fading towards 0.3.
        Star(p, c + QPointF(dx * (1 - u * 0.5), 60 + 80 * u), 0.3 + 0.7 * b * (1 - u),
             QColor(255, 190, 250));
    }
    return image;
}

}  // namespace content
