// The generated effect and music: a clean PCM WAVE and five loopable Standard MIDI Files.
#include "tests/content/content_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Parses the generated sound files byte by byte, without a media library. The effect's header
// fields are checked against one another and the file size before its samples are scanned for
// peak, jumps and quiet ends. Each piece of music is walked chunk by chunk: ReadTrack turns a
// track into a Track summary, and the parameterised test compares the summaries and adds up the
// playing time from the tempo changes.
TEST(ContentEffect, IsAShortCleanPcmWave) {
    const std::vector<std::uint8_t> w = ReadBytes(DataDir() + "/015.wav");
    ASSERT_GE(w.size(), 44u);
    ASSERT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(Le(w, 4, 4), w.size() - 8);
    ASSERT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    const std::uint32_t fmtSize = Le(w, 16, 4);
    ASSERT_GE(fmtSize, 16u);
    EXPECT_EQ(Le(w, 20, 2), 1u) << "PCM";
    const std::uint32_t channels = Le(w, 22, 2), rate = Le(w, 24, 4), bits = Le(w, 34, 2);
    EXPECT_TRUE(channels == 1 || channels == 2);
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(Le(w, 32, 2), channels * 2) << "block align";
    EXPECT_EQ(Le(w, 28, 4), rate * channels * 2) << "bytes a second";
    // 12 bytes of RIFF header and 8 of chunk header precede the format body, so a 16-byte body
    // puts the data chunk at 36.
    const size_t data = 20 + fmtSize;
    ASSERT_EQ(std::string(w.begin() + long(data), w.begin() + long(data) + 4), "data");
    const std::uint32_t bytes = Le(w, data + 4, 4);
    ASSERT_EQ(data + 8 + bytes, w.size());
    ASSERT_EQ(bytes % (channels * 2), 0u);
    const double seconds = double(bytes) / (rate * channels * 2);
    EXPECT_GE(seconds, 1.0);
    EXPECT_LE(seconds, 2.0);
    // No click at either end: it starts and ends at silence, and nowhere jumps or clips.
    const size_t samples = bytes / 2;
    // The cast through int16_t restores the sign: bytes FF FF read as 65535 and become -1.
    auto sample = [&](size_t i) { return int(std::int16_t(Le(w, data + 8 + 2 * i, 2))); };
    int peak = 0, largestStep = 0;
    for (size_t i = 0; i < samples; ++i) {
        peak = std::max(peak, std::abs(sample(i)));
        // Channels are interleaved, so the previous sample of the same channel is that many places
        // back; in stereo, i - 1 would compare left with right.
        if (i >= channels) largestStep = std::max(largestStep, std::abs(sample(i) - sample(i - channels)));
    }
    for (size_t c = 0; c < channels; ++c) {
        EXPECT_LE(std::abs(sample(c)), 64);
        EXPECT_EQ(sample(samples - channels + c), 0);
    }
    EXPECT_LT(peak, 32767);
    // Its own loudest moment at about -6 dBFS; the game plays it 5 dB down.
    EXPECT_NEAR(20 * std::log10(peak / 32767.0), -6.0, 0.5);
    EXPECT_LT(largestStep, 12000);
}

struct Track {
    std::uint32_t endTick = 0;
    bool endsWithEndOfTrack = false;
    bool hasProgram = false;
    int unmatchedNotes = 0;
    std::map<std::uint32_t, std::uint32_t> tempos;  // tick -> microseconds a quarter
};

