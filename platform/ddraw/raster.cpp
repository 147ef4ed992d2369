// Triangle set-up, spans and the per-pixel texture, colour and blend stages.
#include "platform/ddraw/raster.h"
#include "platform/ddraw/raster_primitive.h"
#include "platform/ddraw/raster_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>


namespace raster {

using detail::kChunk;
using detail::MakeStages;
using detail::PickSpan;
using detail::ShadeSpan;
using detail::SpanFunction;
using detail::Stages;
using detail::WhiteTexels;

namespace {

// Bound on vertex coordinates that keeps the edge arithmetic inside 64 bits: 2^20 pixels snap to
// 2^28 units, differences reach 2^29 and their products 2^58.
constexpr double kLimit = double(1 << 20);
constexpr std::int64_t kSubpixels = 256;  // vertex positions snap to 1/256 pixel
// A sample that lands exactly on a texel boundary takes the texel that starts there,
// even when the interpolation comes out a hair below it.
constexpr double kTexelBias = 1.0 / 65536;
// Coordinates are held below 2^24 texels before this scaling, so they stay below 2^56 and fit a
// signed 64-bit integer.
constexpr double kFixedOne = 4294967296.0;  // 32.32 fixed point for stepping texel coordinates

// Integer division truncates towards zero, so a negative quotient with a remainder is lowered by
// one: -5 / 4 gives -1 and this returns -2.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    std::int64_t q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return q;
}
// Rounds up by flooring the negated value: CeilDiv(5, 4) is -FloorDiv(-5, 4), which is 2. The
// divisor must be positive here too.
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

// Nearest integer, halves away from zero, for values well inside the 64-bit range.
inline std::int64_t Round(double x) { return std::int64_t(x < 0 ? x - 0.5 : x + 0.5); }

using detail::Edge;
using detail::Plane;

// Edge functions and inclusive row range of one triangle. Prepare fills it and Span reads it; the
// defaults, with yLast below yFirst, describe no rows.
struct Setup {
    Edge edge[3];
    int yFirst = 0, yLast = -1;
};

// Has to pass before a position is snapped, because converting NaN, infinity or a huge value to an
// integer is undefined. Only x and y are tested; rhw, u and v may still be anything.
bool Usable(const Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= kLimit && std::fabs(v.y) <= kLimit;
}

// Orders the vertices so that the interior is on the non-negative side of each edge and
// builds the edge functions with the top-left tie rule. False for a degenerate triangle.
bool Prepare(const Target& target, const Vertex*& a, const Vertex*& b, const Vertex*& c, Setup& s) {
    if (!Usable(*a) || !Usable(*b) || !Usable(*c)) return false;
    auto snap = [](float f) { return Round(double(f) * kSubpixels); };
    std::int64_t X[3] = {snap(a->x), snap(b->x), snap(c->x)};
    std::int64_t Y[3] = {snap(a->y), snap(b->y), snap(c->y)};
    // Twice the signed area in snapped units. It is taken after snapping, so a sliver whose
    // corners snap onto one line counts as degenerate as well.
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    // Exchanging two corners flips the sign of the area. The pointers are the caller's own, so the
    // texture planes it builds afterwards use the same order as the edges.
    if (area < 0) {
        std::swap(b, c);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    for (int i = 0; i < 3; ++i) {
        int p = i, q = (i + 1) % 3;
        std::int64_t dx = X[q] - X[p], dy = Y[q] - Y[p];
        // With y pointing down and this winding, left edges run upwards and top edges
        // run to the right: their pixels belong to this triangle.
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        // The function a*x + b*y + c is zero on the line from p to q and positive inside, in
        // snapped units.
        Edge& e = s.edge[i];
        e.a = -dy;
        e.b = dx;
        // Values are integers, so taking 1 off turns "at least 0" into "greater than 0" for edges
        // that are neither top nor left. A pixel exactly on an edge shared by two triangles is
        // then drawn by one of them, not by both or neither.
        e.c = -(e.a * X[p] + e.b * Y[p]) + (topLeft ? 0 : -1);
    }
    std::int64_t yMin = std::min({Y[0], Y[1], Y[2]}), yMax = std::max({Y[0], Y[1], Y[2]});
    // Pixels are sampled at whole coordinates, so a top at 2.25 (576 units) starts at row 3. The
    // range may come out empty for a triangle off the target, and the result is still true.
    s.yFirst = int(std::max<std::int64_t>(0, CeilDiv(yMin, kSubpixels)));
    s.yLast = int(std::min<std::int64_t>(target.height - 1, FloorDiv(yMax, kSubpixels)));
    return true;
}

// The covered pixels [x0, x1] of row y, clipped to the target.
bool Span(const Setup& s, int y, int width, int& x0, int& x1) {
    // Starts from the full row and lets each edge narrow it. Since lo never drops below 0 and hi
    // never exceeds width - 1, the results fit an int once lo <= hi.
    std::int64_t lo = 0, hi = width - 1;
    std::int64_t py = std::int64_t(y) * kSubpixels;
    for (const Edge& e : s.edge) {
        // k is the edge's value at x = 0 on this row and a is its change per pixel, so the pixel
        // is inside where a*x + k >= 0. A left edge at x = 2.5 with a = 65536 has k = -163840, and
        // the first pixel is ceil(2.5) = 3. An edge with a = 0 accepts or rejects the row as a
        // whole.
        std::int64_t k = e.b * py + e.c;
        std::int64_t a = e.a * kSubpixels;
        if (a > 0)
            lo = std::max(lo, CeilDiv(-k, a));
        else if (a < 0)
            hi = std::min(hi, FloorDiv(k, -a));
        else if (k < 0)
            return false;
    }
    if (lo > hi) return false;
    x0 = int(lo);
    x1 = int(hi);
    return true;
}

// Solves for the linear function of x and y that takes the values fa, fb and fc at the three
// corners, using the unsnapped positions. With corners (10,0), (20,0), (10,10) and values 0, 20, 0
// it gives dx = 2, dy = 0, at0 = -20, so x = 15 reads 10.
Plane MakePlane(const Vertex& a, const Vertex& b, const Vertex& c, double fa, double fb, double fc) {
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y, x2 = c.x, y2 = c.y;
    double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    Plane p;
    // The unsnapped corners can lie on one line even though the snapped ones do not; the first
    // corner's value then serves for the whole triangle.
    if (det == 0) {
        p.at0 = fa;
        return p;
    }
    p.dx = ((fb - fa) * (y2 - y0) - (fc - fa) * (y1 - y0)) / det;
    p.dy = ((fc - fa) * (x1 - x0) - (fb - fa) * (x2 - x0)) / det;
    p.at0 = fa - p.dx * x0 - p.dy * y0;
    return p;
}


// Clamps to the edge texel rather than wrapping. size must be at least 1, since 0 would yield -1.
inline int ClampIndex(std::int64_t i, int size) { return int(i < 0 ? 0 : (i >= size ? size - 1 : i)); }
// The range is tested before the conversion because casting an out-of-range double to int is
// undefined; infinities end at the first or last index.
inline int ClampIndex(double f, int size) {
    if (!(f >= 0)) return 0;  // also NaN
    if (f >= size) return size - 1;
    return int(f);
}

}  // namespace

// Works out everything about a triangle that does not depend on the row, so that TriangleRows can
// draw any band of it later. False means nothing to draw. The primitive keeps pointers to the
// texture and its texels, which must outlive the drawing.
bool PrepareTriangle(const Target& target, const Vertex& va, const Vertex& vb, const Vertex& vc, const Shading& sh,
                     Primitive& prim) {
    // Set before any early return, so a reused primitive that is refused here draws nothing
    // instead of its former shape.
    prim.kind = Primitive::Kind::Empty;
    if (!target.pixels || target.width <= 0 || target.height <= 0) return false;
    const Vertex *a = &va, *b = &vb, *c = &vc;
    Setup s;
    if (!Prepare(target, a, b, c, s)) return false;
    prim.kind = Primitive::Kind::Triangle;
    for (int i = 0; i < 3; ++i) prim.edge[i] = s.edge[i];
    prim.yFirst = s.yFirst;
    prim.yLast = s.yLast;
    prim.overwrites = false;
    prim.st = MakeStages(sh);
    const Texture* tex = sh.texture;
    const bool haveTexture = tex && tex->texels && tex->width > 0 && tex->height > 0;
    prim.tex = haveTexture ? tex : nullptr;
    prim.texels = haveTexture ? tex->texels : nullptr;
    // The plain span ignores keying and serves untextured drawing; the keyed one takes account of
    // texels marked by their alpha or by the separate keep array.
    prim.plain = PickSpan(prim.st, false, false);
    prim.keyed = haveTexture ? PickSpan(prim.st, tex->alphaMarksKey, tex->keep != nullptr) : prim.plain;
    prim.batch = nullptr;

    // Equal rhw values cancel out of the division, so the texture maps linearly. Written as a
    // negated equality, so a NaN takes the perspective path, where ClampIndex turns it into texel
    // 0.
    prim.perspective = !(a->rhw == b->rhw && b->rhw == c->rhw);
    Plane &pu = prim.pu, &pv = prim.pv, &pw = prim.pw;
    pu = pv = pw = Plane{};
    if (haveTexture) {
        double W = tex->width, H = tex->height;
        if (prim.perspective) {
            // u and v are not linear on the screen under perspective, but u*rhw, v*rhw and rhw
            // are; TriangleRows divides them per pixel. Between u = 0 with rhw 1 and u = 64 with
            // rhw 0.5, the midpoint is 16 / 0.75, about 21.3, not 32.
            pu = MakePlane(*a, *b, *c, a->u * W * a->rhw, b->u * W * b->rhw, c->u * W * c->rhw);
            pv = MakePlane(*a, *b, *c, a->v * H * a->rhw, b->v * H * b->rhw, c->v * H * c->rhw);
            pw = MakePlane(*a, *b, *c, a->rhw, b->rhw, c->rhw);
        } else {
            pu = MakePlane(*a, *b, *c, a->u * W, b->u * W, c->u * W);
            pv = MakePlane(*a, *b, *c, a->v * H, b->v * H, c->v * H);
        }
    }

    // When texel columns follow x alone (no rotation, no perspective), each pixel column's
    // texel column is worked out once for the whole triangle.
    prim.columns.clear();
    prim.columnsFrom = 0;
    if (haveTexture && !prim.perspective && pu.dy == 0 && pv.dx == 0) {
        // Rounded outwards so that the table holds an entry for every pixel Span can return:
        // corners from 2.4 to 6.2 give columns 2 to 7, cut to the target.
        double xMin = std::min({a->x, b->x, c->x}), xMax = std::max({a->x, b->x, c->x});
        int from = int(std::max(0.0, std::floor(xMin))), to = int(std::min(double(target.width - 1), std::ceil(xMax)));
        double u0 = pu.At(from, 0) + kTexelBias, u1 = pu.At(to, 0) + kTexelBias;
        // The coordinate is linear in x, so testing both ends bounds everything between them. If
        // the test fails the table stays empty and TriangleRows works out the columns itself.
        if (from <= to && std::fabs(u0) < double(1 << 24) && std::fabs(u1) < double(1 << 24)) {
            prim.columnsFrom = from;
            prim.columns.resize(std::size_t(to - from + 1));
            for (int x = from; x <= to; ++x)
                prim.columns[std::size_t(x - from)] = ClampIndex(pu.At(x, 0) + kTexelBias, tex->HeldColumns());
        }
    }
    return true;
}

namespace {

// Draws the inclusive rows yFrom to yTo, choosing the cheapest path for each row: texels read in
// place, the column table, fixed-point stepping, or a full evaluation per pixel. The primitive is
// only read.
void TriangleRows(const Target& target, const Primitive& prim, int yFrom, int yTo) {
    Setup s;
    for (int i = 0; i < 3; ++i) s.edge[i] = prim.edge[i];
    const Stages& st = prim.st;
    const Texture* tex = prim.tex;
    const SpanFunction plain = prim.plain, keyed = prim.keyed;
    const Plane &pu = prim.pu, &pv = prim.pv, &pw = prim.pw;
    const bool perspective = prim.perspective;
    const std::vector<int>& columns = prim.columns;
    const int columnsFrom = prim.columnsFrom;
    // Texels that do not lie in sequence are gathered here a chunk at a time before shading; keeps
    // runs parallel to them and is filled only when the texture has a keep array.
    std::uint32_t texels[kChunk];
    std::uint32_t keeps[kChunk];
    for (int y = yFrom; y <= yTo; ++y) {
        int x0, x1;
        if (!Span(s, y, target.width, x0, x1)) continue;
        // Widened before the multiplication so that a large target does not overflow an int.
        std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
        if (!tex) {
            for (int x = x0; x <= x1; x += kChunk) plain(st, WhiteTexels(), nullptr, row + x, std::min(kChunk, x1 - x + 1));
            continue;
        }
        // Texels are read within the held ones; W is also the rows' stride.
        const int W = tex->HeldColumns(), H = tex->HeldRows();
        if (!perspective) {
            double u0 = pu.At(x0, y) + kTexelBias, v0 = pv.At(x0, y) + kTexelBias;
            double u1 = u0 + pu.dx * (x1 - x0), v1 = v0 + pv.dx * (x1 - x0);
            constexpr double kRange = double(1 << 24);
            // Guards the conversion to 32.32. A NaN fails these comparisons too, so such rows drop
            // to the floating-point loop at the end.
            if (std::fabs(u0) < kRange && std::fabs(u1) < kRange && std::fabs(v0) < kRange &&
                std::fabs(v1) < kRange && std::fabs(pu.dx) < kRange && std::fabs(pv.dx) < kRange) {
                std::int64_t uf = Round(u0 * kFixedOne), du = Round(pu.dx * kFixedOne);
                std::int64_t vf = Round(v0 * kFixedOne), dv = Round(pv.dx * kFixedOne);
                int n = x1 - x0;
                // The shift rounds down, so -0.5 becomes texel -1 and is clamped later, where
                // truncation would have given 0.
                std::int64_t txFirst = uf >> 32, txLast = (uf + du * n) >> 32;
                std::int64_t tyFirst = vf >> 32, tyLast = (vf + dv * n) >> 32;
                // One texel per pixel along an unbroken run of a single texel row: the
                // texels are read where they lie.
                if (du > 0 && du < std::int64_t(2 * kFixedOne) && std::llabs(dv) < std::int64_t(kFixedOne) &&
                    txLast - txFirst == n && tyFirst == tyLast && txFirst >= 0 && txLast < W && tyFirst >= 0 &&
                    tyFirst < H) {
                    // Checking the two ends is enough. With a step below 1 each pixel advances by
                    // 0 or 1 texel, and from 1 to below 2 by 1 or 2; a total of exactly n over n
                    // steps leaves only advances of 1.
                    std::size_t at = std::size_t(tyFirst) * W + std::size_t(txFirst);
                    // No chunking is needed because nothing is copied; the span reads n + 1 texels
                    // straight from the texture.
                    keyed(st, tex->texels + at, tex->keep ? tex->keep + at : nullptr, row + x0, n + 1);
                    continue;
                }
                if (!columns.empty()) {
                    // Texel columns depend on x alone: read them from the triangle's table.
                    const std::uint32_t* trow = tex->texels + std::size_t(ClampIndex(vf >> 32, H)) * W;
                    const std::uint32_t* krow = tex->keep ? tex->keep + std::size_t(ClampIndex(vf >> 32, H)) * W : nullptr;
                    for (int x = x0; x <= x1; x += kChunk) {
                        int count = std::min(kChunk, x1 - x + 1);
                        // The table begins at columnsFrom, not at 0 or at this row's first pixel,
                        // hence the offset.
                        const int* col = columns.data() + (x - columnsFrom);
                        for (int i = 0; i < count; ++i) texels[i] = trow[col[i]];
                        if (krow)
                            for (int i = 0; i < count; ++i) keeps[i] = krow[col[i]];
                        keyed(st, texels, krow ? keeps : nullptr, row + x, count);
                    }
                    continue;
                }
                for (int x = x0; x <= x1; x += kChunk) {
                    int count = std::min(kChunk, x1 - x + 1);
                    // V is constant along the row, so the texel row is found once per chunk and
                    // only the column is stepped.
                    if (dv == 0) {
                        std::size_t base = std::size_t(ClampIndex(vf >> 32, H)) * W;
                        const std::uint32_t* trow = tex->texels + base;
                        for (int i = 0; i < count; ++i, uf += du) texels[i] = trow[ClampIndex(uf >> 32, W)];
                        if (tex->keep) {
                            // The loop above has already moved uf past this chunk; stepping back
                            // by du * count makes the keep values come from the same columns as
                            // the texels.
                            std::int64_t ufk = uf - du * count;
                            for (int i = 0; i < count; ++i, ufk += du)
                                keeps[i] = tex->keep[base + ClampIndex(ufk >> 32, W)];
                        }
                    } else {
                        for (int i = 0; i < count; ++i, uf += du, vf += dv) {
                            std::size_t at = std::size_t(ClampIndex(vf >> 32, H)) * W + ClampIndex(uf >> 32, W);
                            texels[i] = tex->texels[at];
                            if (tex->keep) keeps[i] = tex->keep[at];
                        }
                    }
                    keyed(st, texels, tex->keep ? keeps : nullptr, row + x, count);
                }
                continue;
            }
        }
        // Used for perspective and for coordinates too large for fixed point. Each pixel evaluates
        // the planes afresh, and ClampIndex absorbs the NaN or infinity that a zero w produces.
        for (int x = x0; x <= x1; x += kChunk) {
            int count = std::min(kChunk, x1 - x + 1);
            for (int i = 0; i < count; ++i) {
                double px = x + i, u, v;
                if (perspective) {
                    double w = pw.At(px, y);
                    u = pu.At(px, y) / w + kTexelBias;
                    v = pv.At(px, y) / w + kTexelBias;
                } else {
                    u = pu.At(px, y) + kTexelBias;
                    v = pv.At(px, y) + kTexelBias;
                }
                std::size_t at = std::size_t(ClampIndex(v, H)) * W + ClampIndex(u, W);
                texels[i] = tex->texels[at];
                if (tex->keep) keeps[i] = tex->keep[at];
            }
            keyed(st, texels, tex->keep ? keeps : nullptr, row + x, count);
        }
    }
}

// A texture drawn again and again with the same flat colour (the glow copies) is put
// through the colour stage once; the alpha that follows from it is constant. The top
// byte of each texel is left as it was, so keyed texels stay marked. Null when the
// texels are read as they are. Modulated texels that a batch still reads are not
// rebuilt for another colour in that batch.
const std::uint32_t* Modulated(const Texture* tex, const Shading& sh, Stages& st, std::uint64_t batch) {
    // The cached result replaces the colour stage only, so stages that are not opaque, other
    // blends and textures with a keep array are left to the ordinary path.
    if (!tex->modulated || st.identity || !st.opaque || tex->keep ||
        !(st.blend == Stages::Blend::Off || st.blend == Stages::Blend::Add || st.blend == Stages::Blend::Over))
        return nullptr;
    // The cache belongs to the texture and is changed here although tex is const.
    ModulatedTexels& m = *tex->modulated;
    // Packs both operations into one key, distinct as long as alphaOp is below 8: 3 and 2 give 26.
    int op = int(sh.colorOp) * 8 + int(sh.alphaOp);
    if (m.diffuse == sh.diffuse && m.op == op) {
        ++m.uses;
    } else {
        // Earlier primitives of this batch hold pointers into m.texels, so refilling it would
        // change the colour they are drawn with. Batch 0 switches this protection off.
        if (batch != 0 && m.batch == batch && m.built) return nullptr;
        m.diffuse = sh.diffuse, m.op = op, m.uses = 1, m.built = false;
    }
    // Building costs a pass over the whole texture, so the first use of a colour is drawn
    // normally, the second builds the texels, and later ones reuse them.
    if (m.uses < 2) return nullptr;
    std::size_t count = std::size_t(tex->HeldColumns()) * tex->HeldRows();
    if (!m.built) {
        m.texels.assign(tex->texels, tex->texels + count);
        Stages colour = st;
        // With blending off the span writes the bare result of the colour stage instead of mixing
        // it with what the buffer holds.
        colour.blend = Stages::Blend::Off;
        for (std::size_t at = 0; at < count; at += kChunk) {
            int c = int(std::min<std::size_t>(kChunk, count - at));
            std::uint32_t opaque[kChunk];
            // Alpha is forced to full for this pass only; the original top byte is put back
            // afterwards.
            for (int i = 0; i < c; ++i) opaque[i] = tex->texels[at + i] | 0xFF000000u;
            ShadeSpan(colour, opaque, nullptr, false, m.texels.data() + at, c);
            for (int i = 0; i < c; ++i)
                m.texels[at + i] = (m.texels[at + i] & 0x00FFFFFFu) | (tex->texels[at + i] & 0xFF000000u);
        }
        m.built = true;
    }
    m.batch = batch;
    // The colour is now in the texels, so the caller's stages must pass them through or it would
    // be applied twice.
    st.identity = true;
    return m.texels.data();
}

}  // namespace

// Prepares an axis-aligned rectangle given as a four-corner strip. False means it cannot be
// handled as one and has to be drawn another way; true with the kind still Empty means that there
// is nothing to draw.
bool PrepareRectangle(const Target& target, const Vertex* v, const Shading& sh, Primitive& prim, std::uint64_t batch) {
    prim.kind = Primitive::Kind::Empty;
    // Corners in strip order: 0 and 1 share x, 2 and 3 share x; 0 and 2 share y, 1 and 3 share y.
    if (!(v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[2].y && v[1].y == v[3].y)) return false;
    if (!(v[0].rhw == v[1].rhw && v[1].rhw == v[2].rhw && v[2].rhw == v[3].rhw)) return false;
    if (!(v[0].u == v[1].u && v[2].u == v[3].u && v[0].v == v[2].v && v[1].v == v[3].v)) return false;
    for (int i = 0; i < 4; ++i)
        if (!Usable(v[i])) return false;
    // Also keeps the divisions for dUdx and dVdy below from dividing by zero.
    if (v[0].x == v[2].x || v[0].y == v[1].y) return true;  // nothing covered
    if (!target.pixels || target.width <= 0 || target.height <= 0) return true;
    // The two triangles share their diagonal, so together they cover every pixel centre
    // with left <= x < right and top <= y < bottom, after snapping.
    std::int64_t xa = Round(double(v[0].x) * kSubpixels), xb = Round(double(v[2].x) * kSubpixels);
    std::int64_t ya = Round(double(v[0].y) * kSubpixels), yb = Round(double(v[1].y) * kSubpixels);
    if (xa == xb || ya == yb) return true;
    // Rounding both ends up and taking 1 off the far one gives the half-open range: 1.5 to 4
    // covers pixels 2 and 3, and a neighbour starting at 4 takes pixel 4. min and max admit
    // corners given right to left or bottom to top.
    int x0 = int(std::max<std::int64_t>(0, CeilDiv(std::min(xa, xb), kSubpixels)));
    int x1 = int(std::min<std::int64_t>(target.width, CeilDiv(std::max(xa, xb), kSubpixels))) - 1;
    int y0 = int(std::max<std::int64_t>(0, CeilDiv(std::min(ya, yb), kSubpixels)));
    int y1 = int(std::min<std::int64_t>(target.height, CeilDiv(std::max(ya, yb), kSubpixels))) - 1;
    if (x0 > x1 || y0 > y1) return true;
    const int n = x1 - x0 + 1;

    Stages st = MakeStages(sh);
    const Texture* tex = sh.texture;
    const bool haveTexture = tex && tex->texels && tex->width > 0 && tex->height > 0;
    const int W = haveTexture ? tex->width : 0, H = haveTexture ? tex->height : 0;
    // U follows x alone and V follows y alone.
    double dUdx = 0, uAt0 = 0;
    if (haveTexture) {
        // Texels per pixel, then the coordinate at the first visible pixel. A 64-texel texture
        // over 32 pixels starting at x = -8 has a step of 2, so pixel 0 begins at texel 16.
        dUdx = (double(v[2].u) - v[0].u) * W / (double(v[2].x) - v[0].x);
        uAt0 = double(v[0].u) * W + (x0 - double(v[0].x)) * dUdx + kTexelBias;
        constexpr double kRange = double(1 << 24);
        double uLast = uAt0 + dUdx * (n - 1);
        // Refuses coordinates that would overflow the fixed-point stepping, and NaN with them,
        // while the kind is still Empty.
        if (!(std::fabs(uAt0) < kRange && std::fabs(uLast) < kRange && std::fabs(dUdx) < kRange)) return false;
    }
    prim.kind = Primitive::Kind::Rectangle;
    prim.yFirst = y0;
    prim.yLast = y1;
    prim.x0 = x0;
    prim.n = n;
    prim.columns.clear();
    prim.segments.clear();
    prim.direct = false;
    if (!haveTexture) {
        prim.tex = nullptr;
        prim.texels = nullptr;
        prim.st = st;
        prim.plain = prim.keyed = PickSpan(st, false, false);
        prim.batch = nullptr;
        // With blending off and no texture, every covered pixel is replaced; CoversTarget relies
        // on this.
        prim.overwrites = st.blend == Stages::Blend::Off;
        return true;
    }
    // Must run before st is stored and before the spans are picked, since it may mark the stages
    // as identity.
    const std::uint32_t* modulated = Modulated(tex, sh, st, batch);
    prim.tex = tex;
    prim.texels = modulated ? modulated : tex->texels;
    prim.st = st;
    // The row functions compute V from yTop for each row instead of accumulating it, so a band
    // that starts anywhere picks the same texel rows.
    prim.dVdy = (double(v[1].v) - v[0].v) * H / (double(v[1].y) - v[0].y);
    prim.vTop = double(v[0].v) * H;
    prim.yTop = double(v[0].y);
    std::vector<int>& columns = prim.columns;
    columns.resize(std::size_t(n));
    std::int64_t uf = Round(uAt0 * kFixedOne), du = Round(dUdx * kFixedOne);
    for (int i = 0; i < n; ++i, uf += du) columns[std::size_t(i)] = ClampIndex(uf >> 32, haveTexture ? tex->HeldColumns() : 0);
    // One texel per pixel when the columns run on without a gap or a repeat.
    prim.direct = columns[std::size_t(n - 1)] - columns[0] == n - 1 && du > 0 && du < std::int64_t(2 * kFixedOne);
    // Otherwise, runs of consecutive columns (a picture scaled by nearly 1 has few) are
    // read where they lie, when they are long enough to be worth it.
    std::vector<int>& segments = prim.segments;
    if (!prim.direct) {
        // Stores pairs of first pixel offset and length: columns 4, 5, 6, 6, 7 give (0, 3) and (3,
        // 2).
        for (int i = 0; i < n;) {
            int from = i++;
            while (i < n && columns[std::size_t(i)] == columns[std::size_t(i - 1)] + 1) ++i;
            segments.push_back(from);
            segments.push_back(i - from);
        }
        // Runs averaging under 16 pixels are dropped in favour of gathering: over 100 pixels, 6
        // runs are kept and 7 are not.
        if (int(segments.size() / 2) * 16 > n) segments.clear();
    }
    prim.plain = PickSpan(st, false, false);
    prim.keyed = PickSpan(st, tex->alphaMarksKey, tex->keep != nullptr);
    prim.batch = prim.direct && segments.empty() ? detail::PickBatch(st) : nullptr;
    // A keyed or kept texel may leave the target pixel as it was, so such a texture never counts
    // as overwriting.
    prim.overwrites = st.blend == Stages::Blend::Off && !tex->alphaMarksKey && !tex->keep;
    return true;
}

namespace {

// Rows of a rectangle with one texel per pixel and nothing keyed but whole runs, as a
// batch of spans: the stages are set up once for them all.
void BatchRows(const Target& target, const Primitive& prim, int yFrom, int yTo) {
    const Texture* tex = prim.tex;
    const int C = tex->HeldColumns(), R = tex->HeldRows();
    const int x0 = prim.x0, n = prim.n;
    const int first = prim.columns[0], last = prim.columns[std::size_t(n - 1)];
    constexpr int kJobs = 64;
    detail::SpanJob jobs[kJobs];
    int count = 0;
    for (int y = yFrom; y <= yTo; ++y) {
        std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
        int ty = ClampIndex(prim.vTop + (y - prim.yTop) * prim.dVdy + kTexelBias, R);
        const std::uint32_t* trow = prim.texels + std::size_t(ty) * C;
        if (!tex->alphaMarksKey) {
            jobs[count++] = {trow + first, row + x0, n};
        } else {
            // Only the runs of texels that are drawn: keyed ones cost nothing.
            for (std::uint32_t r = tex->runStart[ty]; r < tex->runStart[ty + 1]; ++r) {
                // runs holds pairs of first column and length, cut here to the columns on show.
                // With columns 10 to 20 visible, a run of 8 from column 5 becomes 10 to 12 and
                // lands at the rectangle's left edge.
                int a = std::max<int>(first, tex->runs[2 * r]);
                int b = std::min<int>(last, tex->runs[2 * r] + tex->runs[2 * r + 1] - 1);
                if (a > b) continue;
                jobs[count++] = {trow + a, row + x0 + (a - first), b - a + 1};
                // One row can hold more runs than the array has places, so it is emptied inside
                // the loop too. Together with the check at the row's end this ensures a free place
                // whenever a row begins.
                if (count == kJobs) prim.batch(prim.st, jobs, count), count = 0;
            }
        }
        if (count == kJobs) prim.batch(prim.st, jobs, count), count = 0;
    }
    // Hands over the jobs left from the last rows.
    if (count > 0) prim.batch(prim.st, jobs, count);
}

void RectangleRows(const Target& target, const Primitive& prim, int yFrom, int yTo) {
    const Stages& st = prim.st;
    const int x0 = prim.x0, n = prim.n, x1 = x0 + n - 1;
    const Texture* tex = prim.tex;
    if (!tex) {
        for (int y = yFrom; y <= yTo; ++y) {
            std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
            for (int x = x0; x <= x1; x += kChunk)
                prim.plain(st, WhiteTexels(), nullptr, row + x, std::min(kChunk, x1 - x + 1));
        }
        return;
    }
    // Texels are read within the held ones; C is also the rows' stride.
    const int C = tex->HeldColumns(), R = tex->HeldRows();
    const std::vector<int>& columns = prim.columns;
    const std::vector<int>& segments = prim.segments;
    const SpanFunction plain = prim.plain, keyed = prim.keyed;
    // The batch knows nothing of keying, so a texture keyed by alpha qualifies only when its runs
    // are known, and one with a keep array does not.
    if (prim.batch && (!tex->keep && (!tex->alphaMarksKey || tex->runStart))) {
        BatchRows(target, prim, yFrom, yTo);
        return;
    }
    std::uint32_t texels[kChunk];
    std::uint32_t keeps[kChunk];
    for (int y = yFrom; y <= yTo; ++y) {
        std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
        int ty = ClampIndex(prim.vTop + (y - prim.yTop) * prim.dVdy + kTexelBias, R);
        const std::uint32_t* trow = prim.texels + std::size_t(ty) * C;
        const std::uint32_t* krow = tex->keep ? tex->keep + std::size_t(ty) * C : nullptr;
        if (!segments.empty()) {
            for (std::size_t g = 0; g < segments.size(); g += 2) {
                // at is a pixel offset from x0, while c0 is the texel column where that run
                // starts.
                int at = segments[g], count = segments[g + 1], c0 = columns[std::size_t(at)];
                for (int x = 0; x < count; x += kChunk)
                    keyed(st, trow + c0 + x, krow ? krow + c0 + x : nullptr, row + x0 + at + x,
                          std::min(kChunk, count - x));
            }
            continue;
        }
        if (prim.direct && tex->runStart && tex->alphaMarksKey) {
            // Only the runs of texels that are drawn: keyed ones cost nothing.
            int first = columns[0], last = columns[std::size_t(n - 1)];
            for (std::uint32_t r = tex->runStart[ty]; r < tex->runStart[ty + 1]; ++r) {
                int a = std::max<int>(first, tex->runs[2 * r]);
                int b = std::min<int>(last, tex->runs[2 * r] + tex->runs[2 * r + 1] - 1);
                if (a > b) continue;
                // The plain span suffices because the runs already leave out the keyed texels.
                plain(st, trow + a, nullptr, row + x0 + (a - first), b - a + 1);
            }
            continue;
        }
        if (prim.direct) {
            keyed(st, trow + columns[0], krow ? krow + columns[0] : nullptr, row + x0, n);
            continue;
        }
        // The columns repeat or skip too often to be read in place, so they are gathered through
        // the table.
        for (int x = 0; x < n; x += kChunk) {
            int count = std::min(kChunk, n - x);
            const int* col = columns.data() + x;
            for (int i = 0; i < count; ++i) texels[i] = trow[col[i]];
            if (krow)
                for (int i = 0; i < count; ++i) keeps[i] = krow[col[i]];
            keyed(st, texels, krow ? keeps : nullptr, row + x0 + x, count);
        }
    }
}

}  // namespace

// Draws rows from up to but not including to. Bands that split the range draw the same pixels as a
// single call. Only rows are clipped here; a rectangle's columns were clipped when it was
// prepared, so the target must be no narrower than it was then.
void DrawRows(const Target& target, const Primitive& prim, int from, int to) {
    if (prim.kind == Primitive::Kind::Empty || !target.pixels) return;
    int first = std::max(from, prim.yFirst), last = std::min({to - 1, prim.yLast, target.height - 1});
    if (first > last) return;
    if (prim.kind == Primitive::Kind::Triangle)
        TriangleRows(target, prim, first, last);
    else
        RectangleRows(target, prim, first, last);
}

// True only when nothing drawn earlier can show through. A triangle never qualifies, whatever its
// size.
bool CoversTarget(const Target& target, const Primitive& prim) {
    return prim.kind == Primitive::Kind::Rectangle && prim.overwrites && prim.x0 == 0 && prim.n == target.width &&
           prim.yFirst == 0 && prim.yLast == target.height - 1;
}

// Counts with the same Prepare and Span that drawing uses, so the tie rule and clipping agree with
// it. Keying is ignored, and a degenerate triangle counts 0.
long long CoveredPixels(const Target& target, const Vertex& va, const Vertex& vb, const Vertex& vc) {
    const Vertex *a = &va, *b = &vb, *c = &vc;
    Setup s;
    if (!Prepare(target, a, b, c, s)) return 0;
    long long total = 0;
    for (int y = s.yFirst; y <= s.yLast; ++y) {
        int x0, x1;
        if (Span(s, y, target.width, x0, x1)) total += x1 - x0 + 1;
    }
    return total;
}

}  // namespace raster
