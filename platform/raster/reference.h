// The rasteriser's reference: the device's drawing rules carried out one pixel at a time,
// written to be read rather than to be fast. The device's fast paths are held to it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/pixels/pixels.h"

namespace raster::reference {

// A texture as its surface holds it: raw pixel values of its format, rows top-down, and
// its source colour key.
struct Picture {
    win32::PixelFormat format = win32::PixelFormat::R5G6B5;
    int width = 0, height = 0;
    std::vector<std::uint32_t> raw;  // width * height values
    bool hasKey = false;
    std::uint32_t keyLow = 0, keyHigh = 0;
};

enum class Cull { None, Clockwise, CounterClockwise };

// The states a draw follows from.
struct State {
    const Picture* texture = nullptr;  // null: untextured
    bool colourKey = false;            // the key render state; a texture without a key shows no effect
    ColorOp colorOp = ColorOp::Modulate;
    AlphaOp alphaOp = AlphaOp::SelectTexture;
    bool blend = false;
    Factor source = Factor::One, destination = Factor::Zero;
    Cull cull = Cull::None;  // which winding is not drawn
};

// A vertex in target pixels (centres on integers), 1/w, texture coordinates and its
// diffuse colour 0xAARRGGBB.
struct Vertex {
    float x, y, rhw, u, v;
    std::uint32_t diffuse;
};

// The target: 0x00RRGGBB pixels, rows top-down, no padding.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Draws a triangle strip of count vertices, flat shaded.
void DrawStrip(Image& target, const State& state, const Vertex* vertices, int count);

// A texel of the picture as 0xAARRGGBB, narrow channels widened by bit replication.
std::uint32_t Decode(win32::PixelFormat format, std::uint32_t raw);

}  // namespace raster::reference
