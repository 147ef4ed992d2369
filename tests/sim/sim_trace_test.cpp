// sorvane-sim end to end: its exit codes, the trace of a run against the clock rule and
// the game's rules, the modal time, the seeding default, and a frame written as PNG.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/sim/sim_run.h"

namespace {

using SimRun = CommandRun;

// The shell sees args unquoted, so a test can add redirections to them. Only standard output is
// captured: a test that wants the error text must pass 2>&1.
SimRun Sim(const std::string& args) {
    // The game reads data/ under its working directory: the build folder holds the default content.
    return RunCommand(std::string("cd '") + SORVANE_BINARY_DIR + "' && '" + SORVANE_SIM + "' " + args);
}

using Object = std::map<std::string, std::string>;  // strings unquoted, others as written

// One flat JSON object per line, as the simulator writes them.
std::vector<Object> Parse(const std::string& text) {
    // This is no general JSON reader: it takes the simulator's output to be well formed and does
    // not handle nested objects.
    std::vector<Object> objects;
    std::size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
        Object o;
        std::size_t i = at + 1;
        // Expects i on the opening quote and leaves it just past the closing one. An escape is
        // undone by dropping the backslash and keeping the next character, which suits the doubled
        // backslashes of paths.
        auto readString = [&]() {
            std::string s;
            ++i;  // opening quote
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\') ++i;
                s += text[i++];
            }
            ++i;
            return s;
        };
        while (i < text.size() && text[i] != '}') {
            if (text[i] == ',') {
                ++i;
                continue;
            }
            std::string key = readString();
            ++i;  // colon
            std::string value;
            if (text[i] == '"') {
                value = readString();
            } else {
                // An array is taken up to its bracket, since it holds commas of its own: [300,200]
                // stays one value. Anything else ends before the next comma or closing brace.
                std::size_t end = text[i] == '[' ? text.find(']', i) + 1 : text.find_first_of(",}", i);
                value = text.substr(i, end - i);
                i = end;
            }
            o[key] = value;
        }
        objects.push_back(o);
        // The search resumes at this object's closing brace, so a brace inside one of its strings
        // is never taken for a new object.
        at = i;
    }
    return objects;
}

// The clock rule worked out again apart from the simulator, so the trace is checked against a
// second calculation. The base is start plus set-up time; frame 0 is the set-up itself. Frame 751
// gives 3000 + floor(12516.69) = 15516.
std::uint32_t Clock(std::uint32_t frame, double frameMs = 16.6667, std::uint32_t base = 3000) {
    return base + (frame ? std::uint32_t(std::floor(frame * frameMs)) : 0);
}

TEST(Sim, BadOptionsExitWith2AndTheUsage) {
    for (const char* args : {"--frames x", "--frames", "--png 3", "--what", "--frame-ms -1"}) {
        SimRun run = Sim(std::string(args) + " 2>&1");
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.out.find("usage: sorvane-sim [--frames N]"), std::string::npos) << args;
    }
    SimRun none = Sim("--frames 0 --trace");
    EXPECT_EQ(none.status, 0);
    // A frame that will not be run is said before anything runs.
    SimRun past = Sim("--frames 5 --png 6=never.png 2>&1");
    EXPECT_EQ(past.status, 2);
    // rfind with position 0 tests for a prefix, which leaves whatever follows the message
    // unchecked.
    EXPECT_EQ(past.out.rfind("sorvane-sim: --png 6=never.png: no such frame (frames run from 1 to 5)\n", 0), 0u)
        << past.out;
    SimRun zero = Sim("--frames 5 --png 0=never.png 2>&1");
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.out.rfind("sorvane-sim: --png 0=never.png: no such frame (frames run from 1 to 5)\n", 0), 0u)
        << zero.out;
}

TEST(Sim, AFrameThatCannotBeWrittenIsSaidWithTheReason) {
    // The order of redirections matters: standard error joins the pipe first, then standard output
    // alone goes to /dev/null. The captured text is thus the error output only.
    SimRun run = Sim("--frames 2 --png 2=/nonexistent/frame.png 2>&1 >/dev/null");
    // A picture that cannot be written is reported but does not fail the run, unlike a bad option,
    // which exits with 2.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "sorvane-sim: cannot write /nonexistent/frame.png: No such file or directory\n");
}

