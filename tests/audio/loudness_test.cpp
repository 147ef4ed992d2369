// The levels players hear: the meter checked on known signals, then every default piece
// with each General MIDI soundfont, rendered through the game's music player, DirectMusic,
// FluidSynth and the mixer, measured over one whole pass.
#include "platform/dmusic/loudness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <tuple>

#include "audio/midi_player.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/levels.h"
#include "platform/win32/com/com.h"
#include "tests/audio/audio_files.h"
#include "tests/content/content_files.h"

using namespace audiotest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Readings of the game's own meter, over a whole interleaved stereo signal.
double IntegratedLoudness(const std::vector<float>& stereo, double rate) {
    dmusic::LoudnessMeter meter(rate);
    meter.Add(stereo.data(), stereo.size() / 2);
    return meter.Integrated();
}
double TruePeak(const std::vector<float>& stereo) {
    dmusic::LoudnessMeter meter(kRate);
    meter.Add(stereo.data(), stereo.size() / 2);
    return meter.TruePeak();
}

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

// The soundfonts the levels are measured with, named here rather than taken from the
// desktop's default: the small one Debian installs with FluidSynth and the large one that
// becomes the default wherever it is installed.
constexpr const char* kSoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
constexpr const char* kPieces[] = {"KBL2.mid", "00.mid", "01.mid", "02.mid", "03.mid"};

// A cache folder of its own, and the levels as a new process has them, with one soundfont.
class LevelFixture {
public:
    explicit LevelFixture(const char* font) {
        char pattern[] = "/tmp/sorvane-cache-XXXXXX";
        cache_ = mkdtemp(pattern);
        const char* old = std::getenv("XDG_CACHE_HOME");
        if (old) old_ = old, hadOld_ = true;
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        dmusic::Levels::Instance().ForgetForTesting();
        dmusic::SetSoundFontForTesting(font);
    }
    ~LevelFixture() {
        dmusic::Levels::Instance().ForgetForTesting();
        dmusic::SetSoundFontForTesting(nullptr);
        if (hadOld_)
            setenv("XDG_CACHE_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        std::filesystem::remove_all(cache_);
    }
    // A new process, with the cache as it was left.
    void Restart() { dmusic::Levels::Instance().ForgetForTesting(); }

private:
    std::string cache_, old_;
    bool hadOld_ = false;
};

struct Measured {
    double lufs, dbtp;
};

// One whole pass of a default piece through the game's music player, DirectMusic,
// FluidSynth and the mixer, from its change of music; the measurement of the piece on the
// synthesizer's worker is waited for before the first sample is pulled.
Measured PlayPass(const char* piece, bool waitForMeasurement = true) {
    const std::vector<std::uint8_t> file = ReadBytes(DataDir() + "/" + piece);
    EXPECT_GT(file.size(), 22u);
    ScratchDir dir;
    dir.Write(std::string("data/") + piece, file);
    CoInitialize(nullptr);
    CMidiPlayer player;
    std::u16string path = u"data\\";
    for (const char* c = piece; *c; ++c) path += char16_t(*c);
    EXPECT_EQ(player.Load(path.c_str()), S_OK);
    player.Play();
    std::vector<float> pass;
    if (!waitForMeasurement) pass = Render(kRate / 2);  // the piece opens before it is measured
    dmusic::Levels::Instance().WaitForTesting();
    const std::vector<float> rest = Render(int(Seconds(file) * kRate) - int(pass.size() / 2));
    pass.insert(pass.end(), rest.begin(), rest.end());
    player.Stop();
    CoUninitialize();
    return {IntegratedLoudness(pass, kRate), TruePeak(pass)};
}

using PieceAndFont = std::tuple<const char*, const char*>;
class PieceLevel : public testing::TestWithParam<PieceAndFont> {};

TEST_P(PieceLevel, IsNearMinus20LufsWithTruePeaksBelowMinus1) {
    const auto [piece, font] = GetParam();
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed (scripts/setup installs it)";
    LevelFixture levels(font);
    const Measured m = PlayPass(piece);
    RecordProperty("soundfont", font);
    RecordProperty("lufs", std::to_string(m.lufs));
    RecordProperty("dbtp", std::to_string(m.dbtp));
    const std::string what = std::string(piece) + " with " + font;
    EXPECT_GE(m.lufs, -22.0) << what;
    EXPECT_LE(m.lufs, -18.0) << what;
    EXPECT_LE(m.dbtp, -1.0) << what;
    std::printf("%s: %.2f LUFS, %.2f dBTP\n", what.c_str(), m.lufs, m.dbtp);
}

INSTANTIATE_TEST_SUITE_P(DefaultMusic, PieceLevel, testing::Combine(testing::ValuesIn(kPieces), testing::ValuesIn(kSoundFonts)),
                         [](const testing::TestParamInfo<PieceAndFont>& info) {
                             std::string piece = std::get<0>(info.param);
                             std::string font = std::get<1>(info.param);
                             font = font.substr(font.rfind('/') + 1);
                             font = font.substr(0, font.find('.'));
                             return "piece_" + piece.substr(0, piece.find('.')) + "_" + font;
                         });

// The level worked out in one run is the one the next run plays at, without measuring again.
TEST(MusicLevels, AreMeasuredOncePerSoundFont) {
    LevelFixture levels(kSoundFonts[0]);
    if (dmusic::SoundFontPath().empty()) GTEST_SKIP() << kSoundFonts[0] << " is not installed";
    const Measured first = PlayPass("00.mid");
    EXPECT_EQ(dmusic::Levels::Instance().MeasuredForTesting(), 1);
    levels.Restart();
    const Measured again = PlayPass("00.mid");
    EXPECT_EQ(dmusic::Levels::Instance().MeasuredForTesting(), 0) << "taken from the cache";
    EXPECT_NEAR(again.lufs, first.lufs, 0.05) << "the same level";
}

// On a first run the title music can't wait for its measurement: it opens at the gain of
// the pieces measured so far (none: the synthesizer's own) and glides to its own level as
// soon as that is known, here from half a second in. The piece furthest from the target
// with the large soundfont, 8 dB below it at the synthesizer's own gain, still ends up
// within it.
TEST(MusicLevels, PieceNotYetMeasuredGlidesToItsLevelAsItOpens) {
    const char* font = kSoundFonts[1];
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
    LevelFixture levels(font);
    const Measured m = PlayPass("KBL2.mid", false);
    EXPECT_GE(m.lufs, -22.0) << "KBL2.mid with " << font;
    EXPECT_LE(m.lufs, -18.0) << "KBL2.mid with " << font;
    EXPECT_LE(m.dbtp, -1.0) << "KBL2.mid with " << font;
    std::printf("KBL2.mid with %s, measured after it opened: %.2f LUFS, %.2f dBTP\n", font, m.lufs, m.dbtp);
}

}  // namespace
