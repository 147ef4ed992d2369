// The script tables as the program holds them: sizes, two-line entries, byte lengths and
// the code page 932 repertoire the drawing code relies on.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "scene/lines.h"

namespace {

// Checks the script tables as bytes and pointers, without drawing. Cp932 turns UTF-8 text in the
// tests into table bytes for comparison, while Decodes converts table bytes back to prove them
// valid. IsLead and IsTrail feed SingleBytes, which walks a line pair by pair. The parameterised
// PairTables suite runs one set of checks over the two-line tables, and the plain tests cover the
// awakening lines, known texts and sharing. Much of it rests on identity: kEmpty is compared by
// address, so an equal string stored elsewhere does not pass.
std::string Cp932(const char* utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string in = utf8, out(in.size() * 2, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // iconv lowers dstLeft by what it writes, so the difference is the result's length. "目覚めよ！" is
    // 15 bytes of UTF-8, gets 30 bytes of room, leaves 20 and ends as 10.
    out.resize(out.size() - dstLeft);
    return out;
}

// True when the bytes are whole code page 932 characters.
bool Decodes(const char* cp932) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // A one-byte half-width katakana grows to three bytes in UTF-8, so three per input byte is
    // enough and a full buffer cannot pass for bad bytes.
    std::string in = cp932, out(in.size() * 3 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != std::size_t(-1) && srcLeft == 0;
    iconv_close(cd);
    return ok;
}

// The gap from 0xA0 to 0xDF holds the single-byte katakana, which must not be taken for the start
// of a pair.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The single-byte characters of a line, in order; "!" marks a broken double-byte pair.
std::string SingleBytes(const char* line) {
    std::string singles;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p;) {
        if (IsLead(p[0])) {
            // A lead byte at the very end is caught here too: p[1] is then the terminator, which
            // is no trail byte, so the walk never steps past it.
            if (!IsTrail(p[1])) return "!";
            p += 2;
        } else {
            singles += char(*p++);
        }
    }
    return singles;
}

struct PairTableCase {
    const char* name;
    const LineTable* table;
    unsigned entries;
    // Indexes of the entries with a second line; an entry not listed must point at kEmpty.
    std::vector<unsigned> twoLine;
    // Both maxima are in bytes, so the 36 of the whisper table is 18 double-byte characters.
    int longestFirst;
    int longestSecond;
};

void PrintTo(const PairTableCase& c, std::ostream* os) { *os << c.name; }

const char* const kEmpty = kVisionLines.pairs[0].second;

class PairTables : public testing::TestWithParam<PairTableCase> {};

TEST_P(PairTables, HoldTheirShape) {
    const PairTableCase& c = GetParam();
    const LineTable& t = *c.table;
    // lastIndex is one less than the count, 67 for 68 entries. The check is fatal because the loop
    // below indexes the table by the expected count.
    ASSERT_EQ(t.lastIndex, c.entries - 1);
    ASSERT_NE(t.pairs, nullptr);
    EXPECT_EQ(t.lines, nullptr);
    std::set<unsigned> twoLine(c.twoLine.begin(), c.twoLine.end());
    int longestFirst = 0, longestSecond = 0;
    for (unsigned i = 0; i < c.entries; ++i) {
        const LinePair& p = t.pairs[i];
        ASSERT_NE(p.first, nullptr) << i;
        ASSERT_NE(p.second, nullptr) << i;
        EXPECT_GT(std::strlen(p.first), 0u) << i;
        if (twoLine.count(i)) {
            EXPECT_GT(std::strlen(p.second), 0u) << i;
        } else {
            EXPECT_EQ(p.second, kEmpty) << "entry " << i << " must share the one empty string";
        }
        longestFirst = std::max(longestFirst, int(std::strlen(p.first)));
        longestSecond = std::max(longestSecond, int(std::strlen(p.second)));
        EXPECT_TRUE(Decodes(p.first) && Decodes(p.second)) << c.name << " entry " << i;
        bool digitsAllowed = c.table == &kVisionLines && (i == 33 || i == 53);
        std::string singles = SingleBytes(p.first) + SingleBytes(p.second);
        // A broken pair puts "!" into singles, which matches neither expected value, so this also
        // fails on damaged text.
        EXPECT_EQ(singles, digitsAllowed ? "666" : "") << c.name << " entry " << i;
    }
    EXPECT_EQ(longestFirst, c.longestFirst);
    EXPECT_EQ(longestSecond, c.longestSecond);
}

INSTANTIATE_TEST_SUITE_P(
    Script, PairTables,
    testing::Values(
        PairTableCase{"vision", &kVisionLines, 68, {39, 40, 41, 42, 43, 44, 45, 46, 48, 50, 59, 66}, 34, 36},
        PairTableCase{"red", &kRedVisionLines, 16, {11, 12, 13, 14, 15}, 32, 22},
        PairTableCase{"magenta", &kMagentaVisionLines, 11, {10}, 30, 12},
        PairTableCase{"whisper", &kWhisperLines, 13, {}, 36, 0}),
    [](const testing::TestParamInfo<PairTableCase>& info) { return std::string(info.param.name); });

TEST(ScriptTables, EveryMissingSecondLineIsTheSameEmptyString) {
    ASSERT_NE(kEmpty, nullptr);
    EXPECT_STREQ(kEmpty, "");
    EXPECT_EQ(kWhisperLines.pairs[12].second, kEmpty);
    EXPECT_EQ(kRedVisionLines.pairs[0].second, kEmpty);
    EXPECT_EQ(kMagentaVisionLines.pairs[0].second, kEmpty);
}

TEST(ScriptTables, AwakeningLinesAreDoubleByteAndTypeable) {
    const LineTable& t = kAwakeningLines;
    ASSERT_EQ(t.lastIndex, 10u);
    EXPECT_EQ(t.pairs, nullptr);
    ASSERT_NE(t.lines, nullptr);
    EXPECT_EQ(std::string(t.lines[0]), Cp932("目覚めよ！"));
    int shortest = 30, longest = 0;
    for (unsigned i = 0; i <= 10; ++i) {
        ASSERT_NE(t.lines[i], nullptr);
        int n = int(std::strlen(t.lines[i]));
        EXPECT_EQ(n % 2, 0) << i;
        EXPECT_GE(n, 8) << i;
        EXPECT_LE(n, 30) << i;
        // An even length alone would let two single-byte characters through, and they could shift
        // the pairs between them off the two-byte steps.
        EXPECT_EQ(SingleBytes(t.lines[i]), "") << i;
        EXPECT_TRUE(Decodes(t.lines[i])) << i;
        // Every 2-byte step the typewriter takes is one whole character.
        for (int k = 0; k < n; k += 2) EXPECT_TRUE(IsLead(static_cast<unsigned char>(t.lines[i][k]))) << i;
        shortest = std::min(shortest, n);
        longest = std::max(longest, n);
    }
    // Both ends of the range the typewriter's timing is built for are used.
    EXPECT_EQ(shortest, 8);
    EXPECT_EQ(longest, 30);
}

TEST(ScriptTables, KnownLinesAreWhereTheyBelong) {
    std::string moon = Cp932("今日も月は綺麗ですね。");
    bool found = false;
    for (unsigned i = 0; i <= kVisionLines.lastIndex; ++i)
        if (moon == kVisionLines.pairs[i].first && kVisionLines.pairs[i].second[0] == 0) found = true;
    EXPECT_TRUE(found) << "a one-line vision entry says it";

    std::string dot = Cp932("・");
    found = false;
    int dotRuns = 0;
    for (unsigned i = 0; i <= kMagentaVisionLines.lastIndex; ++i) {
        std::string line = kMagentaVisionLines.pairs[i].first;
        bool run = !line.empty();
        // With an odd length the last compare sees one byte against two and fails, so a damaged
        // line does not count as a run.
        for (std::size_t k = 0; k < line.size(); k += 2) run = run && line.compare(k, 2, dot) == 0;
        dotRuns += run;
        if (line == Cp932("・・・") && kMagentaVisionLines.pairs[i].second == kEmpty) found = true;
    }
    EXPECT_GT(dotRuns, 5) << "mostly runs of dots";
    EXPECT_TRUE(found) << "a one-line magenta entry of three dots";
}

TEST(ScriptTables, TheMagentaTableSharesExactlyOneLine) {
    std::vector<const char*> firsts;
    for (unsigned i = 0; i <= kMagentaVisionLines.lastIndex; ++i) firsts.push_back(kMagentaVisionLines.pairs[i].first);
    int shared = 0;
    for (std::size_t a = 0; a < firsts.size(); ++a)
        for (std::size_t b = a + 1; b < firsts.size(); ++b) {
            EXPECT_FALSE(firsts[a] != firsts[b] && std::strcmp(firsts[a], firsts[b]) == 0)
                << "equal lines are one string";
            // Counts pairs of entries, not entries: two entries on one string give 1, three would
            // give 3.
            shared += firsts[a] == firsts[b];
        }
    EXPECT_EQ(shared, 1);
}

}  // namespace
