// The levels players hear: the meter checked on known signals, then every default piece
// rendered through the game's music player, DirectMusic, FluidSynth and the mixer, measured
// over one whole pass.
#include "tests/audio/loudness.h"

#include <gtest/gtest.h>

#include "audio/midi_player.h"
#include "platform/dmusic/dmusic.h"
#include "platform/win32/com/com.h"
#include "tests/audio/audio_files.h"
#include "tests/content/content_files.h"

using namespace audiotest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stereo tone, eased in and out over 20 ms as music is: an abrupt start rings in any
// band-limited reading.
std::vector<float> Sine(double hz, double amplitude, double phase, double seconds) {
    std::vector<float> out;
    const int frames = int(seconds * kRate), fade = kRate / 50;
    for (int n = 0; n < frames; ++n) {
        const int edge = std::min(n, frames - 1 - n);
        const double ease = edge >= fade ? 1 : 0.5 - 0.5 * std::cos(kPi * edge / fade);
        const float v = float(amplitude * ease * std::sin(2 * kPi * hz * n / kRate + phase));
        out.insert(out.end(), {v, v});
    }
    return out;
}

TEST(LoudnessMeter, ReadsKnownSignals) {
    // A stereo 997 Hz tone's loudness is its level in dBFS.
    EXPECT_NEAR(IntegratedLoudness(Sine(997, 0.1, 0, 5), kRate), -20.0, 0.02);
    // After it, as long again 20 dB down: those blocks fall below the relative gate, and
    // only the three that straddle the change still count (47 whole blocks and 0.7525,
    // 0.505 and 0.2575 of one), -20 + 10 log10(48.515 / 50).
    std::vector<float> two = Sine(997, 0.1, 0, 5), quiet = Sine(997, 0.01, 0, 5);
    two.insert(two.end(), quiet.begin(), quiet.end());
    EXPECT_NEAR(IntegratedLoudness(two, kRate), -20.131, 0.02);
    EXPECT_LE(IntegratedLoudness(std::vector<float>(2 * 5 * kRate, 0.0f), kRate), -70.0);
    // A quarter-rate tone sampled half-way between its crests peaks 3 dB above its samples.
    EXPECT_NEAR(TruePeak(Sine(kRate / 4.0, 0.5, kPi / 4, 1)), -6.02, 0.05);
    EXPECT_NEAR(TruePeak(Sine(100, 0.5, 0, 1)), -6.02, 0.01);
}

// A Standard MIDI File's length in seconds: one tempo at its start, its first track's end.
double Seconds(const std::vector<std::uint8_t>& f) {
    const double division = Be(f, 12, 2);
    const std::size_t end = 22 + Be(f, 18, 4);
    double tempo = 500000, ticks = 0;
    for (std::size_t at = 22; at < end;) {
        std::uint32_t delta = 0;
        do delta = (delta << 7) | (f.at(at) & 0x7Fu);
        while (f.at(at++) & 0x80);
        ticks += delta;
        const std::uint8_t kind = f.at(at);
        if (kind != 0xFF) break;  // the first track holds meta events only
        const std::uint8_t type = f.at(at + 1);
        const std::size_t length = f.at(at + 2);
        if (type == 0x51) tempo = Be(f, at + 3, 3);
        if (type == 0x2F) break;
        at += 3 + length;
    }
    return ticks / division * tempo / 1e6;
}

class PieceLevel : public testing::TestWithParam<const char*> {};

TEST_P(PieceLevel, IsNearMinus20LufsWithTruePeaksBelowMinus1) {
    if (dmusic::SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    const std::vector<std::uint8_t> file = ReadBytes(DataDir() + "/" + GetParam());
    ASSERT_GT(file.size(), 22u);
    ScratchDir dir;
    dir.Write(std::string("data/") + GetParam(), file);
    CoInitialize(nullptr);
    CMidiPlayer player;
    std::u16string path = u"data\\";
    for (const char* c = GetParam(); *c; ++c) path += char16_t(*c);
    ASSERT_EQ(player.Load(path.c_str()), S_OK);
    player.Play();
    const std::vector<float> pass = Render(int(Seconds(file) * kRate));
    player.Stop();
    CoUninitialize();
    const double loudness = IntegratedLoudness(pass, kRate), peak = TruePeak(pass);
    RecordProperty("lufs", std::to_string(loudness));
    RecordProperty("dbtp", std::to_string(peak));
    EXPECT_GE(loudness, -23.0);
    EXPECT_LE(loudness, -18.0);
    EXPECT_LE(peak, -1.0);
}

INSTANTIATE_TEST_SUITE_P(DefaultMusic, PieceLevel, testing::Values("KBL2.mid", "00.mid", "01.mid", "02.mid", "03.mid"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return "piece_" + name.substr(0, name.find('.'));
                         });

}  // namespace
