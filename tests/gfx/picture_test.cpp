// The archive reader: entries found by walking, expansion through the 1024-byte buffers,
// the colour-table rule, and no picture for anything that doesn't fit its block.
#include "gfx/picture.h"

#include <gtest/gtest.h>

#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/gfx/picture_images.h"

using namespace pictures_test;

namespace {

// Colour of pixel (x, y), y from the top, as 0x00RRGGBB.
std::uint32_t PixelOf(HBITMAP bitmap, int x, int y) {
    win32::DibView v;
    EXPECT_TRUE(win32::ViewOfBitmap(bitmap, v));
    const std::uint8_t* row = v.pixels.pixels + std::ptrdiff_t(y) * v.pixels.pitch;
    // The raw value may be a palette index, so it is decoded with the palette; the mask drops the
    // top byte to compare as 0x00RRGGBB.
    return win32::DecodeRaw(v.pixels.format, win32::ReadRaw(row, v.pixels.format, x), v.palette, v.paletteSize) &
           0x00FFFFFF;
}

BITMAP Describe(HBITMAP bitmap) {
    BITMAP b{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP), &b), int(sizeof(BITMAP)));
    return b;
}

// Neighbouring pixels differ, so a shifted or flipped row shows up, and the salt sets pictures
// apart. With salt 0, pixel (1, 0) is 0x030507 and (0, 1) is 0x110D0B.
BmpLayout Colour24(int w, int h, std::uint32_t salt) {
    BmpLayout s;
    s.width = w;
    s.height = h;
    s.bits = 24;
    s.pixel = [salt](int x, int y) { return (std::uint32_t(x * 0x030507 + y * 0x110D0B) ^ salt) & 0xFFFFFF; };
    return s;
}

// Every pixel of the bitmap matches the layout's colours (palette applied).
void ExpectPicture(HBITMAP bitmap, const BmpLayout& s) {
    // A fatal assert leaves only this helper; the calling test goes on.
    ASSERT_NE(bitmap, nullptr);
    BITMAP b = Describe(bitmap);
    ASSERT_EQ(b.bmWidth, s.width);
    ASSERT_EQ(std::abs(b.bmHeight), s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            std::uint32_t raw = s.pixel(x, y);
            std::uint32_t want = s.bits == 24 ? raw : s.colour(int(raw)) & 0xFFFFFF;
            ASSERT_EQ(PixelOf(bitmap, x, y), want) << "pixel " << x << "," << y;
        }
}

// Owns a loaded bitmap and deletes it at scope end, also when a fatal assert returns early. Null,
// the result of a failed load, is allowed.
struct Loaded {
    HBITMAP bitmap;
    explicit Loaded(HBITMAP b) : bitmap(b) {}
    ~Loaded() {
        if (bitmap) DeleteObject(bitmap);
    }
};

}  // namespace

TEST(LoadPicture, FindsEachEntryOfAnArchive) {
    // The widths give row padding of 1, 3 and 3 bytes, and the different sizes tell which entry
    // came back.
    BmpLayout a = Colour24(5, 3, 0x000000), b = Colour24(7, 2, 0x123456), c = Colour24(3, 9, 0xABCDEF);
    ScratchFile archive(PackTpx({MakeBmp(a), MakeBmp(b), MakeBmp(c)}));
    Loaded first(LoadPicture(archive.Path(), 0));
    ExpectPicture(first.bitmap, a);
    Loaded third(LoadPicture(archive.Path(), 2));
    ExpectPicture(third.bitmap, c);
}

TEST(LoadPicture, EntryZeroNeedsNothingAfterIt) {
    // The second header claims a stream far past the end: only walking would notice.
    BmpLayout a = Colour24(4, 4, 0x0F0F0F);
    Bytes bytes = PackTpx({MakeBmp(a)});
    Bytes tail = RawEntry(0x7FFFFFF0u, 100, {});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    ScratchFile archive(bytes);
    Loaded first(LoadPicture(archive.Path(), 0));
    ExpectPicture(first.bitmap, a);
    // Asking for entry 1 of the same archive does need that stream, which has no bytes, so no
    // picture may come back.
    Loaded second(LoadPicture(archive.Path(), 1));
    EXPECT_EQ(second.bitmap, nullptr);
}

