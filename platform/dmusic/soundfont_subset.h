// A soundfont as FluidSynth is shown it: the real file with a preset table that holds only
// the presets a piece can select, the instruments they play and the samples those use.
// FluidSynth keeps some 2 KB of records for every zone of every preset and instrument it
// parses (measured with FluidR3_GM: 9.7 MB a loaded soundfont); the sample data stays where
// it is in the file, so a subset reads it at the offsets the full file has.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct _fluid_synth_t;
struct _fluid_hashtable_t;

namespace dmusic {

using Preset = std::pair<int, int>;  // bank, program

// The presets a Standard MIDI File may have a channel play: every program it changes to, in
// every bank it selects and in the melodic and drum banks, and the programs a reset and
// FluidSynth's fallbacks give (0 of both banks). Empty when the file is not one.
std::set<Preset> PresetsOfPiece(const unsigned char* bytes, std::size_t size);

// The keys and velocities of a piece's note-ons, on any channel: of a preset's zones, only
// those that can sound one of its notes can be heard.
struct Notes {
    std::bitset<128> keys, velocities;
    Notes& operator|=(const Notes& other) {
        keys |= other.keys;
        velocities |= other.velocities;
        return *this;
    }
    bool Holds(const Notes& other) const {
        return (other.keys & ~keys).none() && (other.velocities & ~velocities).none();
    }
};
Notes NotesOfPiece(const unsigned char* bytes, std::size_t size);

class SoundFontSubset {
public:
    // Reads size bytes at an offset of the real file into out; false when it can't.
    using ReadAt = std::function<bool(std::uint64_t at, void* out, std::size_t size)>;

    // The subset of the file of fileSize bytes with those of the wanted presets it has (with
    // notes, only their zones that can sound one of them); null
    // when the file is not a soundfont laid out as FluidSynth reads one (header, then the
    // information, sample and preset lists) or any of its preset records is inconsistent.
    static std::shared_ptr<const SoundFontSubset> Make(std::uint64_t fileSize, const ReadAt& read,
                                                       const std::set<Preset>& wanted, const Notes* notes = nullptr);
    static std::shared_ptr<const SoundFontSubset> Make(const std::string& path, const std::set<Preset>& wanted,
                                                       const Notes* notes = nullptr);

    // The file presented: the real one up to its preset list, then the subset's.
    std::uint64_t Size() const { return prefixEnd_ + pdta_.size(); }
    // Copies size bytes at an offset of the file presented; false past its end.
    bool Read(std::uint64_t at, void* out, std::size_t size, const ReadAt& real) const;
    // The presets it holds, each once.
    const std::set<Preset>& Presets() const { return presets_; }

private:
    unsigned char header_[12] = {};  // RIFF, its size as presented, sfbk
    std::uint64_t prefixEnd_ = 0;    // real bytes [12, prefixEnd_) are presented as they are
    std::vector<unsigned char> pdta_;
    std::set<Preset> presets_;
};

// Has the synth load soundfonts through the subsets LoadSubset names; any other file, and
// the samples of every soundfont, are read from the file itself. Before the first load.
void AddSubsetLoader(_fluid_synth_t* synth, _fluid_hashtable_t* settings);
// Loads the subset of the soundfont at path into a synth given AddSubsetLoader, as a
// soundfont of that name (so that FluidSynth shares the samples with every other synth
// that loaded the file); FluidSynth's soundfont id, or -1.
int LoadSubset(_fluid_synth_t* synth, const std::string& path, const SoundFontSubset& subset);

}  // namespace dmusic
