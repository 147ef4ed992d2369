// GDI text on a device context: placement, advance, modes, formats, bad bytes, clipping.
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/gdi/font.h"
#include "platform/win32/gdi/glyph.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"

namespace {

// Eleven Shift-JIS characters of two bytes each, 22 bytes in all. The tests cut it only at even
// offsets, so a character is never split.
const char kClickStart[] = "\x82\x62\x82\x6b\x82\x68\x82\x62\x82\x6a\x81\x40\x82\x72\x82\x73\x82\x60\x82\x71\x82\x73";
// The same two bytes that kClickStart begins with, so that the two can be compared.
const char kC[] = "\x82\x62";
const char kDot[] = "\x81\x45";  // katakana middle dot

// A 32-bit canvas, black, with a few guard pixels past each row's end.
struct Canvas {
    // The guards lie between the rows: the pitch counts them but the target's width doesn't. A
    // write past a row's right edge therefore lands in them and not in the next row.
    static constexpr int kGuard = 4;
    int width, height;
    // The context below points straight into this storage. Tests may change the values, but
    // resizing the vector would leave the context drawing into freed memory.
    std::vector<std::uint32_t> pixels;
    HDC__ dc;
    // Each element is 32 bits wide and the pitch is worked out from that, so the format has to be
    // a 32-bit one.
    explicit Canvas(int w = 300, int h = 300, win32::PixelFormat format = win32::PixelFormat::X8R8G8B8)
        : width(w), height(h), pixels(std::size_t(w + kGuard) * h, 0) {
        dc.target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        dc.target.width = w;
        dc.target.height = h;
        dc.target.pitch = (w + kGuard) * 4;
        dc.target.format = format;
        // A new context starts out OPAQUE, which would fill the cells and hide the shape of the
        // glyphs from Ink.
        SetBkMode(&dc, TRANSPARENT);
    }
    // The index isn't checked: an x from width to width + 3 reads a guard pixel.
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * (width + kGuard) + x] & 0xFFFFFF; }
    struct Box {
        // The limits start out reversed, so the first inked pixel sets all four. With no ink x1
        // stays -1, which is what empty looks for.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
        bool empty() const { return x1 < 0; }
    };
    // Gives the smallest box round the pixels that aren't black, in columns fromX up to but not
    // including toX; a negative toX stands for the full width. It only makes sense on a black
    // background, and the guards are not looked at.
    Box Ink(int fromX = 0, int toX = -1) const {
        Box b;
        if (toX < 0) toX = width;
        for (int y = 0; y < height; ++y)
            for (int x = fromX; x < toX; ++x)
                if (At(x, y)) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    // The length counts bytes, not characters. Text is held back in a batch, so without the flush
    // the pixels could be read before anything has been painted. A failed assertion here leaves
    // only Draw, and the calling test goes on.
    void Draw(int x, int y, const char* text, int length, COLORREF color = RGB(255, 255, 255)) {
        SetTextColor(&dc, color);
        ASSERT_TRUE(TextOutA(&dc, x, y, text, length));
        win32::FlushText(&dc);
    }
};

// Font smoothing switched the way the program switches it, and back off afterwards.
struct Smoothing {
    // The setting isn't tied to one context, so it would carry over into later tests. Switching it
    // off in the destructor also covers a test that returns early on a failed assertion.
    Smoothing() { SystemParametersInfoA(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0); }
    ~Smoothing() { SystemParametersInfoA(SPI_SETFONTSMOOTHING, FALSE, nullptr, 0); }
};

// The sizes and positions expected in the other tests rest on this face being installed.
TEST(TextOut, DefaultFaceIsIpaGothic) { EXPECT_EQ(win32::DefaultFontFace().family, "IPAGothic"); }

TEST(GlyphFace, CellIsTheWindowsAscentAndDescentAtSixteenPixels) {
    const auto& found = win32::DefaultFontFace();
    auto face = glyph::Face::Open(found.file, found.index, 16);
    ASSERT_NE(face, nullptr);
    // 1802 * 16 / 2048 is 14.08 and 401 * 16 / 2048 is 3.13. The rounded values add up to the cell
    // height of 17 that the placement tests use.
    EXPECT_EQ(face->Ascent(), 14);  // 1802 / 2048 em
    EXPECT_EQ(face->Descent(), 3);  // 401 / 2048 em
    EXPECT_EQ(face->Glyph(U'\uFF23', false).advance, 16);
    EXPECT_EQ(face->Glyph(U'A', false).advance, 8);
    // This is the mark drawn in place of bytes that can't be decoded, so the face needs a glyph
    // for it.
    EXPECT_TRUE(face->Has(U'\u30FB'));
    EXPECT_EQ(glyph::Face::Open("/nonexistent.ttf", 0, 16), nullptr);
}

