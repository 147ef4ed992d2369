// What the simulator writes: JSON lines for the game's events, PNG files for frames.
#pragma once

#include <cstdint>
#include <string>

#include "scene/trace.h"

namespace sim {

// One event as one JSON object: event, frame, ms, then its own keys in order.
std::string EventJson(const char* event, std::uint32_t frame, std::uint32_t ms, const trace::Field* fields,
                      int count);

// An 8-bit RGB PNG of X8R8G8B8 pixels, rows top-down. False with the reason when the file
// can't be written.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height, int pitchPixels,
              std::string& reason);

}  // namespace sim
