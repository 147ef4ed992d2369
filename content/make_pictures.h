// The fifteen pictures of the default content, painted and reduced, in archive order.
#pragma once

#include "content/reduce.h"

#include <QImage>
#include <QPointF>

#include <vector>

namespace content {

// Where things are in the night scene, so that the figure and the visions can stand in it.
struct Night {
    static constexpr double kMoonX = 222, kMoonY = 76, kMoonR = 24;
    static constexpr double kShoreY = 236;  // the far edge of the lake
    static constexpr std::uint32_t kFarSeed = 11, kNearSeed = 23;
    static double FarRidge(double x);   // the distant hills against the sky
    static double NearRidge(double x);  // the nearer hills, just above the lake
};

QImage PaintNight();
QImage PaintTitleCard();
QImage PaintVeil();
QImage PaintFigure();
// Vision v (0 to 10), painted over transparency where the scene shows through.
QImage PaintVision(int v);

// Every picture, reduced: 0 title card, 1 veil, 2 figure, 3 night, 4 + v vision v.
std::vector<Picture> MakePictures();

}  // namespace content
