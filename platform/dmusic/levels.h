// The music's levels: each piece's loudness with the soundfont in use, measured once on a
// worker thread and kept in the user's cache folder under the soundfont's identity, and the
// gain that brings the piece to the game's loudness without letting its peaks clip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmusic {

// The loudness the music is brought to, and the highest true peak it may reach after that.
constexpr double kTargetLufs = -20.0;
constexpr double kPeakCeilingDbtp = -1.5;

// A piece as measured with one soundfont at the synth's own gain.
struct Level {
    double lufs;
    double peakDbtp;
};

// The gain that takes a piece measured at level to the target, lowered to keep its peaks
// under the ceiling.
float GainFor(const Level& level);

// Names the soundfont file by what the user could change of it: its real path (the
// standard names are links), its size and its modification time. Empty when it can't be read.
std::string SoundFontIdentity(const std::string& path);
// Names a piece by its bytes.
std::string PieceIdentity(const std::vector<unsigned char>& file);

// The cache file: $XDG_CACHE_HOME/sorvane/music-levels, ~/.cache/sorvane/... without it.
// Beside it, pieces/ keeps a copy of each piece measured, named by its identity, so that a
// soundfont new to the cache can have them measured before they are played.
std::string LevelCachePath();
// The pieces kept there (at most 32, each at most 1 MB) whose bytes are still what their names say.
std::vector<std::vector<unsigned char>> KeptPieces();

class Levels {
public:
    static Levels& Instance();

    // The measured level of a piece with a soundfont, read from the cache the first time a
    // soundfont is asked about. Any thread.
    std::optional<Level> Find(const std::string& font, const std::string& piece);
    // The gain for a piece not measured yet: that of the pieces measured with this soundfont,
    // on average in decibels, or 1 when there are none.
    float Provisional(const std::string& font);
    // Has the piece measured with the soundfont at fontPath on the worker, unless it is known
    // or already waiting; the result goes into the cache. From the main thread.
    void Measure(const std::string& fontPath, const std::string& font, const std::vector<unsigned char>& file);
    // Has every piece measured before, with any soundfont, measured with this one too: what
    // the cache keeps of the pieces is read and queued. From the load ahead, as soon as its
    // soundfont is loaded, so that the pieces are measured while the start-up dialog is up.
    void MeasureKnownPieces(const std::string& fontPath, const std::string& font);
    // Counts the measurements made so far; changes when one is added, which the synth checks
    // each block without a lock.
    unsigned Generation() const;

    // Waits until nothing is left to measure.
    void WaitForTesting();
    // Forgets what was read or measured, as in a new process (the cache file stays).
    void ForgetForTesting();
    // Measurements made by this process.
    int MeasuredForTesting();

private:
    Levels() = default;
    struct Impl;
    Impl& impl();
};

}  // namespace dmusic
