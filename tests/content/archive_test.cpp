// The generated picture archive, read back through the game's own LoadPicture.
#include "gfx/picture.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/content/content_files.h"

#include <gtest/gtest.h>

namespace {

// Checks the built picture archive in two passes. The first walks the raw bytes from one entry
// header to the next and counts the entries. The second loads each entry by number, compares its
// bitmap with the table row of the same index, and turns its pixels into 5-6-5 texels. Those
// texels show whether the colours survive the reduction, and whether the green key is present and
// sharply edged or, in unkeyed pictures, absent. The table must therefore stay in archive order.
struct Intended {
    int width, height, bits;
    bool keyed;
};

// Entry n of the archive: 0 title card, 1 veil, 2 figure, 3 night, 4 to 14 the visions.
constexpr Intended kPictures[15] = {
    {300, 300, 8, false}, {300, 300, 24, false}, {140, 268, 8, true}, {300, 300, 24, false},
    {300, 300, 24, true}, {300, 300, 24, true},  {300, 230, 24, true}, {300, 200, 8, true},
    {300, 180, 8, true},  {300, 260, 8, true},  {300, 210, 24, true}, {300, 240, 8, true},
    {300, 300, 24, true}, {300, 200, 8, true},   {300, 260, 24, true},
};

const std::string kArchive = DataDir() + "/grp.tpx";

// A texel as the game's 5-6-5 texture holds it, and whether the 8-bit colour was exactly
// the bit-replicated expansion of that texel (so that no reduction in the game changes it).
std::uint16_t To565(std::uint32_t rgb, bool& exact) {
    // The colour is 0x00RRGGBB, so each shift drops the channel's low bits: three for red and
    // blue, two for green.
    std::uint32_t r = (rgb >> 19) & 31, g = (rgb >> 10) & 63, b = (rgb >> 3) & 31;
    // Copying the top bits into the low ones restores the full range. A red of 0x84 gives r = 16
    // and comes back as 128 | 4 = 0x84, so it is exact; 0x80 also gives 16 but comes back as 0x84,
    // so it is not.
    std::uint32_t back = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    exact = back == (rgb & 0xFFFFFF);
    return std::uint16_t((r << 11) | (g << 5) | b);
}

std::vector<std::uint16_t> Texels(const win32::DibView& view, bool& allExact) {
    std::vector<std::uint16_t> out;
    allExact = true;
    for (int y = 0; y < view.pixels.height; ++y) {
        const std::uint8_t* row = view.pixels.pixels + std::ptrdiff_t(y) * view.pixels.pitch;
        for (int x = 0; x < view.pixels.width; ++x) {
            std::uint32_t rgb = 0;
            if (view.pixels.format == win32::PixelFormat::Indexed8) {
                EXPECT_LT(row[x], view.paletteSize);
                rgb = view.palette[row[x]];
            } else {
                // 24-bit rows hold blue, green, red in that order.
                rgb = std::uint32_t(row[3 * x]) | std::uint32_t(row[3 * x + 1]) << 8 | std::uint32_t(row[3 * x + 2]) << 16;
            }
            bool exact = false;
            out.push_back(To565(rgb, exact));
            allExact = allExact && exact;
        }
    }
    return out;
}

TEST(ContentArchive, HoldsFifteenEntriesBackToBack) {
    const std::vector<std::uint8_t> file = ReadBytes(kArchive);
    ASSERT_FALSE(file.empty()) << kArchive;
    size_t at = 0, entries = 0;
    while (at < file.size()) {
        // Le throws beyond the end, so a cut-off header has to stop the test here first.
        ASSERT_LE(at + 8, file.size());
        // Bytes 0 to 3 give the stream's packed size, which leaves out the 8 header bytes.
        at += 8 + Le(file, at, 4);
        ++entries;
    }
    // The loop also ends when the last size runs past the file; only equality shows that the last
    // stream fits.
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(entries, 15u);
}

TEST(ContentArchive, EveryPictureLoadsWithItsSizeDepthAndKey) {
    for (DWORD entry = 0; entry < 15; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        const Intended& want = kPictures[entry];
        HBITMAP bitmap = LoadPicture(kArchive.c_str(), entry);
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, want.width);
        EXPECT_EQ(info.bmHeight, want.height);
        EXPECT_EQ(info.bmBitsPixel, want.bits);
        win32::DibView view;
        ASSERT_TRUE(win32::ViewOfBitmap(bitmap, view));
        bool exact = false;
        const std::vector<std::uint16_t> texels = Texels(view, exact);
        EXPECT_TRUE(exact) << "every colour is a 5-6-5 value, so the texture holds it unchanged";
        const std::uint16_t key = texels.at(0);
        size_t keyed = 0, nearKey = 0;
        for (std::uint16_t t : texels) {
            keyed += t == key;
            // Greenish texels beside the key would show as a fringe where the key stops.
            nearKey += t != key && (t >> 11) <= 3 && ((t >> 5) & 63) >= 52 && (t & 31) <= 3;
        }
        const double clear = double(keyed) / double(texels.size());
        if (want.keyed) {
            EXPECT_EQ(key, 0x07E0) << "pure green marks where the scene shows through";
            EXPECT_GT(clear, 0.10);
            EXPECT_EQ(nearKey, 0u);
            EXPECT_GT(texels.size() - keyed, 1000u) << "something is drawn over the key";
        } else {
            EXPECT_LT(clear, 0.5) << "an unkeyed picture is not one flat colour";
            // Fatal, so a picture full of green reports once and not for each of up to 90000
            // texels.
            for (std::uint16_t t : texels) ASSERT_NE(t, 0x07E0);
        }
        DeleteObject(bitmap);
    }
}

}  // namespace
