// The desktop icon: the design of the game's 32-pixel icon (night sky, stars, a crescent in a
// halo, dark hills) as shapes on a 32-unit grid, painted afresh at each size.
#include "content/icons.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace content {

const int kIconSizes[7] = {16, 24, 32, 48, 64, 128, 256};

namespace {

// The colours of the game's icon palette.
const QColor kSkyTop(0x0A, 0x0F, 0x2A), kSkyHigh(0x10, 0x1A, 0x3C), kSkyLow(0x17, 0x24, 0x4F),
    kSkyBottom(0x1F, 0x2F, 0x63);
const QColor kHalo(0x2A, 0x3A, 0x78), kMoonBright(0xFF, 0xF4, 0xC2), kMoonRim(0xE8, 0xD4, 0x8A),
    kMoonShade(0xB8, 0x9C, 0x52);
const QColor kStarWhite(0xFF, 0xFF, 0xFF), kStarBlue(0x8A, 0x9A, 0xCC);
const QColor kHillEdge(0x1A, 0x1D, 0x33), kHillFill(0x05, 0x07, 0x0F);

struct Star {
    double x, y;
    bool white;
};
// Data: the stars where the 32-pixel icon has them (pixel centres).
const Star kStars[] = {{9.5, 2.5, false},  {27.5, 3.5, false},  {4.5, 4.5, true},   {9.5, 7.5, false},
                       {6.5, 12.5, true},  {12.5, 16.5, false}, {2.5, 17.5, false}, {30.5, 18.5, true}};

// Data: the skyline of the hills, left to right; the ground below it is filled.
const QPointF kSkyline[] = {{0, 27},  {2, 28},  {6, 28},  {6, 27},  {9, 26},   {10, 27}, {16, 27},
                            {21, 22}, {26, 22}, {31, 27}, {32, 27.5}, {32, 32}, {0, 32}};

QPainterPath Disc(double x, double y, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(x, y), r, r);
    return p;
}

void PaintSky(QPainter& p) {
    QLinearGradient sky(0, 0, 0, 32);
    sky.setColorAt(0.0, kSkyTop);
    sky.setColorAt(0.3, kSkyHigh);
    sky.setColorAt(0.52, kSkyLow);
    sky.setColorAt(0.8, kSkyBottom);
    p.fillRect(QRectF(0, 0, 32, 32), sky);
}

// A star is at least one device pixel, whatever the size.
void PaintStars(QPainter& p, double unit) {
    const double r = std::max(0.5, 0.55 / unit);
    for (const Star& s : kStars) p.fillPath(Disc(s.x, s.y, r), s.white ? kStarWhite : kStarBlue);
}

// The moon is the disc at (20, 12) less a dark disc up and to the left; the lit part has a
// pale rim, a shaded edge along the dark disc and a bright middle, as in the small icon.
void PaintMoon(QPainter& p) {
    p.setPen(QPen(kHalo, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(20, 12), 8.75, 8.75);
    p.setPen(Qt::NoPen);
    const QPainterPath moon = Disc(20, 12, 7);
    const QPainterPath dark = Disc(15.5, 8.5, 6.5);
    p.fillPath(moon.subtracted(dark), kMoonRim);
    p.fillPath(moon.intersected(Disc(15.5, 8.5, 7.4)).subtracted(dark), kMoonShade);
    p.fillPath(Disc(20, 12, 5.8).subtracted(Disc(15.5, 8.5, 7.9)), kMoonBright);
}

// The hills: the skyline in the edge colour, and the same shape one unit lower in the fill.
void PaintHills(QPainter& p) {
    QPolygonF ground;
    for (const QPointF& point : kSkyline) ground << point;
    p.setPen(Qt::NoPen);
    p.setBrush(kHillEdge);
    p.drawPolygon(ground);
    p.setBrush(kHillFill);
    p.drawPolygon(ground.translated(0, 1));
}

QImage PaintIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double unit = size / 32.0;
    p.scale(unit, unit);
    PaintSky(p);
    PaintStars(p, unit);
    PaintMoon(p);
    PaintHills(p);
    p.end();
    return image;
}

}  // namespace

bool WriteIcons(const char* folder) {
    for (int size : kIconSizes) {
        const QString dir = QString("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(folder)).arg(size);
        if (!QDir().mkpath(dir) || !PaintIcon(size).save(dir + "/sorvane.png", "PNG")) {
            std::fprintf(stderr, "sorvane-content: cannot write %s/sorvane.png\n", dir.toLocal8Bit().constData());
            return false;
        }
    }
    return true;
}

}  // namespace content
