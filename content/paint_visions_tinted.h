// The visions painted over a tinted night, for the dispatch in paint_visions.cpp.
#pragma once

#include <QImage>

namespace content {

QImage PaintLilies();  // vision 8, red
QImage PaintEye();     // vision 9, red
QImage PaintMoth();    // vision 10, magenta

}  // namespace content