TEST(TextOut, PlacesTheCellByItsTopLeftCorner) {
    Canvas c;
    c.Draw(60, 170, kC, 2);
    const auto ink = c.Ink();
    ASSERT_FALSE(ink.empty());
    // Within the side bearing and the space above the capital, inside the 16 by 17 cell.
    EXPECT_GE(ink.x0, 60);
    // The upper limits leave three pixels for the empty space inside the cell. A glyph placed by
    // its baseline instead of its top would end up above row 170 and fail.
    EXPECT_LE(ink.x0, 63);
    EXPECT_GE(ink.y0, 170);
    EXPECT_LE(ink.y0, 173);
    EXPECT_LT(ink.x1, 60 + 16);
    EXPECT_LT(ink.y1, 170 + 17);
}

TEST(TextOut, TwoBytesDrawOneFullWidthCharacter) {
    Canvas whole, one;
    whole.Draw(60, 170, kClickStart, 2);
    one.Draw(60, 170, kC, 2);
    EXPECT_EQ(whole.pixels, one.pixels);
    // The cell starts at 60 and is 16 wide, so nothing may be inked from column 76 on.
    EXPECT_TRUE(whole.Ink(76).empty());
}

TEST(TextOut, ClickStartDrawsElevenGlyphsSixteenPixelsApart) {
    Canvas line, apart;
    line.Draw(8, 100, kClickStart, 22);
    // Each character gets its own call at the place where the advance should have carried it.
    // Comparing whole canvases then checks shape and spacing together.
    for (int i = 0; i < 11; ++i) apart.Draw(8 + 16 * i, 100, kClickStart + 2 * i, 2);
    EXPECT_EQ(line.pixels, apart.pixels);
    int inked = 0;
    for (int i = 0; i < 11; ++i) inked += !line.Ink(8 + 16 * i, 8 + 16 * (i + 1)).empty();
    EXPECT_EQ(inked, 10);  // the ideographic space has no ink
    EXPECT_TRUE(line.Ink(8 + 16 * 11).empty());
}

TEST(TextOut, LongestLineFitsFromEight) {
    // Eighteen characters of 16 pixels starting at 8 end at 296, inside the 300-pixel canvas.
    std::string line;
    for (int i = 0; i < 18; ++i) line += kC;
    Canvas c;
    c.Draw(8, 0, line.data(), int(line.size()));
    EXPECT_LT(c.Ink().x1, 8 + 18 * 16);
    EXPECT_LE(8 + 18 * 16, 300);
}

TEST(TextOut, AntiAliasedOnlyAfterFontSmoothingIsOn) {
    // White text on black gives only those two values unless edges are blended, so anything in
    // between counts as smoothing.
    auto greys = [](const Canvas& c) {
        int n = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) n += c.At(x, y) != 0 && c.At(x, y) != 0xFFFFFF;
        return n;
    };
    Canvas mono, smooth;
    mono.Draw(10, 10, kClickStart, 22);
    EXPECT_EQ(greys(mono), 0);
    {
        // Draw flushes before this object goes out of scope, so the glyphs are painted while
        // smoothing is still on.
        Smoothing on;
        smooth.Draw(10, 10, kClickStart, 22);
    }
    EXPECT_GT(greys(smooth), 20);
}

