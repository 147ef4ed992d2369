// The software device's record of what it is asked to draw: clears, prepared primitives
// and text through the target's context, in order. Drawn in bands of rows that stay in
// the cache, or not at all when it repeats what the target already shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/primitive.h"
#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/pixels/pixels.h"

namespace ddraw {

// Rows of one band: 300 pixels of 4 bytes times 16 rows is 19 KB, which leaves room in a
// 32 KB first-level cache for the texels the band reads.
constexpr int kBandRows = 16;

// Where a texture's texels come from: its surface's version and whether its key applies.
struct TextureKey {
    std::uint64_t version = 0;  // 0: no texture
    bool keyed = false;
};

class SceneRecord {
public:
    bool Empty() const { return count_ == 0; }

    void Clear(std::uint32_t colour);
    // Prepare a rectangle or triangle and keep it; false when the strip is not a
    // rectangle (nothing is kept). Primitives that cover nothing are not kept.
    bool Rectangle(const raster::Target& target, const raster::Vertex* strip, const raster::Shading& shading,
                   TextureKey texture);
    void Triangle(const raster::Target& target, const raster::Vertex& a, const raster::Vertex& b,
                  const raster::Vertex& c, const raster::Shading& shading, TextureKey texture);
    // TextOutA through dc, with the context's colour and mode and the process's font
    // smoothing as they are now. The same text again at once joins the same record, as
    // the lines of an outlined text do.
    void Text(const HDC__& dc, int x, int y, const char* text, int length);

    // Draws the record into target and empties it; true when pixels were drawn. Nothing
    // is drawn when untouched (the target holds what the last Render left) and the record
    // equals the last one from a draw that covers the whole target on. What lies under
    // the last such draw is never drawn.
    bool Render(const win32::PixelView& target, bool untouched);

private:
    enum class Kind : std::uint8_t { Clear, Rectangle, Triangle, Text };
    // Everything the pixels of one recorded draw follow from.
    struct Key {
        Kind kind = Kind::Clear;
        raster::Vertex v[4] = {};
        std::uint32_t colour = 0;  // clear colour, flat diffuse or text colour
        raster::ColorOp colorOp = raster::ColorOp::Modulate;
        raster::AlphaOp alphaOp = raster::AlphaOp::SelectTexture;
        bool blend = false;
        raster::Factor source = raster::Factor::One, destination = raster::Factor::Zero;
        TextureKey texture;
        int mode = 0;  // text
        bool smooth = false;
        std::uint32_t textAt = 0, textLength = 0, runAt = 0, runCount = 0;
    };
    struct Op {
        Key key;
        bool covers = false;  // overwrites the whole target
        raster::Primitive prim;
    };

    Op& Next();
    static Key ShadingKey(Kind kind, const raster::Shading& shading, TextureKey texture);
    bool Repeats(std::size_t first) const;
    void DrawBands(const raster::Target& target, std::size_t from, std::size_t to);

    std::vector<Op> ops_;  // the first count_ are recorded; the rest keep their storage
    std::size_t count_ = 0;
    std::string text_;
    std::vector<win32::TextRun> runs_;  // the places and colours of the text records
    std::uint64_t pass_ = 1;  // of the primitives drawn together next, never 0
    std::vector<int> added_;  // while drawing: the runs of additive rectangles
    std::vector<const raster::Primitive*> prims_;
    std::vector<Key> last_;  // the last record drawn, from its covering draw on
    std::string lastText_;
    std::vector<win32::TextRun> lastRuns_;
    bool lastCovers_ = false;
};

}  // namespace ddraw
