// DirectMusic conformance: the class table, the loader's request, the file check, and the
// performance's hard stop.
#include "platform/dmusic/dmusic.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/dmusic/levels.h"
#include "platform/dmusic/synth.h"
#include "platform/dsound/mixer.h"
#include "platform/win32/com/com.h"
#include "platform/win32/kernel/report.h"
#include "tests/audio/audio_files.h"
#include "tests/content/content_files.h"

using namespace audiotest;

namespace {

// Exercises the DirectMusic layer from the outside, going from class creation to rendered sound.
// Fixture tests start COM, create objects through CoCreateInstance, hand the loader a file name
// under the scratch folder and play the resulting segment through a performance, whose output they
// pull with Render. The plain tests feed hand-built MIDI bytes to the file check, the
// default-instrument scan and the synthesizer's reader. Class table, soundfont override and report
// memory are process-wide state, so a test that changes one has to set it back or clear it for
// those that follow.
class DirectMusicTest : public testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
    template <class T>
    T* Create(REFCLSID clsid, REFIID iid) {
        // Stays null when creation fails. The check above the return doesn't stop the test, so
        // callers that can't go on without the object assert on the pointer. The cast from void*
        // is unchecked: T has to be the interface that iid names.
        void* out = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, iid, &out), S_OK);
        return static_cast<T*>(out);
    }
    DMUS_OBJECTDESC Request(const char16_t* name) {
        DMUS_OBJECTDESC d;
        // The zero fill also ends the file name, since the loop below copies the characters
        // without their terminator. A name therefore has to stay under the 260 units of
        // wszFileName.
        std::memset(&d, 0, sizeof d);
        d.dwSize = 848;
        d.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
        d.guidClass = CLSID_DirectMusicSegment;
        for (int i = 0; name[i]; ++i) d.wszFileName[i] = name[i];
        return d;
    }
    // Lives from before SetUp until after TearDown, so the files outlast the COM objects that the
    // fixtures release in TearDown.
    ScratchDir dir;
};

TEST_F(DirectMusicTest, ClassTableAnswersTheIdentitiesInUse) {
    auto* music = Create<IDirectMusic>(CLSID_DirectMusic, IID_IDirectMusic);
    ASSERT_NE(music, nullptr);
    // A count of zero shows that creation handed out exactly one reference and that nothing else
    // holds on to the object.
    EXPECT_EQ(music->Release(), 0u);
    auto* performance = Create<IDirectMusicPerformance2>(CLSID_DirectMusicPerformance, IID_IDirectMusicPerformance2);
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->Release(), 0u);
    auto* loader = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader, IID_IDirectMusicLoader);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->Release(), 0u);

    // Starts as a non-null value, so that the null check after the refused call proves the call
    // cleared it.
    void* out = &out;
    // A segment has no entry of its own in the class table; the tests get theirs from the loader's
    // GetObject.
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicSegment, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader, &out),
              E_NOINTERFACE);
    const std::vector<win32::ComClass> none;
    // The table is passed by address, so it has to be taken out again before the local vector goes
    // away, and before another test creates anything.
    win32::SetClassTableForTesting(&none);
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic, &out),
              REGDB_E_CLASSNOTREG);
    win32::SetClassTableForTesting(nullptr);
    // Undoes the CoInitialize of SetUp. The one at the end of the test restores the balance that
    // TearDown's CoUninitialize counts on.
    CoUninitialize();
    EXPECT_LT(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic, &out), 0)
        << "COM not started";
    CoInitialize(nullptr);
}

