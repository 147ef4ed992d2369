// GDI pictures: DIB sections, SetDIBits with colour tables, memory contexts, BitBlt
// conversions and clipping, and BMP files through LoadImageA.
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ddraw/factories.h"
#include "platform/pixels/bitmap_pixels.h"
#include "tests/gfx/picture_images.h"

using namespace pictures_test;

namespace {

// A BITMAPINFO with room for a full colour table.
struct Info {
    // The header has to stay the first member with the colours right behind it, because Get hands
    // out this object's own address as a BITMAPINFO.
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
    // The fields not set here stay zero. With BI_RGB, a zero biClrUsed stands for the full table
    // of the bit depth, for example 16 colours at 4 bits.
    Info(int w, int h, int bits) {
        header.biSize = 40;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = WORD(bits);
        header.biCompression = BI_RGB;
    }
    // The pointer is into this object, so the Info has to outlive the call that it is passed to.
    const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// Reads one pixel through the bitmap's own view: row y starts y * pitch bytes in, and indexed
// formats are looked up in the palette. The top byte is masked off, so callers compare the colour
// alone. Row 0 is the first row of the view, which is the top of the picture for a bottom-up
// bitmap.
std::uint32_t PixelOf(HBITMAP b, int x, int y) {
    win32::DibView v;
    EXPECT_TRUE(win32::ViewOfBitmap(b, v));
    return win32::DecodeRaw(v.pixels.format, win32::ReadRaw(v.pixels.pixels + y * v.pixels.pitch, v.pixels.format, x),
                            v.palette, v.paletteSize) &
           0xFFFFFF;
}

}  // namespace

TEST(Gdi, DibSectionDescribesItself) {
    Info info(5, 3, 8);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(bits, nullptr);
    BITMAP d{};
    EXPECT_EQ(GetObjectA(b, sizeof(BITMAP), &d), int(sizeof(BITMAP)));
    EXPECT_EQ(d.bmWidth, 5);
    EXPECT_EQ(d.bmHeight, 3);
    // Five one-byte pixels are padded to the next multiple of four, so a row takes 8 bytes.
    EXPECT_EQ(d.bmWidthBytes, 8);
    EXPECT_EQ(d.bmBitsPixel, 8);
    EXPECT_EQ(d.bmPlanes, 1);
    EXPECT_EQ(d.bmBits, bits);
    // A buffer one byte too short for a BITMAP gets 0 back, not a partial description.
    EXPECT_EQ(GetObjectA(b, sizeof(BITMAP) - 1, &d), 0);
    EXPECT_TRUE(DeleteObject(b));
    for (int bad : {0, 2, 7}) {
        Info wrong(5, 3, bad);
        EXPECT_EQ(CreateDIBSection(nullptr, wrong.Get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << bad;
    }
    // 100000 rows of 300000 bytes are 30,000,000,000 bytes, which doesn't fit in 32 bits. The size
    // has to be refused, not wrapped round to a small allocation.
    Info huge(100000, 100000, 24);
    EXPECT_EQ(CreateDIBSection(nullptr, huge.Get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(Gdi, SetDIBitsCopiesBottomUpRowsThroughTheirColourTables) {
    for (int bits : {1, 4, 8, 24}) {
        BmpLayout s;
        s.width = 11;
        s.height = 4;
        s.bits = bits;
        s.pixel = [bits](int x, int y) {
            // Indexed pictures wrap to the colours that the depth has: at 4 bits, pixel (10, 3) is
            // 19 % 16 = 3. The factor 3 makes neighbouring rows differ, so a row copied to the
            // wrong place is noticed.
            return bits == 24 ? std::uint32_t(x * 0x102030 + y * 0x0F0E0D) & 0xFFFFFF : std::uint32_t(x + 3 * y) % (1u << bits);
        };
        // Entry 0 is 0x8040C0 and entry 1 is 0x8A4BCC. The three bytes of a colour differ from
        // each other, so swapped red and blue would fail the comparison.
        s.colour = [](int i) { return std::uint32_t(0x8040C0 ^ (i * 0x0A0B0C)) & 0xFFFFFF; };
        Bytes file = MakeBmp(s);
        // A BMP file begins with a 14-byte file header, and the BITMAPINFO with its colour table
        // follows directly.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + 14);
        // The offset of the pixels is stored low byte first from byte 10. Two of its bytes are
        // enough for pictures this small.
        std::uint32_t offBits = file[10] | (file[11] << 8);
        // Into a section of the same kind, and converted into a 24-bit one.
        Info rgb(11, 4, 24);
        for (const BITMAPINFO* into : {info, rgb.Get()}) {
            HBITMAP b = CreateDIBSection(nullptr, into, DIB_RGB_COLORS, nullptr, nullptr, 0);
            ASSERT_NE(b, nullptr);
            // The return value is the number of rows copied. The info passed here describes the
            // source bits; the bitmap keeps the format that it was created with.
            EXPECT_EQ(SetDIBits(nullptr, b, 0, 4, file.data() + offBits, info, DIB_RGB_COLORS), 4);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 11; ++x) {
                    // At 24 bits the pixel is the colour itself; at the other depths it is an
                    // index that has to go through the table first.
                    std::uint32_t want = bits == 24 ? s.pixel(x, y) : s.colour(int(s.pixel(x, y)));
                    ASSERT_EQ(PixelOf(b, x, y), want) << bits << " bits, pixel " << x << "," << y;
                }
            DeleteObject(b);
        }
    }
}

TEST(Gdi, BitBltConvertsToTheDestinationAndClips) {
    // 24-bit pictures and indexed ones through their colour tables, as the game's are.
    for (int bits : {24, 8, 4, 1}) {
        BmpLayout s;
        s.width = 6;
        s.height = 4;
        s.bits = bits;
        s.pixel = [bits](int x, int y) {
            return bits == 24 ? std::uint32_t(0xFF00FF - x * 0x0F0000 + y * 0x000F07) : std::uint32_t(x + 3 * y) % (1u << bits);
        };
        s.colour = [](int i) { return std::uint32_t(0x8040C0 ^ (i * 0x0A0B0C)) & 0xFFFFFF; };
        auto colourAt = [&](int x, int y) { return bits == 24 ? s.pixel(x, y) : s.colour(int(s.pixel(x, y))); };
        ScratchFile file(MakeBmp(s));
        HBITMAP b = static_cast<HBITMAP>(
            LoadImageA(nullptr, file.Path(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(b, nullptr);
        HDC memory = CreateCompatibleDC(nullptr);
        // The bitmap that was selected before is kept, because it has to be put back before b can
        // be deleted.
        HGDIOBJ previous = SelectObject(memory, b);
        EXPECT_NE(previous, nullptr);  // the context's own 1 by 1 bitmap
        EXPECT_FALSE(DeleteObject(b));  // still selected
        for (win32::PixelFormat format : {win32::PixelFormat::R5G6B5, win32::PixelFormat::A8R8G8B8}) {
            IDirectDrawSurface7* surface = ddraw::CreateSurface(4, 8, format);
            HDC dc = nullptr;
            ASSERT_EQ(surface->GetDC(&dc), DD_OK);
            // Placed at (1, 2): only a 3 by 4 part fits.
            EXPECT_TRUE(BitBlt(dc, 1, 2, 6, 4, memory, 0, 0, SRCCOPY));
            // The context is given back before the surface's pixels are read directly.
            surface->ReleaseDC(dc);
            win32::PixelView v = ddraw::ViewOf(surface);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 4; ++x) {
                    std::uint32_t raw = win32::ReadRaw(v.pixels + y * v.pitch, format, x);
                    bool inside = x >= 1 && y >= 2 && y < 6;
                    // Source (0, 0) lands on (1, 2), so the source pixel is found by taking that
                    // offset away again. Columns 1 to 3 and rows 2 to 5 are covered; all the rest
                    // must still be 0. The full alpha in the expected value means that a blit into
                    // A8R8G8B8 writes 0xFF in the top byte.
                    std::uint32_t want = inside ? win32::EncodeArgb(format, 0xFF000000u | colourAt(x - 1, y - 2)) : 0u;
                    ASSERT_EQ(raw, want) << bits << " bits, " << x << "," << y;
                }
            surface->Release();
        }
        EXPECT_FALSE(BitBlt(memory, 0, 0, 1, 1, memory, 0, 0, 0x00EE0086));  // only SRCCOPY
        // The order matters: selecting the old bitmap frees b for deletion, and DeleteDC is tried
        // a second time at the end to show that a dead context is refused.
        EXPECT_EQ(SelectObject(memory, previous), b);
        EXPECT_TRUE(DeleteDC(memory));
        EXPECT_TRUE(DeleteObject(b));
        EXPECT_FALSE(DeleteDC(memory));
    }
}

TEST(Gdi, LoadImageReadsOnlyWellFormedBmpFiles) {
    BmpLayout s;
    s.width = 3;
    s.height = 2;
    s.bits = 8;
    s.pixel = [](int x, int y) { return std::uint32_t(x + 3 * y); };
    Bytes good = MakeBmp(s);
    {
        ScratchFile file(good);
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(nullptr, file.Path(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(b, nullptr);
        // Pixel (2, 1) holds index 2 + 3 * 1 = 5.
        EXPECT_EQ(PixelOf(b, 2, 1), s.colour(5));
        DeleteObject(b);
    }
    Bytes topDown = good;
    // Bytes 22 to 25 are the header's height, low byte first. The stored rows stay as they were, 3
    // 4 5 and then 0 1 2, so once the first one counts as the top, pixel (2, 1) is index 2 instead
    // of 5.
    topDown[22] = 0xFE, topDown[23] = topDown[24] = topDown[25] = 0xFF;  // height -2
    {
        ScratchFile file(topDown);
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(nullptr, file.Path(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(b, nullptr);
        BITMAP d{};
        GetObjectA(b, sizeof(d), &d);
        EXPECT_EQ(d.bmHeight, -2);
        EXPECT_EQ(PixelOf(b, 2, 1), s.colour(2));  // rows stored top first
        DeleteObject(b);
    }
    Bytes notBmp = good;
    notBmp[0] = 'X';
    // One byte short of the last row.
    Bytes cut(good.begin(), good.end() - 1);
    // The 54 bytes of headers are whole, but only 100 bytes of the colour table follow, which is
    // 25 entries.
    Bytes shortTable(good.begin(), good.begin() + 54 + 100);
    Bytes offBitsPastEnd = good;
    // Byte 12 is the third byte of the pixel offset, so the offset becomes at least 0x7F0000, far
    // beyond the end of this small file.
    offBitsPastEnd[12] = 0x7F;
    for (const Bytes& bad : {notBmp, cut, shortTable, offBitsPastEnd, Bytes{}}) {
        ScratchFile file(bad);
        EXPECT_EQ(LoadImageA(nullptr, file.Path(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr);
    }
    EXPECT_EQ(LoadImageA(nullptr, "/nonexistent.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr);
}