TEST(TextOut, TransparentDrawsOnlyTheGlyphOpaqueFillsTheCell) {
    Canvas transparent, opaque;
    // A background that is neither black nor the text colour shows whether the cell's corners were
    // touched.
    std::fill(transparent.pixels.begin(), transparent.pixels.end(), 0x123456);
    transparent.Draw(20, 20, kC, 2, RGB(255, 0, 0));
    // (20, 20) and (35, 36) are opposite corners of the 16 by 17 cell, where this glyph has no
    // ink.
    EXPECT_EQ(transparent.At(20, 20), 0x123456u);
    EXPECT_EQ(transparent.At(35, 36), 0x123456u);

    SetBkMode(&opaque.dc, OPAQUE);
    opaque.Draw(20, 20, kC, 2, RGB(255, 0, 0));
    // The white fill counts as ink on the black canvas, so the box is the whole cell: 20 + 15 = 35
    // across and 20 + 16 = 36 down.
    const auto ink = opaque.Ink();
    EXPECT_EQ(ink.x0, 20);
    EXPECT_EQ(ink.y0, 20);
    EXPECT_EQ(ink.x1, 35);
    EXPECT_EQ(ink.y1, 36);
    EXPECT_EQ(opaque.At(20, 20), 0xFFFFFFu);  // the background colour
}

TEST(TextOut, ColourIsTheTextColourInEitherFormat) {
    Canvas c;
    c.Draw(0, 0, kC, 2, RGB(0, 255, 255));  // cyan, 0x00BBGGRR
    const auto ink = c.Ink();
    // The glyph's edge may not reach its leftmost column in this row, so three neighbours are
    // combined and one inked pixel is enough. The COLORREF 0xFFFF00 has to arrive as 0x00FFFF,
    // because its red and blue bytes sit the other way round from the pixel's.
    EXPECT_EQ(c.At(ink.x0, ink.y0 + 4) | c.At(ink.x0 + 1, ink.y0 + 4) | c.At(ink.x0 + 2, ink.y0 + 4), 0x00FFFFu);

    std::vector<std::uint16_t> p(32 * 32, 0);
    HDC__ dc;
    dc.target = {reinterpret_cast<std::uint8_t*>(p.data()), 32, 32, 64, win32::PixelFormat::R5G6B5};
    SetBkMode(&dc, TRANSPARENT);
    SetTextColor(&dc, RGB(255, 0, 0));
    TextOutA(&dc, 4, 4, kC, 2);
    int red = 0, other = 0;
    // 0xF800 is full red in 5-6-5. Smoothing is off, so no partly red value may appear.
    for (auto v : p) red += v == 0xF800, other += v != 0 && v != 0xF800;
    EXPECT_GT(red, 10);
    EXPECT_EQ(other, 0);
}

TEST(TextOut, BadBytesDrawTheReplacementMark) {
    Canvas dot;
    dot.Draw(0, 0, kDot, 2);
    struct Case {
        const char* bytes;
        // The first three bytes are invalid by themselves; the last is a lead byte whose second
        // byte is cut off. Each gives exactly one mark.
        int length;
    } cases[] = {{"\x80", 1}, {"\xFF", 1}, {"\xA0", 1}, {"\x82", 1}};
    for (const auto& k : cases) {
        Canvas c;
        c.Draw(0, 0, k.bytes, k.length);
        EXPECT_EQ(c.pixels, dot.pixels) << int(std::uint8_t(k.bytes[0]));
    }
    // Text after a bad byte goes on after the mark.
    Canvas after, expected;
    // The bad byte uses up one byte only, so the next two still form a character. It starts at 16,
    // the advance of the mark.
    after.Draw(0, 0, "\x80\x82\x62", 3);
    expected.Draw(0, 0, kDot, 2);
    expected.Draw(16, 0, kC, 2);
    EXPECT_EQ(after.pixels, expected.pixels);
}

TEST(TextOut, EveryByteSequenceDrawsWithinTheTarget) {
    // Every single byte and every pair, each followed by a cut-off lead byte, drawn half
    // outside a small canvas: no write lands past a row's end.
    Canvas c(20, 20);
    // The guards are 0, so the text must not be black, or a stray write would go unnoticed.
    c.dc.textColor = RGB(255, 255, 255);
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            // Where second is 0 only the first byte is passed, which covers the single bytes.
            // Otherwise the text ends in a lead byte, so a decoder that reads on would go beyond
            // the length.
            const char bytes[3] = {char(first), char(second), '\x82'};
            // The starts are -8, 0 and 8. A 16-pixel glyph at 8 reaches 24 and crosses the right
            // edge at 20.
            TextOutA(&c.dc, (first % 3) * 8 - 8, (second % 3) * 8 - 8, bytes, second == 0 ? 1 : 3);
        }
    }
    win32::FlushText(&c.dc);
    for (int row = 0; row < 20; ++row)
        for (int g = 0; g < Canvas::kGuard; ++g) EXPECT_EQ(c.pixels[std::size_t(row) * 24 + 20 + g], 0u);
}