TEST(LoadPicture, ExpansionOfAnExactMultipleOf1024Bytes) {
    // 100 rows of 12 bytes end exactly at byte 2048; the top row comes last.
    BmpLayout s = Colour24(4, 100, 0x5A5A5A);
    Bytes image = MakeBmp(s);
    // A 4-pixel row is 12 bytes with no padding, so the pixels must start at 848, leaving 794 zero
    // bytes after the 54 header bytes.
    std::uint32_t offBits = 2048 - 1200;
    Bytes padded(image.begin(), image.begin() + 54);
    padded.resize(offBits, 0);
    padded.insert(padded.end(), image.begin() + 54, image.end());
    // 848 is 0x350, stored as 50 03; the field's two upper bytes are already zero.
    padded[10] = std::uint8_t(offBits), padded[11] = std::uint8_t(offBits >> 8);
    ASSERT_EQ(padded.size(), 2048u);
    ScratchFile archive(PackTpx({padded}));
    Loaded picture(LoadPicture(archive.Path(), 0));
    ExpectPicture(picture.bitmap, s);
}

TEST(LoadPicture, EightBitImagesTakeAll256ColoursWhateverClrUsedSays) {
    BmpLayout s;
    s.width = 16;
    s.height = 16;
    s.bits = 8;
    // The header claims 2 colours although all 256 are written; a loader that went by the claim
    // would lose the rest.
    s.clrUsed = 2;
    // Each index from 0 to 255 appears exactly once, so the whole palette is tested.
    s.pixel = [](int x, int y) { return std::uint32_t(y * 16 + x); };
    s.colour = [](int i) { return std::uint32_t(0x00FF0000 - i * 0x010203) & 0xFFFFFF; };
    ScratchFile archive(PackTpx({MakeBmp(s)}));
    Loaded picture(LoadPicture(archive.Path(), 0));
    ExpectPicture(picture.bitmap, s);
    win32::DibView v;
    ASSERT_TRUE(win32::ViewOfBitmap(picture.bitmap, v));
    EXPECT_EQ(v.paletteSize, 256);
}

TEST(LoadPicture, OneAndFourBitImagesUseTheirTables) {
    for (int bits : {1, 4}) {
        BmpLayout s;
        // An odd width ends inside a byte and needs padding: 19 pixels take 3 bytes at 1 bit and
        // 10 at 4 bits, stored as 4 and 12.
        s.width = 19;
        s.height = 3;
        s.bits = bits;
        s.pixel = [bits](int x, int y) { return std::uint32_t(x + y) % (1u << bits); };
        s.colour = [](int i) { return std::uint32_t(0x102030 * (i + 1)) & 0xFFFFFF; };
        ScratchFile archive(PackTpx({MakeBmp(s)}));
        Loaded picture(LoadPicture(archive.Path(), 0));
        ExpectPicture(picture.bitmap, s);
    }
}

TEST(LoadPicture, StoredImageSizeIsIgnored) {
    for (std::uint32_t sizeImage : {0u, 1u, 0xFFFFFFFFu}) {
        BmpLayout s = Colour24(6, 5, sizeImage);
        s.sizeImage = sizeImage;
        ScratchFile archive(PackTpx({MakeBmp(s)}));
        Loaded picture(LoadPicture(archive.Path(), 0));
        ExpectPicture(picture.bitmap, s);
    }
}

TEST(LoadPicture, PlainBmpFileWhateverTheEntry) {
    BmpLayout s = Colour24(9, 4, 0x777777);
    ScratchFile file(MakeBmp(s));
    // A plain BMP has no entries, so the number must not matter.
    Loaded picture(LoadPicture(file.Path(), 12345));
    ExpectPicture(picture.bitmap, s);
}

TEST(LoadPicture, ExpansionLongerThanTheBlockStopsAtItsEnd) {
    BmpLayout s = Colour24(8, 8, 0x246801);
    Bytes image = MakeBmp(s);
    Bytes longer = image;
    // The stream expands to 5246 bytes, of which the first 246 are the image.
    longer.resize(image.size() + 5000, 0xEE);
    Bytes archive = PackTpx({longer});
    // Claim only the image's own size: the extra bytes never reach past the block.
    std::uint32_t size = std::uint32_t(image.size());
    // Bytes 4 to 7 hold the unpacked size, low byte first: 246 becomes F6 00 00 00.
    for (int i = 0; i < 4; ++i) archive[4 + i] = std::uint8_t(size >> (8 * i));
    ScratchFile file(archive);
    Loaded picture(LoadPicture(file.Path(), 0));
    ExpectPicture(picture.bitmap, s);
}