// Reads one track chunk's events; false if they run past the chunk or are malformed.
bool ReadTrack(const std::vector<std::uint8_t>& f, size_t at, size_t end, Track& t) {
    std::uint32_t tick = 0;
    // Last status byte seen; a data byte where a status could stand reuses it.
    std::uint8_t status = 0;
    std::map<int, int> sounding;
    // Reads seven bits a byte, high group first, until a byte has its top bit clear: 81 48 gives 1
    // * 128 + 72 = 200. Fails at the chunk's end or after four bytes that all continue.
    auto varlen = [&](std::uint32_t& v) {
        v = 0;
        for (int n = 0; n < 4; ++n) {
            if (at >= end) return false;
            std::uint8_t b = f[at++];
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    while (at < end) {
        if (t.endsWithEndOfTrack) return false;  // events after end-of-track
        std::uint32_t delta = 0;
        if (!varlen(delta)) return false;
        tick += delta;
        if (at >= end) return false;
        std::uint8_t b = f[at];
        if (b == 0xFF) {
            if (at + 2 > end) return false;
            std::uint8_t type = f[at + 1];
            at += 2;
            std::uint32_t length = 0;
            if (!varlen(length) || at + length > end) return false;
            // Three bytes, high first: 07 A1 20 makes 500000 microseconds.
            if (type == 0x51 && length == 3) t.tempos[tick] = Be(f, at, 3);
            if (type == 0x2F) t.endsWithEndOfTrack = length == 0;
            at += length;
            continue;
        }
        if (b == 0xF0 || b == 0xF7) return false;  // the pieces use no system exclusive
        if (b & 0x80) {
            status = b;
            ++at;
        }
        if (!(status & 0x80)) return false;
        const int kind = status & 0xF0, channel = status & 15;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (at + size > end) return false;
        for (size_t i = 0; i < size; ++i)
            if (f[at + i] & 0x80) return false;
        // One number for each pair of channel and note: channel 9, note 36 gives 1188.
        const int key = channel * 128 + f[at];
        if (kind == 0x90 && f[at + 1] > 0) ++sounding[key];
        // A note-on with velocity 0 counts as a note-off.
        if (kind == 0x80 || (kind == 0x90 && f[at + 1] == 0)) {
            if (sounding[key] == 0) return false;  // an off without an on
            --sounding[key];
        }
        t.hasProgram = t.hasProgram || kind == 0xC0;
        at += size;
    }
    // Whatever is still counted here was started but not released before the track ended.
    for (auto& [key, n] : sounding) t.unmatchedNotes += n;
    t.endTick = tick;
    return true;
}

class ContentMusic : public testing::TestWithParam<const char*> {};

TEST_P(ContentMusic, IsAStandardMidiFileThatLoopsWhole) {
    const std::vector<std::uint8_t> f = ReadBytes(DataDir() + "/" + GetParam());
    ASSERT_GE(f.size(), 14u);
    ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "MThd");
    ASSERT_EQ(Be(f, 4, 4), 6u);
    const std::uint32_t format = Be(f, 8, 2), tracks = Be(f, 10, 2), division = Be(f, 12, 2);
    EXPECT_TRUE(format == 1 || (format == 0 && tracks == 1));
    ASSERT_GT(division, 0u);
    // With the top bit set the field would count ticks in SMPTE frames, and the time sum below
    // would not hold.
    ASSERT_LT(division, 0x8000u) << "ticks to the quarter note";
    std::vector<Track> read;
    size_t at = 14;
    for (std::uint32_t i = 0; i < tracks; ++i) {
        SCOPED_TRACE("track " + std::to_string(i));
        ASSERT_LE(at + 8, f.size());
        ASSERT_EQ(std::string(f.begin() + long(at), f.begin() + long(at) + 4), "MTrk");
        const size_t length = Be(f, at + 4, 4);
        ASSERT_LE(at + 8 + length, f.size());
        Track t;
        ASSERT_TRUE(ReadTrack(f, at + 8, at + 8 + length, t));
        EXPECT_TRUE(t.endsWithEndOfTrack);
        EXPECT_EQ(t.unmatchedNotes, 0) << "every note is let go";
        read.push_back(t);
        at += 8 + length;
    }
    EXPECT_EQ(at, f.size());
    bool anyProgram = false;
    for (const Track& t : read) {
        // The loop point is the end of the longest track: all end together, on the beat.
        EXPECT_EQ(t.endTick, read[0].endTick);
        anyProgram = anyProgram || t.hasProgram;
    }
    EXPECT_TRUE(anyProgram);
    EXPECT_EQ(read[0].endTick % division, 0u);
    ASSERT_FALSE(read[0].tempos.empty());
    // A tempo at tick 0 means the default below is replaced before any time passes.
    EXPECT_EQ(read[0].tempos.begin()->first, 0u);
    double seconds = 0;
    std::uint32_t tick = 0, tempo = 500000;
    for (auto [when, us] : read[0].tempos) {
        // Each stretch is timed with the tempo in force before the change: at 480 ticks a quarter,
        // 960 ticks at 500000 last 1 second. A change at tick 0 adds nothing.
        seconds += double(when - tick) / division * tempo / 1e6;
        tick = when;
        tempo = us;
    }
    // The stretch from the last tempo change to the end, which the loop leaves out.
    seconds += double(read[0].endTick - tick) / division * tempo / 1e6;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 180.0);
}

INSTANTIATE_TEST_SUITE_P(Pieces, ContentMusic, testing::Values("KBL2.mid", "00.mid", "01.mid", "02.mid", "03.mid"));

}  // namespace
