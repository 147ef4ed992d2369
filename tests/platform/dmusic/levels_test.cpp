// The music's levels: the run-time loudness meter on known signals, and the cache of
// measured pieces as the user's folder may leave it (missing, damaged, not writable).
#include "platform/dmusic/levels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/loudness.h"
#include "platform/dmusic/synth.h"
#include "tests/audio/audio_files.h"

using namespace audiotest;

namespace {

// Checks how music is measured and how the results are kept. Synthetic tones go through the
// loudness meter in uneven runs and are compared with levels worked out by hand, and the gain
// derived from a level is checked against its target and peak ceiling. The cache tests point
// XDG_CACHE_HOME at a temporary folder and drive the one process-wide Levels object. Measuring
// ends in the background, so they wait before looking, and they make the object forget its state
// to stand in for a new process.
constexpr double kPi = 3.14159265358979323846;

// Left and right tones of the given amplitudes, eased in and out over 20 ms.
std::vector<float> Tone(double rate, double hz, double left, double right, double seconds, double phase = 0) {
    std::vector<float> out;
    const int frames = int(seconds * rate), fade = int(rate / 50);
    for (int n = 0; n < frames; ++n) {
        // Distance to the nearer end of the signal, so one raised-cosine curve serves both fades:
        // 0 at the first and last frame, 0.5 half-way through the fade, 1 from there on inwards. A
        // hard edge would add overshoot between samples and disturb the true peak.
        const int edge = std::min(n, frames - 1 - n);
        const double ease = edge >= fade ? 1 : 0.5 - 0.5 * std::cos(kPi * edge / fade);
        const double v = ease * std::sin(2 * kPi * hz * n / rate + phase);
        out.insert(out.end(), {float(left * v), float(right * v)});
    }
    return out;
}

// The meter fed in uneven runs, as the worker feeds it.
dmusic::LoudnessMeter Meter(const std::vector<float>& stereo, double rate) {
    dmusic::LoudnessMeter meter(rate);
    std::size_t at = 0, run = 1;
    while (at < stereo.size() / 2) {
        const std::size_t n = std::min(run, stereo.size() / 2 - at);
        meter.Add(stereo.data() + 2 * at, n);
        at += n;
        // Gives runs of 1, 4, 13, 40, 121, 364, 84 and so on. The added one keeps a run between 1
        // and 1009, so the loop moves on at every pass.
        run = run * 3 % 1009 + 1;
    }
    return meter;
}

struct Known {
    const char* what;
    // Rate and tone are in Hz, the amplitudes are linear and the phase is in radians. A lufs of
    // 1e9 means that the loudness isn't checked for that signal.
    double rate, hz, left, right, phase, lufs, dbtp;
};

TEST(LoudnessMeter, ReadsKnownSignalsAtEveryRate) {
    // With a phase of pi/4 every sample falls at 0.707 of the crest: at amplitude 0.5 the samples
    // reach 0.354, or -9.03 dB, while the wave itself reaches 0.5, or -6.02 dB. A meter that looks
    // at samples alone fails this case.
    const double q = 0.25;  // a quarter-rate tone sampled half-way between its crests
    const Known cases[] = {
        // A 997 Hz tone at -20 dBFS in both channels reads -20 LUFS.
        {"997 Hz at -20 dBFS", 22050, 997, 0.1, 0.1, 0, -20.0, -20.0},
        {"997 Hz at -20 dBFS", 44100, 997, 0.1, 0.1, 0, -20.0, -20.0},
        {"997 Hz at -20 dBFS", 48000, 997, 0.1, 0.1, 0, -20.0, -20.0},
        // A full-scale 1 kHz tone in one channel reads -3.01 LUFS.
        {"1 kHz at 0 dBFS, left only", 48000, 1000, 1.0, 0, 0, -3.01, 0.0},
        {"1 kHz at 0 dBFS, left only", 22050, 1000, 1.0, 0, 0, -3.01, 0.0},
        // Between the samples it peaks 3 dB above them.
        {"quarter-rate tone", 22050, 22050 * q, 0.5, 0.5, kPi / 4, 1e9, -6.02},
    };
    for (const Known& k : cases) {
        const dmusic::LoudnessMeter meter = Meter(Tone(k.rate, k.hz, k.left, k.right, 5, k.phase), k.rate);
        if (k.lufs < 1e9) {
            EXPECT_NEAR(meter.Integrated(), k.lufs, 0.03) << k.what << " at " << k.rate << " Hz";
        }
        EXPECT_NEAR(meter.TruePeak(), k.dbtp, 0.05) << k.what << " at " << k.rate << " Hz";
    }
    // As long again 20 dB down: only the three blocks that straddle the change pass the
    // relative gate, -20 + 10 log10(48.515 / 50).
    std::vector<float> two = Tone(22050, 997, 0.1, 0.1, 5), quiet = Tone(22050, 997, 0.01, 0.01, 5);
    two.insert(two.end(), quiet.begin(), quiet.end());
    // Loudness is averaged over 400 ms blocks starting every 100 ms. Five loud seconds hold 47
    // whole blocks, and three more are 3/4, 1/2 and 1/4 loud, the rest of each at a hundredth of
    // the power: 47 + 1.5 + 0.015 = 48.515 over 50 blocks.
    EXPECT_NEAR(Meter(two, 22050).Integrated(), -20.131, 0.03);
    // Silence has no block above the absolute gate of -70 LUFS. The line after it covers a meter
    // that was fed nothing, which reports a floor of -200 and not minus infinity.
    EXPECT_LE(Meter(std::vector<float>(2 * 22050 * 5, 0.0f), 22050).Integrated(), -70.0);
    EXPECT_EQ(dmusic::LoudnessMeter(22050).TruePeak(), -200);
}

TEST(MusicLevels, GainReachesTheTargetUnderThePeakCeiling) {
    EXPECT_NEAR(20 * std::log10(dmusic::GainFor({-26, -12})), 6.0, 1e-4) << "quiet: raised to -20";
    EXPECT_NEAR(20 * std::log10(dmusic::GainFor({-14, -3})), -6.0, 1e-4) << "loud: lowered to -20";
    // Reaching -20 from -26 would take 6 dB and lift the peak from -4 to +2. The gain stops at 2.5
    // dB, where the peak is -1.5.
    EXPECT_NEAR(20 * std::log10(dmusic::GainFor({-26, -4})), 2.5, 1e-4) << "raised only up to the ceiling";
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A cache folder of its own, and the levels as a new process has them.
class LevelCache : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kFont)) GTEST_SKIP() << kFont << " is not installed";
        char pattern[] = "/tmp/sorvane-cache-XXXXXX";
        root = mkdtemp(pattern);
        const char* old = std::getenv("XDG_CACHE_HOME");
        if (old) old_ = old;
        setenv("XDG_CACHE_HOME", root.c_str(), 1);
        // Has to follow the setenv: what was loaded from the previous folder is dropped, and the
        // next lookup reads from this one.
        dmusic::Levels::Instance().ForgetForTesting();
        font = dmusic::SoundFontIdentity(kFont);
    }
    void TearDown() override {
        // Still empty when SetUp skipped the test, in which case the environment was not touched
        // and there is no folder to remove.
        if (root.empty()) return;
        dmusic::Levels::Instance().ForgetForTesting();
        setenv("XDG_CACHE_HOME", old_.c_str(), 1);
        std::filesystem::remove_all(root);
    }
    std::string CacheText() const {
        std::ifstream in(root + "/sorvane/music-levels");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Measure(const Bytes& piece) {
        dmusic::Levels::Instance().Measure(kFont, font, piece);
        // Makes the measurement synchronous for the tests; a Find straight after Measure could
        // otherwise come too early.
        dmusic::Levels::Instance().WaitForTesting();
    }
    static constexpr const char* kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    std::string root, old_, font;
};

