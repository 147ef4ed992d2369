// FluidSynth behind the default port, rendered without an audio driver: the player is timed
// by the samples rendered, so the music follows the mixer exactly.
#include "platform/dmusic/synth.h"

#include <fluidsynth.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/levels.h"
#include "platform/dmusic/soundfont_subset.h"
#include "platform/system/system.h"
#include "platform/win32/kernel/report.h"

namespace dmusic {
namespace {

const char* soundFontOverride = nullptr;
std::string soundFontOverrideValue;
// Never destroyed: static players may give their synth back during exit.
std::unique_ptr<Synth>& Idle() {
    static auto* kept = new std::unique_ptr<Synth>;
    return *kept;
}

// Where Debian and other distributions install General MIDI soundfonts.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
};

bool IsFile(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Before any synth is made on a thread: no log output, and one thread for loading samples.
void Prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The game logs nothing; the synthesizer's messages would go to the terminal.
        for (int level = 0; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
        // A piece's samples are allocated one by one as it selects its instruments, and
        // freed at the next change of music. Once a block of its size has been freed, glibc
        // raises its mmap threshold past it, and the samples that follow come from the
        // arenas, which keep them resident when freed. Held at glibc's default, the
        // threshold keeps samples in their own mappings (measured with FluidR3_GM over ten
        // minutes of the running scene: at most 65.4 MB resident instead of 67.3).
        ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    });
    // FluidSynth loads a soundfont's samples in parallel through OpenMP. For a General MIDI
    // soundfont the threads cost more than they save (measured: 30 ms with fifteen, 17.5 ms
    // with one), and they stay in the process for good. The setting is the calling thread's.
    using SetThreads = void (*)(int);
    static const auto set = reinterpret_cast<SetThreads>(sys::FindSymbol(sys::kLoaded, "omp_set_num_threads"));
    if (set) set(1);
}

fluid_synth_t* MakeScratch() {
    Prepare();
    fluid_settings_t* settings = new_fluid_settings();  // kept with the synth, for good
    fluid_settings_setnum(settings, "synth.sample-rate", Synth::kRate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.polyphony", 16);
    fluid_settings_setint(settings, "player.reset-synth", 0);
    return new_fluid_synth(settings);
}

// The silent synth that tries files for the reader; made by the load ahead when there is one.
fluid_synth_t*& Scratch() {
    static fluid_synth_t* scratch = nullptr;
    return scratch;
}

// The load ahead. FluidSynth's first synth sets up shared tables without a lock, so no other
// thread touches FluidSynth until the worker is joined.
std::thread worker;
// Once done, the worker waits to be joined: a process ended early (a start-up cut short by an
// end request) finds it still there rather than finished and never joined.
std::promise<void> workerMayEnd;

void WaitAhead() {
    if (!worker.joinable() || worker.get_id() == std::this_thread::get_id()) return;
    workerMayEnd.set_value();
    worker.join();
}

// Joins the worker at exit, should nothing have waited for it.
struct JoinAtExit {
    ~JoinAtExit() { WaitAhead(); }
} joinAtExit;

}  // namespace

void LoadAhead() {
    if (worker.joinable() || Idle()) return;
    // The worker reads nothing the main thread sets here: std::thread is assigned only once
    // the thread runs, so it must not look at worker itself (Load waits for it).
    workerMayEnd = std::promise<void>();
    worker = std::thread([mayEnd = workerMayEnd.get_future()] {
        if (!Scratch()) Scratch() = MakeScratch();
        Idle() = Synth::LoadFrom(SoundFontPath(), true);
        mayEnd.wait();
    });
}

void SetSoundFontForTesting(const char* path) {
    WaitAhead();
    soundFontOverride = path ? (soundFontOverrideValue = path).c_str() : nullptr;
    Synth::DropIdle();
}

std::string SoundFontPath() {
    std::vector<const char*> places(std::begin(kSoundFonts), std::end(kSoundFonts));
    if (soundFontOverride) places = {soundFontOverride};
    const char* chosen = soundFontOverride ? nullptr : std::getenv("SORVANE_SOUNDFONT");
    if (chosen && *chosen) {
        struct stat st;
        if (::stat(chosen, &st) == 0 && S_ISREG(st.st_mode)) return chosen;
        std::string reason = ::stat(chosen, &st) != 0 ? std::strerror(errno) : "not a regular file";
        win32::ReportOnce(std::string(chosen) + " (SORVANE_SOUNDFONT): " + reason + "; music is off");
        return "";
    }
    std::string looked;
    for (const char* path : places) {
        if (IsFile(path)) return path;
        looked += std::string(looked.empty() ? "" : ", ") + path;
    }
    win32::ReportOnce("no General MIDI soundfont found (looked in " + looked +
                      "); music is off; install timgm6mb-soundfont or set SORVANE_SOUNDFONT");
    return "";
}

