// The simulator's command line, its clock rule and its two writers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/sim/sim_options.h"
#include "tools/sim/sim_output.h"

namespace {

// Both calls fill the same Options: the empty list must leave the defaults standing, and the
// second then gives each of them a different value.
TEST(SimOptions, DefaultsAndEveryOption) {
    sim::Options o;
    std::string error;
    ASSERT_TRUE(sim::ParseOptions({}, o, error));
    EXPECT_EQ(o.frames, 1000u);
    EXPECT_EQ(o.startMs, 0u);
    EXPECT_EQ(o.setupMs, 3000u);
    EXPECT_FALSE(o.seed);
    EXPECT_DOUBLE_EQ(o.frameMs, 16.6667);
    EXPECT_EQ(o.modalMs, 0u);
    EXPECT_FALSE(o.trace);

    // Several values sit on the edge of what is accepted: the largest 32-bit start, a zero set-up
    // time, and a picture of frame 5 in a run of 5.
    ASSERT_TRUE(sim::ParseOptions({"--frames", "5", "--start-ms", "4294967295", "--setup-ms", "0", "--seed", "7",
                                   "--frame-ms", "20.5", "--click", "3", "--click", "9", "--modal-ms", "1500",
                                   "--trace", "--png", "4=a.png", "--png", "5=dir/b=c.png"},
                                  o, error))
        << error;
    EXPECT_EQ(o.frames, 5u);
    EXPECT_EQ(o.startMs, 4294967295u);
    EXPECT_EQ(o.setupMs, 0u);
    EXPECT_EQ(*o.seed, 7u);
    EXPECT_DOUBLE_EQ(o.frameMs, 20.5);
    EXPECT_EQ(o.clicks, (std::vector<std::uint32_t>{3, 9}));
    EXPECT_EQ(o.modalMs, 1500u);
    EXPECT_TRUE(o.trace);
    ASSERT_EQ(o.pngs.size(), 2u);
    EXPECT_EQ(o.pngs[1].first, 5u);
    // Only the first = parts frame from path, so the path may hold another.
    EXPECT_EQ(o.pngs[1].second, "dir/b=c.png");
}

TEST(SimOptions, RefusesWhatItCannotRead) {
    // Numbers are refused when negative, empty, written with an exponent or too large: 4294967296
    // is one past 32 bits.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},         {"--frames", "-1"},      {"--frames", "x"},   {"--seed", "4294967296"},
        {"--frame-ms", "1e3"}, {"--frame-ms", "-2"},   {"--png", "3"},      {"--png", "=a.png"},
        {"--png", "3="},      {"--bogus"},             {"frames"},          {"--click", ""},
        // Frames that are never run, whichever option comes first.
        {"--png", "0=a.png"}, {"--png", "1001=a.png"}, {"--frames", "10", "--png", "11=a.png"},
        {"--png", "11=a.png", "--frames", "10"}, {"--frames", "0", "--png", "1=a.png"},
    };
    for (const auto& args : bad) {
        sim::Options o;
        std::string error;
        EXPECT_FALSE(sim::ParseOptions(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(SimOptions, ClockIsStartPlusSetupPlusWholeFrameTimePlusModalTime) {
    sim::Options o;
    EXPECT_EQ(sim::FrameClock(o, 1, 0), 3016u);  // floor(16.6667)
    EXPECT_EQ(sim::FrameClock(o, 3, 0), 3050u);  // floor(50.0001)
    // 746 * 16.6667 is 12433.3582. The product is floored once; flooring each frame's 16.6667
    // first would give only 11936.
    EXPECT_EQ(sim::FrameClock(o, 746, 0), 3000u + 12433u);
    o.modalMs = 2000;
    EXPECT_EQ(sim::FrameClock(o, 3, 2), 7050u);
    // 4294967295 + 1 wraps to 0, which leaves the 16 ms of frame 1. The modal time adds nothing
    // while no box has closed.
    o.startMs = 0xFFFFFFFFu;
    o.setupMs = 1;
    o.frameMs = 16;
    EXPECT_EQ(sim::FrameClock(o, 1, 0), 16u);  // wraps modulo 2^32
}

TEST(SimOutput, EventJsonKeepsKeyOrderAndEscapesPaths) {
    trace::Field fields[] = {trace::Text("op", "load"), trace::Text("path", "data\\KBL2.mid"),
                             trace::Flag("loaded", false), trace::Size("picture", 300, 200),
                             trace::Number("slot", 65535)};
    EXPECT_EQ(sim::EventJson("midi", 12, 4294967295u, fields, 5),
              "{\"event\":\"midi\",\"frame\":12,\"ms\":4294967295,\"op\":\"load\",\"path\":\"data\\\\KBL2.mid\","
              "\"loaded\":false,\"picture\":[300,200],\"slot\":65535}");
    // With no fields the pointer may be null, and no comma is left after ms.
    EXPECT_EQ(sim::EventJson("running", 747, 5, nullptr, 0), "{\"event\":\"running\",\"frame\":747,\"ms\":5}");
}

TEST(SimOutput, PngHoldsTheFrameRowsAsRgb) {
    std::vector<std::uint32_t> pixels(3 * 2 + 1);  // a pitch of 4 pixels: the last of each row is skipped
    // The skipped pixels are 0xFFFFFFFF so that a writer ignoring the pitch would put FF bytes
    // into the second row.
    pixels = {0x00112233, 0x00445566, 0x00778899, 0xFFFFFFFF, 0x00010203, 0x00040506, 0x00070809, 0xFFFFFFFF};
    std::string path = testing::TempDir() + "sim_png_test.png";
    std::string reason;
    ASSERT_TRUE(sim::WritePng(path, pixels.data(), 3, 2, 4, reason)) << reason;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, because a failing ASSERT leaves the test at once.
    std::remove(path.c_str());
    // The least size is the 8-byte signature, 25 bytes of IHDR (13 of data), and 12 bytes of
    // framing each for IDAT and IEND.
    ASSERT_GT(png.size(), 8u + 25 + 12 + 12);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[19], 3);  // width
    EXPECT_EQ(png[23], 2);  // height
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);  // RGB
    std::size_t idat = 8 + 25;
    std::uint32_t length = (png[idat] << 24) | (png[idat + 1] << 16) | (png[idat + 2] << 8) | png[idat + 3];
    ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    // Each row is one filter byte and 3 * 3 colour bytes. The buffer has no spare room, so longer
    // data makes uncompress fail.
    unsigned char raw[2 * 10];
    uLongf rawSize = sizeof raw;
    ASSERT_EQ(uncompress(raw, &rawSize, png.data() + idat + 8, length), Z_OK);
    ASSERT_EQ(rawSize, 20u);
    const unsigned char expected[20] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                        0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(raw[i], expected[i]) << i;
    // A chunk's CRC covers its type and data but not its length field, hence the start at idat + 4
    // and the 4 extra bytes.
    uLong crc = crc32(0, png.data() + idat + 4, length + 4);
    std::size_t c = idat + 8 + length;
    std::uint32_t stored = (std::uint32_t(png[c]) << 24) | (png[c + 1] << 16) | (png[c + 2] << 8) | png[c + 3];
    EXPECT_EQ(std::uint32_t(crc), stored);
}

}  // namespace
