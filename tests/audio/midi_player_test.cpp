// The MIDI player over the real DirectMusic layer and FluidSynth, rendered through the host.
#include "audio/midi_player.h"
#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include "platform/dmusic/dmusic.h"
#include "platform/win32/com/com.h"
#include "tests/audio/audio_files.h"

using namespace audiotest;

namespace {

// Plays small MIDI files through CMidiPlayer and judges it by the samples the host renders, where
// a peak above 0.01 of full scale (-40 dB) counts as sound. The files are written to a scratch
// folder that is also the working directory, so the player's relative paths lead there. Most tests
// go through Change, which stops, loads and plays, and then pull audio with Render; times are
// counted in rendered frames. COM must be initialized before a load. The last test leaves the
// fixture and plays the default content from the build directory.
constexpr float kAudible = 0.01f;

class MidiPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a soundfont Load returns E_FAIL, so the tests would fail for a reason that has
        // nothing to do with the player.
        if (dmusic::SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
        CoInitialize(nullptr);
        dir.Write("data/KBL2.mid", ShortPiece());
    }
    // Stop comes first so that the player lets go of its COM objects before COM is closed. The
    // last call takes back the override set by NoSoundFontMeansLoadFails, which would otherwise
    // make later tests skip.
    void TearDown() override {
        player.Stop();
        CoUninitialize();
        dmusic::SetSoundFontForTesting(nullptr);
    }
    bool Empty() const { return !player.performance && !player.loader && !player.segment; }
    // Play is called even when Load has failed, so the failure tests also show that playing an
    // empty player makes no sound.
    void Change(const char16_t* path) {
        player.Stop();
        result = player.Load(path);
        player.Play();
    }

    // Declared before the player and so destroyed after it: the folder outlives whatever the
    // player still holds.
    ScratchDir dir;
    CMidiPlayer player;
    HRESULT result = S_OK;
};

TEST_F(MidiPlayerTest, ChangeOfMusicIsAudibleWithinAHundredMilliseconds) {
    EXPECT_EQ(Peak(Render(Ms(50))), 0.0f);
    Change(u"data\\KBL2.mid");
    ASSERT_EQ(result, S_OK);
    EXPECT_FALSE(Empty());
    EXPECT_GT(Peak(Render(Ms(100))), kAudible);
}

TEST_F(MidiPlayerTest, StopSilencesAtOnce) {
    Change(u"data\\KBL2.mid");
    // 50 ms is half-way through the 100 ms note, so Stop has a sounding note to cut off.
    Render(Ms(50));
    player.Stop();
    EXPECT_TRUE(Empty());
    EXPECT_LT(Peak(Render(Ms(3))), 1e-6f);
}

TEST_F(MidiPlayerTest, ShortPieceStartsAgainFromItsBeginning) {
    Change(u"data\\KBL2.mid");  // one note of 0.1 s, then rest to 1 s
    std::vector<float> out = Render(Ms(1250));
    float first = PeakFrames(out, 0, Ms(100));
    // The window closes 5 ms before the piece ends at 1000 ms, to keep the repeated note out of
    // it.
    float lull = PeakFrames(out, Ms(900), Ms(995));
    float again = PeakFrames(out, Ms(1000), Ms(1100));
    EXPECT_GT(first, kAudible);
    EXPECT_LT(lull, first / 4) << "the note has died away before the end";
    EXPECT_GT(again, first / 2) << "it sounds again once the piece has ended";
}

TEST_F(MidiPlayerTest, ChangeToTheSamePieceRestartsIt) {
    Change(u"data\\KBL2.mid");
    // At 500 ms the piece is in its rest and would not repeat for another half second, so a note
    // in the next 100 ms comes from the restart.
    Render(Ms(500));
    Change(u"data\\KBL2.mid");
    EXPECT_GT(Peak(Render(Ms(100))), kAudible);
}