TEST_F(DirectMusicTest, LoaderReadsARelativeWidePathAndRefusesOtherRequests) {
    dir.Write("data/KBL2.mid", ShortPiece());
    auto* loader = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader, IID_IDirectMusicLoader);
    IDirectMusicSegment2* segment = nullptr;
    // The file was written with a forward slash and is asked for with a backslash, so the loader
    // has to translate the separator as well as the wide characters.
    DMUS_OBJECTDESC d = Request(u"data\\KBL2.mid");
    ASSERT_EQ(loader->GetObject(&d, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&segment)), S_OK);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
    // Zero while the loader is still alive: the loader keeps no reference to the segments it gives
    // out.
    EXPECT_EQ(segment->Release(), 0u);

    struct Case {
        const char* name;
        // Each case breaks one thing in a request that has just been shown to work, so a refusal
        // can be put down to that one change. In the last case, index 5 is the K of data\KBL2.mid,
        // which turns the name into that of a file that was not written.
        void (*spoil)(DMUS_OBJECTDESC&);
    } cases[] = {
        {"size", [](DMUS_OBJECTDESC& r) { r.dwSize = 100; }},
        {"no class", [](DMUS_OBJECTDESC& r) { r.dwValidData = DMUS_OBJ_FILENAME; }},
        {"another class", [](DMUS_OBJECTDESC& r) { r.guidClass = CLSID_DirectMusic; }},
        {"no terminator", [](DMUS_OBJECTDESC& r) { std::fill(r.wszFileName, r.wszFileName + 260, u'a'); }},
        {"missing", [](DMUS_OBJECTDESC& r) { r.wszFileName[5] = u'X'; }},
    };
    for (const Case& c : cases) {
        DMUS_OBJECTDESC bad = Request(u"data\\KBL2.mid");
        c.spoil(bad);
        void* out = &out;
        EXPECT_LT(loader->GetObject(&bad, IID_IDirectMusicSegment2, &out), 0) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
    }
    loader->Release();
}