TEST(Sim, TraceOfTheTitleAndTheFirstRunningFrame) {
    SimRun run = Sim("--frames 760 --click 750 --trace --seed 7");
    ASSERT_EQ(run.status, 0);
    std::vector<Object> events = Parse(run.out);
    ASSERT_GT(events.size(), 20u);

    // Set-up: every sprite after its load, in the scene set-up's order, then the effect.
    const int titleEntries[4] = {2, 3, 1, 0};
    // The first 4 events are the title sprites, whose entries follow titleEntries; the next 11 are
    // the visions, whose entry is the event's own position. Event 4 is thus vision 0 with entry 4,
    // and event 14 is vision 10 with entry 14.
    for (int i = 0; i < 15; ++i) {
        const Object& e = events[i];
        EXPECT_EQ(e.at("event"), "sprite");
        EXPECT_EQ(e.at("frame"), "0");
        EXPECT_EQ(e.at("ms"), "3000");
        EXPECT_EQ(e.at("slot"), i < 4 ? "title" : "vision");
        EXPECT_EQ(e.at("index"), std::to_string(i < 4 ? i : i - 4));
        EXPECT_EQ(e.at("entry"), std::to_string(i < 4 ? titleEntries[i] : i));
        EXPECT_EQ(e.at("loaded"), "true");
    }
    EXPECT_EQ(events[15].at("event"), "wave");
    EXPECT_EQ(events[15].at("path"), "data\\015.wav");
    EXPECT_EQ(events[15].at("slot"), "0");

    // Every event carries its frame's clock.
    for (const Object& e : events) EXPECT_EQ(e.at("ms"), std::to_string(Clock(std::stoul(e.at("frame")))));

    std::vector<std::string> sequence;
    // Events after set-up shrink to frame, name, and step or op where present, so that their order
    // can be compared as a list. Varying fields such as path and delay are checked on their own
    // below.
    for (std::size_t i = 16; i < events.size(); ++i) {
        std::string s = events[i].at("frame") + " " + events[i].at("event");
        if (events[i].count("step")) s += " " + events[i].at("step");
        if (events[i].count("op")) s += " " + events[i].at("op");
        sequence.push_back(s);
    }
    std::vector<std::string> expected = {"101 title 1", "342 title 2", "443 title 3", "443 midi stop",
                                         "443 midi load", "443 midi play", "544 title 4", "645 title 5",
                                         "746 title 6", "750 running", "751 midi stop", "751 midi load",
                                         "751 midi play", "751 whisper", "751 vision", "751 sound"};
    // Also guards the fixed indexes below: 16 entries here mean at least 32 events, and the
    // highest one read is 30.
    ASSERT_GE(sequence.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sequence.begin(), sequence.begin() + expected.size()), expected);
    EXPECT_EQ(events[16 + 4].at("path"), "data\\KBL2.mid");
    EXPECT_EQ(events[16 + 4].at("result"), "S_OK");
    const std::string& piece = events[16 + 11].at("path");
    // The name has the form data\0N.mid, 11 characters with the digit at position 6. Which of the
    // pieces 0 to 3 plays is left open.
    EXPECT_TRUE(piece.size() == 11 && piece.rfind("data\\0", 0) == 0 && piece[6] >= '0' && piece[6] <= '3') << piece;
    const Object& vision = events[16 + 14];
    int index = std::stoi(vision.at("index"));
    EXPECT_EQ(vision.at("table"), index == 10 ? "kMagentaVisionLines"
                                  : index >= 8 ? "kRedVisionLines"
                                               : "kVisionLines");
    EXPECT_LE(std::stoi(vision.at("delay")), 14);
}

// Start 100 plus set-up 900 puts the seeding at 1000 ms, so a run without a seed must match --seed
// 1000 byte for byte.
TEST(Sim, WithoutASeedTheGeneratorIsSeededWithTheClockThen) {
    SimRun fixed = Sim("--frames 900 --click 760 --trace --start-ms 100 --setup-ms 900 --seed 1000");
    SimRun seeded = Sim("--frames 900 --click 760 --trace --start-ms 100 --setup-ms 900");
    SimRun other = Sim("--frames 900 --click 760 --trace --start-ms 100 --setup-ms 900 --seed 1001");
    ASSERT_EQ(seeded.status, 0);
    EXPECT_EQ(seeded.out, fixed.out);
    // Without this check the equality above would also hold if the seed had no effect on the
    // trace.
    EXPECT_NE(other.out, fixed.out);
    // The start values are taken at the start time: the first vision is due 2 s after it.
    std::vector<Object> events = Parse(fixed.out);
    EXPECT_EQ(events.front().at("ms"), "1000");
}

