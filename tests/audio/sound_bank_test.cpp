// The sound bank over the real DirectSound layer, its output rendered through the host.
#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/report.h"
#include "tests/audio/audio_files.h"

using namespace audiotest;

namespace {

// Loads generated WAV files into a sound bank, plays them by slot and compares the rendered
// samples with the expected level, 10^(-5/20) = 0.5623 of the source. Effect writes a file,
// LoadWave returns its slot from 0 to 15 or kNoSlot, and Play starts that slot. The bank needs
// Init with a DirectSound object before its first load. Samples are stored times 32767 and come
// back divided by 32768, which is why the exact comparisons carry both numbers.
constexpr float kMinus5dB = 0.56234133f;

class SoundBankTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
        bank.Init(ds);
    }
    // The bank's buffers are released before the DirectSound object that made them. Setting the
    // lost locks to 0 keeps an unused loss from reaching the next test's load.
    void TearDown() override {
        bank.ReleaseAll();
        ds->Release();
        dsound::LoseLocksForTesting(0);
    }
    // The data in wav is replaced by the given values; its other fields pass through, by default
    // mono, 16 bits, 44100 Hz.
    std::string Effect(const std::string& name, std::vector<float> values, WavFile wav = {}) {
        wav.data = Pcm16(values);
        return dir.Write(name, Wav(wav));
    }
    // Looks at both arrays, so a refused load that left a sample copy without a buffer would show
    // too.
    bool Empty() const {
        for (int i = 0; i < 16; ++i)
            if (bank.buffers[i] || bank.samples[i]) return false;
        return true;
    }

    ScratchDir dir;
    IDirectSound8* ds = nullptr;
    CSoundBank bank{};  // zero-filled, as the static instance starts
};

// Rises from just above 0 to 0.9 with a different value at each step, so a rendered level tells
// which frame is being played.
std::vector<float> Ramp(int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[std::size_t(i)] = 0.9f * float(i + 1) / float(n);
    return v;
}

TEST_F(SoundBankTest, EffectPlaysOnceFiveDecibelsDown) {
    std::vector<float> square(4410);
    // Full-scale square wave, 50 samples up and 50 down, so its peak is the gain itself once the
    // 32767/32768 is divided out.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? -1.0f : 1.0f;
    ASSERT_EQ(bank.LoadWave(Effect("015.wav", square).c_str()), 0);

    EXPECT_EQ(Peak(Render(Ms(20))), 0.0f) << "silent before play";
    bank.Play(0);
    // The 1000 frames past the end would hold sound if the buffer looped.
    std::vector<float> out = Render(4410 + 1000);
    EXPECT_NEAR(PeakFrames(out, 0, 4410) / (32767.0f / 32768.0f), kMinus5dB, 1e-4);
    EXPECT_NEAR(out[0], out[1], 1e-7) << "mono on both sides";
    EXPECT_EQ(PeakFrames(out, 4410, 5410), 0.0f) << "played once";
}

TEST_F(SoundBankTest, SecondPlayRestartsFromTheBeginningWithoutASecondVoice) {
    std::vector<float> ramp = Ramp(2000);
    ASSERT_EQ(bank.LoadWave(Effect("ramp.wav", ramp).c_str()), 0);
    bank.Play(0);
    // Stops 700 frames into 2000. If the second Play carried on from there, frame 0 would read
    // about 0.177 (0.9 * 701 / 2000 * 0.5623) instead of about 0.0003, and a second voice would
    // add to the later frames.
    Render(700);
    bank.Play(0);
    std::vector<float> out = Render(2500);
    for (int i : {0, 1, 500, 1999})
        EXPECT_NEAR(out[2 * std::size_t(i)], std::lround(ramp[std::size_t(i)] * 32767) / 32768.0f * kMinus5dB, 1e-4)
            << "frame " << i;
    EXPECT_EQ(PeakFrames(out, 2000, 2500), 0.0f);
}

TEST_F(SoundBankTest, SlotsFillInOrderAndASeventeenthLoadFails) {
    std::string path = Effect("a.wav", Ramp(100));
    // The same path is loaded sixteen times and gets a new slot each time: the bank does not share
    // a sound between loads.
    for (WORD slot = 0; slot < 16; ++slot) ASSERT_EQ(bank.LoadWave(path.c_str()), slot);
    EXPECT_EQ(bank.LoadWave(path.c_str()), kNoSlot);
    EXPECT_EQ(bank.FindFreeSlot(), kNoSlot);
}

