// The figure: a girl in a pale dress, seen from behind, turned towards the moon on her right.
#include "content/paint_kit.h"
#include "content/make_pictures.h"

#include <QLinearGradient>

namespace content {
namespace {

void RimLight(QPainter& p, const QPainterPath& shape, double fromX, QColor colour, double width) {
    p.save();
    p.setClipPath(shape);
    p.setClipRect(QRectF(fromX, 0, 400, 400), Qt::IntersectClip);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape.translated(-width * 0.6, 0));
    p.drawPath(shape);
    p.restore();
    p.setPen(Qt::NoPen);
}

}  // namespace

QImage PaintFigure() {
    QImage image = Canvas(140, 268);
    QPainter p(&image);
    Prepare(p);

    // Arms in long sleeves, half hidden by the dress and hair; the moonlit one is pale.
    auto sleeve = [&](QPointF shoulder, QPointF elbow, QPointF wrist, QColor cloth, QColor hand) {
        QPainterPath arm(shoulder);
        arm.quadTo(elbow, wrist);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(cloth, 8.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arm);
        p.setPen(Qt::NoPen);
        p.setBrush(hand);
        p.drawEllipse(wrist + QPointF(0, 5), 3.2, 5.0);
    };
    sleeve(QPointF(52, 72), QPointF(42, 112), QPointF(46, 146), QColor(84, 92, 134), QColor(120, 112, 136));
    sleeve(QPointF(92, 72), QPointF(104, 110), QPointF(100, 146), QColor(206, 212, 236), QColor(232, 220, 222));

    // The dress, falling from the shoulders and flaring to the hem.
    QPainterPath dress(QPointF(50, 66));
    dress.cubicTo(QPointF(62, 60), QPointF(84, 60), QPointF(95, 66));
    dress.cubicTo(QPointF(96, 90), QPointF(88, 110), QPointF(89, 124));
    dress.cubicTo(QPointF(98, 170), QPointF(112, 220), QPointF(126, 268));
    dress.cubicTo(QPointF(106, 262), QPointF(88, 270), QPointF(68, 264));
    dress.cubicTo(QPointF(46, 270), QPointF(24, 260), QPointF(3, 266));
    dress.cubicTo(QPointF(20, 222), QPointF(40, 170), QPointF(54, 124));
    dress.cubicTo(QPointF(55, 110), QPointF(48, 90), QPointF(50, 66));
    QLinearGradient cloth(10, 0, 132, 0);
    cloth.setColorAt(0, QColor(70, 78, 118));
    cloth.setColorAt(0.45, QColor(150, 160, 200));
    cloth.setColorAt(0.8, QColor(214, 220, 240));
    cloth.setColorAt(1, QColor(236, 240, 252));
    p.setBrush(cloth);
    p.drawPath(dress);
    // Folds: long soft streaks from the waist to the hem.
    p.save();
    p.setClipPath(dress);
    Prng rng(0xF01D);
    for (int i = 0; i < 9; ++i) {
        double x = 34 + i * 9.5 + rng.Range(-2, 2);
        QPainterPath fold(QPointF(70 + (x - 70) * 0.25, 124));
        fold.cubicTo(QPointF(70 + (x - 70) * 0.5, 170), QPointF(x, 220), QPointF(x + (x - 70) * 0.25, 270));
        bool dark = i % 2 == 0;
        p.setPen(QPen(dark ? QColor(40, 44, 80, 70) : QColor(255, 255, 255, 50), dark ? 4.5 : 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(fold);
    }
    p.setPen(Qt::NoPen);
    // A sash at the waist.
    p.setBrush(QColor(90, 96, 150, 150));
    p.drawRect(QRectF(40, 118, 60, 6));
    p.restore();
    RimLight(p, dress, 84, QColor(246, 248, 255, 210), 1.6);

    // The cheek and ear just visible as she turns her head towards the moon.
    p.setBrush(QColor(232, 220, 220));
    p.drawEllipse(QPointF(77, 40), 14, 17);
    p.setBrush(QColor(206, 192, 200));
    p.drawEllipse(QPointF(70, 55), 6, 8);  // neck

    // Long hair over the back, stirred a little to the left by the air, ending in loose locks.
    QPainterPath hair(QPointF(73, 17));
    hair.cubicTo(QPointF(86, 17), QPointF(92, 28), QPointF(89, 42));
    hair.cubicTo(QPointF(87, 52), QPointF(92, 62), QPointF(93, 80));
    hair.cubicTo(QPointF(94, 100), QPointF(90, 120), QPointF(82, 138));
    hair.cubicTo(QPointF(78, 146), QPointF(74, 150), QPointF(70, 156));
    hair.cubicTo(QPointF(68, 148), QPointF(64, 146), QPointF(60, 152));
    hair.cubicTo(QPointF(57, 144), QPointF(52, 142), QPointF(44, 146));
    hair.cubicTo(QPointF(48, 132), QPointF(49, 112), QPointF(50, 92));
    hair.cubicTo(QPointF(51, 74), QPointF(54, 56), QPointF(56, 40));
    hair.cubicTo(QPointF(57, 26), QPointF(63, 17), QPointF(73, 17));
    QLinearGradient strands(44, 0, 94, 0);
    strands.setColorAt(0, QColor(12, 12, 28));
    strands.setColorAt(0.65, QColor(24, 24, 48));
    strands.setColorAt(1, QColor(58, 62, 104));
    p.setBrush(strands);
    p.drawPath(hair);
    p.save();
    p.setClipPath(hair);
    // Moonlight catching the crown, and a few strands down the lit side.
    p.setPen(QPen(QColor(150, 162, 214, 120), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath crown(QPointF(64, 24));
    crown.cubicTo(QPointF(72, 19), QPointF(84, 21), QPointF(88, 34));
    p.drawPath(crown);
    for (int i = 0; i < 6; ++i) {
        double x = 70 + i * 3.6;
        QPainterPath strand(QPointF(x, 30));
        strand.cubicTo(QPointF(x + 6, 64), QPointF(x + 2, 104), QPointF(x - 10, 146));
        p.setPen(QPen(QColor(110, 124, 184, 14 + 7 * i), 0.7));
        p.drawPath(strand);
    }
    p.restore();
    RimLight(p, hair, 82, QColor(200, 212, 250, 170), 1.2);
    return image;
}

}  // namespace content