TEST(Sim, EachCompletionBoxMakesTheClockLaterByTheModalTime) {
    // Seed 5 sees all eleven visions before frame 12000.
    SimRun plain = Sim("--frames 12000 --click 750 --trace --seed 5");
    SimRun modal = Sim("--frames 12000 --click 750 --trace --seed 5 --modal-ms 5000");
    ASSERT_EQ(modal.status, 0);
    std::vector<Object> a = Parse(plain.out), b = Parse(modal.out);
    std::size_t box = 0;
    while (box < a.size() && a[box].at("event") != "completion") ++box;
    ASSERT_LT(box, a.size()) << "no completion in the run";
    ASSERT_LT(box, b.size());
    // The box's own event is included: it carries the time before the box closed, so both runs
    // still agree on it.
    for (std::size_t i = 0; i <= box; ++i) ASSERT_EQ(a[i], b[i]) << i;
    // The box came on the frame its last missing vision started.
    EXPECT_EQ(a[box - 1].at("event"), "sound");
    EXPECT_EQ(a[box - 2].at("event"), "vision");
    EXPECT_EQ(a[box - 2].at("frame"), a[box].at("frame"));
    // Without a later event the loop below would check nothing and still pass.
    ASSERT_GT(b.size(), box + 1);
    for (std::size_t i = box + 1; i < b.size(); ++i) {
        // Only the stretch after the first box is exactly 5000 ms late; a second box would add
        // another 5000.
        if (b[i].at("event") == "completion") break;
        EXPECT_EQ(b[i].at("ms"), std::to_string(Clock(std::stoul(b[i].at("frame"))) + 5000)) << i;
    }
}

TEST(Sim, PngHoldsThePresentedFrame) {
    std::string file = testing::TempDir() + "sorvane_sim_746.png";
    // Frame 746 is both the last frame run and the one title step 6 falls on. The picture of 745
    // gets its own name, so the two cannot overwrite each other.
    SimRun run = Sim("--frames 746 --png 745=" + file + "x --png 746=" + file);
    ASSERT_EQ(run.status, 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    std::remove((file + "x").c_str());
    ASSERT_GT(png.size(), 33u);
    // 300 does not fit one byte, so the two low bytes of the big-endian field are joined: 1 * 256
    // + 44.
    EXPECT_EQ(png[19] | (png[18] << 8), 300);  // width
    EXPECT_EQ(png[23] | (png[22] << 8), 300);  // height
    std::size_t at = 33;
    std::vector<unsigned char> packed;
    // Walks the chunks from the end of IHDR, each 12 bytes of framing plus its data. All IDAT data
    // is joined before unpacking, because PNG allows one zlib stream to be split over several
    // chunks.
    while (at + 8 <= png.size()) {
        std::uint32_t length = (std::uint32_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        std::string type(png.begin() + at + 4, png.begin() + at + 8);
        if (type == "IDAT") packed.insert(packed.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    // A row is one filter byte plus 300 * 3 colour bytes, 901 in all.
    std::vector<unsigned char> raw(300 * 901);
    uLongf size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &size, packed.data(), uLong(packed.size())), Z_OK);
    ASSERT_EQ(size, raw.size());
    // Frame 746 shows the white prompt at (60, 170).
    int white = 0;
    for (int y = 170; y < 190; ++y)
        for (int x = 60; x < 240; ++x) {
            // Skips the row's filter byte: pixel (60, 170) starts at 170 * 901 + 1 + 180 = 153351.
            // Reading colours directly relies on rows stored with filter 0, since other filters
            // store differences.
            const unsigned char* p = &raw[y * 901 + 1 + x * 3];
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    // A loose bound out of 3600 pixels: it asks that the prompt is there, not for its exact shape.
    EXPECT_GT(white, 50);
}

}  // namespace
