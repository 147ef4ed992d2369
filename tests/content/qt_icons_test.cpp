// The desktop icons made at build time: one PNG a theme size, each the design of the
// game's own 32-pixel icon drawn at that size.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "platform/win32/user/resource.h"

namespace {

QImage GameIcon() {
    const win32::IconResource* icon = win32::FindIconResource("IDI_ICON");
    QImage image(icon->width, icon->height, QImage::Format_RGB32);
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < icon->width; ++x) {
            int index = QString(QChar(icon->rows[y][x])).toInt(nullptr, 16);
            image.setPixel(x, y, 0xFF000000u | icon->palette[index]);
        }
    return image;
}

// The mean difference of the two pictures' channels, 0 to 255.
double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Each size, brought to the smaller of its own size and 32, looks like the game's icon
// brought to the same size: the same sky, moon, halo and hills in the same places.
TEST(DesktopIcon, EverySizeIsTheGameIconsDesign) {
    const QImage game = GameIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        QImage icon(QString("%1/icons/hicolor/%2x%2/apps/sorvane.png").arg(SORVANE_BINARY_DIR).arg(size));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 255);  // square and opaque, as the game's
        const int common = std::min(size, 32);
        QImage ours = icon.scaled(common, common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
        QImage theirs = game.scaled(common, common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // About 7 here; the same icon mirrored is about 39.
        EXPECT_LT(MeanDifference(ours, theirs), 12.0);
    }
}

}  // namespace