TEST(LoadPicture, NoPictureForWhatCannotBeRead) {
    Bytes image = MakeBmp(Colour24(20, 20, 0x010203));
    Bytes good = PackTpx({image});
    Bytes damaged = good;
    // Starts after the 8-byte entry header and the 2-byte zlib header, so the failure comes from
    // the compressed data itself.
    for (std::size_t i = 12; i < 40; ++i) damaged[i] ^= 0xA5;
    Bytes truncated(good.begin(), good.begin() + long(good.size() / 2));
    Bytes shortHeader(good.begin(), good.begin() + 6);
    Bytes badHeader = good;
    badHeader[8] ^= 0xFF;  // the zlib header itself
    struct Case {
        const char* what;
        Bytes file;
        DWORD entry;
    } cases[] = {
        {"damaged stream", damaged, 0},
        {"file ends inside the stream", truncated, 0},
        {"file ends inside the header", shortHeader, 0},
        {"not a zlib stream", badHeader, 0},
        {"entry at the end", good, 1},
        {"entry far past the end", good, 0xFFFFFFFFu},
        {"empty file", {}, 0},
    };
    // Entry 1 of a one-entry archive would start exactly at the end of the file; for 0xFFFFFFFF
    // the walk has to give up there and not count on.
    for (const Case& c : cases) {
        ScratchFile file(c.file);
        Loaded picture(LoadPicture(file.Path(), c.entry));
        EXPECT_EQ(picture.bitmap, nullptr) << c.what;
    }
    Loaded missing(LoadPicture("/nonexistent/folder/grp.tpx", 0));
    EXPECT_EQ(missing.bitmap, nullptr);
}

TEST(LoadPicture, NoPictureForHeadersThatDontFitTheBlock) {
    // Each use changes a fresh copy of a good 10x10 image, so one field alone makes the
    // difference.
    auto with = [](std::function<void(Bytes&)> change) {
        Bytes image = MakeBmp(Colour24(10, 10, 0x333333));
        change(image);
        return image;
    };
    // Writes a header field low byte first; the offsets used below are 10 for the pixel offset, 18
    // width, 22 height and 30 compression.
    auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    };
    BmpLayout eight;
    eight.bits = 8;
    eight.width = 4;
    eight.height = 4;
    Bytes cutTable = MakeBmp(eight);
    // Leaves 100 of the table's 1024 bytes, 25 of 256 entries, and no pixels.
    cutTable.resize(54 + 100);
    // In the case of one row too many, 11 rows of 32 bytes need 352 after the 54 header bytes, but
    // the block holds 374 in all.
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"pixel offset past the block", with([&](Bytes& b) { set32(b, 10, 0x10000000); })},
        {"rows past the block", with([&](Bytes& b) { set32(b, 22, 11); })},
        {"absurd width", with([&](Bytes& b) { set32(b, 18, 0x7FFFFFFF); })},
        {"absurd height", with([&](Bytes& b) { set32(b, 22, 0x7FFFFFFF); })},
        {"zero width", with([&](Bytes& b) { set32(b, 18, 0); })},
        {"top-down rows", with([&](Bytes& b) { set32(b, 22, std::uint32_t(-10)); })},
        {"16 bits", with([&](Bytes& b) { b[28] = 16; })},
        {"32 bits", with([&](Bytes& b) { b[28] = 32; })},
        {"2 bits", with([&](Bytes& b) { b[28] = 2; })},
        {"compressed", with([&](Bytes& b) { set32(b, 30, 1); })},
        {"colour table past the block", cutTable},
        {"shorter than its headers", Bytes(40, 0)},
    };
    for (const Case& c : cases) {
        // The image is packed after the change, so the stream expands normally and only the
        // image's own headers can lead to a refusal.
        ScratchFile file(PackTpx({c.image}));
        Loaded picture(LoadPicture(file.Path(), 0));
        EXPECT_EQ(picture.bitmap, nullptr) << c.what;
    }
}

TEST(LoadPicture, NoPictureWhenTheBlockIsTooLargeToAllocate) {
    Bytes archive = PackTpx({MakeBmp(Colour24(2, 2, 0))});
    // Sets the unpacked size to 4294967295 bytes while the stream holds a 2x2 picture.
    for (int i = 0; i < 4; ++i) archive[4 + i] = 0xFF;
    ScratchFile file(archive);
    Loaded picture(LoadPicture(file.Path(), 0));
    EXPECT_EQ(picture.bitmap, nullptr);
}
