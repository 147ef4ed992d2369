// The program's icon IDI_ICON: a crescent moon over hills under a night sky, 32 by 32
// in 16 colours.
#include "platform/win32/user/resource.h"

namespace res {
namespace {
// Describes one icon as plain tables: a palette of sixteen colours, 32 strings of 32 characters
// for the pixels, and a kIcons entry that ties both to a name and a size. The colours are written
// as 0xRRGGBB, and a row character is the hexadecimal index of its colour, so 5 is the moon's
// cream 0xFFF4C2.
const std::uint32_t kNightPalette[16] = {
    0x000000, 0x0A0F2A, 0x101A3C, 0x17244F,
    0x1F2F63, 0xFFF4C2, 0xE8D48A, 0xB89C52,
    0xFFFFFF, 0x8A9ACC, 0x05070F, 0x1A1D33,
    0x2A3A78, 0x000000, 0x000000, 0x000000,
};

// Data: one palette index a pixel.
const char* const kMoonRows[32] = {
    "11111111111111111111111111111111",
    "11111111111111111111111111111111",
    "111111111911111111cccc1111111111",
    "111111111111111cccccccccc1191111",
    "11118111111111cccccccccccc111111",
    "1111111111111ccc11111666ccc11111",
    "111111111111ccc1111117666ccc1111",
    "22222222292ccc222222227566ccc222",
    "22222222222cc22222222275566cc222",
    "22222222222cc22222222275556cc222",
    "2222222222ccc22222222275556ccc22",
    "2222222222ccc22222222275556ccc22",
    "2222228222ccc22222222765556ccc22",
    "3333333333ccc33333333655556ccc33",
    "33333333333cc73333376555556cc333",
    "33333333333cc67777765555566cc333",
    "33333333333c9c665555555566ccc333",
    "339333333333ccc6655555566ccc3333",
    "3333333333333ccc66666666ccc33833",
    "33333333333333cccccccccccc333333",
    "444444444444444cccccccccc4444444",
    "444444444444444444cccc4444444444",
    "444444444444444444444bbbbb444444",
    "44444444444444444444baaaaab44444",
    "4444444444444444444baaaaaaab4444",
    "444444444444444444baaaaaaaaab444",
    "444444444b4444444baaaaaaaaaaabb4",
    "bb4444bbbabbbbbbbaaaaaaaaaaaaaab",
    "aabbbbaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
};
}  // namespace

// The entry only points to the tables, and the size is stated by hand: it must match the number of
// rows and their length.
const win32::IconResource kIcons[] = {
    {"IDI_ICON", 32, 32, kNightPalette, kMoonRows},
};
// Written by hand, so it has to change together with kIcons.
const std::size_t kIconCount = 1;
}  // namespace res
