// sorvane-tpx round trip: pack BMP files, list the archive, decode entries through the
// game's loader, and the exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "gfx/picture.h"
#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/gfx/picture_images.h"

using namespace pictures_test;

namespace {

const std::string kTool = std::string(SORVANE_BINARY_DIR) + "/sorvane-tpx";

// Exit code and standard output of the tool run with args.
int RunTool(const std::string& args, std::string* out = nullptr) {
    std::string command = kTool + " " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[256];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(PictureTool, PackListDecodeRoundTrip) {
    if (FILE* f = std::fopen(kTool.c_str(), "rb")) {
        std::fclose(f);
    } else {
        GTEST_SKIP() << "sorvane-tpx is not built";
    }
    BmpLayout a;
    a.width = 7;
    a.height = 5;
    a.pixel = [](int x, int y) { return std::uint32_t(x * 0x251300 + y * 0x0731) & 0xFFFFFF; };
    BmpLayout b;
    b.width = 9;
    b.height = 2;
    b.bits = 8;
    b.pixel = [](int x, int y) { return std::uint32_t(x * 20 + y); };
    Bytes imageA = MakeBmp(a), imageB = MakeBmp(b);
    ScratchFile fileA(imageA), fileB(imageB), archive(Bytes{}), decoded(Bytes{});
    ASSERT_EQ(RunTool(std::string("pack ") + archive.Path() + " " + fileA.Path() + " " + fileB.Path()), 0);

    std::string listing;
    ASSERT_EQ(RunTool(std::string("list ") + archive.Path(), &listing), 0);
    Bytes packed = PackTpx({imageA, imageB});
    std::uint32_t packedA = packed[0] | (packed[1] << 8), packedB = packed[8 + packedA] | (packed[9 + packedA] << 8);
    EXPECT_EQ(listing, "0 0 " + std::to_string(packedA) + " " + std::to_string(imageA.size()) + "\n1 " +
                           std::to_string(8 + packedA) + " " + std::to_string(packedB) + " " +
                           std::to_string(imageB.size()) + "\n");

    for (int entry = 0; entry < 2; ++entry) {
        const BmpLayout& s = entry == 0 ? a : b;
        ASSERT_EQ(RunTool(std::string("decode ") + archive.Path() + " " + std::to_string(entry) + " " + decoded.Path()), 0);
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, decoded.Path(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr);
        win32::DibView v;
        ASSERT_TRUE(win32::ViewOfBitmap(bitmap, v));
        EXPECT_EQ(v.pixels.format, win32::PixelFormat::B8G8R8);
        ASSERT_EQ(v.pixels.width, s.width);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                std::uint32_t want = s.bits == 24 ? s.pixel(x, y) : s.colour(int(s.pixel(x, y))) & 0xFFFFFF;
                ASSERT_EQ(win32::ReadRaw(v.pixels.pixels + y * v.pixels.pitch, v.pixels.format, x), want);
            }
        DeleteObject(bitmap);
    }
    ASSERT_EQ(RunTool(std::string("extract ") + archive.Path() + " 1 " + decoded.Path()), 0);
    std::ifstream in(decoded.Path(), std::ios::binary);
    Bytes extracted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(extracted, imageB);

    EXPECT_EQ(RunTool(std::string("decode ") + archive.Path() + " 2 " + decoded.Path()), 1);
    EXPECT_EQ(RunTool(std::string("extract ") + archive.Path() + " 9 " + decoded.Path()), 1);
    EXPECT_EQ(RunTool(std::string("pack ") + decoded.Path() + " /nonexistent.bmp"), 1);
    EXPECT_EQ(RunTool("list /nonexistent.tpx"), 1);
    EXPECT_EQ(RunTool("list"), 2);
    EXPECT_EQ(RunTool("frobnicate a b"), 2);
    EXPECT_EQ(RunTool(std::string("decode ") + archive.Path() + " x " + decoded.Path()), 2);
    // A cut-off archive lists what it has and says so.
    Bytes cut(packed.begin(), packed.begin() + long(8 + packedA + 4));
    ScratchFile cutFile(cut);
    EXPECT_EQ(RunTool(std::string("list ") + cutFile.Path(), &listing), 1);
    EXPECT_EQ(listing, "0 0 " + std::to_string(packedA) + " " + std::to_string(imageA.size()) + "\n");
}