TEST(TextOut, ClippedToTheTarget) {
    // The starts cut the line at the top left, cut it at the bottom right, lie wholly to the left
    // (-300 + 176 = -124) and lie wholly below.
    for (auto [x, y] : {std::pair{-7, -9}, {24, 20}, {-300, 5}, {5, 1000}}) {
        Canvas c(32, 32);
        c.Draw(x, y, kClickStart, 22);
        for (int row = 0; row < 32; ++row)
            for (int g = 0; g < Canvas::kGuard; ++g) EXPECT_EQ(c.pixels[std::size_t(row) * 36 + 32 + g], 0u);
    }
    HDC__ empty;  // a context with no pixels draws nothing, and that is no error
    EXPECT_TRUE(TextOutA(&empty, 0, 0, kC, 2));
    // A negative length is an error even where there is nothing to draw on.
    EXPECT_FALSE(TextOutA(&empty, 0, 0, kC, -1));
}

TEST(GlyphPaint, CoverageBlendsLinearlyAndKeepsTheTopByte) {
    glyph::Bitmap b;
    b.width = 4, b.height = 1, b.top = 0;
    // The values stand for none, about a quarter, about a half and full coverage.
    b.coverage = {0, 64, 128, 255};
    b.runs = {{1, 0, 3}};
    std::uint32_t px[4] = {0xAA0000FFu, 0xAA0000FFu, 0xAA0000FFu, 0xAA0000FFu};  // blue
    glyph::Paint({reinterpret_cast<std::uint8_t*>(px), 4, 1, 16, win32::PixelFormat::X8R8G8B8}, 0, 0, b, 0xFF0000u);
    EXPECT_EQ(px[0], 0xAA0000FFu);
    // Coverage 64 of 255 gives 64 of the red and leaves 255 - 64 = 191 of the blue. A difference
    // of 1 is allowed for rounding.
    EXPECT_NEAR(int((px[1] >> 16) & 0xFF), 64, 1);
    EXPECT_NEAR(int(px[1] & 0xFF), 191, 1);
    EXPECT_NEAR(int((px[2] >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(int(px[2] & 0xFF), 127, 1);
    EXPECT_EQ(px[3], 0xAAFF0000u);
    for (auto p : px) EXPECT_EQ(p >> 24, 0xAAu);

    std::uint16_t p16[4] = {0x001F, 0x001F, 0x001F, 0x001F};
    glyph::Paint({reinterpret_cast<std::uint8_t*>(p16), 4, 1, 8, win32::PixelFormat::R5G6B5}, 0, 0, b, 0xFF0000u);
    EXPECT_EQ(p16[0], 0x001F);
    // The five-bit channels blend at their own scale: 31 * 128 / 255 is 15.56, rounded to 16, and
    // the blue that is left is 31 * 127 / 255 = 15.44, rounded to 15.
    EXPECT_EQ(p16[2] >> 11, 16);      // half red
    EXPECT_EQ(p16[2] & 0x1F, 15);     // half blue
    EXPECT_EQ(p16[3], 0xF800);
}

TEST(TextOut, SettersReturnThePreviousValue) {
    HDC__ dc;
    // The first call also pins the starting state of a context: OPAQUE here, and black text below.
    EXPECT_EQ(SetBkMode(&dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(&dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextColor(&dc, RGB(255, 0, 0)), 0u);
    EXPECT_EQ(SetTextColor(&dc, 0), RGB(255, 0, 0));
}

TEST(FontLookup, WindowsGothicNamesMapToIpaFaces) {
    // The name is passed as Shift-JIS bytes and has to be matched in that form. The file is
    // checked too, since a family without one couldn't be opened.
    EXPECT_EQ(win32::ResolveFontFamily("\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e").family,
              "IPAPGothic");
    EXPECT_NE(win32::ResolveFontFamily("\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e").file, "");
    EXPECT_EQ(win32::ResolveFontFamily("IPAGothic").family, "IPAGothic");
    EXPECT_EQ(win32::ResolveFontFamily("NoSuchFace").family, "IPAGothic");  // the Japanese fallback
}

}  // namespace
