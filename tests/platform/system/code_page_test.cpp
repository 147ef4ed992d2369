// Code page 932 both ways: its own mappings where it differs from Shift-JIS, the NEC and IBM
// extension rows, bytes that are no character, and conversions on several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/system/system.h"

namespace {

struct Decoded {
    const char* cp932;
    std::u32string codes;
};

TEST(CodePage932, DecodesItsOwnMappingsAndExtensionRows) {
    const Decoded table[] = {
        {"A\x5C\x7E", U"A\\~"},           // 0x5C and 0x7E stay ASCII
        {"\xB1\xDF", U"\uFF71\uFF9F"},   // half-width katakana
        {"\x82\xA0\x93\xFA", U"あ日"},
        {"\x81\x60\x81\x5F\x81\x7C", U"\uFF5E\uFF3C\uFF0D"},  // full-width, not the JIS wave dash and minus
        {"\x87\x40\x87\x82\x87\x90", U"①№≒"},                // NEC special characters, row 13
        {"\xED\x40", U"纊"},                                  // NEC-selected IBM extensions, rows 89 to 92
        {"\xFA\x40\xFA\x4A\xFA\x54", U"ⅰⅠ￢"},                 // IBM extensions, rows 115 to 119
        {"\xEE\xF9", U"￢"},
        {"\xF0\x40\xF9\xFC", U"\uE000\uE757"},                // the user-defined area
    };
    for (const Decoded& row : table) {
        SCOPED_TRACE(row.cp932);
        EXPECT_EQ(sys::Cp932ToUtf32(row.cp932, U'?'), row.codes);
        EXPECT_TRUE(sys::IsCp932(row.cp932));
    }
    EXPECT_EQ(sys::Cp932ToUtf8("\x82\xA0\x87\x40 \xB1"), "あ① ｱ");
}

TEST(CodePage932, EachByteThatIsNoCharacterIsOneReplacement) {
    const Decoded table[] = {
        {"a\x80" "b", U"a*b"},
        {"\xA0\xFD\xFE\xFF", U"****"},
        {"\x81\x20z", U"* z"},  // a lead byte with a trail byte that can't follow it
        {"x\x83", U"x*"},       // a lead byte cut off at the end
        {"\x82\xA0\x80\x82\xA0", U"あ*あ"},
    };
    for (const Decoded& row : table) {
        SCOPED_TRACE(row.cp932);
        EXPECT_EQ(sys::Cp932ToUtf32(row.cp932, U'*'), row.codes);
        EXPECT_FALSE(sys::IsCp932(row.cp932));
    }
    EXPECT_EQ(sys::Cp932ToUtf8("a\x80"), "a\xEF\xBF\xBD");
    EXPECT_EQ(sys::Cp932ToUtf32("\xFF", U'\u30FB'), U"\u30FB");
    EXPECT_EQ(sys::Cp932ToUtf32({}, U'*'), U"");
    // An embedded NUL is a character like any other.
    EXPECT_EQ(sys::Cp932ToUtf32(std::string_view("a\0b", 3), U'*'), std::u32string(U"a\0b", 3));
}

TEST(CodePage932, EncodesWithTheCodePagesPreferredBytes) {
    struct Encoded {
        const char* utf8;
        const char* cp932;
    };
    const Encoded table[] = {
        {"日本", "\x93\xFA\x96\x7B"},
        {"≒", "\x81\xE0"},   // in row 13 too, but the JIS row is preferred
        {"Ⅰ", "\x87\x54"},   // the NEC row, not the IBM one
        {"纊ⅰ", "\xFA\x5C\xFA\x40"},  // the IBM rows, not the NEC-selected ones
        {"￢", "\x81\xCA"},
        {"〜～", "\x81\x60\x81\x60"},  // the wave dash and the full-width tilde are one
        {"\xC2\xA5", "\x5C"},          // the yen sign is the byte that shows one
        {"é😀x", "??x"},               // what it can't hold
        {"a\xC3", "a?"},               // a sequence cut off at the end
        {"\xFF\x80z\x80", "?z?"},      // a byte that is no UTF-8, with the continuations after it
        {"", ""},
    };
    for (const Encoded& row : table) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(sys::Utf8ToCp932(row.utf8), row.cp932);
    }
    EXPECT_EQ(sys::Utf8ToCp932("é", '_'), "_");
}

// A text drawn, a title and a box converted on different threads at once each come out whole.
TEST(CodePage932, ConvertsOnSeveralThreadsAtOnce) {
    std::string longCp932, longUtf8;
    for (int i = 0; i < 200; ++i) longCp932 += "\x82\xA0\x87\x40\xB1z", longUtf8 += "あ①ｱz";
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                if (t % 3 == 0 && sys::Cp932ToUtf8(longCp932) != longUtf8) ++wrong[t];
                if (t % 3 == 1 && sys::Utf8ToCp932(longUtf8) != longCp932) ++wrong[t];
                if (t % 3 == 2 && sys::Cp932ToUtf32("\x80\x93\xFA", U'*') != U"*日") ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
}

}  // namespace