// A track of n empty text events, each 2^28 - 1 ticks after the one before.
Bytes LongestTrack(int n) {
    Bytes t;
    // FF FF FF 7F is the largest delta that four bytes can hold, seven bits from each:
    // 268,435,455. Eight of them make 2,147,483,640, which still fits an int, and nine make
    // 2,415,919,095, which doesn't. The end-of-track event after the loop has a delta of zero and
    // adds nothing.
    for (int i = 0; i < n; ++i) t.insert(t.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
    return Midi(t);
}

TEST(StandardMidiFile, EveryTrackMustParseToItsEnd) {
    Bytes good = ShortPiece();
    EXPECT_TRUE(dmusic::IsStandardMidiFile(good.data(), good.size()));
    // Each entry departs from a valid file in one respect. Lengths and deltas are MIDI
    // variable-length numbers: the sysex length 81 00 means 128 bytes where one is left, and the
    // meta length 7F means 127 where two are left.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", Bytes(good.begin(), good.begin() + 14)},
        {"cut inside the track", Bytes(good.begin(), good.end() - 1)},
        {"running status with none", Midi({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00})},
        {"running status after a meta event", Midi({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 60, 0})},
        {"data byte with its top bit", Midi({0x00, 0x90, 0x80, 100})},
        {"meta length past the track", Midi({0x00, 0xFF, 0x01, 0x7F, 1, 2})},
        {"sysex length past the track", Midi({0x00, 0xF0, 0x81, 0x00, 0xF7})},
        {"five-byte delta", Midi({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00})},
        {"tempo of two bytes", Midi({0x00, 0xFF, 0x51, 0x02, 1, 2})},
        {"tempo zero", Midi({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})},
        {"clock message", Midi({0x00, 0xF8})},
        {"more ticks than an int holds", LongestTrack(9)},
        {"escape event", Midi({0x00, 0xF7, 0x01, 0x7F, 0x00, 0xFF, 0x2F, 0x00})},
        {"SMPTE offset of four bytes", Midi({0x00, 0xFF, 0x54, 0x04, 0, 0, 0, 0})},
        {"SMPTE division", Midi({0x00, 0xFF, 0x2F, 0x00}, 0xE728)},
        {"RIFF", Wav({.data = Bytes(8, 0)})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(dmusic::IsStandardMidiFile(c.bytes.data(), c.bytes.size())) << c.name;

    EXPECT_EQ(dmusic::MidiLengthTicks(good.data(), good.size()), 960);
    Bytes longest = LongestTrack(8);
    // The largest sum accepted, one event below the refused case above. The LL suffix makes the
    // expected value a 64-bit product.
    EXPECT_EQ(dmusic::MidiLengthTicks(longest.data(), longest.size()), 8LL * 0x0FFFFFFF);
    // A file that fails the check has the length -1, which can't be mistaken for the zero length
    // of a valid empty piece.
    EXPECT_EQ(dmusic::MidiLengthTicks(good.data(), good.size() - 1), -1);

    // Running status is allowed after a channel message: 62, 100 at delta 0x10 is a second note-on
    // under the 0x90 before it. The 0x12 behind the end-of-track event lies inside the track chunk
    // and must not be read as another delta.
    Bytes running = Midi({0x00, 0x90, 60, 100, 0x10, 62, 100, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0xC0, 5, 0x00, 0xFF, 0x2F,
                          0x00, 0x12});
    EXPECT_TRUE(dmusic::IsStandardMidiFile(running.data(), running.size())) << "bytes after the end are ignored";
    Bytes endless = Midi({0x00, 0x90, 60, 100, 0x10, 62, 100});
    EXPECT_FALSE(dmusic::IsStandardMidiFile(endless.data(), endless.size())) << "no end-of-track";
    Bytes twoTracks = good;
    // Byte 11 is the low byte of the header's track count, and byte 9 that of its format. The
    // count now says two while one track follows; the steps below switch to format 1 and append a
    // copy of the track chunk, which begins right after the 14-byte header.
    twoTracks[11] = 2;
    EXPECT_FALSE(dmusic::IsStandardMidiFile(twoTracks.data(), twoTracks.size())) << "a track is missing";
    twoTracks[9] = 1;  // format 1
    Bytes second(good.begin() + 14, good.end());
    twoTracks.insert(twoTracks.end(), second.begin(), second.end());
    EXPECT_TRUE(dmusic::IsStandardMidiFile(twoTracks.data(), twoTracks.size()));
}

// A format 1 file of these tracks, each closed with its end-of-track event.
Bytes Tracks(const std::vector<Bytes>& tracks) {
    Bytes b = Midi({});
    // Midi wraps its argument in a header and one track; cutting at 14 bytes leaves the bare
    // header, to which the loop adds each track chunk without its own header. The count goes into
    // one byte, so this works for up to 255 tracks.
    b.resize(14);
    b[9] = 1;
    b[11] = std::uint8_t(tracks.size());
    // Taken by value, because the end-of-track event is appended to the copy and the caller's list
    // must stay as it is.
    for (Bytes t : tracks) {
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        const Bytes one = Midi(t);
        b.insert(b.end(), one.begin() + 14, one.end());
    }
    return b;
}

// The player sends each tick's events track by track, a block of ticks at a time: a note
// plays its channel's instrument from the reset unless a program change of its channel
// reaches the player first whatever the blocks.
TEST(StandardMidiFile, ChannelsPlayingTheirDefaultInstrument) {
    // A text event of 128 bytes, whose length takes two bytes and which holds the byte of
    // the end-of-track event, then a note.
    Bytes text = {0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x01, 0x81, 0x00};
    // A reader that takes 81 00 for a one-byte length, or that looks for 0x2F instead of skipping
    // the text, loses its place here and misses the note on channel 7.
    text.insert(text.end(), 128, 0x2F);
    text.insert(text.end(), {0x00, 0x97, 60, 100});
    struct Case {
        const char* name;
        Bytes file;
        // One bit for each channel, counted from zero: status 0x99 is a note on channel 9 and
        // gives 1 << 9. In the case of a change in a later track, the note is at tick 16 of the
        // first track and the change at tick 0 of the second. If one block covers both ticks, the
        // first track is sent first, so the channel still counts as playing its default.
        unsigned channels;
    } cases[] = {
        {"note without a program change", Tracks({{0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0}}), 1u << 0},
        {"change first in the same track", Tracks({{0x00, 0xC2, 5, 0x00, 0x92, 60, 100}}), 0},
        {"change after the note at the same tick", Tracks({{0x00, 0x92, 60, 100, 0x00, 0xC2, 5}}), 1u << 2},
        {"running status notes", Tracks({{0x00, 0x93, 60, 100, 0x10, 62, 100, 0x00, 64, 0}}), 1u << 3},
        {"only notes of velocity zero", Tracks({{0x00, 0x94, 60, 0, 0x00, 0xFF, 0x01, 0x00}}), 0},
        {"drum channel", Tracks({{0x00, 0xC0, 1, 0x00, 0x99, 36, 100}}), 1u << 9},
        {"change of another channel", Tracks({{0x00, 0xC1, 1, 0x00, 0x90, 60, 100}}), 1u << 0},
        {"change in an earlier track at the note's tick", Tracks({{0x10, 0xC5, 7}, {0x10, 0x95, 60, 100}}), 0},
        {"change in an earlier track before", Tracks({{0x00, 0xC5, 7}, {0x40, 0x95, 60, 100}}), 0},
        {"change in an earlier track after", Tracks({{0x40, 0xC5, 7}, {0x10, 0x95, 60, 100}}), 1u << 5},
        {"change in a later track before", Tracks({{0x10, 0x95, 60, 100}, {0x00, 0xC5, 7}}), 1u << 5},
        {"note after a sysex and a long meta event", Tracks({{0x00, 0xC7, 1}, text}), 0},
        {"same, without the change", Tracks({{0x00, 0xC6, 1}, text}), 1u << 7},
        {"not a file", Bytes{'M', 'T', 'h', 'd'}, 0xFFFF},
    };
    for (const Case& c : cases) {
        // 0xFFFF marks the input that is no MIDI file, where all sixteen channels are reported.
        // Every other case must pass the file check first, or a slip in its bytes would be tested
        // as a refusal.
        ASSERT_TRUE(c.channels == 0xFFFF || dmusic::IsStandardMidiFile(c.file.data(), c.file.size())) << c.name;
        EXPECT_EQ(dmusic::ChannelsPlayingDefaults(c.file.data(), c.file.size()), c.channels) << c.name;
    }
}

TEST(SynthReader, RefusesWhatItCannotRead) {
    Bytes good = ShortPiece();
    Bytes escape = Midi({0x00, 0xF7, 0x01, 0x7F, 0x00, 0xFF, 0x2F, 0x00});
    // The tempo event claims four bytes of data where the format has three; the rest of the track
    // is well formed.
    Bytes badTempo = Midi({0x00, 0xFF, 0x51, 0x04, 7, 0xA1, 0x20, 0, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_TRUE(dmusic::Synth::ReaderAccepts(good));
    EXPECT_TRUE(dmusic::Synth::ReaderAccepts(Midi({0x00, 0xFF, 0x2F, 0x00}))) << "no length at all";
    EXPECT_FALSE(dmusic::Synth::ReaderAccepts(escape));
    EXPECT_FALSE(dmusic::Synth::ReaderAccepts(badTempo));
    EXPECT_TRUE(dmusic::Synth::ReaderAccepts(good)) << "a refusal leaves the reader as it was";
}

class PerformanceTest : public DirectMusicTest {
protected:
    void SetUp() override {
        // A skip leaves SetUp here, and googletest still runs TearDown. Both pointers are null at
        // that point, which is why TearDown tests them before releasing.
        if (dmusic::SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
        DirectMusicTest::SetUp();
        dir.Write("piece.mid", ShortPiece(4800));
        performance = Create<IDirectMusicPerformance2>(CLSID_DirectMusicPerformance, IID_IDirectMusicPerformance2);
        auto* loader = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader, IID_IDirectMusicLoader);
        DMUS_OBJECTDESC d = Request(u"piece.mid");
        // The result isn't looked at here: a failure leaves segment null, which the assertion at
        // the end catches after the loader has been released.
        loader->GetObject(&d, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&segment));
        loader->Release();
        ASSERT_NE(segment, nullptr);
    }
    void TearDown() override {
        // Both objects go before the base class shuts COM down. The soundfont override is cleared
        // for every test, as some end with a damaged font still set.
        if (segment) segment->Release();
        if (performance) performance->Release();
        dmusic::SetSoundFontForTesting(nullptr);
        DirectMusicTest::TearDown();
    }
    IDirectMusicPerformance2* performance = nullptr;
    IDirectMusicSegment2* segment = nullptr;
};

TEST_F(PerformanceTest, StopCutsNotesAndTailsWithinOneBlock) {
    ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(performance->AddPort(nullptr), S_OK);
    ASSERT_EQ(performance->PlaySegment(segment, 0, 0, nullptr), S_OK);
    EXPECT_GT(Peak(Render(Ms(60))), 0.01f);
    ASSERT_EQ(performance->Stop(nullptr, nullptr, 0, 0), S_OK);
    // The peak covers the whole 3 ms, from the first frame pulled after Stop, so a fade-out would
    // fail as surely as a ringing note.
    EXPECT_LT(Peak(Render(Ms(3))), 1e-6f) << "the port is still there, but silent";
    EXPECT_EQ(performance->CloseDown(), S_OK);
}

// The default font's strings: two layers releasing over 2.4 and 3 s.
Bytes StringsNote() {
    // Deltas in ticks: 83 60 is 3 * 128 + 96 = 480, half a second, and 9A 20 is 26 * 128 + 32 =
    // 3360, three and a half seconds more. The end therefore stands at tick 3840, 4 s, and leaves
    // room for the whole release.
    return Midi({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // a tick is 1/960 s
                 0x00, 0xC0, 48,                          // strings
                 0x00, 0x90, 60, 100,                     // note on
                 0x83, 0x60, 0x80, 60, 0,                 // off after 0.5 s
                 0x9A, 0x20, 0xFF, 0x2F, 0x00});          // end at 4 s
}

// A released note is ended once it has fallen 60 dB below its full level, not played to
// the end of its release.
TEST_F(PerformanceTest, ReleasedNoteEndsOnceSixtyDecibelsDown) {
    const Bytes strings = StringsNote();
    std::unique_ptr<dmusic::Synth> synth = dmusic::Synth::Load();
    ASSERT_TRUE(synth && synth->Play(strings, 1));
    dmusic::Levels::Instance().WaitForTesting();  // its level, from the first sample on
    constexpr int kRate = dmusic::Synth::kRate, kBlock = 512;
    std::vector<float> out(2 * 4 * kRate);
    int silentFrom = 0;
    for (int at = 0; at + kBlock <= 4 * kRate; at += kBlock) {
        synth->Render(out.data() + 2 * at, kBlock);
        // Ends up as the end of the last block after which a voice was still active, so it is
        // exact to one block of 512 frames.
        if (synth->Voices() > 0) silentFrom = at + kBlock;
    }
    const float full = PeakFrames(out, 0, kRate / 2);
    ASSERT_GT(full, 0.01f);
    EXPECT_LT(silentFrom, 3 * kRate) << "ended well before the release is over, 3.5 s";
    // Looks at the last twentieth of a second before the voices ended. A factor of 1000 in
    // amplitude is 60 dB, so a note cut off too early would still be louder than this.
    EXPECT_LT(PeakFrames(out, silentFrom - kRate / 20, silentFrom), full / 1000) << "not while it can be heard";
}

// The device's buffer size changes nothing that is heard, the ended tail included: the
// synthesizer is rendered ahead and looked at on its own time, not on the device's.
TEST_F(PerformanceTest, SameMusicWhateverSizesTheDevicePulls) {
    constexpr int kFrames = 3 * kRate;
    std::vector<float> heard[3];
    const int pulls[] = {1024, 333, 4096};
    for (int k = 0; k < 3; ++k) {
        std::unique_ptr<dmusic::Synth> synth = dmusic::Synth::Load();
        ASSERT_TRUE(synth && synth->Play(StringsNote(), 1));
        // Without the wait, the measured level could arrive at a different moment in each run, and
        // the exact comparison below would see the change of gain.
        dmusic::Levels::Instance().WaitForTesting();
        // Declared after the synth, so it is destroyed first and its pointer to the stream doesn't
        // outlive the stream. The lock is held for AddStream alone and is released before the
        // first Render.
        dsound::Mixer mixer;
        {
            std::lock_guard<std::mutex> hold(mixer.Lock());
            mixer.AddStream(synth.get());
        }
        heard[k].resize(2 * kFrames);
        for (int at = 0; at < kFrames; at += pulls[k])
            mixer.Render(heard[k].data() + 2 * at, std::min(pulls[k], kFrames - at), kRate);
    }
    ASSERT_GT(Peak(heard[0]), 0.01f);
    // Compared float for float, with no tolerance. A pull of 333 frames doesn't divide evenly into
    // the others, so its boundaries fall elsewhere in the music.
    EXPECT_EQ(heard[1], heard[0]);
    EXPECT_EQ(heard[2], heard[0]);
}

TEST_F(PerformanceTest, PieceOfNoLengthPlaysOnceInsteadOfSpinning) {
    // The note and the end of the track are both at tick 0, so each repeat would take no time, and
    // the endless repeat set below would never let a render finish.
    dir.Write("empty.mid", Midi({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}));
    auto* loader = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader, IID_IDirectMusicLoader);
    IDirectMusicSegment2* empty = nullptr;
    DMUS_OBJECTDESC d = Request(u"empty.mid");
    ASSERT_EQ(loader->GetObject(&d, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&empty)), S_OK);
    loader->Release();
    empty->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    performance->Init(nullptr, nullptr, nullptr);
    performance->AddPort(nullptr);
    ASSERT_EQ(performance->PlaySegment(empty, 0, 0, nullptr), S_OK);
    Render(Ms(100));  // returns: the player does not loop a piece that takes no time
    performance->CloseDown();
    empty->Release();
}

TEST_F(PerformanceTest, PlaysAtAnotherOutputRate) {
    performance->Init(nullptr, nullptr, nullptr);
    performance->AddPort(nullptr);
    performance->PlaySegment(segment, 0, 0, nullptr);
    // Asks the mixer for 48 kHz; Ms gets the same rate, so that 300 ms is counted in output
    // frames.
    std::vector<float> out = Render(Ms(300, 48000), 48000);
    EXPECT_GT(PeakFrames(out, 0, Ms(100, 48000)), 0.01f);
    performance->CloseDown();
}

TEST_F(PerformanceTest, AddPortNeedsInitAndASoundFont) {
    EXPECT_LT(performance->AddPort(nullptr), 0) << "before Init";
    EXPECT_LT(performance->PlaySegment(segment, 0, 0, nullptr), 0) << "no port";
    ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), S_OK);
    // Reports are remembered across the process, so one made by an earlier test would keep the
    // line expected here from appearing.
    win32::ForgetReportsForTesting();
    dmusic::SetSoundFontForTesting("/nonexistent/font.sf2");
    EXPECT_LT(performance->AddPort(nullptr), 0);
    EXPECT_LT(performance->AddPort(nullptr), 0);
    EXPECT_EQ(win32::ReportedLines(),
              std::vector<std::string>{"no General MIDI soundfont found (looked in /nonexistent/font.sf2); music is off; "
                                       "install timgm6mb-soundfont or set SORVANE_SOUNDFONT"})
        << "said once";
    dmusic::SetSoundFontForTesting(nullptr);
    // The same performance works once a font can be found: the two failures did not undo its Init.
    EXPECT_EQ(performance->AddPort(nullptr), S_OK);
}

