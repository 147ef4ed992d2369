// The five pieces of music, composed from chord plans, arpeggio figures and a melody walker.
#include "content/audio.h"
#include "content/exact_math.h"
#include "content/prng.h"
#include "content/smf.h"

#include <sstream>
#include <stdexcept>

namespace content {
namespace {

constexpr int kQuarter = 480;
// Every velocity below is written as a soft dynamic and lifted by this much.
constexpr int kLift = 14;

int Pitch(const std::string& name) {
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad pitch " + name);
    int pc = kSteps[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') { ++pc; ++i; }
    else if (name[i] == 'b') { --pc; ++i; }
    return 12 * (std::stoi(name.substr(i)) + 1) + pc;
}

// A chord as it is voiced: the bass first, then the upper notes.
struct Chord {
    int bass;
    std::vector<int> tones;
};

Chord C(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    Chord chord{};
    in >> word;
    chord.bass = Pitch(word);
    while (in >> word) chord.tones.push_back(Pitch(word));
    return chord;
}

std::vector<Chord> Plan(std::initializer_list<const char*> chords) {
    std::vector<Chord> out;
    for (const char* c : chords) out.push_back(C(c));
    return out;
}

std::vector<Chord> Join(std::initializer_list<std::vector<Chord>> parts) {
    std::vector<Chord> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Channel volumes (7) set each piece's level: every piece comes out near -20 LUFS through
// the synthesiser's gain, the whole piece measured as EBU R128 does.
struct Voice {
    int channel, program, volume, pan, reverb, chorus;
};

void SetUp(MidiTrack& t, const Voice& v, const char* name) {
    t.Name(0, name);
    t.Program(0, v.channel, v.program);
    t.Control(0, v.channel, 7, v.volume);
    t.Control(0, v.channel, 11, 127);
    t.Control(0, v.channel, 10, v.pan);
    t.Control(0, v.channel, 91, v.reverb);
    t.Control(0, v.channel, 93, v.chorus);
}

int Humanise(Prng& rng, int velocity, int spread) { return kLift + velocity + rng.Below(2 * spread + 1) - spread; }

// Each chord held for its bar; a note that goes on into the next bars is held over, up to
// four bars, rather than struck again.
void Pads(MidiTrack& t, int ch, const std::vector<Chord>& chords, std::uint32_t bar, int velocity, bool withBass,
          int from = 0, int to = -1) {
    if (to < 0) to = int(chords.size());
    auto voices = [&](int b) {
        std::vector<int> v = chords[size_t(b)].tones;
        if (withBass) v.insert(v.begin(), chords[size_t(b)].bass);
        return v;
    };
    auto has = [&](int b, int key) {
        if (b < from || b >= to) return false;
        for (int k : voices(b)) if (k == key) return true;
        return false;
    };
    for (int b = from; b < to; ++b) {
        const std::vector<int> v = voices(b);
        for (size_t i = 0; i < v.size(); ++i) {
            int run = 0;
            while (run < 4 && has(b - run - 1, v[i])) ++run;
            if (run > 0 && run < 4 && (b - from) % 4 != 0) continue;  // still held from before
            int length = 1;
            while (length < 4 && (b - from + length) % 4 != 0 && has(b + length, v[i])) ++length;
            int level = kLift + velocity - (withBass && i == 0 ? 0 : 6);
            t.Note(std::uint32_t(b) * bar, std::uint32_t(length) * bar, ch, v[i], level);
        }
    }
}

// Slow breathing of a sustained voice: expression rises and falls back over every four bars,
// starting and ending each phrase at the same level so that the loop meets itself.
void Swell(MidiTrack& t, int ch, int bars, std::uint32_t bar, int low, int high) {
    const std::uint32_t phrase = 4 * bar, step = kQuarter / 2;
    for (std::uint32_t at = 0; at < std::uint32_t(bars) * bar; at += step) {
        double u = double(at % phrase) / phrase;
        double level = low + (high - low) * (0.5 - 0.5 * Cos(2 * kPi * u));
        t.Control(at, ch, 11, int(level + 0.5));
    }
}

// An arpeggio figure over each bar: indices into bass (0) and tones (1...), one per step.
void Arpeggio(MidiTrack& t, int ch, const std::vector<Chord>& chords, std::uint32_t bar, std::uint32_t step,
              const std::vector<int>& figure, int velocity, Prng& rng, std::uint32_t ring, int from = 0, int to = -1) {
    if (to < 0) to = int(chords.size());
    for (int b = from; b < to; ++b) {
        const Chord& c = chords[size_t(b)];
        for (size_t k = 0; k < figure.size(); ++k) {
            if (figure[k] < 0) continue;
            int key = figure[k] == 0 ? c.bass : c.tones[size_t(figure[k] - 1) % c.tones.size()];
            int accent = k == 0 ? 8 : 0;
            std::uint32_t at = std::uint32_t(b) * bar + std::uint32_t(k) * step;
            t.Note(at, std::min(ring, std::uint32_t(b + 1) * bar - at), ch, key, Humanise(rng, velocity + accent, 4));
        }
    }
}

// A melody that walks the scale, landing on chord tones on strong beats and on a long
// chord tone at the end of every four-bar phrase. Rhythms are in beats; negative is a rest.
struct MelodyStyle {
    std::vector<int> scale;  // pitch classes
    int low, high, start;
    std::vector<std::vector<double>> rhythms;
    std::vector<std::vector<double>> cadences;
    int velocity;
    double legato;
};

void Melody(MidiTrack& t, int ch, const std::vector<Chord>& chords, int beatsPerBar, const MelodyStyle& s,
            Prng& rng, int from, int to) {
    int previous = s.start;
    for (int b = from; b < to; ++b) {
        const Chord& c = chords[size_t(b)];
        bool cadence = (b - from) % 4 == 3;
        const auto& pool = cadence ? s.cadences : s.rhythms;
        const std::vector<double>& rhythm = pool[size_t(rng.Below(int(pool.size())))];
        double beat = 0;
        for (size_t k = 0; k < rhythm.size(); ++k) {
            double length = rhythm[k];
            if (length < 0) {
                beat -= length;
                continue;
            }
            bool strong = beat == 0 || (beatsPerBar == 4 && beat == 2);
            bool last = cadence && k + 1 == rhythm.size();
            // Passing notes come from the scale, but never a semitone against the chord: the
            // pieces stay calm.
            std::vector<int> candidates;
            for (int p = s.low; p <= s.high; ++p) {
                int pc = p % 12;
                bool chordTone = pc == c.bass % 12, rubs = false;
                for (int tone : c.tones) {
                    int gap = (tone - pc + 12) % 12;
                    chordTone = chordTone || gap == 0;
                    rubs = rubs || gap == 1 || gap == 11;
                }
                int bassGap = (c.bass - pc + 12) % 12;
                rubs = rubs || bassGap == 1 || bassGap == 11;
                bool inScale = false;
                for (int q : s.scale) inScale = inScale || q == pc;
                if ((strong || last) ? chordTone : chordTone || (inScale && !rubs)) candidates.push_back(p);
            }
            double total = 0;
            std::vector<double> weight;
            for (int p : candidates) {
                int d = p > previous ? p - previous : previous - p;
                double w = d == 0 ? 0.35 : d <= 2 ? 1.0 : d <= 4 ? 0.6 : d <= 7 ? 0.18 : 0.02;
                if (last && p % 12 == c.bass % 12) w *= 2.5;
                weight.push_back(w);
                total += w;
            }
            double pick = rng.Unit() * total;
            int chosen = candidates.empty() ? previous : candidates.back();
            for (size_t i = 0; i < candidates.size(); ++i) {
                pick -= weight[i];
                if (pick <= 0) { chosen = candidates[i]; break; }
            }
            auto at = std::uint32_t((b * beatsPerBar + beat) * kQuarter);
            auto len = std::uint32_t(length * kQuarter * s.legato);
            t.Note(at, len, ch, chosen, Humanise(rng, s.velocity + (strong ? 6 : 0), 5));
            previous = chosen;
            beat += length;
        }
    }
}

struct Piece {
    std::vector<MidiTrack> tracks;
    std::uint32_t end;
};

MidiTrack Conductor(const char* title, double bpm, int beats, int unit) {
    MidiTrack t;
    t.Name(0, title);
    t.Tempo(0, bpm);
    t.TimeSignature(0, beats, unit);
    return t;
}

// The title theme: piano over strings in D minor, ending on the dominant so that it turns
// back to its opening chord.
Piece TitleTheme() {
    const auto a = Plan({"D2 A3 D4 E4 F4", "Bb1 F3 A3 C4 D4", "F2 A3 C4 E4 F4", "C2 G3 C4 D4 E4",
                         "G1 F3 Bb3 D4 G4", "Bb1 F3 A3 D4 F4", "A1 E3 A3 D4 E4", "A1 E3 G3 C#4 E4"});
    const auto b = Plan({"Bb1 F3 Bb3 C4 D4", "C2 G3 C4 E4 G4", "A1 E3 G3 C4 E4", "D2 A3 D4 F4 A4",
                         "G1 D3 F3 Bb3 D4", "C2 E3 G3 Bb3 E4", "F2 A3 C4 E4 A4", "A1 E3 A3 C#4 E4"});
    const auto chords = Join({a, a, b, a});
    const std::uint32_t bar = 4 * kQuarter;
    Prng rng(0x4B424C32);
    Piece p{{Conductor("Sorvane", 66, 4, 4), {}, {}, {}}, std::uint32_t(chords.size()) * bar};
    SetUp(p.tracks[1], {0, 0, 96, 52, 90, 10}, "Piano");
    SetUp(p.tracks[2], {1, 0, 103, 72, 96, 10}, "Piano melody");
    SetUp(p.tracks[3], {2, 48, 82, 64, 110, 40}, "Strings");
    Arpeggio(p.tracks[1], 0, chords, bar, kQuarter / 2, {0, 1, 2, 3, 4, 3, 2, 1}, 44, rng, 3 * kQuarter);
    Pads(p.tracks[3], 2, chords, bar, 46, true);
    Swell(p.tracks[3], 2, int(chords.size()), bar, 90, 120);
    MelodyStyle style{{2, 4, 5, 7, 9, 10, 0}, Pitch("D5"), Pitch("D6"), Pitch("A5"),
                      {{2, 1, 1}, {1.5, 0.5, 2}, {1, 1, 2}, {3, 1}, {2, 2}},
                      {{4}, {2, 2}, {3, -1}},
                      58, 0.96};
    Melody(p.tracks[2], 1, chords, 4, style, rng, 8, 16);
    Melody(p.tracks[2], 1, chords, 4, style, rng, 16, 24);
    style.low = Pitch("A4");
    style.velocity = 52;
    Melody(p.tracks[2], 1, chords, 4, style, rng, 24, 32);
    return p;
}

// A music-box lullaby in G, three to the bar, over a warm pad.
Piece MusicBox() {
    const auto a = Plan({"G3 B4 D5 G5", "E3 B4 E5 G5", "C3 C5 E5 G5", "D3 A4 D5 F#5",
                         "G3 B4 D5 G5", "B2 B4 D5 F#5", "C3 C5 E5 G5", "D3 A4 D5 G5"});
    const auto b = Plan({"E3 B4 E5 G5", "C3 C5 E5 G5", "G3 B4 D5 G5", "D3 A4 D5 F#5",
                         "E3 B4 E5 G5", "A2 A4 C5 E5", "C3 C5 D5 G5", "D3 A4 D5 F#5"});
    const auto chords = Join({a, a, b, a, b, a});
    const std::uint32_t bar = 3 * kQuarter;
    Prng rng(0x00B0C5);
    Piece p{{Conductor("Lullaby", 88, 3, 4), {}, {}, {}}, std::uint32_t(chords.size()) * bar};
    SetUp(p.tracks[1], {0, 10, 125, 64, 100, 20}, "Music box");
    SetUp(p.tracks[2], {1, 10, 101, 56, 100, 20}, "Music box figures");
    SetUp(p.tracks[3], {2, 89, 73, 70, 110, 50}, "Warm pad");
    Arpeggio(p.tracks[2], 1, chords, bar, kQuarter, {0, 2, 3}, 46, rng, 2 * kQuarter);
    Pads(p.tracks[3], 2, chords, bar, 40, false);
    MelodyStyle style{{7, 9, 11, 0, 2, 4, 6}, Pitch("G5"), Pitch("G6"), Pitch("D6"),
                      {{1, 1, 1}, {2, 1}, {1.5, 0.5, 1}, {1, 2}, {0.5, 0.5, 1, 1}},
                      {{3}, {2, 1}, {2, -1}},
                      64, 0.9};
    for (int phrase = 8; phrase < 48; phrase += 8) Melody(p.tracks[1], 0, chords, 3, style, rng, phrase, phrase + 8);
    return p;
}

// A drone on D with slow swells above it and a pan flute that wanders in long notes.
Piece Drone() {
    const auto a = Plan({"D2 A2 D3 A3 E4", "D2 A2 D3 A3 F4", "C2 G2 C3 G3 E4", "D2 A2 D3 A3 E4"});
    const auto b = Plan({"Bb1 F2 Bb2 F3 D4", "C2 G2 C3 G3 E4", "D2 A2 D3 A3 F4", "D2 A2 D3 A3 E4"});
    const auto chords = Join({a, a, b, a, b, a, a});
    const std::uint32_t bar = 4 * kQuarter;
    Prng rng(0xD2D2);
    Piece p{{Conductor("Drift", 54, 4, 4), {}, {}, {}}, std::uint32_t(chords.size()) * bar};
    SetUp(p.tracks[1], {0, 89, 110, 64, 110, 60}, "Drone");
    SetUp(p.tracks[2], {1, 94, 79, 40, 120, 80}, "Halo");
    SetUp(p.tracks[3], {2, 75, 106, 80, 110, 30}, "Pan flute");
    Pads(p.tracks[1], 0, chords, bar, 50, true);
    Swell(p.tracks[1], 0, int(chords.size()), bar, 92, 127);
    // Swells every other bar, high and thin.
    for (size_t b = 1; b < chords.size(); b += 2)
        for (int tone : chords[b].tones) p.tracks[2].Note(std::uint32_t(b) * bar, bar, 1, tone + 12, kLift + 36);
    MelodyStyle style{{2, 4, 5, 7, 9, 11, 0}, Pitch("A4"), Pitch("A5"), Pitch("D5"),
                      {{4}, {3, 1}, {2, 2}, {-1, 3}, {2, -2}},
                      {{4}, {-2, 2}},
                      54, 0.98};
    Melody(p.tracks[3], 2, chords, 4, style, rng, 4, 12);
    Melody(p.tracks[3], 2, chords, 4, style, rng, 16, 24);
    Melody(p.tracks[3], 2, chords, 4, style, rng, 24, 28);
    return p;
}

// A slow chorale for voices, with a celesta now and then like falling frost.
Piece Chorale() {
    const auto a = Plan({"F2 A3 C4 E4 A4", "E2 G3 B3 D4 G4", "D2 F3 A3 C4 F4", "C2 E3 G3 B3 E4",
                         "Bb1 F3 A3 D4 F4", "A1 E3 G3 C4 E4", "G1 F3 Bb3 D4 G4", "C2 F3 Bb3 C4 G4"});
    const auto b = Plan({"Db2 F3 Ab3 C4 F4", "Eb2 G3 Bb3 Eb4 G4", "F2 A3 C4 F4 A4", "C2 G3 C4 E4 G4",
                         "D2 A3 D4 F4 A4", "Bb1 F3 Bb3 D4 F4", "G1 D3 G3 Bb3 D4", "C2 E3 G3 Bb3 C4"});
    const auto chords = Join({a, b, a, b});
    const std::uint32_t bar = 4 * kQuarter;
    Prng rng(0xC401);
    Piece p{{Conductor("Chorale", 60, 4, 4), {}, {}, {}}, std::uint32_t(chords.size()) * bar};
    SetUp(p.tracks[1], {0, 52, 126, 58, 120, 40}, "Choir");
    SetUp(p.tracks[2], {1, 53, 112, 76, 120, 40}, "Voices");
    SetUp(p.tracks[3], {2, 8, 105, 90, 110, 30}, "Celesta");
    Pads(p.tracks[1], 0, chords, bar, 52, true);
    Swell(p.tracks[1], 0, int(chords.size()), bar, 96, 127);
    MelodyStyle style{{5, 7, 9, 10, 0, 2, 4}, Pitch("C5"), Pitch("C6"), Pitch("F5"),
                      {{2, 2}, {4}, {3, 1}, {2, 1, 1}},
                      {{4}, {2, 2}},
                      50, 1.0};
    Melody(p.tracks[2], 1, chords, 4, style, rng, 8, 16);
    Melody(p.tracks[2], 1, chords, 4, style, rng, 24, 32);
    for (size_t b = 0; b < chords.size(); ++b) {
        if (rng.Chance(0.35)) continue;
        for (int k = 0; k < 3; ++k) {
            if (rng.Chance(0.4)) continue;
            const Chord& c = chords[b];
            int key = c.tones[size_t(rng.Below(int(c.tones.size())))] + 24;
            auto at = std::uint32_t(b * bar + std::uint32_t(rng.Below(8)) * kQuarter / 2);
            p.tracks[3].Note(at, kQuarter, 2, key, Humanise(rng, 40, 6));
        }
    }
    return p;
}

// Harp figures rolling in six-eight, strings beneath and a vibraphone tune in E minor.
Piece HarpNocturne() {
    const auto a = Plan({"E2 B2 E3 F#3 G3 B3", "C2 G2 C3 E3 G3 B3", "A1 E2 A2 C3 E3 B3", "B1 F#2 B2 E3 F#3 A3",
                         "G2 D3 G3 B3 D4 F#4", "F#2 D3 F#3 A3 D4 E4", "E2 B2 E3 G3 B3 D4", "B1 F#2 B2 D#3 F#3 A3"});
    const auto b = Plan({"C2 G2 C3 E3 G3 B3", "D2 A2 D3 F#3 A3 C4", "B1 F#2 B2 D3 F#3 A3", "E2 B2 E3 G3 B3 D4",
                         "A1 E2 A2 C3 E3 G3", "C2 G2 C3 E3 G3 B3", "A1 E2 A2 C3 E3 F#3", "B1 F#2 B2 D#3 F#3 A3"});
    const auto chords = Join({a, a, b, a, b});
    const std::uint32_t bar = 3 * kQuarter;
    Prng rng(0xA4A4);
    Piece p{{Conductor("Nocturne", 90, 6, 8), {}, {}, {}}, std::uint32_t(chords.size()) * bar};
    SetUp(p.tracks[1], {0, 46, 104, 50, 100, 20}, "Harp");
    SetUp(p.tracks[2], {1, 11, 89, 78, 110, 30}, "Vibraphone");
    SetUp(p.tracks[3], {2, 49, 75, 64, 115, 40}, "Slow strings");
    Arpeggio(p.tracks[1], 0, chords, bar, kQuarter / 2, {0, 1, 18, 3, 4, 5}, 48, rng, 2 * kQuarter);
    Pads(p.tracks[3], 2, chords, bar, 40, false);
    MelodyStyle style{{4, 6, 7, 9, 11, 0, 2}, Pitch("E5"), Pitch("E6"), Pitch("B5"),
                      {{1.5, 1.5}, {1, 0.5, 1.5}, {3}, {0.5, 0.5, 0.5, 1.5}},
                      {{3}, {1.5, 1.5}},
                      58, 0.92};
    Melody(p.tracks[2], 1, chords, 3, style, rng, 8, 24);
    Melody(p.tracks[2], 1, chords, 3, style, rng, 32, 40);
    return p;
}

std::vector<std::uint8_t> Encode(const Piece& p) { return WriteSmf(p.tracks, kQuarter, p.end); }

}  // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ComposeMusic() {
    return {{"KBL2.mid", Encode(TitleTheme())},
            {"00.mid", Encode(MusicBox())},
            {"01.mid", Encode(Drone())},
            {"02.mid", Encode(Chorale())},
            {"03.mid", Encode(HarpNocturne())}};
}

}  // namespace content
