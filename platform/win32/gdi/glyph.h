// The glyph renderer: one FreeType face at one pixel size, glyphs kept as coverage
// bitmaps, painted onto pixels in a solid colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixels/pixels.h"

namespace glyph {

// A rendered glyph. Its bitmap's top-left corner sits left pixels right of the pen and
// top pixels above the baseline. coverage holds width * height values 0 to 255
// (0 or 255 only when rendered bilevel).
struct Bitmap {
    int left = 0, top = 0;
    int width = 0, height = 0;
    int advance = 0;  // pixels
    std::vector<std::uint8_t> coverage;
    // The stretches of a row with coverage: what painting visits. Their coverage is
    // coverage[y * width + x] onwards.
    struct Run {
        std::int16_t x, y, length;
    };
    std::vector<Run> runs;
};

class Face {
public:
    // Null when the file can't be opened as a face.
    static std::unique_ptr<Face> Open(const std::string& file, int index, int pixelsPerEm);
    ~Face();

    // The cell above and below the baseline, in whole pixels: the face's Windows
    // ascent and descent (OS/2 table) scaled to the size and rounded, as a GDI cell;
    // the horizontal header's when the face has no OS/2 table.
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }

    bool Has(char32_t code) const;
    // Rendered once per code and mode, then served from the cache; the reference stays
    // valid for the face's life.
    const Bitmap& Glyph(char32_t code, bool antialiased);

private:
    Face() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int ascent_ = 0, descent_ = 0;
};

// One 32-bit pixel painted in colour src at coverage a from 0 to 256: each channel
// (src * a + dst * (256 - a)) / 256 rounded down; the top byte stays dst's.
inline std::uint32_t Blend32(std::uint32_t dst, std::uint32_t src, std::uint32_t a) {
    // Red and blue in one multiply, green in another.
    const std::uint32_t rb = ((src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * (256 - a)) >> 8;
    const std::uint32_t g = ((src & 0x00FF00u) * a + (dst & 0x00FF00u) * (256 - a)) >> 8;
    return (dst & 0xFF000000u) | (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

// The blend weight of a coverage value: 0 to 255 scaled to 0 to 256, so that full coverage
// writes the colour exactly.
inline std::uint32_t Weight(std::uint8_t coverage) { return coverage + (coverage >> 7); }

// Paints bitmap in colour 0x00RRGGBB with its pen at (penX, baseline), clipped to target.
// Coverage blends linearly; formats other than X8R8G8B8, A8R8G8B8 and R5G6B5 are left alone.
void Paint(const win32::PixelView& target, int penX, int baseline, const Bitmap& bitmap, std::uint32_t rgb);

// Fills a rectangle with colour 0x00RRGGBB, clipped to target.
void Fill(const win32::PixelView& target, int x, int y, int width, int height, std::uint32_t rgb);

}  // namespace glyph
