// The contact sheet: the fifteen reduced pictures, numbered, the key shown as a checkerboard.
#include "content/contact_sheet.h"
#include "content/paint_kit.h"
#include "content/make_pictures.h"

#include <QFont>
#include <QFontDatabase>

#include <algorithm>
#include <array>
#include <cstdio>

namespace content {

// Renders the result of MakePictures to PNG for inspection, either tiled on one sheet or as
// separate files with composed scenes. Each of the two entry points paints its own set and shares
// no state with the other. Both rely on archive order: labels, tint masks and offsets are chosen
// by index, with the figure at 2 and the night at 3. The sheet draws text, so a QGuiApplication
// must exist before it is called.
bool WriteContactSheet(const char* path, double scale) {
    const std::vector<Picture> pictures = MakePictures();
    const int cell = 300, gap = 12, label = 22, columns = 5;
    // Rounds up, so a part-filled row still gets its space: 15 pictures give 19 / 5 = 3 rows, and
    // the sheet is 1572 by 1014.
    const int rows = int(pictures.size() + columns - 1) / columns;
    QImage sheet(gap + columns * (cell + gap), gap + rows * (cell + label + gap), QImage::Format_RGB32);
    sheet.fill(QColor(24, 24, 30));
    QPainter p(&sheet);
    QFont font(QFontDatabase::applicationFontFamilies(FontId()).value(0), 12);
    // The pixel size replaces the 12 points above, so the labels do not depend on the screen's
    // resolution.
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(200, 200, 210));
    // Indexed by picture number below, so it needs an entry for every picture, in the same order.
    const char* names[] = {"0 title card", "1 veil", "2 figure", "3 night", "4 lanterns", "5 door", "6 jellyfish",
                           "7 whale", "8 birds", "9 stairs", "10 window", "11 ringed moon", "12 lilies (red)",
                           "13 eye (red)", "14 moth (magenta)"};
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Picture 7 lands in column 2, row 1: x = 12 + 2 * 312 = 636, y = 12 + 334 = 346.
        int x = gap + int(i % columns) * (cell + gap), y = gap + int(i / columns) * (cell + label + gap);
        const Picture& pic = pictures[i];
        p.drawText(QRect(x, y, cell, label - 4), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(names[i]) + QString(" %1x%2 %3-bit").arg(pic.width).arg(pic.height).arg(pic.paletted ? 8 : 24));
        p.fillRect(x, y + label, cell, cell, QColor(40, 40, 48));
        p.drawImage(x, y + label, Preview(pic));
    }
    // The painter must let go of the sheet before the image is replaced or saved.
    p.end();
    if (scale != 1.0)
        sheet = sheet.scaled(int(sheet.width() * scale), int(sheet.height() * scale), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    if (!sheet.save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "sorvane-content: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace content

namespace content {

bool WritePreviews(const char* folder) {
    const std::vector<Picture> pictures = MakePictures();
    const QString dir = QString::fromLocal8Bit(folder);
    bool ok = true;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QString base = dir + QString("/%1").arg(i, 2, 10, QChar('0'));
        // The save stands before ok, so a failure is remembered but the remaining files are still
        // written.
        ok = Preview(pictures[i]).save(base + ".png", "PNG") && ok;
        if (!pictures[i].keyed) continue;
        // The same tints MakePictures uses for the mattes of visions 8, 9 and 10, which are
        // pictures 12 to 14.
        std::uint32_t mask = i == 12 || i == 13 ? 0xFF0000 : i == 14 ? 0xFF00FF : 0xFFFFFF;
        QImage scene(300, 300, QImage::Format_RGB32);
        const Picture& night = pictures[3];
        const Picture& pic = pictures[i];
        // The figure rests at (15, 32); visions start at the top left corner, where their mattes
        // were cropped.
        const int ox = i == 2 ? 15 : 0, oy = i == 2 ? 32 : 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                // The row stride is fixed at 300, so the night must fill the whole frame.
                std::uint32_t c = Expand565(night.texels[size_t(y) * 300 + x]) & (i == 2 ? 0xFFFFFF : mask);
                int px = x - ox, py = y - oy;
                if (px >= 0 && py >= 0 && px < pic.width && py < pic.height) {
                    std::uint16_t t = pic.texels[size_t(py) * pic.width + px];
                    // A key texel leaves the tinted night showing.
                    if (t != kKey565) c = Expand565(t);
                }
                scene.setPixel(x, y, 0xFF000000 | c);
            }
        ok = scene.save(base + "-scene.png", "PNG") && ok;
    }
    // The title's last picture: the night, four additive glow copies of the figure at half
    // strength at their starting offsets, and the figure itself.
    QImage title(300, 300, QImage::Format_RGB32);
    const Picture& night = pictures[3];
    const Picture& figure = pictures[2];
    // Channels are kept as ints so that a glow can be added and capped before packing.
    std::vector<std::array<int, 3>> sum(300 * 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint32_t c = Expand565(night.texels[size_t(y) * 300 + x]);
            sum[size_t(y) * 300 + x] = {int(c >> 16), int((c >> 8) & 255), int(c & 255)};
        }
    auto stamp = [&](int ox, int oy, bool glow) {
        for (int py = 0; py < figure.height; ++py)
            for (int px = 0; px < figure.width; ++px) {
                int x = ox + px, y = oy + py;
                std::uint16_t t = figure.texels[size_t(py) * figure.width + px];
                if (x < 0 || y < 0 || x >= 300 || y >= 300 || t == kKey565) continue;
                std::uint32_t c = Expand565(t);
                int rgb[3] = {int(c >> 16), int((c >> 8) & 255), int(c & 255)};
                std::array<int, 3>& to = sum[size_t(y) * 300 + x];
                // Glow adds 127/255 of the colour: 200 + 180 * 127 / 255 = 289, capped at 255.
                // Without glow the colour replaces what is there.
                for (int k = 0; k < 3; ++k) to[k] = glow ? std::min(255, to[k] + rgb[k] * 127 / 255) : rgb[k];
            }
    };
    // The copies start at (15, 32), (17, 34), (19, 36) and (21, 38).
    for (int i = 0; i < 4; ++i) stamp(15 + 2 * i, 32 + 2 * i, true);
    // Stamped last, because it overwrites the glow beneath it.
    stamp(15, 32, false);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const std::array<int, 3>& c = sum[size_t(y) * 300 + x];
            title.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    ok = title.save(dir + "/title.png", "PNG") && ok;
    if (!ok) std::fprintf(stderr, "sorvane-content: cannot write previews into %s\n", folder);
    return ok;
}

}  // namespace content