TEST_F(MidiPlayerTest, MissingOrMalformedFileFailsSilently) {
    Bytes header = ShortPiece();
    // Drops the end-of-track event and the second byte of its delta time: the rest of 864 ticks is
    // stored as 0x86 0x60, and the track now breaks off after 0x86.
    Bytes cut(header.begin(), header.end() - 4);
    dir.Write("data/cut.mid", cut);
    dir.Write("data/wave.mid", Wav({.data = Bytes(100, 0)}));
    for (const char16_t* path : {u"data\\00.mid", u"data\\cut.mid", u"data\\wave.mid", u""}) {
        Change(path);
        EXPECT_EQ(result, E_FAIL);
        EXPECT_TRUE(Empty());
        EXPECT_EQ(Peak(Render(Ms(100))), 0.0f);
    }
}

TEST_F(MidiPlayerTest, FailedLoadAfterMusicLeavesNothingPlaying) {
    Change(u"data\\KBL2.mid");
    Render(Ms(50));
    Change(u"data\\03.mid");
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(Peak(Render(Ms(100))), 0.0f);
}

TEST_F(MidiPlayerTest, StopsAndReleasesOnAnEmptyPlayerAreSafe) {
    player.Stop();
    player.Stop();
    player.Release();
    EXPECT_TRUE(Empty());
    Change(u"data\\KBL2.mid");
    player.Stop();
    player.Stop();
    player.Release();
    EXPECT_TRUE(Empty());
    player.Play();
    EXPECT_EQ(Peak(Render(Ms(100))), 0.0f);
}

TEST_F(MidiPlayerTest, ReleaseWithoutStopLetsGoOfTheMusicToo) {
    Change(u"data\\KBL2.mid");
    player.Release();
    EXPECT_TRUE(Empty());
    EXPECT_LT(Peak(Render(Ms(20))), 1e-6f);
}

TEST_F(MidiPlayerTest, NoSoundFontMeansLoadFails) {
    // Set after SetUp has made its own soundfont check, which would otherwise skip this test.
    dmusic::SetSoundFontForTesting("");
    Change(u"data\\KBL2.mid");
    EXPECT_EQ(result, E_FAIL);
    EXPECT_TRUE(Empty());
}

TEST_F(MidiPlayerTest, LoadWithoutComFails) {
    CoUninitialize();
    EXPECT_EQ(player.Load(u"data\\KBL2.mid"), E_FAIL);
    EXPECT_TRUE(Empty());
    // Balances the CoUninitialize in TearDown.
    CoInitialize(nullptr);
}

}  // namespace

namespace {

// The default content built beside the tests: every piece loads and sounds, and the effect
// takes slot 0.
TEST(DefaultContent, PiecesAndEffectLoadAndSound) {
    std::filesystem::path data = std::filesystem::path(SORVANE_BINARY_DIR) / "data";
    if (!std::filesystem::exists(data / "KBL2.mid") || dmusic::SoundFontPath().empty())
        GTEST_SKIP() << "no default content or soundfont";
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(SORVANE_BINARY_DIR);
    CoInitialize(nullptr);
    CMidiPlayer player;
    for (const char16_t* path : {u"data\\KBL2.mid", u"data\\00.mid", u"data\\01.mid", u"data\\02.mid", u"data\\03.mid"}) {
        player.Stop();
        EXPECT_EQ(player.Load(path), S_OK);
        player.Play();
        EXPECT_GT(Peak(Render(Ms(2000))), kAudible);
    }
    player.Stop();
    // The effect below needs no COM: its DirectSound object comes from DirectSoundCreate8.
    CoUninitialize();

    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    CSoundBank bank{};
    bank.Init(ds);
    EXPECT_EQ(bank.LoadWave("data\\015.wav"), 0);
    bank.Play(0);
    EXPECT_GT(Peak(Render(Ms(200))), kAudible);
    bank.ReleaseAll();
    ds->Release();
    std::filesystem::current_path(old);
}

}  // namespace
