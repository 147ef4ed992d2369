// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Options {
    std::uint32_t frames = 1000;
    std::uint32_t startMs = 0;
    std::uint32_t setupMs = 3000;
    std::optional<std::uint32_t> seed;  // default: the clock at the seeding
    double frameMs = 16.6667;
    std::vector<std::uint32_t> clicks;  // a left click reaches WndProc before each of these frames
    std::uint32_t modalMs = 0;
    bool trace = false;
    std::vector<std::pair<std::uint32_t, std::string>> pngs;  // frame, file
};

extern const char kUsage[];

// False with a reason for any unknown option, missing or malformed value, or a --png
// frame outside 1 to --frames.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The clock of frame k (k from 1): start + setup + floor(k * frameMs) + modal * boxesClosed,
// modulo 2^32.
std::uint32_t FrameClock(const Options& options, std::uint32_t frame, std::uint32_t boxesClosed);

}  // namespace sim