namespace {

// Soundfonts that failed to load, by identity (by path when they can't be read): tried once.
std::mutex failedLock;
std::set<std::string> failedFonts;

// GLib's log, where libinstpatch (which FluidSynth tries a file on when its own reader
// refuses it) says why it refused too, on stderr, at every try; the game's own line is the
// one said. Everything but errors, while it lives, unless SORVANE_DEBUG is set.
class QuietGlib {
public:
    QuietGlib() {
        if (win32::DebugOutputWanted()) return;
        set_ = reinterpret_cast<Set>(sys::FindSymbol(sys::kLoaded, "g_log_set_handler"));
        remove_ = reinterpret_cast<Remove>(sys::FindSymbol(sys::kLoaded, "g_log_remove_handler"));
        if (!set_ || !remove_) return;
        constexpr unsigned kAllButErrors = 0xF8 | 0x3;  // critical to debug, fatal and recursion flags
        for (int i = 0; i < 2; ++i) ids_[i] = set_(kDomains[i], kAllButErrors, Ignore, nullptr);
    }
    ~QuietGlib() {
        for (int i = 0; i < 2; ++i)
            if (ids_[i]) remove_(kDomains[i], ids_[i]);
    }

private:
    using Handler = void (*)(const char*, unsigned, const char*, void*);
    using Set = unsigned (*)(const char*, unsigned, Handler, void*);
    using Remove = void (*)(const char*, unsigned);
    static void Ignore(const char*, unsigned, const char*, void*) {}
    static constexpr const char* kDomains[2] = {nullptr, "libInstPatch"};
    Set set_ = nullptr;
    Remove remove_ = nullptr;
    unsigned ids_[2] = {0, 0};
};

}  // namespace

std::unique_ptr<Synth> Synth::Load() {
    WaitAhead();
    return LoadFrom(SoundFontPath(), true);
}

std::unique_ptr<Synth> Synth::LoadFrom(const std::string& font, bool levelled, const std::vector<unsigned char>* piece) {
    if (font.empty()) return nullptr;
    std::string identity = SoundFontIdentity(font);
    const std::string failedAs = identity.empty() ? font : identity;
    {
        std::lock_guard<std::mutex> hold(failedLock);
        if (failedFonts.count(failedAs)) return nullptr;
    }
    Prepare();
    std::unique_ptr<Synth> s(new Synth);
    s->settings_ = new_fluid_settings();
    if (!s->settings_) return nullptr;
    fluid_settings_setnum(s->settings_, "synth.sample-rate", kRate);
    fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    // A reset between repeats would cut the loop's seam.
    fluid_settings_setint(s->settings_, "player.reset-synth", 0);
    // FluidSynth's default gain (0.2) leaves General MIDI music some 12 dB quieter than
    // other programs. Each piece is then brought to the game's loudness by its measurement.
    fluid_settings_setnum(s->settings_, "synth.gain", 0.8);
    // Only the samples of the instruments a piece selects are held (loaded at its program
    // changes, from the page cache): a piece uses a handful of the soundfont's megabytes.
    fluid_settings_setint(s->settings_, "synth.dynamic-sample-loading", 1);
    // The voice table and the event queue (64 events a voice) are sized by the polyphony:
    // FluidSynth's 256 voices hold 2 MB. General MIDI asks for 24; the default pieces
    // sound 77 at most, and play alike, sample for sample, with 128.
    fluid_settings_setint(s->settings_, "synth.polyphony", kPolyphony);
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_) return nullptr;
    AddSubsetLoader(s->synth_, s->settings_);
    // Measured with FluidR3_GM, a default piece rendered by a synth of its own: 23 MB
    // resident at most instead of 31.
    std::set<Preset> wanted = {{0, 0}, {128, 0}};
    Notes notes;
    if (piece) {
        wanted = PresetsOfPiece(piece->data(), piece->size());
        notes = NotesOfPiece(piece->data(), piece->size());
    } else {
        for (const auto& kept : KeptPieces()) {
            wanted.merge(PresetsOfPiece(kept.data(), kept.size()));
            notes |= NotesOfPiece(kept.data(), kept.size());
        }
    }
    int loaded;
    {
        QuietGlib quiet;
        // Without a reset of the programs: the channels stay without instruments, and no
        // samples are loaded until a piece asks for them.
        std::shared_ptr<const SoundFontSubset> subset = SoundFontSubset::Make(font, wanted, &notes);
        loaded = subset && !subset->Presets().empty() ? LoadSubset(s->synth_, font, *subset) : FLUID_FAILED;
        if (loaded != FLUID_FAILED) {
            s->Covered(wanted, *subset, notes);
        } else {
            loaded = fluid_synth_sfload(s->synth_, font.c_str(), 0);
            s->whole_ = true;
        }
    }
    if (loaded == FLUID_FAILED) {
        {
            std::lock_guard<std::mutex> hold(failedLock);
            failedFonts.insert(failedAs);
        }
        win32::ReportOnce(font + ": FluidSynth can't load this soundfont; music is off");
        return nullptr;
    }
    s->fontIds_ = {loaded};
    s->fontPath_ = font;
    s->font_ = std::move(identity);
    s->levelled_ = levelled && !s->font_.empty();
    // The levels known for this soundfont are read here, on the worker when it loads ahead,
    // and the pieces measured before with another soundfont are measured with this one.
    if (s->levelled_) {
        Levels::Instance().Provisional(s->font_);
        Levels::Instance().MeasureKnownPieces(font, s->font_);
    }
    return s;
}