TEST_F(LevelCache, KeepsEachMeasurementForTheNextRun) {
    const Bytes piece = ShortPiece(4800);
    Measure(piece);
    const auto level = dmusic::Levels::Instance().Find(font, dmusic::PieceIdentity(piece));
    ASSERT_TRUE(level);
    EXPECT_GT(level->lufs, -40);
    EXPECT_LT(level->peakDbtp, 0);
    EXPECT_NE(CacheText().find(font + " " + dmusic::PieceIdentity(piece)), std::string::npos) << CacheText();
    dmusic::Levels::Instance().ForgetForTesting();
    EXPECT_TRUE(dmusic::Levels::Instance().Find(font, dmusic::PieceIdentity(piece))) << "read back";
    // Still zero after the lookup succeeded, so the level came from the file and was not measured
    // again.
    EXPECT_EQ(dmusic::Levels::Instance().MeasuredForTesting(), 0);
    EXPECT_FALSE(dmusic::Levels::Instance().Find(font, dmusic::PieceIdentity(ShortPiece(9600))));
    EXPECT_EQ(dmusic::LevelCachePath(), root + "/sorvane/music-levels");
}

TEST_F(LevelCache, DamagedFileIsIgnoredAndWrittenAnew) {
    std::filesystem::create_directories(root + "/sorvane");
    // The first text holds zero bytes, so its length of 17 is given explicitly. The second has a
    // valid header but unusable lines: a loudness that is not a number, a piece identity that is
    // too short, and a field too many.
    const std::string damaged[] = {
        std::string("\x89PNG\r\n\x1a\n\0\0garbage", 17),
        "sorvane music levels 1\n" + font + " 0123456789abcdef nan -3\n" + font + " short 1 2\n" + font +
            " 0123456789abcdef -20 -3 extra\n",
    };
    for (const std::string& text : damaged) {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the lookup reads it.
        std::ofstream(root + "/sorvane/music-levels", std::ios::binary) << text;
        dmusic::Levels::Instance().ForgetForTesting();
        EXPECT_FALSE(dmusic::Levels::Instance().Find(font, "0123456789abcdef"));
        const Bytes piece = ShortPiece(4800);
        Measure(piece);
        std::istringstream lines(CacheText());
        std::string header, line;
        std::getline(lines, header);
        EXPECT_EQ(header, "sorvane music levels 1");
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            // Searching backwards from position 0 can match at the start alone, so this is a
            // starts-with test. With the count of one below, it shows that no damaged line was
            // carried over into the new file.
            EXPECT_EQ(line.rfind(font + " " + dmusic::PieceIdentity(piece), 0), 0u) << line;
        }
        EXPECT_EQ(count, 1);
    }
}

