// Triangle set-up and spans, and the drawing of prepared primitives a band at a time.
#include "platform/raster/raster.h"
#include "platform/raster/primitive.h"
#include "platform/raster/setup.h"
#include "platform/raster/stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>


namespace raster {

using detail::CeilDiv;
using detail::ClampIndex;
using detail::FloorDiv;
using detail::kChunk;
using detail::kFixedOne;
using detail::kSubpixels;
using detail::kTexelBias;
using detail::MakeStages;
using detail::PickSpan;
using detail::Round;
using detail::SpanFunction;
using detail::Stages;
using detail::Usable;
using detail::WhiteTexels;

namespace {

using detail::Edge;
using detail::Plane;

// One triangle in the form Span reads: three edge functions a*x + b*y + c in snapped subpixel
// units, non-negative inside, and the inclusive range of rows. The default range 0 to -1 holds no
// rows.
struct Setup {
    Edge edge[3];
    int yFirst = 0, yLast = -1;
};

// Orders the vertices so that the interior is on the non-negative side of each edge and
// builds the edge functions with the top-left tie rule. False for a degenerate triangle.
bool Prepare(const Target& target, const Vertex*& a, const Vertex*& b, const Vertex*& c, Setup& s) {
    // Vertices that fail the test are turned away before their coordinates are rounded to
    // integers.
    if (!Usable(*a) || !Usable(*b) || !Usable(*c)) return false;
    auto snap = [](float f) { return Round(double(f) * kSubpixels); };
    std::int64_t X[3] = {snap(a->x), snap(b->x), snap(c->x)};
    std::int64_t Y[3] = {snap(a->y), snap(b->y), snap(c->y)};
    // Twice the signed area, taken after snapping, so a sliver whose corners snap onto one line
    // counts as degenerate even if its float corners do not.
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    if (area < 0) {
        // The caller's pointers are swapped too, since they are passed by reference; attributes
        // read through a, b and c afterwards stay paired with the right corners.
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
        Edge& e = s.edge[i];
        e.a = -dy;
        e.b = dx;
        // The constant makes the function zero at p. The extra -1 turns the test >= 0 into > 0 for
        // edges that are neither top nor left, as the values are integers, so a pixel exactly on
        // an edge shared by two triangles is drawn by one of them only.
        e.c = -(e.a * X[p] + e.b * Y[p]) + (topLeft ? 0 : -1);
    }
    std::int64_t yMin = std::min({Y[0], Y[1], Y[2]}), yMax = std::max({Y[0], Y[1], Y[2]});
    // Pixels are sampled at whole coordinates, so a triangle from y 2.25 to 5.5 gets rows 3 to 5.
    // One wholly above or below the target ends with yFirst > yLast and still returns true; loops
    // over its rows then do nothing.
    s.yFirst = int(std::max<std::int64_t>(0, CeilDiv(yMin, kSubpixels)));
    s.yLast = int(std::min<std::int64_t>(target.height - 1, FloorDiv(yMax, kSubpixels)));
    return true;
}

// The covered pixels [x0, x1] of row y, clipped to the target.
bool Span(const Setup& s, int y, int width, int& x0, int& x1) {
    std::int64_t lo = 0, hi = width - 1;
    std::int64_t py = std::int64_t(y) * kSubpixels;
    // Each edge narrows [lo, hi] by solving a*x + k >= 0 for x. For corners (0,0), (4,0), (0,4) on
    // row 0, the left edge gives lo = 0 and the slanted one, with its -1, gives hi = 3 instead of
    // 4.
    for (const Edge& e : s.edge) {
        std::int64_t k = e.b * py + e.c;
        std::int64_t a = e.a * kSubpixels;
        if (a > 0)
            lo = std::max(lo, CeilDiv(-k, a));
        else if (a < 0)
            hi = std::min(hi, FloorDiv(k, -a));
        else if (k < 0)
            return false;
    }
    // x0 and x1 are left unset whenever false is returned.
    if (lo > hi) return false;
    x0 = int(lo);
    x1 = int(hi);
    return true;
}

// Fits value = at0 + dx*x + dy*y through the three corners, using their unsnapped positions. With
// values 0, 8, 0 at (0,0), (4,0), (0,4), det is 16, dx is 8*4/16 = 2 and dy is 0.
Plane MakePlane(const Vertex& a, const Vertex& b, const Vertex& c, double fa, double fb, double fc) {
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y, x2 = c.x, y2 = c.y;
    double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    Plane p;
    // Corners can lie on one line here and still have passed Prepare, whose area comes from
    // snapped positions; the first corner's value then stands in for the plane without a division
    // by zero.
    if (det == 0) {
        p.at0 = fa;
        return p;
    }
    p.dx = ((fb - fa) * (y2 - y0) - (fc - fa) * (y1 - y0)) / det;
    p.dy = ((fc - fa) * (x1 - x0) - (fb - fa) * (x2 - x0)) / det;
    p.at0 = fa - p.dx * x0 - p.dy * y0;
    return p;
}

}  // namespace

// Does all the work that doesn't depend on the row, so that DrawRows can be called for one band
// after another. The primitive keeps the pointer to the texture, not a copy, so the texture must
// outlive the drawing.
bool PrepareTriangle(const Target& target, const Vertex& va, const Vertex& vb, const Vertex& vc, const Shading& sh,
                     Primitive& prim) {
    // Set before the checks, so a primitive that fails them is one DrawRows skips, whatever it
    // held before.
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
    prim.cache = nullptr;  // triangles read the texture's own texels
    prim.plain = PickSpan(prim.st, false, false);
    prim.keyed = haveTexture ? PickSpan(prim.st, tex->alphaMarksKey, tex->keep != nullptr) : prim.plain;

    // With equal rhw at the three corners the division by w would cancel out, so u and v can be
    // stepped linearly.
    prim.perspective = !(a->rhw == b->rhw && b->rhw == c->rhw);
    Plane &pu = prim.pu, &pv = prim.pv, &pw = prim.pw;
    pu = pv = pw = Plane{};
    if (haveTexture) {
        double W = tex->width, H = tex->height;
        if (prim.perspective) {
            // Only u*rhw, v*rhw and rhw are linear across the screen under perspective;
            // TriangleRows divides the first two by the third at each pixel to get the texel
            // coordinates back.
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
        double xMin = std::min({a->x, b->x, c->x}), xMax = std::max({a->x, b->x, c->x});
        // Rounding outwards makes the table hold each column Span can return, even after snapping:
        // x from 2.5 to 6.25 gives columns 2 to 7. It ends at this target's width, so the
        // primitive must not be drawn to a wider one.
        int from = int(std::max(0.0, std::floor(xMin))), to = int(std::min(double(target.width - 1), std::ceil(xMax)));
        double u0 = pu.At(from, 0) + kTexelBias, u1 = pu.At(to, 0) + kTexelBias;
        // When this fails the table stays empty, which TriangleRows takes as the sign to work out
        // the columns itself.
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

// Draws rows yFrom to yTo inclusive, already clipped by DrawRows. Each row takes the cheapest way
// that fits: white texels, texels read in place, the column table, fixed-point steps, or floating
// point per pixel.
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
    std::uint32_t texels[kChunk];
    std::uint32_t keeps[kChunk];
    for (int y = yFrom; y <= yTo; ++y) {
        int x0, x1;
        if (!Span(s, y, target.width, x0, x1)) continue;
        std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
        if (!tex) {
            // WhiteTexels holds just kChunk texels, so a longer span starts over at its beginning
            // for each chunk.
            for (int x = x0; x <= x1; x += kChunk) plain(st, WhiteTexels(), nullptr, row + x, std::min(kChunk, x1 - x + 1));
            continue;
        }
        // Texels are read within the held ones; W is also the rows' stride.
        const int W = tex->HeldColumns(), H = tex->HeldRows();
        if (!perspective) {
            double u0 = pu.At(x0, y) + kTexelBias, v0 = pv.At(x0, y) + kTexelBias;
            double u1 = u0 + pu.dx * (x1 - x0), v1 = v0 + pv.dx * (x1 - x0);
            constexpr double kRange = double(1 << 24);
            // Coordinates are linear along the row, so testing both ends bounds those between.
            // Below 2^24 a value with 32 fraction bits stays under 2^56 and fits 64 bits; rows
            // outside the range fall through to the floating-point loop.
            if (std::fabs(u0) < kRange && std::fabs(u1) < kRange && std::fabs(v0) < kRange &&
                std::fabs(v1) < kRange && std::fabs(pu.dx) < kRange && std::fabs(pv.dx) < kRange) {
                std::int64_t uf = Round(u0 * kFixedOne), du = Round(pu.dx * kFixedOne);
                std::int64_t vf = Round(v0 * kFixedOne), dv = Round(pv.dx * kFixedOne);
                int n = x1 - x0;
                // The last texel is found with the same fixed-point step as the pixels between. A
                // constant step moves by 0 or 1, or by 1 or 2, so a total of exactly n means that
                // each pixel moved by one.
                std::int64_t txFirst = uf >> 32, txLast = (uf + du * n) >> 32;
                std::int64_t tyFirst = vf >> 32, tyLast = (vf + dv * n) >> 32;
                // One texel per pixel along an unbroken run of a single texel row: the
                // texels are read where they lie.
                if (du > 0 && du < std::int64_t(2 * kFixedOne) && std::llabs(dv) < std::int64_t(kFixedOne) &&
                    txLast - txFirst == n && tyFirst == tyLast && txFirst >= 0 && txLast < W && tyFirst >= 0 &&
                    tyFirst < H) {
                    // For pixels 10 to 13, n is 3; texels 5 to 8 pass the test and are handed over
                    // as one run of n + 1 = 4. No scratch buffer is involved, so the span isn't
                    // cut into chunks.
                    std::size_t at = std::size_t(tyFirst) * W + std::size_t(txFirst);
                    keyed(st, tex->texels + at, tex->keep ? tex->keep + at : nullptr, row + x0, n + 1);
                    continue;
                }
                if (!columns.empty()) {
                    // Texel columns depend on x alone: read them from the triangle's table.
                    const std::uint32_t* trow = tex->texels + std::size_t(ClampIndex(vf >> 32, H)) * W;
                    const std::uint32_t* krow = tex->keep ? tex->keep + std::size_t(ClampIndex(vf >> 32, H)) * W : nullptr;
                    for (int x = x0; x <= x1; x += kChunk) {
                        int count = std::min(kChunk, x1 - x + 1);
                        // The table starts at columnsFrom, not at the span's first pixel.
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
                    // The row is clamped once for the chunk when v doesn't change. uf runs on from
                    // chunk to chunk and must not be reset here.
                    if (dv == 0) {
                        std::size_t base = std::size_t(ClampIndex(vf >> 32, H)) * W;
                        const std::uint32_t* trow = tex->texels + base;
                        for (int i = 0; i < count; ++i, uf += du) texels[i] = trow[ClampIndex(uf >> 32, W)];
                        if (tex->keep) {
                            // The loop above has moved uf past this chunk; stepping back by du *
                            // count makes the keep values line up with the same texels.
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
        // Reached for perspective and for coordinates beyond the fixed-point range. Each pixel is
        // evaluated from the planes afresh, so no stepping error builds up.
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
                // Clamping to the held texels repeats the border texel for coordinates outside the
                // texture.
                std::size_t at = std::size_t(ClampIndex(v, H)) * W + ClampIndex(u, W);
                texels[i] = tex->texels[at];
                if (tex->keep) keeps[i] = tex->keep[at];
            }
            keyed(st, texels, tex->keep ? keeps : nullptr, row + x, count);
        }
    }
}

}  // namespace

// Draws the part of the primitive in rows from up to but not including to, so bands 0 to 64 and 64
// to 128 meet without drawing a row twice, which would show with blending.
void DrawRows(const Target& target, const Primitive& prim, int from, int to) {
    if (prim.kind == Primitive::Kind::Empty || !target.pixels) return;
    int first = std::max(from, prim.yFirst), last = std::min({to - 1, prim.yLast, target.height - 1});
    if (first > last) return;
    if (prim.kind == Primitive::Kind::Triangle)
        TriangleRows(target, prim, first, last);
    else
        detail::RectangleRows(target, prim, first, last);
}

// True when the primitive replaces each pixel of the target, so nothing drawn before it remains.
// Triangles never qualify, even ones large enough to cover everything.
bool CoversTarget(const Target& target, const Primitive& prim) {
    return prim.kind == Primitive::Kind::Rectangle && prim.overwrites && prim.x0 == 0 && prim.n == target.width &&
           prim.yFirst == 0 && prim.yLast == target.height - 1;
}

// Counts with the same Prepare and Span as the drawing, so the clipping and tie rule agree with
// it; texel keys and alpha play no part, and target.pixels isn't read. Corners (0,0), (4,0), (0,4)
// on a large enough target give 4 + 3 + 2 + 1 = 10.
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
