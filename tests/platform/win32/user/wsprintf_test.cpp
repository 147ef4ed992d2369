// wsprintfA: the conversions the program uses, flags and widths, and the 1024-byte limit.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

namespace {

// Formats into a buffer with wsprintfA and compares the text, then checks the returned length and
// the cut-off for long output. The expected strings are written out by hand, so they also fix
// details such as the lower-case 0x prefix and the text for a null string.
TEST(Wsprintf, Conversions) {
    char out[1024];
    struct Case {
        std::string got, want;
    };
    // The comma expression formats first and then yields out, which is copied into got before the
    // next case overwrites the buffer.
    const Case cases[] = {
        {(wsprintfA(out, " %s %d.%d.%d", "Windows XP", 5, 1, 2600), out), " Windows XP 5.1.2600"},
        {(wsprintfA(out, "%c%c%c%c", 'G', 'e', 'n', 'u'), out), "Genu"},
        {(wsprintfA(out, " %d MB", -1), out), " -1 MB"},
        {(wsprintfA(out, "%d %d", int(0x80000000), 2147483647), out), "-2147483648 2147483647"},
        {(wsprintfA(out, "%u", 0xFFFFFFFFu), out), "4294967295"},
        {(wsprintfA(out, "%x %X %#x %08X", 0xBEEFu, 0xBEEFu, 255u, 0x1Au), out), "beef BEEF 0xff 0000001A"},
        {(wsprintfA(out, "[%5d|%-5d|%05d|%.3d]", 42, 42, -42, 7), out), "[   42|42   |-0042|007]"},
        {(wsprintfA(out, "[%4s|%-4s|%.2s]", "ab", "ab", "abc"), out), "[  ab|ab  |ab]"},
        {(wsprintfA(out, "%ld %lu %lx %hd", 1, 2u, 3u, 4), out), "1 2 3 4"},
        {(wsprintfA(out, "100%% %s", static_cast<const char*>(nullptr)), out), "100% (null)"},
        {(wsprintfA(out, " %d\x81\x7E%d", 1024, 768), out), " 1024\x81\x7E" "768"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, ReturnsTheLengthAndStopsAt1023Bytes) {
    char out[1100];
    EXPECT_EQ(wsprintfA(out, " %d MHz", 1993), 9);
    const std::string big(2000, 'x');
    // The marks show how far the call writes: 1023 characters and the terminator fill out[0] to
    // out[1023], so out[1024] must still be a mark.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(wsprintfA(out, "%s", big.c_str()), 1023);
    EXPECT_EQ(std::string(out), big.substr(0, 1023));
    EXPECT_EQ(out[1024], '#');
}

}  // namespace