// A stop leaves no channel an instrument, and so holds no samples; a piece gives its
// instruments to the channels it plays, by its program changes, or from the reset's
// defaults (the bank's first instrument, the drum kit on the drum channel) when a note
// comes first: those are heard.
TEST_F(PerformanceTest, ChannelsHoldOnlyTheInstrumentsThePiecePlays) {
    std::unique_ptr<dmusic::Synth> synth = dmusic::Synth::LoadFrom(dmusic::SoundFontPath(), false);
    ASSERT_TRUE(synth);
    EXPECT_EQ(synth->ChannelsWithInstruments(), 0u) << "loaded";
    const Bytes kbl2 = ReadBytes(DataDir() + "/KBL2.mid");
    ASSERT_TRUE(synth->Play(kbl2, 1));
    EXPECT_EQ(synth->ChannelsWithInstruments(), 0u) << "its program changes come first";
    std::vector<float> out(2 * 4096);
    synth->Render(out.data(), 4096);
    // Rendering is what sends the piece's program changes; until then the channels were empty. 0x7
    // has the bits of channels 0, 1 and 2.
    EXPECT_EQ(synth->ChannelsWithInstruments(), 0x7u) << "the three channels it plays";
    synth->StopAll();
    EXPECT_EQ(synth->ChannelsWithInstruments(), 0u) << "stopped";

    // A piano note on channel 1 and a drum on the drum channel, with no program change.
    const Bytes defaults = Tracks({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0},
                                   {0x00, 0x99, 38, 120, 0x83, 0x60, 0x89, 38, 0}});
    ASSERT_TRUE(synth->Play(defaults, 1));
    // True before anything is rendered: Play itself gives the defaults to channels whose notes
    // come first. Status 0x90 is bit 0 and 0x99 is bit 9.
    EXPECT_EQ(synth->ChannelsWithInstruments(), 1u << 0 | 1u << 9);
    const std::vector<float> heard = [&] {
        std::vector<float> all(2 * 22050);
        synth->Render(all.data(), 22050);
        return all;
    }();
    EXPECT_GT(Peak(heard), 0.05f);
    synth->StopAll();
    EXPECT_EQ(synth->ChannelsWithInstruments(), 0u);
}

