// The picture fuzz target run as a plain function: its corpus goes through it, and its
// first byte reaches every entry of an archive of the game's 15 pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/picture_fuzz.cpp"
#include "platform/win32/kernel/data_check.h"
#include "tests/gfx/picture_images.h"

namespace {

class PictureFuzz : public testing::Test {
protected:
    // The target's one scratch file, made at its first run, is not left behind.
    static void TearDownTestSuite() { std::remove(FilePath().c_str()); }
};

TEST_F(PictureFuzz, TheCorpusRunsThrough) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SORVANE_SOURCE_DIR) + "/fuzz/corpus/picture")) {
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0) << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

// Only entry e holds a picture: a bitmap is made exactly when the first byte is e.
TEST_F(PictureFuzz, TheFirstByteReachesEachOfFifteenEntries) {
    pictures_test::BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    const Bytes picture = pictures_test::MakeBmp(layout), other(60, 0x11);
    for (std::uint8_t e = 0; e < 15; ++e) {
        std::vector<Bytes> entries(15, other);
        entries[e] = picture;
        Bytes input = {e};
        const Bytes archive = PackTpx(entries);
        input.insert(input.end(), archive.begin(), archive.end());
        const unsigned long before = win32::PicturesMade();
        LLVMFuzzerTestOneInput(input.data(), input.size());
        EXPECT_EQ(win32::PicturesMade(), before + 1) << "entry " << int(e);
    }
}

}  // namespace
