// DirectSound conformance: references, interfaces, buffer descriptions, locks, play once.
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include "platform/dsound/mixer.h"
#include "tests/audio/audio_files.h"

using namespace audiotest;

namespace {

// Any identity the buffer does not answer.
constexpr IID IID_IDirectSoundBuffer_other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Holds one DirectSound object per test. Desc describes a valid PCM buffer and Make creates such a
// buffer, fills it and hands it over with one reference. What the tests play is pulled from the
// host with Render. At the end TearDown checks that the fixture held the last reference to the
// DirectSound object.
class DirectSoundTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK); }
    void TearDown() override { EXPECT_EQ(ds->Release(), 0u); }

    // Fills f as well as the result, and the result points to f, so f has to outlive every use of
    // the description.
    DSBUFFERDESC Desc(PCMWAVEFORMAT& f, DWORD bytes, WORD channels = 1, WORD bits = 16, DWORD rate = 44100) {
        f = {};
        f.wf.wFormatTag = WAVE_FORMAT_PCM;
        f.wf.nChannels = channels;
        f.wf.nSamplesPerSec = rate;
        // A frame holds one sample for each channel: 1 * 16 / 8 = 2 bytes by default, and also 2
        // for 8-bit stereo. The byte rate on the next line is derived from this field, so the
        // order matters.
        f.wf.nBlockAlign = WORD(channels * bits / 8);
        f.wf.nAvgBytesPerSec = rate * f.wf.nBlockAlign;
        f.wBitsPerSample = bits;
        DSBUFFERDESC d{};
        d.dwSize = 36;
        d.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
        d.dwBufferBytes = bytes;
        // PCMWAVEFORMAT ends with wBitsPerSample and has no cbSize, so nothing past that field may
        // be read through this pointer.
        d.lpwfxFormat = reinterpret_cast<WAVEFORMATEX*>(&f);
        return d;
    }
    IDirectSoundBuffer8* Make(const Bytes& pcm, WORD channels = 1, WORD bits = 16, DWORD rate = 44100) {
        PCMWAVEFORMAT f;
        DSBUFFERDESC d = Desc(f, DWORD(pcm.size()), channels, bits, rate);
        IDirectSoundBuffer* first = nullptr;
        // Returns null when the description is refused.
        if (ds->CreateSoundBuffer(&d, &first, nullptr) != DS_OK) return nullptr;
        IDirectSoundBuffer8* b = nullptr;
        first->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b));
        // The queried interface holds its own reference, so dropping the first one leaves the
        // caller with exactly one.
        first->Release();
        void *p1, *p2;
        DWORD n1, n2;
        // A new buffer has its cursor at the start, so a lock of the full size is one region and
        // copying n1 bytes fills the buffer.
        if (b->Lock(0, DWORD(pcm.size()), &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR) == DS_OK) {
            std::memcpy(p1, pcm.data(), n1);
            b->Unlock(p1, n1, p2, n2);
        }
        return b;
    }

    IDirectSound8* ds = nullptr;
};

TEST_F(DirectSoundTest, StartsTheHostsAudioAndCountsReferences) {
    EXPECT_EQ(TestHost().Audio(), &dsound::Mixer::Instance());
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    IDirectSoundBuffer8* b = Make(Pcm16({0.5f, 0.5f}));
    ASSERT_NE(b, nullptr);
    // The count goes from 1 to 2 here, to 3 with the query below and back to 2 when that interface
    // is released, so all interfaces share one count.
    EXPECT_EQ(b->AddRef(), 2u);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown->Release(), 2u);
    void* other = &other;
    EXPECT_EQ(b->QueryInterface(IID_IDirectSoundBuffer_other, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(DirectSoundTest, RefusesDescriptionsItCannotPlay) {
    PCMWAVEFORMAT f;
    // Starts as a value other than null so that the first refusal shows that the output is
    // cleared.
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    struct Case {
        const char* name;
        void (*spoil)(DSBUFFERDESC&, PCMWAVEFORMAT&);
    } cases[] = {
        {"size field", [](DSBUFFERDESC& d, PCMWAVEFORMAT&) { d.dwSize = 20; }},
        {"static flag", [](DSBUFFERDESC& d, PCMWAVEFORMAT&) { d.dwFlags |= 0x2; }},
        {"too small", [](DSBUFFERDESC& d, PCMWAVEFORMAT&) { d.dwBufferBytes = 2; }},
        {"no format", [](DSBUFFERDESC& d, PCMWAVEFORMAT&) { d.lpwfxFormat = nullptr; }},
        {"ADPCM", [](DSBUFFERDESC&, PCMWAVEFORMAT& f) { f.wf.wFormatTag = 2; }},
        {"24 bits", [](DSBUFFERDESC&, PCMWAVEFORMAT& f) { f.wBitsPerSample = 24; }},
        {"block size", [](DSBUFFERDESC&, PCMWAVEFORMAT& f) { f.wf.nBlockAlign = 4; }},
        {"rate", [](DSBUFFERDESC&, PCMWAVEFORMAT& f) { f.wf.nSamplesPerSec = 50; }},
    };
    for (const Case& c : cases) {
        // Desc resets the format as well, so the damage done by one case does not carry over into
        // the next.
        DSBUFFERDESC d = Desc(f, 100);
        c.spoil(d, f);
        EXPECT_LT(ds->CreateSoundBuffer(&d, &b, nullptr), 0) << c.name;
        EXPECT_EQ(b, nullptr) << c.name;
    }
    DSBUFFERDESC d = Desc(f, 100);
    // An outer object asks for aggregation, which is not supported. Any pointer other than null
    // serves for this.
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, reinterpret_cast<IUnknown*>(ds)), DSERR_UNSUPPORTED);
    // Desc fills in a size of 36; the size the structure has in this build must be accepted too.
    d.dwSize = sizeof(DSBUFFERDESC);
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    b->Release();
}