// What a process prints on stderr while f runs.
template <class F>
std::string StderrOf(F f) {
    // Text already buffered has to go to the real stderr before the switch, or it would end up in
    // the capture.
    std::fflush(stderr);
    char name[] = "/tmp/sorvane-stderr-XXXXXX";
    const int file = mkstemp(name), saved = dup(2);
    // Swaps the descriptor and not the stream, so output that libraries write straight to
    // descriptor 2 is caught too. The flush after f has to come before the old descriptor is put
    // back.
    dup2(file, 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char buffer[4096];
    // The file and descriptor 2 shared one offset, which the output left at the end; without the
    // rewind the loop would read nothing.
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(file);
    unlink(name);
    return text;
}

// A soundfont the synthesizer can't read is said once, in the game's own words, and not
// tried again at every change of music; the libraries behind it say nothing.
TEST_F(PerformanceTest, DamagedSoundFontIsSaidOnceAndNotTriedAgain) {
    const Bytes good = ReadBytes("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_GT(good.size(), 100000u);
    const std::string truncated = dir.Write("truncated.sf2", Bytes(good.begin(), good.begin() + 200000));
    Bytes noise(good.begin(), good.begin() + 12);
    // A fixed formula in place of random numbers gives the same bytes on every run. They follow
    // the first 12 bytes of the real font, so the file still starts like a soundfont.
    for (int i = 0; i < 5000; ++i) noise.push_back(std::uint8_t(i * 7919 % 251));
    const std::string garbage = dir.Write("garbage.sf2", noise);
    unsetenv("SORVANE_DEBUG");
    for (const std::string& font : {truncated, garbage}) {
        // Cleared for each font, so that the second one's message isn't held back by the first.
        // Within one font the three AddPort calls must produce a single line, and the exact
        // comparison leaves no room for library output.
        win32::ForgetReportsForTesting();
        dmusic::SetSoundFontForTesting(font.c_str());
        ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), S_OK);
        const std::string said = StderrOf([&] {
            for (int change = 0; change < 3; ++change) EXPECT_LT(performance->AddPort(nullptr), 0);
        });
        EXPECT_EQ(said, "sorvane: " + font + ": FluidSynth can't load this soundfont; music is off\n");
        performance->CloseDown();
    }
}

}  // namespace
