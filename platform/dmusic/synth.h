// The default port's synthesizer: a FluidSynth synth with the General MIDI soundfont and a
// MIDI file player, rendered by the mixer. Idle synths are kept so that a change of music
// does not load the soundfont again; the first is loaded ahead, on a worker (LoadAhead).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dmusic/soundfont_subset.h"
#include "platform/dsound/mixer.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;
struct _fluid_voice_t;

namespace dmusic {

class Synth : public dsound::Stream {
public:
    // The General MIDI soundfont holds next to nothing above 11 kHz (measured: -49 to -67 dB
    // of the pieces' energy), so the synth runs at half the output rate, which halves its cost,
    // and the mixer resamples.
    static constexpr int kRate = 22050;
    static constexpr int kPolyphony = 128;

    // An idle synth, or a new one with the soundfont loaded; null when there is no soundfont
    // or it can't be loaded. Waits for a load ahead still under way.
    static std::unique_ptr<Synth> Take();
    // Silences the synth and keeps it for the next Take.
    static void Give(std::unique_ptr<Synth> synth);
    // Drops the kept synth (and with it the loaded soundfont).
    static void DropIdle();
    // A synth made and loaded afresh, not taken from the idle ones.
    static std::unique_ptr<Synth> Load();
    // A synth with the soundfont at path, from any thread once the load ahead is over; a
    // levelled one plays each piece at the gain its measurement with this soundfont gives.
    // Null, said once, when the soundfont can't be loaded; a soundfont that failed once is
    // not tried again.
    // The soundfont is shown to FluidSynth with the presets of the piece given, or of the
    // pieces the levels' cache keeps, and those a reset selects; Cover adds what a piece
    // needs besides. A soundfont that can't be subset is loaded whole.
    static std::unique_ptr<Synth> LoadFrom(const std::string& path, bool levelled,
                                           const std::vector<unsigned char>* piece = nullptr);

    // True when the synthesizer's own MIDI file reader takes the file. It is tried on a silent
    // synth of its own: a file the reader refuses, set to loop, would make the player try it
    // again without end inside one render call. From the main thread only.
    static bool ReaderAccepts(const std::vector<unsigned char>& file);

    ~Synth() override;

    // Loads the presets the piece may select that the synth does not hold yet; from the
    // thread that plays it, best without the mixer's lock (Play calls it too).
    void Cover(const std::vector<unsigned char>& file);
    // With the mixer's lock held. Plays the file from its beginning, passes times in all
    // (-1 without end), replacing whatever played.
    bool Play(const std::vector<unsigned char>& file, int passes);
    // With the mixer's lock held. Every note and every tail ends now.
    void StopAll();

    // Voices sounding, tails included.
    int Voices() const;
    // True while the player has some of the piece still to play.
    bool Playing() const;
    // The channels (bit n for channel n) that have an instrument, whose samples are held.
    unsigned ChannelsWithInstruments() const;
    // The gain the piece now plays at, on top of the synthesizer's own.
    float Gain() const { return gain_; }

    int Rate() const override { return kRate; }
    void Render(float* stereo, int frames) override;

private:
    // A released voice, known by its slot and its note's number, since the frame it was first
    // seen released.
    struct Tail {
        _fluid_voice_t* voice;
        unsigned id;
        long long releasedAt;
        bool ended;
    };

    Synth() = default;
    // Records which of the wanted presets the subset holds, for those notes, and which the
    // soundfont does not have.
    void Covered(const std::set<std::pair<int, int>>& wanted, const SoundFontSubset& subset, const Notes& notes);
    void EndInaudibleTails();
    // Takes up a measurement of the piece that came in after it started.
    void FollowLevel();
    void ApplyGain(float* stereo, int frames);

    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_player_t* player_ = nullptr;
    long long rendered_ = 0, scanned_ = 0;  // frames
    std::vector<_fluid_voice_t*> voices_;
    std::vector<Tail> tails_, stillTails_;
    // The soundfont, as loaded and as the levels know it; the piece, as they know it.
    std::string fontPath_, font_, piece_;
    std::vector<int> fontIds_;        // FluidSynth's, one for each subset loaded
    // The presets (bank, program) loaded, with the notes the topmost subset holding each
    // was made for, and those the soundfont does not have.
    std::map<std::pair<int, int>, Notes> covered_;
    std::set<std::pair<int, int>> absent_;
    bool whole_ = false;              // the soundfont is loaded whole
    bool levelled_ = false;
    unsigned generation_ = 0;     // the levels' count when last looked at
    long long pieceFrames_ = 0;   // rendered since the piece started
    float gain_ = 1, target_ = 1, step_ = 0;
};

}  // namespace dmusic
