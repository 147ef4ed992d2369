// The effect and the music of the default content.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace content {

// A soft chime with a shimmer above it: 16-bit PCM stereo WAV, about 1.8 s.
std::vector<std::uint8_t> MakeChimeWav();

// The five pieces as Standard MIDI Files, with the file names the game reads:
// KBL2.mid (the title theme) and 00.mid to 03.mid.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ComposeMusic();

}  // namespace content
