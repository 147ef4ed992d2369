// Standard MIDI File check: the header, every track chunk and every event inside it, so
// that nothing malformed reaches the synthesizer's own parser.
#include <array>
#include <set>
#include <vector>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/soundfont_subset.h"

namespace dmusic {
namespace {

DWORD Be32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]); }
WORD Be16(const BYTE* p) { return WORD(p[0] << 8 | p[1]); }

// A variable-length quantity of at most four bytes.
bool ReadVarLen(const BYTE* p, std::size_t end, std::size_t& at, DWORD& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        BYTE b = p[at++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// Parses one track's events up to its end-of-track event, whose time becomes ticks.
bool TrackParses(const BYTE* p, std::size_t at, std::size_t end, std::uint64_t& ticks) {
    ticks = 0;
    BYTE running = 0;  // channel status in effect; system and meta events cancel it
    while (at < end) {
        DWORD delta;
        if (!ReadVarLen(p, end, at, delta)) return false;
        ticks += delta;
        if (ticks > 0x7FFFFFFF) return false;  // the synthesizer counts ticks in an int
        if (at >= end) return false;
        BYTE status = p[at];
        if (status & 0x80) {
            ++at;
        } else {
            if (!running) return false;
            status = running;
        }
        if (status < 0xF0) {
            running = status;
            int data = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (end - at < std::size_t(data)) return false;
            for (int i = 0; i < data; ++i)
                if (p[at + std::size_t(i)] & 0x80) return false;
            at += std::size_t(data);
            continue;
        }
        running = 0;
        if (status == 0xF0) {
            DWORD length;
            if (!ReadVarLen(p, end, at, length) || length > end - at) return false;
            at += length;
        } else if (status == 0xFF) {
            if (at >= end) return false;
            BYTE type = p[at++];
            DWORD length;
            if (!ReadVarLen(p, end, at, length) || length > end - at) return false;
            // Lengths the synthesizer's parser insists on.
            if ((type == 0x51 && length != 3) || (type == 0x54 && length != 5) || (type == 0x58 && length != 4) ||
                (type == 0x59 && length != 2) || (type == 0x2F && length != 0))
                return false;
            if (type == 0x51 && (p[at] | p[at + 1] | p[at + 2]) == 0) return false;  // tempo zero
            at += length;
            if (type == 0x2F) return true;
        } else {
            // Real-time and common messages do not belong in a file, and the synthesizer's
            // reader does not know the F7 escape.
            return false;
        }
    }
    // Every track must end with its end-of-track event: without one the synthesizer's player
    // takes the piece to last no time, and spins looping it.
    return false;
}

// Calls event(status, first data byte, second, tick) for each channel event of a track
// that TrackParses accepted.
template <class Event>
void ChannelEvents(const BYTE* p, std::size_t at, std::size_t end, Event event) {
    std::uint64_t ticks = 0;
    BYTE running = 0;
    while (at < end) {
        DWORD delta;
        if (!ReadVarLen(p, end, at, delta) || at >= end) return;
        ticks += delta;
        BYTE status = p[at];
        if (status & 0x80)
            ++at;
        else
            status = running;
        if (status < 0xF0) {
            running = status;
            const std::size_t data = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (end - at < data) return;
            event(status, p[at], data == 2 ? p[at + 1] : BYTE(0), ticks);
            at += data;
            continue;
        }
        running = 0;
        const bool meta = status == 0xFF;
        if (meta && at >= end) return;
        const BYTE type = meta ? p[at++] : 0;
        DWORD length;
        if (!ReadVarLen(p, end, at, length) || length > end - at) return;
        at += length;
        if (meta && type == 0x2F) return;
    }
}

}  // namespace

unsigned ChannelsPlayingDefaults(const BYTE* bytes, std::size_t size) {
    constexpr unsigned kEvery = 0xFFFF;
    if (MidiLengthTicks(bytes, size) < 0) return kEvery;
    const int tracks = Be16(bytes + 10);
    std::vector<std::size_t> starts;
    for (std::size_t at = 14; int(starts.size()) < tracks; at += 8 + Be32(bytes + at + 4)) starts.push_back(at);
    auto events = [&](int track, auto event) {
        const std::size_t at = starts[std::size_t(track)];
        ChannelEvents(bytes, at + 8, at + 8 + Be32(bytes + at + 4), event);
    };
    // The tick of each track's first program change of each channel.
    constexpr std::uint64_t kNone = ~std::uint64_t(0);
    std::vector<std::array<std::uint64_t, 16>> firstChange(static_cast<std::size_t>(tracks));
    for (int track = 0; track < tracks; ++track) {
        auto& first = firstChange[std::size_t(track)];
        first.fill(kNone);
        events(track, [&](BYTE status, BYTE, BYTE, std::uint64_t tick) {
            if ((status & 0xF0) == 0xC0 && first[status & 0x0F] == kNone) first[status & 0x0F] = tick;
        });
    }
    // A note follows a program change, whatever the blocks the player reads the ticks in,
    // when the change comes earlier in the note's own track, or in an earlier track at the
    // note's tick or before.
    unsigned defaults = 0;
    for (int track = 0; track < tracks; ++track) {
        unsigned changedHere = 0;
        events(track, [&](BYTE status, BYTE, BYTE velocity, std::uint64_t tick) {
            const int channel = status & 0x0F;
            if ((status & 0xF0) == 0xC0) changedHere |= 1u << channel;
            if ((status & 0xF0) != 0x90 || velocity == 0 || (changedHere >> channel & 1)) return;
            for (int earlier = 0; earlier < track; ++earlier)
                if (firstChange[std::size_t(earlier)][std::size_t(channel)] <= tick) return;
            defaults |= 1u << channel;
        });
    }
    return defaults;
}

std::set<Preset> PresetsOfPiece(const BYTE* bytes, std::size_t size) {
    if (MidiLengthTicks(bytes, size) < 0) return {};
    // Banks are taken from bank select MSB alone, as FluidSynth does by default; a GS
    // message may make any channel a drum channel, so every program is wanted in both banks.
    std::set<int> banks = {0, 128}, programs = {0};
    const int tracks = Be16(bytes + 10);
    std::size_t at = 14;
    for (int track = 0; track < tracks; ++track) {
        const std::size_t length = Be32(bytes + at + 4);
        ChannelEvents(bytes, at + 8, at + 8 + length, [&](BYTE status, BYTE first, BYTE second, std::uint64_t) {
            if ((status & 0xF0) == 0xC0) programs.insert(first);
            if ((status & 0xF0) == 0xB0 && first == 0) banks.insert(second);
        });
        at += 8 + length;
    }
    std::set<Preset> presets;
    for (int bank : banks)
        for (int program : programs) presets.insert({bank, program});
    return presets;
}

Notes NotesOfPiece(const BYTE* bytes, std::size_t size) {
    Notes notes;
    if (MidiLengthTicks(bytes, size) < 0) return notes;
    const int tracks = Be16(bytes + 10);
    std::size_t at = 14;
    for (int track = 0; track < tracks; ++track) {
        const std::size_t length = Be32(bytes + at + 4);
        ChannelEvents(bytes, at + 8, at + 8 + length, [&](BYTE status, BYTE key, BYTE velocity, std::uint64_t) {
            if ((status & 0xF0) == 0x90 && velocity > 0) notes.keys.set(key), notes.velocities.set(velocity);
        });
        at += 8 + length;
    }
    return notes;
}

bool IsStandardMidiFile(const BYTE* bytes, std::size_t size) { return MidiLengthTicks(bytes, size) >= 0; }

long long MidiLengthTicks(const BYTE* bytes, std::size_t size) {
    constexpr long long kRefused = -1;
    if (!bytes || size < 14 || std::memcmp(bytes, "MThd", 4) != 0 || Be32(bytes + 4) != 6) return kRefused;
    WORD format = Be16(bytes + 8);
    WORD tracks = Be16(bytes + 10);
    WORD division = Be16(bytes + 12);
    // SMPTE divisions and more than 255 tracks are beyond what the synthesizer reads right.
    if (format > 2 || tracks == 0 || tracks > 255 || (format == 0 && tracks != 1) || division == 0 ||
        (division & 0x8000))
        return kRefused;
    std::size_t at = 14;
    int found = 0;
    std::uint64_t longest = 0;
    while (found < tracks) {
        if (size - at < 8) return kRefused;
        DWORD length = Be32(bytes + at + 4);
        if (length > size - at - 8) return kRefused;
        // Only track chunks: the synthesizer's reader takes the next chunk for a track.
        std::uint64_t ticks = 0;
        if (std::memcmp(bytes + at, "MTrk", 4) != 0 || !TrackParses(bytes, at + 8, at + 8 + length, ticks))
            return kRefused;
        if (ticks > longest) longest = ticks;
        ++found;
        at += 8 + std::size_t(length);
    }
    return static_cast<long long>(longest);
}

}  // namespace dmusic