TEST_F(SoundBankTest, RefusedFilesLeaveTheBankUnchanged) {
    Bytes good = Wav({.data = Pcm16(Ramp(100))});
    Bytes notRiff = good;
    std::memcpy(notRiff.data(), "RIFX", 4);
    Bytes notWave = good;
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    Bytes adpcm = Wav({.tag = 2, .data = Pcm16(Ramp(100))});
    Bytes noData;
    PutTag(noData, "WAVE");
    PutChunk(noData, "fmt ", Bytes(18, 0));
    Bytes noDataFile;
    PutChunk(noDataFile, "RIFF", noData);
    Bytes noFmt;
    PutTag(noFmt, "WAVE");
    PutChunk(noFmt, "data", Bytes(10, 0));
    Bytes noFmtFile;
    PutChunk(noFmtFile, "RIFF", noFmt);
    // The good file has 246 bytes: 12 of RIFF header, 26 of format chunk, 8 of data header and 200
    // of samples. This one has 226 and the next 30, while their headers still claim 246, so both
    // are reported as cut off.
    Bytes truncated(good.begin(), good.end() - 20);  // data shorter than it claims
    Bytes fmtOnly(good.begin(), good.begin() + 12 + 8 + 10);  // fewer than 18 format bytes
    Bytes eightBitStereo = Wav({.channels = 2, .bits = 8, .data = Bytes(400, 0x80)});
    Bytes oddAlign = Wav({.channels = 3, .data = Bytes(60, 0)});

    const std::string silent = " (that sound is silent)";
    const std::string cutOff = "cut off: its header says " + std::to_string(good.size()) + " bytes, the file has ";
    struct Case {
        const char* name;
        const Bytes* bytes;
        std::string said;  // the reason on stderr
    } cases[] = {
        {"not RIFF", &notRiff, "not a RIFF WAVE file"},
        {"not WAVE", &notWave, "not a RIFF WAVE file"},
        {"ADPCM", &adpcm, "not a PCM wave file"},
        {"no data", &noDataFile, "not a PCM wave file"},  // its zeroed format is looked at first
        {"no fmt", &noFmtFile, "no format chunk"},
        {"truncated", &truncated, cutOff + std::to_string(truncated.size())},
        {"short fmt", &fmtOnly, cutOff + std::to_string(fmtOnly.size())},
        {"three channels", &oddAlign,
         "PCM with 3 channels of 16 bits at 44100 Hz, which can't be played (mono or stereo, 8 or 16 bits, 100 to "
         "200000 Hz)"},
        {"empty", nullptr, "not a RIFF WAVE file"},
    };
    // Reports gather in one list for the whole process, so earlier ones are dropped before the
    // exact comparisons below.
    win32::ForgetReportsForTesting();
    for (const Case& c : cases) {
        std::string path = dir.Write(std::string("bad ") + c.name + ".wav", c.bytes ? *c.bytes : Bytes{});
        EXPECT_EQ(bank.LoadWave(path.c_str()), kNoSlot) << c.name;
        EXPECT_TRUE(Empty()) << c.name;
        EXPECT_EQ(win32::ReportedLines(), std::vector<std::string>{path + ": " + c.said + silent}) << c.name;
        // A second failure on the same file must not add a line to the report.
        bank.LoadWave(path.c_str());
        EXPECT_EQ(win32::ReportedLines().size(), 1u) << "said once: " << c.name;
        win32::ForgetReportsForTesting();
    }
    EXPECT_EQ(bank.LoadWave("missing.wav"), kNoSlot);
    EXPECT_TRUE(Empty());
    // The reason is the system's own text for a file that does not exist.
    EXPECT_EQ(win32::ReportedLines(), std::vector<std::string>{"missing.wav: No such file or directory" + silent});
    // Nothing was used up: the next good load takes slot 0, and 8-bit stereo is fine.
    EXPECT_EQ(bank.LoadWave(dir.Write("good.wav", good).c_str()), 0);
    EXPECT_EQ(bank.LoadWave(dir.Write("8s.wav", eightBitStereo).c_str()), 1);
    // Sizes are in bytes, not frames: 400 bytes of 8-bit stereo are 200 frames.
    EXPECT_EQ(bank.sampleSizes[1], 400u);
}

