// A finished picture of the default content: what the archive stores and the game's 5-6-5 texture holds.
#pragma once

#include <cstdint>
#include <vector>

class QImage;

namespace content {

// The one colour that keyed pictures leave transparent: pure green, which no night scene uses.
constexpr std::uint16_t kKey565 = 0x07E0;

struct Picture {
    int width = 0;
    int height = 0;
    bool keyed = false;     // the top-left texel is the key and marks every transparent texel
    bool paletted = false;  // stored as an 8-bit image with a colour table, otherwise 24-bit
    std::vector<std::uint16_t> texels;    // width * height, top row first, 5-6-5
    std::vector<std::uint32_t> palette;   // 8-bit only: 0x00RRGGBB, at most 256
    std::vector<std::uint8_t> indices;    // 8-bit only: width * height, top row first
};

// 5-6-5 to 8 bits a channel by bit replication, as the game's textures expand.
inline std::uint32_t Expand565(std::uint16_t c) {
    std::uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

struct ReduceOptions {
    bool keyed = false;
    bool paletted = false;
    // What the picture lies over in the game, as 0x00RRGGBB, width * height; soft edges and
    // glows are finished against it so that they meet the scene without a fringe. Empty: black.
    std::vector<std::uint32_t> matte;
    // Pixels with less cover than keyBelow become the key, those with keyAbove or more stay;
    // in between an ordered stipple decides, so that a fading glow ends softly rather than at
    // the hard rim of a disc.
    double keyBelow = 0.04;
    double keyAbove = 0.04;
    // Partly covered pixels take the picture's own colour instead of the matte's: for a
    // picture drawn over copies of itself, where a dark rim would show.
    bool solidEdges = false;
};

// Reduces a painted ARGB32_Premultiplied image to 5-6-5 with error diffusion, keeping
// keyed texels exact and every opaque texel off the key.
Picture Reduce(const QImage& art, const ReduceOptions& options);

// The texels of a picture as the game shows them, 0x00RRGGBB, the key shown as a checkerboard.
QImage Preview(const Picture& picture);

}  // namespace content
