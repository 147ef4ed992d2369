// The software device's inner engine: triangles of 32-bit pixels, plain C++ with no
// platform types. Pixel centres lie on integer coordinates, ties go by the top-left
// rule, texture coordinates are interpolated perspective-correct and point-sampled
// with clamped addressing; colour and alpha are flat per triangle.
#pragma once

#include <cstdint>
#include <vector>

namespace raster {

// 0x00RRGGBB pixels, rows top-down; the top byte is left as the stages make it (the
// target has no alpha, so nothing reads it).
struct Target {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitchPixels = 0;
};

// Texels already put through the colour and alpha stages for one flat colour, kept by
// the texture's owner between draws; the rasteriser fills and uses it.
struct ModulatedTexels {
    std::uint32_t diffuse = 0;
    int op = -1;        // the stages' identity, -1 while empty
    int uses = 0;       // consecutive draws with this colour
    bool built = false;
    std::uint64_t pass = 0;   // the last pass of primitives that read these texels
    // Rows of the texture's held columns, each followed by kPad zero texels, and kPad zero
    // texels before the first: up to kPad texels past either end of a row read as 0.
    static constexpr int kPad = 8;
    std::vector<std::uint32_t> texels;
    // With runs: each row's first and last drawn texels within columns [drawnFirst,
    // drawnLast] of the held ones, as Texture::drawn has them for whole rows; kept while the
    // texture's texels are, and worked out again for other columns.
    std::vector<std::int32_t> drawn;
    int drawnFirst = 0, drawnLast = -1;
};

// Texels as 0xAARRGGBB, rows of HeldColumns() texels. When alphaMarksKey is set, a texel whose
// top byte is 0 is a keyed texel and all its bytes are 0 (the texture itself is opaque);
// otherwise keep, when not null, holds 0xFFFFFFFF for each texel that is drawn and 0 for
// a keyed one.
struct Texture {
    const std::uint32_t* texels = nullptr;
    const std::uint32_t* keep = nullptr;
    bool alphaMarksKey = false;
    bool opaque = false;  // every texel's alpha is 255 (keyed texels aside)
    // With alphaMarksKey: the runs of drawn texels, row y's being pairs (first, count)
    // runs[2 * r], runs[2 * r + 1] for r from runStart[y] to runStart[y + 1]. May be null.
    const std::uint32_t* runStart = nullptr;
    const std::int32_t* runs = nullptr;
    // With runs: row y's first and last drawn columns, drawn[2 * y] and drawn[2 * y + 1]
    // (the first past the last when none is).
    const std::int32_t* drawn = nullptr;
    int width = 0, height = 0;
    // The texels held, from the top-left: rows of columns texels (the rows' stride), and
    // rows of them. The texels right of and below them are all the same as the last column
    // and row held, so they are read there. 0 means all width columns or height rows.
    int columns = 0, rows = 0;
    int HeldColumns() const { return columns > 0 && columns < width ? columns : width; }
    int HeldRows() const { return rows > 0 && rows < height ? rows : height; }
};

enum class Factor { Zero, One, SrcAlpha, InvSrcAlpha };
enum class ColorOp { Modulate, SelectTexture, SelectDiffuse };
enum class AlphaOp { SelectTexture, SelectDiffuse, Modulate, BlendDiffuseAlpha };

struct Shading {
    const Texture* texture = nullptr;  // null: texture colour white, texture alpha ignored
    // The texture owner's cache for texels put through the stages, which preparing and
    // drawing fill; null for none.
    ModulatedTexels* cache = nullptr;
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

// Triangles and rectangles are set up and drawn through primitive.h.

}  // namespace raster