TEST_F(SoundBankTest, SixteenByteFormatChunkLoads) {
    std::vector<float> tone(441, 0.5f);
    WavFile wav;
    // The short form of the format chunk, without the extra-size field that ends the 18-byte one.
    wav.fmtSize = 16;
    ASSERT_EQ(bank.LoadWave(Effect("16.wav", tone, wav).c_str()), 0);
    EXPECT_EQ(bank.sampleSizes[0], 882u);
    bank.Play(0);
    EXPECT_NEAR(Peak(Render(441)), std::lround(0.5f * 32767) / 32768.0f * kMinus5dB, 1e-4);
}

TEST_F(SoundBankTest, PlayOfNoSlotOrAFreeSlotDoesNothing) {
    // Slot 0 holds a sound so that a Play which fell back to it would be heard.
    ASSERT_EQ(bank.LoadWave(Effect("a.wav", Ramp(441)).c_str()), 0);
    bank.Play(kNoSlot);
    bank.Play(1);
    bank.Play(15);
    EXPECT_EQ(Peak(Render(441)), 0.0f);
}

TEST_F(SoundBankTest, EffectAtAnotherRateIsResampledToTheOutput) {
    WavFile wav;
    wav.rate = 22050;
    ASSERT_EQ(bank.LoadWave(Effect("22k.wav", std::vector<float>(2205, 0.5f), wav).c_str()), 0);
    bank.Play(0);
    std::vector<float> out = Render(4410 + 200);
    // The 2205 samples would be over by frame 2205 if they were not resampled. Just before frame
    // 4410 the level should still be about 0.28 (0.5 * 0.5623).
    EXPECT_GT(PeakFrames(out, 4400, 4405), 0.2f) << "0.1 s of sound lasts 4410 output frames";
    // Starts two frames late to leave room for the resampler at the end of the sound.
    EXPECT_EQ(PeakFrames(out, 4412, 4610), 0.0f);
}

TEST_F(SoundBankTest, LostBufferIsRestoredOnceThenLeftEmpty) {
    std::string path = Effect("a.wav", std::vector<float>(441, 0.5f));
    // One lost lock is made good by the restore and a second try. With two, the second try is lost
    // as well and there is no third, so slot 1 is taken but stays silent.
    dsound::LoseLocksForTesting(1);
    ASSERT_EQ(bank.LoadWave(path.c_str()), 0);
    dsound::LoseLocksForTesting(2);
    ASSERT_EQ(bank.LoadWave(path.c_str()), 1) << "the slot is returned all the same";
    bank.Play(0);
    EXPECT_GT(Peak(Render(441)), 0.2f);
    bank.Play(1);
    EXPECT_EQ(Peak(Render(441)), 0.0f) << "nothing was copied";
}

TEST_F(SoundBankTest, ReleaseAllFreesEverySlotAndTwiceIsSafe) {
    // A full second of sound, so after 100 frames most of it is still to come and the silence must
    // be the work of ReleaseAll.
    std::string path = Effect("a.wav", std::vector<float>(44100, 0.5f));
    ASSERT_EQ(bank.LoadWave(path.c_str()), 0);
    ASSERT_EQ(bank.LoadWave(path.c_str()), 1);
    bank.Play(0);
    Render(100);
    bank.ReleaseAll();
    EXPECT_TRUE(Empty());
    EXPECT_EQ(Peak(Render(441)), 0.0f) << "a released sound stops";
    bank.ReleaseAll();
    EXPECT_EQ(bank.LoadWave(path.c_str()), 0);
}

TEST(DirectSoundCreate, FailureHookMakesCreationFail) {
    // A pointer that isn't null, to show that a failed creation clears it.
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
    dsound::SetCreateFailureForTesting(DSERR_NODRIVER);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    // The failure setting outlasts the call, so it is taken back before the creation that has to
    // succeed.
    dsound::SetCreateFailureForTesting(DS_OK);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    // A count of 0 means that the caller held the last reference.
    EXPECT_EQ(ds->Release(), 0u);
}

}  // namespace
