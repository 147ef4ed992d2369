// The 5-6-5 row converters: every length, against the single-pixel encoding, with nothing
// written past the row.
#include "platform/pixels/row_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pixels/bitmap_pixels.h"

namespace {

// Both output rows are filled with this byte before converting, so a write beyond the last pixel
// shows up as a changed guard.
constexpr std::uint8_t kGuard = 0xA5;

}  // namespace

TEST(RowConvert, EveryLengthGivesWhatEachPixelEncodesTo) {
    std::uint32_t table[256];
    // The top half must be dropped: entry 1 is 0xABCD9E37 and has to come out as 0x9E37. The
    // multiplier is odd, so all 256 low halves differ and a wrong index can't give the right
    // pixel.
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = 0xABCD0000u | (i * 0x9E37u & 0xFFFFu);
    std::uint32_t seed = 12345;
    // A fixed seed repeats the same bytes on each run. The byte comes from bits 16 to 23 of the
    // state.
    auto next = [&seed] { return std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    // Count 0 leaves both sources empty, so only the guards are checked.
    for (int count = 0; count <= 73; ++count) {
        // Sources exactly as long as their pixels, so that a read past them is a read past
        // the allocation.
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(3 * count)), indices(static_cast<std::size_t>(count));
        for (auto& b : bgr) b = next();
        for (auto& b : indices) b = next();
        std::vector<std::uint8_t> out(std::size_t(2 * count) + 4, kGuard), out8 = out;
        win32::Bgr24RowTo565(bgr.data(), out.data(), count);
        win32::Indexed8RowTo565(indices.data(), out8.data(), count, table);
        for (int x = 0; x < count; ++x) {
            const std::uint32_t argb = 0xFF000000u | win32::ReadRaw(bgr.data(), win32::PixelFormat::B8G8R8, x);
            ASSERT_EQ(win32::ReadRaw(out.data(), win32::PixelFormat::R5G6B5, x),
                      win32::EncodeArgb(win32::PixelFormat::R5G6B5, argb))
                << count << " pixels, pixel " << x;
            ASSERT_EQ(win32::ReadRaw(out8.data(), win32::PixelFormat::R5G6B5, x), table[indices[std::size_t(x)]] & 0xFFFFu)
                << count << " pixels, pixel " << x;
        }
        // A pixel takes two bytes, so the four guard bytes start at 2 * count.
        for (std::size_t i = std::size_t(2 * count); i < out.size(); ++i) {
            ASSERT_EQ(out[i], kGuard) << count << " pixels";
            ASSERT_EQ(out8[i], kGuard) << count << " pixels";
        }
    }
}