std::unique_ptr<Synth> Synth::Take() {
    WaitAhead();
    if (Idle()) return std::move(Idle());
    return Load();
}

bool Synth::ReaderAccepts(const std::vector<unsigned char>& file) {
    WaitAhead();
    if (!Scratch()) Scratch() = MakeScratch();
    fluid_synth_t* scratch = Scratch();
    if (!scratch) return false;
    fluid_player_t* player = new_fluid_player(scratch);
    if (!player) return false;
    bool accepted = false;
    if (fluid_player_add_mem(player, file.data(), file.size()) == FLUID_OK && fluid_player_set_loop(player, 1) == FLUID_OK &&
        fluid_player_play(player) == FLUID_OK) {
        // The file is read in the first render; a file it refuses leaves the player done.
        float block[2 * 64];
        fluid_synth_write_float(scratch, 64, block, 0, 2, block, 1, 2);
        accepted = fluid_player_get_status(player) == FLUID_PLAYER_PLAYING;
        fluid_player_stop(player);
    }
    delete_fluid_player(player);
    fluid_synth_system_reset(scratch);
    return accepted;
}

void Synth::Give(std::unique_ptr<Synth> synth) {
    if (!synth) return;
    synth->StopAll();
    WaitAhead();
    if (!Idle()) Idle() = std::move(synth);
}

void Synth::DropIdle() {
    WaitAhead();
    Idle().reset();
}

