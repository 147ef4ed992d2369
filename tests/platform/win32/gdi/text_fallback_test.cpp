// Text on a machine with no Japanese font: one warning, once, and text in what there is.
// The test runs this test program again, in its --draw-fallback-text mode, under a font
// configuration without any Japanese face; that child draws and reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/win32/gdi/font.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/test_session.h"

int DrawFallbackText() {
    std::vector<std::uint32_t> pixels(64 * 32, 0);
    HDC__ dc;
    dc.target = {reinterpret_cast<std::uint8_t*>(pixels.data()), 64, 32, 256, win32::PixelFormat::X8R8G8B8};
    SetBkMode(&dc, TRANSPARENT);
    SetTextColor(&dc, RGB(255, 255, 255));
    TextOutA(&dc, 0, 0, "AB", 2);
    TextOutA(&dc, 0, 16, "\x82\x62", 2);
    win32::FlushText(&dc);
    int ink = 0;
    for (auto p : pixels) ink += p != 0;
    std::printf("family=%s ink=%d\n", win32::DefaultFontFace().family.c_str(), ink);
    return 0;
}

namespace {

TEST(TextFallback, WarnsOnceAndDrawsWithTheFaceFound) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("sorvane-fonts-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "cache");
    {
        std::ofstream conf(folder / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>"
             << (folder / "cache").string()
             << "</cachedir>\n<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    }
    // fontconfig keeps a few bytes for the process's life, which a leak checker would
    // count against the child.
    const std::string command = "FONTCONFIG_FILE=" + (folder / "fonts.conf").string() +
                                " ASAN_OPTIONS=detect_leaks=0 /proc/" + std::to_string(getpid()) +
                                "/exe --draw-fallback-text 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, child)) output += buffer;
    EXPECT_EQ(pclose(child), 0) << output;
    std::filesystem::remove_all(folder);

    int warnings = 0;
    for (std::size_t at = output.find("no Japanese font"); at != std::string::npos;
         at = output.find("no Japanese font", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1) << output;
    EXPECT_NE(output.find("family=DejaVu Sans"), std::string::npos) << output;
    const auto ink = output.find("ink=");
    ASSERT_NE(ink, std::string::npos) << output;
    EXPECT_GT(std::atoi(output.c_str() + ink + 4), 20) << output;
}

}  // namespace
