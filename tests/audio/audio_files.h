// Test helpers for audio: WAV and MIDI files built in code, a scratch folder, and rendering
// the host's audio into memory.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_host.h"
#include "tools/kit/bytes.h"

namespace audiotest {

using kit::Put16;
using kit::Put32;
using kit::PutTag;

inline void PutChunk(Bytes& b, const char* id, const Bytes& data) {
    PutTag(b, id);
    Put32(b, std::uint32_t(data.size()));
    for (std::uint8_t c : data) b.push_back(c);
    if (data.size() & 1) b.push_back(0);
}

struct WavFile {
    unsigned tag = 1;
    unsigned channels = 1;
    unsigned rate = 44100;
    unsigned bits = 16;
    unsigned fmtSize = 18;  // 16 or 18
    Bytes data;
};

inline Bytes Wav(const WavFile& s) {
    Bytes fmt;
    unsigned align = s.channels * s.bits / 8;
    Put16(fmt, s.tag);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * align);
    Put16(fmt, align);
    Put16(fmt, s.bits);
    if (s.fmtSize >= 18) Put16(fmt, 0);
    Bytes form;
    PutTag(form, "WAVE");
    PutChunk(form, "fmt ", fmt);
    PutChunk(form, "data", s.data);
    Bytes file;
    PutChunk(file, "RIFF", form);
    return file;
}

// 16-bit samples from values in [-1, 1].
inline Bytes Pcm16(const std::vector<float>& values) {
    Bytes b;
    for (float v : values) Put16(b, unsigned(std::uint16_t(std::int16_t(std::lround(v * 32767.0f)))));
    return b;
}

// A Standard MIDI File of one track; events are raw bytes with their delta times.
inline Bytes Midi(const Bytes& track, unsigned division = 480) {
    Bytes b;
    PutTag(b, "MThd");
    b.insert(b.end(), {0, 0, 0, 6, 0, 0, 0, 1, std::uint8_t(division >> 8), std::uint8_t(division)});
    PutTag(b, "MTrk");
    std::uint32_t n = std::uint32_t(track.size());
    b.insert(b.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

// At 120 beats a minute and 480 ticks a beat a tick is 1/960 s. One piano note of 0.1 s at
// the start, then rest until the end of the track at lengthTicks.
inline Bytes ShortPiece(unsigned lengthTicks = 960) {
    unsigned rest = lengthTicks - 96;
    return Midi({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000 us a beat
                 0x00, 0xC0, 0x00,                          // piano
                 0x00, 0x90, 60, 100,                       // note on
                 0x60, 0x80, 60, 0,                         // 96 ticks later, off
                 std::uint8_t(0x80 | (rest >> 7)), std::uint8_t(rest & 0x7F), 0xFF, 0x2F, 0x00});
}

// A scratch folder, the working directory while it lives.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/sorvane-audio-XXXXXX";
        path_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        std::filesystem::create_directory(path_ / "data");
    }
    ~ScratchDir() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(path_);
    }
    // Writes a file relative to the folder and returns its full path.
    std::string Write(const std::string& name, const Bytes& bytes) const {
        std::filesystem::path p = path_ / name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p.string();
    }

private:
    std::filesystem::path path_, old_;
};

constexpr int kRate = 44100;

// Interleaved stereo pulled from the test host, in 512-frame blocks as a device would.
inline std::vector<float> Render(int frames, int rate = kRate) {
    std::vector<float> out(2 * std::size_t(frames));
    for (int at = 0; at < frames; at += 512) {
        int n = frames - at < 512 ? frames - at : 512;
        TestHost().RenderAudio(out.data() + 2 * std::size_t(at), n, rate);
    }
    return out;
}
inline int Ms(double ms, int rate = kRate) { return int(ms * rate / 1000.0); }

inline float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < s.size() && i < to; ++i) p = std::fmax(p, std::fabs(s[i]));
    return p;
}
// Peak over frames [from, to) of interleaved stereo.
inline float PeakFrames(const std::vector<float>& s, int from, int to) {
    return Peak(s, 2 * std::size_t(from), 2 * std::size_t(to));
}

}  // namespace audiotest
