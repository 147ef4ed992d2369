// A stack of glyph paints worked out once: what a sequence of Paint calls does to a 32-bit
// target, replayed as one short blend per pixel touched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi/glyph.h"

namespace glyph {

class Stack {
public:
    // Adds a paint, in drawing order, at a position relative to the stack's origin. The
    // bitmap must stay valid until Finish.
    void Add(int penX, int baseline, const Bitmap& bitmap, std::uint32_t rgb);
    // Works out every pixel the paints touch; after it, only Draw.
    void Finish();
    // Leaves target (X8R8G8B8 or A8R8G8B8) exactly as the paints in order would, with the
    // stack's origin at (x, y), clipped to target.
    void Draw(const win32::PixelView& target, int x, int y) const;
    // What the stack keeps, in bytes; the same before and after drawing.
    std::size_t Bytes() const;

    struct Layer {
        std::uint32_t rgb, a;  // a from 1 to 256 of 256
    };

private:
    struct Paint {
        int x, y;  // the bitmap's top-left corner
        const Bitmap* bitmap;
        std::uint32_t rgb;
    };
    // The pixels left with count blends each once everything under the last full cover is
    // dropped (a full cover is a blend at 256), taken four at a time: for pixels 4q to
    // 4q + 3 and blend i, the lanes at (q * count + i) * 16 hold src * a for blue, green
    // and red of each pixel, then 256 - a. Each channel becomes (src * a + dst * (256 - a))
    // / 256; the top byte stays. The last quad is filled up with copies of its last pixel,
    // which then blends the same twice over.
    struct Group {
        std::uint32_t count = 0;
        std::size_t pixels = 0;        // without the copies
        std::vector<std::int16_t> at;  // x, y of each pixel, copies included
        std::vector<std::uint16_t> lanes;
        // Each pixel's place as y * pitch / 4 + x for the pitch last drawn on.
        mutable std::vector<std::int32_t> offsets;
        mutable int offsetsPitch = -1;
    };
    // A pixel's blends, in order.
    struct Cell {
        const Layer* layers;
        std::uint32_t count;
    };
    void AddPixel(int x, int y, const Layer* layers, std::uint32_t count);
    // Four pixels side by side from (x, y), with count blends each, those a cell lacks
    // blending nothing.
    void AddSide(int x, int y, const Cell* cells, std::uint32_t count);
    void DrawGroup(const Group& g, bool side, const win32::PixelView& target, int x, int y) const;

    std::vector<Paint> paints_;
    std::vector<Group> groups_;    // by count
    // By count, quads of four pixels side by side: at holds each one's first pixel, pixels
    // counts the quads, and the lanes of quad q start at q * count * 16.
    std::vector<Group> sides_;
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;  // the pixels touched lie in [x0_, x1_) by [y0_, y1_)
};

}  // namespace glyph
