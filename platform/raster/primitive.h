// A triangle or rectangle of the rasteriser set up once and then drawn a band of rows
// at a time, so that many primitives can pass over one band while it is in the cache.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/raster/stages.h"

namespace raster {

namespace detail {

// Inside when a*X + b*Y + c >= 0, X and Y in subpixels.
struct Edge {
    std::int64_t a, b, c;
};

// An attribute as a plane over target pixels.
struct Plane {
    double at0 = 0, dx = 0, dy = 0;  // value at (0, 0) and its gradients
    double At(double x, double y) const { return at0 + dx * x + dy * y; }
};

}  // namespace detail

// What a prepared primitive holds: its rows, its stages and span loops, and the texel
// lookups worked out once. Valid while the texture's texels are unchanged.
struct Primitive {
    enum class Kind { Empty, Triangle, Rectangle } kind = Kind::Empty;
    int yFirst = 0, yLast = -1;  // rows it may cover, inside the target
    detail::Stages st;
    detail::SpanFunction plain = nullptr, keyed = nullptr;
    const Texture* tex = nullptr;          // null: untextured
    const std::uint32_t* texels = nullptr; // the texels read (the texture's, or modulated ones)
    ModulatedTexels* cache = nullptr;      // the texture's cache, from the shading
    // Triangle.
    detail::Edge edge[3];
    bool perspective = false;
    detail::Plane pu, pv, pw;
    std::vector<int> columns;  // texel column of each pixel column from columnsFrom, when fixed
    int columnsFrom = 0;
    // Rectangle.
    int x0 = 0, n = 0;
    double vTop = 0, yTop = 0, dVdy = 0;  // texel row as a function of y
    bool rowsFollowY = false;             // and when that comes out as y + rowOffset exactly
    std::int64_t rowOffset = 0;
    int stride = 0;                       // from one row of texels to the next
    // How its rows are drawn, decided once by the set-up.
    enum class Rows {
        Untextured,      // the flat colour, through plain
        Direct,          // one texel per pixel, read where they lie, through keyed
        DirectRuns,      // the same but only the runs of drawn texels, through plain
        Segments,        // runs of consecutive columns read where they lie, through keyed
        Gathered,        // the texels of the column table, gathered, through keyed
        RowsAtOnce,      // Direct, nothing keyed, every row's span through spansAtOnce
        RunsAtOnce,      // DirectRuns, every row's runs through spansAtOnce
        SegmentsAtOnce,  // Segments, nothing keyed, every row's segments through spansAtOnce
    } rows = Rows::Untextured;
    std::vector<int> segments;                    // Segments: runs of consecutive columns, start and count
    detail::SpansFunction spansAtOnce = nullptr;  // for the ...AtOnce rows
    bool overwrites = false;                      // every pixel of its rows is written, none read
};

// Sets up a triangle in either winding; false when nothing of it can be drawn (then
// prim is empty). Triangles reaching beyond 2^20 pixels from the origin, or with
// coordinates that are not finite, are not drawn.
bool PrepareTriangle(const Target& target, const Vertex& a, const Vertex& b, const Vertex& c, const Shading& shading,
                     Primitive& prim);

// Sets up the two triangles of a strip of four vertices as one rectangle, when they form
// a rectangle aligned with the axes whose texture coordinates follow x and y alone; the
// pixels are those the two triangles would give. False when the strip is not such a one.
// pass is not 0; primitives prepared in the same pass are all drawn before any prepared in
// a later one, and a texture's modulated texels that a pass reads are not changed in it.
bool PrepareRectangle(const Target& target, const Vertex* strip, const Shading& shading, Primitive& prim,
                      std::uint64_t pass);

// Draws the prepared primitive's pixels in rows [from, to).
void DrawRows(const Target& target, const Primitive& prim, int from, int to);

// Whether the primitive writes every pixel of the target and reads none of them.
bool CoversTarget(const Target& target, const Primitive& prim);

// Whether the primitive adds its texels to the target as they are, one texel per pixel.
bool Adds(const Primitive& prim);

// Most primitives DrawAddedRows takes at once.
constexpr int kMostAdded = 8;

// Draws rows [from, to) of count (at most kMostAdded) primitives for which Adds holds,
// in one pass over each row; the pixels are those of drawing them one after another.
void DrawAddedRows(const Target& target, const Primitive* const* prims, int count, int from, int to);

}  // namespace raster
