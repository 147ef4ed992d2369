// The software device's inner engine: triangles of 32-bit pixels, plain C++ with no
// platform types. Pixel centres lie on integer coordinates, ties go by the top-left
// rule, texture coordinates are interpolated perspective-correct and point-sampled
// with clamped addressing; colour and alpha are flat per triangle.
#pragma once

#include <cstdint>

namespace raster {

// 0x00RRGGBB pixels, rows top-down; the top byte is left as the stages make it (the
// target has no alpha, so nothing reads it).
struct Target {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitchPixels = 0;
};

// Texels as 0xAARRGGBB, rows of width texels. When alphaMarksKey is set, a texel whose
// top byte is 0 is a keyed texel (the texture itself is opaque); otherwise keep, when
// not null, holds 0xFFFFFFFF for each texel that is drawn and 0 for a keyed one.
struct Texture {
    const std::uint32_t* texels = nullptr;
    const std::uint32_t* keep = nullptr;
    bool alphaMarksKey = false;
    bool opaque = false;  // every texel's alpha is 255 (keyed texels aside)
    int width = 0, height = 0;
};

enum class Factor { Zero, One, SrcAlpha, InvSrcAlpha };
enum class ColorOp { Modulate, SelectTexture, SelectDiffuse };
enum class AlphaOp { SelectTexture, SelectDiffuse, Modulate, BlendDiffuseAlpha };

struct Shading {
    const Texture* texture = nullptr;  // null: texture colour white, texture alpha ignored
    std::uint32_t diffuse = 0xFFFFFFFF;  // flat 0xAARRGGBB
    ColorOp colorOp = ColorOp::Modulate;
    AlphaOp alphaOp = AlphaOp::SelectTexture;
    bool blend = false;
    Factor source = Factor::One, destination = Factor::Zero;
};

// A vertex in target pixels; u and v span the texture from 0 to 1; rhw is 1/w.
struct Vertex {
    float x, y;
    float rhw;
    float u, v;
};

// Draws the triangle in either winding. Triangles reaching beyond 2^20 pixels from the
// origin, or with coordinates that are not finite, are not drawn.
void DrawTriangle(const Target& target, const Vertex& a, const Vertex& b, const Vertex& c, const Shading& shading);

// Number of pixels the triangle covers inside the target (for measuring).
long long CoveredPixels(const Target& target, const Vertex& a, const Vertex& b, const Vertex& c);

}  // namespace raster
