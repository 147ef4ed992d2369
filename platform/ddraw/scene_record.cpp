// The device's record of a frame: kept in order, compared with the last frame's, drawn
// band by band with the text between the primitives it lies between.
#include "platform/ddraw/scene_record.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/system_parameters.h"

namespace ddraw {

// Draws are recorded into slots of ops_, and a draw counts only once count_ moves past its slot.
// Each op pairs a prepared primitive with a key of the inputs its pixels follow from, so Render
// can compare this record with last_ and skip drawing that would change nothing. Otherwise Render
// walks the ops in order, handing each stretch between texts to DrawBands and each text to
// DrawTextRuns. Keys point into text_ and runs_ by offset, so these are swapped whole with their
// last copies, then cleared. The slots themselves stay, to be overwritten by the next frame.
SceneRecord::Op& SceneRecord::Next() {
    if (count_ == ops_.size()) ops_.emplace_back();
    Op& op = ops_[count_];
    op.covers = false;
    return op;
}

// Without a texture the key's texture is reset, so a version passed in by the caller can't make
// two equal draws look different.
SceneRecord::Key SceneRecord::ShadingKey(Kind kind, const raster::Shading& sh, TextureKey texture) {
    Key k;
    k.kind = kind;
    k.colour = sh.diffuse;
    k.colorOp = sh.colorOp;
    k.alphaOp = sh.alphaOp;
    k.blend = sh.blend;
    k.source = sh.source;
    k.destination = sh.destination;
    k.texture = sh.texture ? texture : TextureKey{};
    return k;
}

void SceneRecord::Clear(std::uint32_t colour) {
    Op& op = Next();
    op.key = Key{};
    op.key.kind = Kind::Clear;
    op.key.colour = colour;
    op.covers = true;
    // The slot may still hold a rectangle from an earlier frame. Adds looks at the primitive and
    // not at the key, so a stale one could be drawn in place of the clear.
    op.prim.kind = raster::Primitive::Kind::Empty;
    ++count_;
}

bool SceneRecord::Rectangle(const raster::Target& target, const raster::Vertex* strip, const raster::Shading& shading,
                            TextureKey texture) {
    // Both early returns leave count_ alone, so the next draw overwrites this half-filled slot.
    Op& op = Next();
    if (!raster::PrepareRectangle(target, strip, shading, op.prim, pass_)) return false;
    if (op.prim.kind == raster::Primitive::Kind::Empty) return true;
    op.key = ShadingKey(Kind::Rectangle, shading, texture);
    std::copy(strip, strip + 4, op.key.v);
    op.covers = raster::CoversTarget(target, op.prim);
    ++count_;
    return true;
}

void SceneRecord::Triangle(const raster::Target& target, const raster::Vertex& a, const raster::Vertex& b,
                           const raster::Vertex& c, const raster::Shading& shading, TextureKey texture) {
    Op& op = Next();
    if (!raster::PrepareTriangle(target, a, b, c, shading, op.prim)) return;
    op.key = ShadingKey(Kind::Triangle, shading, texture);
    op.key.v[0] = a;
    op.key.v[1] = b;
    op.key.v[2] = c;
    ++count_;
}

void SceneRecord::Text(const HDC__& dc, int x, int y, const char* text, int length) {
    const bool smooth = win32::FontSmoothing();
    if (count_ > 0) {
        // Only the newest op can be joined. Its runs are the last ones in runs_, so a push keeps
        // them contiguous from runAt on, and no other draw is passed over.
        Key& last = ops_[count_ - 1].key;
        if (last.kind == Kind::Text && last.mode == dc.backgroundMode && last.smooth == smooth &&
            last.textLength == std::uint32_t(length) &&
            std::memcmp(text_.data() + last.textAt, text, std::size_t(length)) == 0) {
            runs_.push_back({x, y, dc.textColor});
            ++last.runCount;
            return;
        }
    }
    Op& op = Next();
    op.key = Key{};
    op.key.kind = Kind::Text;
    op.key.mode = dc.backgroundMode;
    op.key.smooth = smooth;
    op.key.textAt = std::uint32_t(text_.size());
    op.key.textLength = std::uint32_t(length);
    op.key.runAt = std::uint32_t(runs_.size());
    op.key.runCount = 1;
    text_.append(text, std::size_t(length));
    runs_.push_back({x, y, dc.textColor});
    op.prim.kind = raster::Primitive::Kind::Empty;
    ++count_;
}

namespace {

// Zero and minus zero count as different here, which costs a redraw but never keeps a wrong
// picture.
bool SameVertices(const raster::Vertex* a, const raster::Vertex* b) {
    // Bit for bit: equal bits give equal pixels.
    return std::memcmp(a, b, 4 * sizeof(raster::Vertex)) == 0;
}

bool SameRuns(const win32::TextRun* a, const win32::TextRun* b, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].colour != b[i].colour) return false;
    return true;
}

}  // namespace

