// Small painting helpers shared by the pictures: glows, value noise, stars and ridges.
#pragma once

#include "content/exact_math.h"
#include "content/prng.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>

namespace content {

QImage Canvas(int width, int height);
// A painter with anti-aliasing on, drawing over what is there.
void Prepare(QPainter& painter);

// A soft round glow: full colour at the centre falling off smoothly to nothing at radius.
void Glow(QPainter& painter, QPointF centre, double radius, QColor colour);

// Smooth fractal value noise in [0, 1], the same for the same seed.
double Noise(double x, double y, std::uint32_t seed);
double Fbm(double x, double y, std::uint32_t seed, int octaves);

// A star: a dot, and for the bright ones a faint cross of light.
void Star(QPainter& painter, QPointF at, double brightness, QColor tint);

// The height of a ridge line at x: base + amplitude * (fractal noise - 0.5).
double Ridge(double x, double base, double amplitude, double scale, std::uint32_t seed);

double Smooth(double e0, double e1, double x);

}  // namespace content

namespace content {

// The lettering face, IPA P Gothic from fonts-ipafont-gothic, loaded from its file so that
// text comes out the same wherever fontconfig points.
int FontId();

}  // namespace content
