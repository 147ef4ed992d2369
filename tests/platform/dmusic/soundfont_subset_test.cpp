// The subset soundfont: FluidSynth takes it and plays the presets kept exactly as from the
// whole file; a file that can't be subset is refused by the subset and loaded whole.
#include "platform/dmusic/soundfont_subset.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/synth.h"
#include "tests/audio/audio_files.h"
#include "tests/content/content_files.h"

using namespace audiotest;

namespace {

constexpr const char* kFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

struct Memory {
    Bytes bytes;
    dmusic::SoundFontSubset::ReadAt Reader() const {
        return [this](std::uint64_t at, void* out, std::size_t size) {
            if (at > bytes.size() || size > bytes.size() - at) return false;
            std::memcpy(out, bytes.data() + at, size);
            return true;
        };
    }
    std::shared_ptr<const dmusic::SoundFontSubset> Subset(const std::set<dmusic::Preset>& wanted,
                                                          const dmusic::Notes* notes = nullptr) const {
        return dmusic::SoundFontSubset::Make(bytes.size(), Reader(), wanted, notes);
    }
};

// Renders a piece on a synth of its own with the soundfont whole or subset to the piece's
// presets and notes, with the default port's settings and without its tail ending, so that nothing
// but the soundfont differs.
std::vector<float> RenderWith(const std::string& font, const Bytes& piece, bool subset, int frames) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", dmusic::Synth::kRate);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "player.reset-synth", 0);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    int id;
    if (subset) {
        dmusic::AddSubsetLoader(synth, settings);
        const dmusic::Notes notes = dmusic::NotesOfPiece(piece.data(), piece.size());
        auto kept = dmusic::SoundFontSubset::Make(font, dmusic::PresetsOfPiece(piece.data(), piece.size()), &notes);
        EXPECT_TRUE(kept) << font;
        id = kept ? dmusic::LoadSubset(synth, font, *kept) : -1;
    } else {
        id = fluid_synth_sfload(synth, font.c_str(), 1);
    }
    EXPECT_NE(id, -1) << font;
    // Loaded as the subset, not whole by FluidSynth's own loader: no piece plays program 30.
    EXPECT_EQ(fluid_sfont_get_preset(fluid_synth_get_sfont(synth, 0), 0, 30) == nullptr, subset) << font;
    fluid_synth_system_reset(synth);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, piece.data(), piece.size());
    fluid_player_play(player);
    std::vector<float> out(2 * std::size_t(frames));
    fluid_synth_write_float(synth, frames, out.data(), 0, 2, out.data(), 1, 2);
    fluid_player_stop(player);
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return out;
}

TEST(SoundFontSubset, PlaysThePresetsAndNotesKeptSampleForSample) {
    int tried = 0;
    for (const char* font : kFonts) {
        if (!std::filesystem::exists(font)) continue;
        ++tried;
        for (const char* name : {"00.mid", "01.mid", "02.mid", "03.mid", "KBL2.mid"}) {
            const Bytes piece = ReadBytes(DataDir() + "/" + name);
            constexpr int kFrames = 20 * dmusic::Synth::kRate;
            const std::vector<float> whole = RenderWith(font, piece, false, kFrames);
            ASSERT_GT(Peak(whole), 0.01f) << font << " " << name;
            EXPECT_TRUE(RenderWith(font, piece, true, kFrames) == whole) << font << " " << name;
        }
    }
    if (!tried) GTEST_SKIP() << "no soundfont installed";
}