// Compares the ops from first on with the last drawn record. The offsets textAt and runAt are left
// out, since they shift with whatever was recorded before the covering draw; the text and runs
// they lead to are compared instead.
bool SceneRecord::Repeats(std::size_t first) const {
    if (!lastCovers_ || count_ - first != last_.size()) return false;
    for (std::size_t i = 0; i < last_.size(); ++i) {
        const Key& a = ops_[first + i].key;
        const Key& b = last_[i];
        if (a.kind != b.kind || a.colour != b.colour || a.colorOp != b.colorOp || a.alphaOp != b.alphaOp ||
            a.blend != b.blend || a.source != b.source || a.destination != b.destination ||
            a.texture.version != b.texture.version || a.texture.keyed != b.texture.keyed || a.mode != b.mode ||
            a.smooth != b.smooth || a.textLength != b.textLength || a.runCount != b.runCount || !SameVertices(a.v, b.v))
            return false;
        if (a.kind == Kind::Text && (text_.compare(a.textAt, a.textLength, lastText_, b.textAt, b.textLength) != 0 ||
                                     !SameRuns(&runs_[a.runAt], &lastRuns_[b.runAt], a.runCount)))
            return false;
    }
    return true;
}

bool SceneRecord::Render(const win32::PixelView& view, bool untouched) {
    // Whatever lies under the last draw that overwrites the whole target can't be seen.
    std::size_t first = count_;
    while (first > 0 && !ops_[first - 1].covers) --first;
    // With five ops of which 0 and 3 cover, the loop stops at 4 and the step back makes first 3.
    // With no covering op first is 0 and everything is drawn, since older pixels may show through.
    const bool covers = first > 0;
    if (covers) --first;
    const bool drawn = !(untouched && covers && Repeats(first));
    if (drawn) {
        raster::Target target;
        target.pixels = reinterpret_cast<std::uint32_t*>(view.pixels);
        target.width = view.width;
        target.height = view.height;
        target.pitchPixels = view.pitch / 4;
        for (std::size_t i = first; i < count_;) {
            std::size_t j = i;
            while (j < count_ && ops_[j].key.kind != Kind::Text) ++j;
            if (j > i) DrawBands(target, i, j);
            for (; j < count_ && ops_[j].key.kind == Kind::Text; ++j) {
                const Key& k = ops_[j].key;
                win32::DrawTextRuns(view, text_.data() + k.textAt, int(k.textLength), &runs_[k.runAt], k.runCount,
                                    k.mode, k.smooth);
            }
            i = j;
        }
        // Done only after drawing: a skipped record equals the one already held here, so that one
        // stays good for the next comparison.
        last_.clear();
        for (std::size_t i = first; i < count_; ++i) last_.push_back(ops_[i].key);
        lastText_.swap(text_);
        lastRuns_.swap(runs_);
        lastCovers_ = covers;
    }
    text_.clear();
    runs_.clear();
    count_ = 0;
    ++pass_;
    return drawn;
}

void SceneRecord::DrawBands(const raster::Target& target, std::size_t from, std::size_t to) {
    // The rows the stretch touches; a clear touches them all, so the search can end there.
    int top = target.height, bottom = -1;
    for (std::size_t i = from; i < to; ++i) {
        const Op& op = ops_[i];
        if (op.key.kind == Kind::Clear) {
            top = 0;
            bottom = target.height - 1;
            break;
        }
        top = std::min(top, op.prim.yFirst);
        bottom = std::max(bottom, op.prim.yLast);
    }
    // Consecutive additive rectangles go over each row together: added_[i - from] is how
    // many from op i on do, when more than one.
    added_.assign(to - from, 0);
    prims_.resize(to - from);
    for (std::size_t i = from; i < to;) {
        // Runs stop at kMostAdded because DrawAddedRows takes no more than that and would drop the
        // rest; a longer run goes on as a new one. The pointers into ops_ hold because nothing is
        // recorded while drawing.
        std::size_t j = i;
        while (j < to && j - i < std::size_t(raster::kMostAdded) && raster::Adds(ops_[j].prim))
            prims_[j - from] = &ops_[j].prim, ++j;
        if (j - i > 1) added_[i - from] = int(j - i);
        i = std::max(j, i + 1);
    }
    // Each row belongs to one band and each band takes the ops in recorded order, so overlaps come
    // out as if every op were drawn whole. From row 5 to row 40 the bands start at 5, 21 and 37.
    for (int y = std::max(top, 0); y <= bottom; y += kBandRows) {
        const int end = std::min(y + kBandRows, target.height);
        for (std::size_t i = from; i < to; ++i) {
            const Op& op = ops_[i];
            if (const int n = added_[i - from]) {
                raster::DrawAddedRows(target, &prims_[i - from], n, y, end);
                // The loop's own step does the rest: a run of three at op 4 sets i to 6, and the
                // next op is 7.
                i += std::size_t(n - 1);
                continue;
            }
            if (op.key.kind != Kind::Clear) {
                raster::DrawRows(target, op.prim, y, end);
                continue;
            }
            for (int r = y; r < end; ++r) {
                std::uint32_t* row = target.pixels + std::ptrdiff_t(r) * target.pitchPixels;
                std::fill(row, row + target.width, op.key.colour);
            }
        }
    }
}

}  // namespace ddraw
