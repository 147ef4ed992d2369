// Outlined text: four outline copies at left, up, right and down, then the text over them.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/screen.h"
#include "platform/win32/gdi/gdi.h"

namespace {

const char kC[] = "\x82\x62";  // a full-width capital C

struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(300 * 300, 0);
    HDC__ dc;
    Canvas() {
        dc.target = {reinterpret_cast<std::uint8_t*>(pixels.data()), 300, 300, 1200, win32::PixelFormat::X8R8G8B8};
        SetBkMode(&dc, TRANSPARENT);
    }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * 300 + x] & 0xFFFFFF; }
};

TEST(DrawOutlinedText, OutlineAtTheFourNeighboursTextOnTop) {
    Canvas glyph;  // the plain glyph, to know where its ink is
    SetTextColor(&glyph.dc, RGB(255, 255, 255));
    TextOutA(&glyph.dc, 60, 170, kC, 2);
    win32::FlushText(&glyph.dc);

    Canvas outlined;
    DrawOutlinedText(&outlined.dc, 60, 170, kC, 2, RGB(255, 255, 255), RGB(255, 0, 0));
    win32::FlushText(&outlined.dc);
    EXPECT_EQ(outlined.dc.textColor, RGB(255, 255, 255));
    EXPECT_EQ(outlined.dc.backgroundMode, TRANSPARENT);

    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < 300 && y < 300 && glyph.At(x, y) != 0; };
    int text = 0, outline = 0, diagonalOnly = 0;
    for (int y = 1; y < 299; ++y)
        for (int x = 1; x < 299; ++x) {
            const std::uint32_t p = outlined.At(x, y);
            if (ink(x, y)) {
                ++text;
                EXPECT_EQ(p, 0xFFFFFFu) << x << "," << y;  // the text colour wins over the outline
                continue;
            }
            const bool side = ink(x + 1, y) || ink(x, y + 1) || ink(x - 1, y) || ink(x, y - 1);
            const bool diagonal = ink(x + 1, y + 1) || ink(x - 1, y - 1) || ink(x + 1, y - 1) || ink(x - 1, y + 1);
            if (side) {
                ++outline;
                EXPECT_EQ(p, 0xFF0000u) << x << "," << y;
            } else {
                if (diagonal) ++diagonalOnly;
                EXPECT_EQ(p, 0u) << x << "," << y;
            }
        }
    EXPECT_GT(text, 20);
    EXPECT_GT(outline, text / 2);
    EXPECT_GT(diagonalOnly, 0);  // the glyph has corners whose diagonals stay empty
}

}  // namespace