// The subset holds the presets wanted that the file has, and the reset's, and far fewer
// records than the file.
TEST(SoundFontSubset, HoldsOnlyThePresetsWanted) {
    const char* font = kFonts[0];
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
    const Memory file{ReadBytes(font)};
    const std::set<dmusic::Preset> wanted = {{0, 0}, {128, 0}, {0, 48}, {5, 48}, {0, 89}};
    auto subset = file.Subset(wanted);
    ASSERT_TRUE(subset);
    EXPECT_EQ(subset->Presets(), (std::set<dmusic::Preset>{{0, 0}, {128, 0}, {0, 48}, {0, 89}})) << "no bank 5";
    EXPECT_LT(subset->Size(), file.bytes.size() - 150000) << "of a preset list of 205 kB";
    // The piano's zones for one key and velocity: fewer, and none for a note out of range.
    dmusic::Notes middleC;
    middleC.keys.set(60);
    middleC.velocities.set(100);
    auto played = file.Subset({{0, 0}}, &middleC), all = file.Subset({{0, 0}});
    ASSERT_TRUE(played && all);
    EXPECT_LT(played->Size(), all->Size());
    // The file presented is the real one up to its preset list.
    Bytes presented(subset->Size());
    ASSERT_TRUE(subset->Read(0, presented.data(), presented.size(), file.Reader()));
    EXPECT_TRUE(std::equal(presented.begin() + 8, presented.begin() + 5764456, file.bytes.begin() + 8));
    EXPECT_FALSE(subset->Read(presented.size() - 4, presented.data(), 5, file.Reader())) << "past its end";
    EXPECT_EQ(dmusic::PresetsOfPiece(presented.data(), presented.size()), std::set<dmusic::Preset>{})
        << "not a MIDI file";
}

// Every damage is refused before anything is followed; FluidSynth refuses most of them too.
TEST(SoundFontSubset, RefusesWhatItCannotFollow) {
    const char* font = kFonts[0];
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
    const Bytes good = ReadBytes(font);
    // TimGM6mb: the preset list at 5764456, its tables in order from 5764468.
    constexpr std::size_t kPdta = 5764456, kPhdr = kPdta + 20, kPbag = kPhdr + 5206 + 8, kPgen = kPbag + 844 + 8 + 18;
    auto put16 = [](Bytes& b, std::size_t at, unsigned v) { b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8); };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"cut short", [](Bytes& b) { b.resize(b.size() - 1000); }},
        {"cut inside the header", [](Bytes& b) { b.resize(10); }},
        {"not RIFF", [](Bytes& b) { b[0] = 'X'; }},
        {"a size past the file", [](Bytes& b) { b[kPdta + 7] = 0x7F; }},
        {"lists out of order", [](Bytes& b) { std::memcpy(&b[kPdta + 8], "sdta", 4); }},
        {"a table missing", [](Bytes& b) { std::memcpy(&b[kPhdr - 8], "pxxx", 4); }},
        {"a table of part records", [](Bytes& b) { b[kPhdr - 4] = 0x55; }},
        {"a bag index past its table", [&](Bytes& b) { put16(b, kPhdr + 24, 50000); }},
        {"an instrument past its table", [&](Bytes& b) { put16(b, kPgen + 2, 9999); }},
        {"bags out of order", [&](Bytes& b) { put16(b, kPbag + 4, 60000); }},
    };
    // The first preset is bank 0, program 73, one zone of one instrument generator.
    ASSERT_EQ(good[kPhdr + 20], 73);
    ASSERT_EQ(good[kPgen], 41);
    for (const Case& c : cases) {
        Memory file{good};
        c.spoil(file.bytes);
        EXPECT_FALSE(file.Subset({{0, 73}, {0, 0}, {128, 0}})) << c.name;
    }
}

// A soundfont FluidSynth takes though it can't be subset (here: a chunk it passes over in
// the preset list) is loaded whole and plays.
TEST(SoundFontSubset, FileThatCannotBeSubsetIsLoadedWhole) {
    const char* font = kFonts[0];
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
    Bytes odd = ReadBytes(font);
    constexpr std::size_t kPdta = 5764456;
    const Bytes extra = {'x', 't', 'r', 'a', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    odd.insert(odd.end(), extra.begin(), extra.end());
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) odd[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    put32(kPdta + 4, std::uint32_t(odd.size() - kPdta - 8));
    put32(4, std::uint32_t(odd.size() - 8));
    ScratchDir dir;
    const std::string path = dir.Write("odd.sf2", odd);
    EXPECT_FALSE(dmusic::SoundFontSubset::Make(path, {{0, 0}}));
    const Bytes piece = ReadBytes(DataDir() + "/KBL2.mid");
    std::unique_ptr<dmusic::Synth> synth = dmusic::Synth::LoadFrom(path, false);
    ASSERT_TRUE(synth);
    ASSERT_TRUE(synth->Play(piece, 1));
    std::vector<float> out(2 * 22050);
    synth->Render(out.data(), 22050);
    EXPECT_GT(Peak(out), 0.01f);
}

}  // namespace