Synth::~Synth() {
    if (player_) delete_fluid_player(player_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void Synth::Covered(const std::set<Preset>& wanted, const SoundFontSubset& subset, const Notes& notes) {
    for (const Preset& preset : wanted) {
        if (subset.Presets().count(preset))
            covered_[preset] = notes;
        else
            absent_.insert(preset);
    }
}

void Synth::Cover(const std::vector<unsigned char>& file) {
    if (whole_) return;
    // A preset held for other notes is loaded again, for all of them, above the one held.
    const Notes notes = NotesOfPiece(file.data(), file.size());
    std::set<Preset> missing;
    Notes all = notes;
    for (const Preset& preset : PresetsOfPiece(file.data(), file.size())) {
        auto held = covered_.find(preset);
        if (absent_.count(preset) || (held != covered_.end() && held->second.Holds(notes))) continue;
        missing.insert(preset);
        if (held != covered_.end()) all |= held->second;
    }
    if (missing.empty()) return;
    QuietGlib quiet;
    std::shared_ptr<const SoundFontSubset> subset = SoundFontSubset::Make(fontPath_, missing, &all);
    if (subset && subset->Presets().empty()) {
        // None of them in the soundfont: FluidSynth falls back to others, which every subset holds.
        Covered(missing, *subset, all);
        return;
    }
    const int id = subset ? LoadSubset(synth_, fontPath_, *subset) : FLUID_FAILED;
    if (id != FLUID_FAILED) {
        fontIds_.push_back(id);
        Covered(missing, *subset, all);
        return;
    }
    // The file changed since it was loaded, or can't be read: as it is now, whole.
    const int whole = fluid_synth_sfload(synth_, fontPath_.c_str(), 0);
    if (whole != FLUID_FAILED) fontIds_.push_back(whole);
    whole_ = true;
}

bool Synth::Play(const std::vector<unsigned char>& file, int passes) {
    Cover(file);
    StopAll();
    if (levelled_) {
        // A piece not measured yet with this soundfont starts at once, at the gain the others
        // take, and is measured meanwhile.
        Levels& levels = Levels::Instance();
        generation_ = levels.Generation();
        piece_ = PieceIdentity(file);
        std::optional<Level> level = levels.Find(font_, piece_);
        gain_ = target_ = level ? GainFor(*level) : levels.Provisional(font_);
        step_ = 0;
        pieceFrames_ = 0;
        if (!level) levels.Measure(fontPath_, font_, file);
    }
    // What the reset in StopAll took away from the channels that need it.
    const unsigned defaults = ChannelsPlayingDefaults(file.data(), file.size());
    for (int channel = 0; channel < 16; ++channel)
        if (defaults >> channel & 1) fluid_synth_program_change(synth_, channel, 0);
    player_ = new_fluid_player(synth_);
    if (!player_) return false;
    if (fluid_player_add_mem(player_, file.data(), file.size()) != FLUID_OK ||
        fluid_player_set_loop(player_, passes) != FLUID_OK || fluid_player_play(player_) != FLUID_OK) {
        delete_fluid_player(player_);
        player_ = nullptr;
        return false;
    }
    return true;
}

void Synth::StopAll() {
    if (player_) {
        fluid_player_stop(player_);
        // The mixer's lock is held: nothing renders while the player goes.
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    // A system reset alone lets the sounding voices ring on (measured with 2.3.1), and one
    // made in the same block as the sounds-off undoes it. So: cut every voice, render one
    // block to carry out the cut (the rest of the block in progress goes with it), then
    // reset programs, controllers and the reverb and chorus lines, and render one more block
    // so that what comes out next is already silent.
    fluid_synth_all_sounds_off(synth_, -1);
    float discard[2 * 64];
    fluid_synth_write_float(synth_, 64, discard, 0, 2, discard, 1, 2);
    // The reset gives every channel the first instrument of its bank (the drum kit on the
    // drum channel), and with it that instrument's samples: with FluidR3_GM, 14.5 MB for a
    // piano and a kit most pieces never play. With the soundfont's banks out of its reach,
    // the channels come out of the reset with no instrument, and their samples go; Play
    // gives the default back to the channels a piece plays without changing program first.
    constexpr int kOutOfReach = 1 << 16;  // beyond any bank number
    for (int id : fontIds_) fluid_synth_set_bank_offset(synth_, id, kOutOfReach);
    fluid_synth_system_reset(synth_);
    for (int id : fontIds_) fluid_synth_set_bank_offset(synth_, id, 0);
    fluid_synth_write_float(synth_, 64, discard, 0, 2, discard, 1, 2);
    tails_.clear();
    scanned_ = rendered_;
}

void Synth::Render(float* stereo, int frames) {
    // Nothing plays between a stop (which cuts every voice) and the next segment.
    if (!player_ && fluid_synth_get_active_voice_count(synth_) == 0) {
        std::fill(stereo, stereo + 2 * std::size_t(frames), 0.0f);
        return;
    }
    // The voice list is read every few blocks only: it takes a look at every slot. It is read
    // at fixed points of the piece's time, so that what comes out does not depend on the
    // sizes it is pulled in.
    constexpr long long kScanFrames = 2048;
    if (levelled_ && player_ && Levels::Instance().Generation() != generation_) FollowLevel();
    while (frames > 0) {
        const int n = int(std::min<long long>(frames, scanned_ + kScanFrames - rendered_));
        fluid_synth_write_float(synth_, n, stereo, 0, 2, stereo, 1, 2);
        if (levelled_) ApplyGain(stereo, n);
        rendered_ += n;
        stereo += 2 * std::size_t(n);
        frames -= n;
        if (rendered_ - scanned_ >= kScanFrames) {
            scanned_ = rendered_;
            EndInaudibleTails();
        }
    }
}

unsigned Synth::ChannelsWithInstruments() const {
    unsigned channels = 0;
    for (int channel = 0; channel < 16; ++channel)
        if (fluid_synth_get_channel_preset(synth_, channel)) channels |= 1u << channel;
    return channels;
}

int Synth::Voices() const { return fluid_synth_get_active_voice_count(synth_); }

bool Synth::Playing() const { return player_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING; }

// A measurement that comes in before the piece has sounded is taken as it is; one that
// comes in during its first seconds (a first run, a soundfont new to the cache) is glided
// to over a second, as the piece opens; later than that, the piece keeps its level until
// it is played again, rather than change in the middle.
void Synth::FollowLevel() {
    constexpr long long kGlideWithin = 4LL * kRate, kGlide = kRate;
    generation_ = Levels::Instance().Generation();
    if (pieceFrames_ >= kGlideWithin || target_ != gain_) return;
    std::optional<Level> level = Levels::Instance().Find(font_, piece_);
    if (!level) return;
    target_ = GainFor(*level);
    if (pieceFrames_ == 0)
        gain_ = target_;
    else
        step_ = (target_ - gain_) / float(kGlide);
}

void Synth::ApplyGain(float* stereo, int frames) {
    pieceFrames_ += frames;
    for (int i = 0; i < frames; ++i) {
        if (step_ != 0) {
            gain_ += step_;
            if ((step_ > 0) == (gain_ >= target_)) gain_ = target_, step_ = 0;
        }
        stereo[2 * i] *= gain_;
        stereo[2 * i + 1] *= gain_;
    }
}

// FluidSynth plays a released voice to the end of its release, 96 dB down, though its
// estimate could end it sooner (measured: a quarter to three quarters of the voices the
// pieces keep are releasing). The release falls linearly in decibels, a full 96 dB over the
// release time, from at most the voice's full level; once it is kAudibleDb below that level,
// it is ended. Measured on the default pieces: 8 to 25 % fewer voices; the output differs by
// 53 to 85 dB less than the music, mostly in the first block of new notes that now take
// another freed slot (FluidSynth starts a voice's gains from those its slot last had); the
// tails themselves are 63 to 69 dB below. The release is the one the voice's generators
// give; modulators of it (none by default) are not counted.
void Synth::EndInaudibleTails() {
    constexpr double kAudibleDb = 60;
    constexpr double kShortestRelease = -7200, kLongestRelease = 8000;  // timecents, FluidSynth's bounds
    voices_.assign(std::size_t(fluid_synth_get_polyphony(synth_)), nullptr);
    fluid_synth_get_voicelist(synth_, voices_.data(), int(voices_.size()), -1);
    stillTails_.clear();
    for (fluid_voice_t* voice : voices_) {
        if (!voice) break;
        if (fluid_voice_is_on(voice) || fluid_voice_is_sustained(voice) || fluid_voice_is_sostenuto(voice)) continue;
        const unsigned id = fluid_voice_get_id(voice);
        auto known = std::find_if(tails_.begin(), tails_.end(),
                                  [&](const Tail& t) { return t.voice == voice && t.id == id; });
        // First seen now: released since the last look, so counting from here is on the safe side.
        Tail tail = known != tails_.end() ? *known : Tail{voice, id, rendered_, false};
        if (!tail.ended) {
            const double release = std::clamp(double(fluid_voice_gen_get(voice, GEN_VOLENVRELEASE)),
                                              kShortestRelease, kLongestRelease);
            // FluidSynth may hold back a note-off by its minimum note length, 10 ms.
            const double audible = kRate * (std::exp2(release / 1200) * kAudibleDb / 96 + 0.010);
            if (double(rendered_ - tail.releasedAt) >= audible) {
                // The shortest release is over at once for a voice that has been releasing longer.
                fluid_voice_gen_set(voice, GEN_VOLENVRELEASE, float(kShortestRelease));
                fluid_voice_update_param(voice, GEN_VOLENVRELEASE);
                tail.ended = true;
            }
        }
        stillTails_.push_back(tail);
    }
    tails_.swap(stillTails_);
}

}  // namespace dmusic
