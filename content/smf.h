// A small Standard MIDI File writer: tracks of timed events, encoded with end-of-track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

class MidiTrack {
public:
    void Name(std::uint32_t tick, const std::string& text);
    void Tempo(std::uint32_t tick, double beatsPerMinute);
    void TimeSignature(std::uint32_t tick, int beats, int beatUnit);
    void Program(std::uint32_t tick, int channel, int program);
    void Control(std::uint32_t tick, int channel, int controller, int value);
    // A note from `tick` for `length` ticks; its note-off is written too.
    void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);

    // The track chunk; every event at or after `endTick` is dropped, notes are cut there,
    // and the track ends with end-of-track exactly at `endTick`.
    std::vector<std::uint8_t> Encode(std::uint32_t endTick) const;

private:
    struct Event {
        std::uint32_t tick;
        int order;  // at one tick: meta, then controls, then note-offs, then note-ons
        std::uint32_t serial;
        std::vector<std::uint8_t> bytes;
    };
    void Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes);
    std::vector<Event> events_;
};

// A format-1 file (format 0 for one track) with `division` ticks to the quarter note.
std::vector<std::uint8_t> WriteSmf(const std::vector<MidiTrack>& tracks, int division, std::uint32_t endTick);

}  // namespace content