TEST_F(DirectSoundTest, LockFromTheWriteCursorWrapsIntoTwoRegions) {
    IDirectSoundBuffer8* b = Make(Bytes(400, 0));
    ASSERT_EQ(b->SetCurrentPosition(300), DS_OK);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // With the write-cursor flag the lock begins at byte 300 of 400. The 200 bytes wrap: 100 from
    // 300 to 399, then 100 from 0 to 99, which is why the first region lies 300 bytes above the
    // second.
    ASSERT_EQ(b->Lock(0, 200, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    EXPECT_EQ(static_cast<BYTE*>(p2) + 300, static_cast<BYTE*>(p1));
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM) << "not locked";
    EXPECT_EQ(b->Lock(0, 401, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR), DSERR_INVALIDPARAM);
    // Positions run from 0 to 399; the size itself is already outside.
    EXPECT_EQ(b->SetCurrentPosition(400), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Restore(), DS_OK);
    b->Release();
}

TEST_F(DirectSoundTest, PlaysOnceAtItsVolumeAndStops) {
    IDirectSoundBuffer8* b = Make(Pcm16(std::vector<float>(1000, 0.5f)));
    ASSERT_EQ(b->SetVolume(-600), DS_OK);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_UNSUPPORTED);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<float> out = Render(1200);
    // The sample 0.5 is stored as 16384 and read back as 16384 / 32768 = 0.5. A volume of -600 is
    // -6 dB, a gain of 10^(-6/20) = 0.5011872, so the peak is about 0.2506.
    EXPECT_NEAR(PeakFrames(out, 0, 1000), std::lround(0.5f * 32767) / 32768.0f * 0.5011872f, 1e-4);
    EXPECT_EQ(PeakFrames(out, 1000, 1200), 0.0f);
    ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
    b->Play(0, 0, 0);
    // Only 10 of the 1000 frames are played before the stop, so the silence that follows cannot
    // come from reaching the end.
    Render(10);
    EXPECT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(Peak(Render(100)), 0.0f);
    EXPECT_EQ(b->SetFX(0, nullptr, nullptr), DS_OK);
    EXPECT_EQ(b->SetVolume(DSBVOLUME_MIN), DS_OK);
    // Rewinding puts all 1000 frames ahead again, which leaves the volume as the only cause of
    // silence.
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    EXPECT_EQ(Peak(Render(100)), 0.0f) << "the lowest volume is silence";
    b->Release();
}

TEST_F(DirectSoundTest, EightBitStereoKeepsItsSides) {
    Bytes pcm;
    // Eight-bit samples are unsigned around 128: 0xC0 gives (192 - 128) / 128 = 0.5 and 0x40 gives
    // (64 - 128) / 128 = -0.5.
    for (int i = 0; i < 100; ++i) pcm.insert(pcm.end(), {0xC0, 0x40});  // +0.5 left, -0.5 right
    IDirectSoundBuffer8* b = Make(pcm, 2, 8, 11025);
    ASSERT_NE(b, nullptr);
    b->SetVolume(0);
    b->Play(0, 0, 0);
    std::vector<float> out = Render(404);  // 100 frames at a quarter of the rate: 400
    EXPECT_FLOAT_EQ(out[200], 0.5f);
    EXPECT_FLOAT_EQ(out[201], -0.5f);
    // Output frame 399 falls at source position 99.75, behind the last source frame, 99. It must
    // still have the full value and not fade towards zero.
    EXPECT_FLOAT_EQ(out[2 * 399], 0.5f);
    EXPECT_EQ(PeakFrames(out, 400, 404), 0.0f);
    b->Release();
}

TEST_F(DirectSoundTest, ABufferReleasedWhilePlayingFallsSilent) {
    IDirectSoundBuffer8* b = Make(Pcm16(std::vector<float>(10000, 0.5f)));
    b->Play(0, 0, 0);
    EXPECT_GT(Peak(Render(100)), 0.2f);
    // After 100 of 10000 frames the buffer still has sound to give, so the release itself has to
    // take it out of the mix.
    b->Release();
    EXPECT_EQ(Peak(Render(100)), 0.0f);
}

TEST(DirectSoundGain, FollowsHundredthsOfADecibel) {
    EXPECT_FLOAT_EQ(dsound::GainOfVolume(0), 1.0f);
    EXPECT_NEAR(dsound::GainOfVolume(-500), 0.5623413f, 1e-6);
    EXPECT_NEAR(dsound::GainOfVolume(-2000), 0.1f, 1e-6);
    // The formula 10^(v / 2000) would give 0.00001 here; the lowest volume is instead exactly
    // zero.
    EXPECT_EQ(dsound::GainOfVolume(-10000), 0.0f);
}

}  // namespace
