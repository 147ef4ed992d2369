// Encoding MIDI tracks into a Standard MIDI File.
#include "content/smf.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content {
namespace {

// Builds the bytes of a MIDI file in two stages. The MidiTrack methods turn musical calls into
// finished event bytes and queue them with a tick and a rank, in whatever order the caller likes;
// Encode later sorts a copy, turns absolute ticks into deltas and wraps the result in a track
// chunk. WriteSmf puts the file header before the chunks and gives all tracks the same end tick.
// Data and Status throw std::runtime_error on a value out of range, before the event is queued.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t stack[5];
    int n = 0;
    do {
        // Groups of seven bits come off lowest first and go out in reverse, with the top bit set
        // on each but the last: 480 becomes 0x83 0x60.
        stack[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(std::uint8_t(stack[n] | (n ? 0x80 : 0)));
}

void PutBe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint8_t Data(int v) {
    if (v < 0 || v > 127) throw std::runtime_error("MIDI data byte out of range");
    return std::uint8_t(v);
}

std::uint8_t Status(int kind, int channel) {
    if (channel < 0 || channel > 15) throw std::runtime_error("MIDI channel out of range");
    return std::uint8_t(kind | channel);
}

}  // namespace

void MidiTrack::Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes) {
    events_.push_back({tick, order, std::uint32_t(events_.size()), std::move(bytes)});
}

void MidiTrack::Name(std::uint32_t tick, const std::string& text) {
    std::vector<std::uint8_t> b{0xFF, 0x03};
    PutVarLen(b, std::uint32_t(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    Add(tick, 0, b);
}

void MidiTrack::Tempo(std::uint32_t tick, double bpm) {
    // Microseconds per quarter note: 120 bpm gives 500000, written as 07 A1 20.
    auto us = std::uint32_t(std::lround(60000000.0 / bpm));
    std::vector<std::uint8_t> b{0xFF, 0x51, 0x03};
    PutBe(b, us, 3);
    Add(tick, 0, b);
}

void MidiTrack::TimeSignature(std::uint32_t tick, int beats, int beatUnit) {
    // The file holds the beat unit as a power of two: 8 is stored as 3.
    int power = 0;
    while ((1 << power) < beatUnit) ++power;
    Add(tick, 0, {0xFF, 0x58, 0x04, Data(beats), Data(power), 24, 8});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
    Add(tick, 1, {Status(0xC0, channel), Data(program)});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value) {
    Add(tick, 1, {Status(0xB0, channel), Data(controller), Data(value)});
}

void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
    // A note of zero length would have its note-off sorted ahead of its note-on and keep sounding.
    if (length == 0 || velocity <= 0) return;
    Add(tick, 3, {Status(0x90, channel), Data(key), Data(std::min(velocity, 127))});
    Add(tick + length, 2, {Status(0x80, channel), Data(key), 64});
}

std::vector<std::uint8_t> MidiTrack::Encode(std::uint32_t endTick) const {
    std::vector<Event> sorted = events_;
    // A note still sounding at the end is cut there, so that the loop starts clean.
    for (Event& e : sorted)
        if ((e.bytes[0] & 0xF0) == 0x80 && e.tick > endTick) e.tick = endTick;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.order != b.order) return a.order < b.order;
        // The serial settles ties in the order the events were added.
        return a.serial < b.serial;
    });
    std::vector<std::uint8_t> body;
    std::uint32_t now = 0;
    for (const Event& e : sorted) {
        bool off = (e.bytes[0] & 0xF0) == 0x80;
        if (e.tick > endTick || (e.tick == endTick && !off)) continue;
        // The sort and the skip above keep now <= e.tick <= endTick, so neither this difference
        // nor the one after the loop wraps.
        PutVarLen(body, e.tick - now);
        now = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    PutVarLen(body, endTick - now);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    // The length counts the body with its end-of-track, not the eight bytes of tag and length.
    PutBe(chunk, std::uint32_t(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<std::uint8_t> WriteSmf(const std::vector<MidiTrack>& tracks, int division, std::uint32_t endTick) {
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    PutBe(out, tracks.size() == 1 ? 0 : 1, 2);
    PutBe(out, std::uint32_t(tracks.size()), 2);
    PutBe(out, std::uint32_t(division), 2);
    for (const MidiTrack& t : tracks) {
        std::vector<std::uint8_t> chunk = t.Encode(endTick);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace content
