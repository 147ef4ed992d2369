// Font files found for a family or a language: installed files, named as asked.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/system.h"

namespace {

TEST(FontFiles, AnInstalledFamilyIsFoundByAnyOfItsNamesInAnyCase) {
    for (const char* name : {"IPAGothic", "ipagothic", "IPAゴシック"}) {
        SCOPED_TRACE(name);
        const sys::FontMatch m = sys::MatchFont({name, false});
        EXPECT_TRUE(m.hasFamily);
        // The family comes back spelled as it was asked for, so the lower-case and Japanese names
        // must each return unchanged, not as one canonical name.
        EXPECT_EQ(m.family, name);
        EXPECT_TRUE(m.japanese);
        EXPECT_TRUE(std::filesystem::is_regular_file(m.file)) << m.file;
        EXPECT_GE(m.index, 0);
    }
    // Finding the family and covering Japanese are separate answers: here the first is true and
    // the second false.
    const sys::FontMatch dejavu = sys::MatchFont({"DejaVu Sans", false});
    EXPECT_TRUE(dejavu.hasFamily);
    EXPECT_FALSE(dejavu.japanese);
    EXPECT_TRUE(std::filesystem::is_regular_file(dejavu.file)) << dejavu.file;
}

TEST(FontFiles, WhatIsNotInstalledStillGetsAFileOfAnotherName) {
    const sys::FontMatch m = sys::MatchFont({"No Such Family Anywhere", true});
    // A substitute still fills in family and file, so hasFamily is what tells a caller that the
    // request itself was not met.
    EXPECT_FALSE(m.hasFamily);
    EXPECT_NE(m.family, "No Such Family Anywhere");
    EXPECT_FALSE(m.family.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(m.file)) << m.file;

    const sys::FontMatch japanese = sys::MatchFont({"", true});
    // With no family matched, the substitute must still be a Japanese font.
    EXPECT_TRUE(japanese.japanese);
    EXPECT_FALSE(japanese.hasFamily);
    EXPECT_TRUE(std::filesystem::is_regular_file(japanese.file)) << japanese.file;
}

}  // namespace