TEST_F(LevelCache, FolderThatCannotBeWrittenKeepsTheLevelForThisRun) {
    // A plain file in the folder's place makes creating the folder fail for root too, whom
    // permission bits would not stop.
    std::ofstream(root + "/sorvane") << "a file where the folder would be";
    const Bytes piece = ShortPiece(4800);
    Measure(piece);
    EXPECT_TRUE(dmusic::Levels::Instance().Find(font, dmusic::PieceIdentity(piece)));
}

TEST_F(LevelCache, SoundFontIsKnownByItsFileNotItsName) {
    ScratchDir dir;
    const std::string copy = dir.Write("font.sf2", Bytes(1000, 7));
    const std::string link = copy + ".link";
    ASSERT_EQ(symlink(copy.c_str(), link.c_str()), 0);
    const std::string before = dmusic::SoundFontIdentity(copy);
    EXPECT_EQ(dmusic::SoundFontIdentity(link), before) << "a link names the file it points to";
    // Access and modification time. Content and size stay the same, so the identity has to take in
    // the modification time.
    utimbuf times{1000000000, 1000000000};
    ASSERT_EQ(utime(copy.c_str(), &times), 0);
    EXPECT_NE(dmusic::SoundFontIdentity(copy), before) << "a changed file is another soundfont";
    EXPECT_EQ(dmusic::SoundFontIdentity(copy + ".missing"), "");
}

// A soundfont new to the cache has the pieces measured with another measured as it loads,
// before any of them is played; what the cache keeps that is not such a piece is left alone.
TEST_F(LevelCache, PiecesMeasuredBeforeAreMeasuredWithANewSoundFontAsItLoads) {
    const Bytes piece = ShortPiece(4800);
    Measure(piece);
    const std::string kept = root + "/sorvane/pieces/" + dmusic::PieceIdentity(piece) + ".mid";
    ASSERT_TRUE(std::filesystem::exists(kept));
    // Two decoys: this one's content doesn't match the identity in its name, and the next one's
    // does but is no MIDI file.
    std::ofstream(root + "/sorvane/pieces/0123456789abcdef.mid") << "not what its name says";
    std::ofstream(root + "/sorvane/pieces/" + dmusic::PieceIdentity(Bytes{'x'}) + ".mid") << "x";
    ScratchDir dir;
    const std::string other = dir.Write("other.sf2", ReadAll(kFont));
    dmusic::Levels::Instance().ForgetForTesting();
    {
        std::unique_ptr<dmusic::Synth> synth = dmusic::Synth::LoadFrom(other, true);
        // The block destroys the synth before the wait, so the measurements started by loading
        // must not depend on it.
        ASSERT_TRUE(synth);
    }
    dmusic::Levels::Instance().WaitForTesting();
    EXPECT_TRUE(dmusic::Levels::Instance().Find(dmusic::SoundFontIdentity(other), dmusic::PieceIdentity(piece)));
    EXPECT_EQ(dmusic::Levels::Instance().MeasuredForTesting(), 1) << "the piece, and nothing else";
}

}  // namespace
