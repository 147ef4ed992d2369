// Screen rectangles aligned with the axes: set up as one primitive in place of their two
// triangles, with texel columns worked out once, and drawn a band of rows at a time.
#include "platform/raster/raster.h"
#include "platform/raster/primitive.h"
#include "platform/raster/setup.h"
#include "platform/raster/stages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace raster {

using detail::CeilDiv;
using detail::ClampIndex;
using detail::kChunk;
using detail::kFixedOne;
using detail::kSubpixels;
using detail::kTexelBias;
using detail::MakeStages;
using detail::PickSpan;
using detail::Round;
using detail::ShadeSpan;
using detail::SpanFunction;
using detail::Stages;
using detail::Usable;
using detail::WhiteTexels;

namespace {

// A texture drawn again and again with the same flat colour (the glow copies) is put
// through the colour stage once; the alpha that follows from it is constant. The top
// byte of each texel is left as it was, so keyed texels stay marked, and keyed texels
// stay 0. Null when the texels are read as they are. Modulated texels that a primitive of
// this pass already reads are not rebuilt for another colour in it.
const std::uint32_t* Modulated(const Texture* tex, const Shading& sh, Stages& st, std::uint64_t pass) {
    if (!sh.cache || st.identity || !st.opaque || tex->keep ||
        !(st.blend == Stages::Blend::Off || st.blend == Stages::Blend::Add || st.blend == Stages::Blend::Over))
        return nullptr;
    ModulatedTexels& m = *sh.cache;
    int op = int(sh.colorOp) * 8 + int(sh.alphaOp);
    if (m.diffuse == sh.diffuse && m.op == op) {
        ++m.uses;
    } else {
        if (m.pass == pass && m.built) return nullptr;
        m.diffuse = sh.diffuse, m.op = op, m.uses = 1, m.built = false;
    }
    if (m.uses < 2) return nullptr;
    constexpr int kPad = ModulatedTexels::kPad;
    const int C = tex->HeldColumns(), R = tex->HeldRows();
    if (!m.built) {
        m.texels.assign(kPad + std::size_t(C + kPad) * R, 0u);
        Stages colour = st;
        colour.blend = Stages::Blend::Off;
        for (int y = 0; y < R; ++y) {
            const std::uint32_t* from = tex->texels + std::size_t(y) * C;
            std::uint32_t* to = m.texels.data() + kPad + std::size_t(y) * (C + kPad);
            for (int at = 0; at < C; at += kChunk) {
                int c = std::min(kChunk, C - at);
                std::uint32_t opaque[kChunk];
                for (int i = 0; i < c; ++i) opaque[i] = from[at + i] | 0xFF000000u;
                ShadeSpan(colour, opaque, nullptr, false, to + at, c);
                for (int i = 0; i < c; ++i) {
                    const std::uint32_t top = from[at + i] & 0xFF000000u;
                    to[at + i] = tex->alphaMarksKey && top == 0 ? 0u : (to[at + i] & 0x00FFFFFFu) | top;
                }
            }
        }
        m.built = true;
    }
    m.pass = pass;
    st.identity = true;  // the colour stage is done: see Stages::identity
    return m.texels.data() + kPad;
}

// The texel columns of n pixels from first on, one each. Kept out of the set-up, where
// the compiler leaves the loop a store at a time.
[[gnu::noinline]] void Consecutive(int* columns, int n, int first) {
    for (int i = 0; i < n; ++i) columns[i] = first + i;
}

// The texel columns of n pixels in 32.32 fixed point from at on, du apart, among C held.
void Stepped(int* columns, int n, std::int64_t at, std::int64_t du, int C) {
    for (int i = 0; i < n; ++i, at += du) columns[i] = ClampIndex(at >> 32, C);
}

}  // namespace

bool PrepareRectangle(const Target& target, const Vertex* v, const Shading& sh, Primitive& prim, std::uint64_t pass) {
    prim.kind = Primitive::Kind::Empty;
    // Corners in strip order: 0 and 1 share x, 2 and 3 share x; 0 and 2 share y, 1 and 3 share y.
    if (!(v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[2].y && v[1].y == v[3].y)) return false;
    if (!(v[0].rhw == v[1].rhw && v[1].rhw == v[2].rhw && v[2].rhw == v[3].rhw)) return false;
    if (!(v[0].u == v[1].u && v[2].u == v[3].u && v[0].v == v[2].v && v[1].v == v[3].v)) return false;
    for (int i = 0; i < 4; ++i)
        if (!Usable(v[i])) return false;
    if (v[0].x == v[2].x || v[0].y == v[1].y) return true;  // nothing covered
    if (!target.pixels || target.width <= 0 || target.height <= 0) return true;
    // The two triangles share their diagonal, so together they cover every pixel centre
    // with left <= x < right and top <= y < bottom, after snapping.
    std::int64_t xa = Round(double(v[0].x) * kSubpixels), xb = Round(double(v[2].x) * kSubpixels);
    std::int64_t ya = Round(double(v[0].y) * kSubpixels), yb = Round(double(v[1].y) * kSubpixels);
    if (xa == xb || ya == yb) return true;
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
        dUdx = (double(v[2].u) - v[0].u) * W / (double(v[2].x) - v[0].x);
        uAt0 = double(v[0].u) * W + (x0 - double(v[0].x)) * dUdx + kTexelBias;
        constexpr double kRange = double(1 << 24);
        double uLast = uAt0 + dUdx * (n - 1);
        if (!(std::fabs(uAt0) < kRange && std::fabs(uLast) < kRange && std::fabs(dUdx) < kRange)) return false;
    }
    prim.kind = Primitive::Kind::Rectangle;
    prim.yFirst = y0;
    prim.yLast = y1;
    prim.x0 = x0;
    prim.n = n;
    prim.segments.clear();
    prim.spansAtOnce = nullptr;
    if (!haveTexture) {
        prim.rows = Primitive::Rows::Untextured;
        prim.columns.clear();
        prim.tex = nullptr;
        prim.texels = nullptr;
        prim.cache = nullptr;
        prim.st = st;
        prim.plain = prim.keyed = PickSpan(st, false, false);
        prim.overwrites = st.blend == Stages::Blend::Off;
        return true;
    }
    const std::uint32_t* modulated = Modulated(tex, sh, st, pass);
    prim.tex = tex;
    prim.texels = modulated ? modulated : tex->texels;
    prim.cache = sh.cache;
    prim.stride = tex->HeldColumns() + (modulated ? ModulatedTexels::kPad : 0);
    prim.st = st;
    prim.dVdy = (double(v[1].v) - v[0].v) * H / (double(v[1].y) - v[0].y);
    prim.vTop = double(v[0].v) * H;
    prim.yTop = double(v[0].y);
    // A picture drawn at its size, dVdy exactly 1, with vTop and yTop on a grid of 2^-24 well
    // inside 2^26: every sum of the texel row's arithmetic is exact, so it takes the floor of
    // y + (vTop - yTop + kTexelBias), which is y + rowOffset, clamped alike.
    auto onGrid = [](double v) {
        const double t = v * double(1 << 24);
        return std::fabs(v) < double(1 << 26) && t == std::floor(t);
    };
    prim.rowsFollowY = prim.dVdy == 1 && onGrid(prim.vTop) && onGrid(prim.yTop) && target.height < (1 << 26);
    prim.rowOffset = prim.rowsFollowY ? std::int64_t(std::floor(prim.vTop - prim.yTop + kTexelBias)) : 0;
    const int C = tex->HeldColumns();
    const std::int64_t uf = Round(uAt0 * kFixedOne), du = Round(dUdx * kFixedOne);
    const std::int64_t firstAt = uf >> 32, lastAt = (uf + du * (n - 1)) >> 32;
    const int first = ClampIndex(firstAt, C), last = ClampIndex(lastAt, C);
    // One texel per pixel when the columns run on without a gap or a repeat, none of them
    // clamped: with steps between 0 and 2 texels each is 0, 1 or 2 whole ones, and n - 1 of
    // them adding up to n - 1 are all one. (Clamped ones may add up so and still skip.)
    const bool direct = lastAt - firstAt == n - 1 && firstAt == first && lastAt == last && du > 0 &&
                        du < std::int64_t(2 * kFixedOne);
    std::vector<int>& columns = prim.columns;
    columns.resize(std::size_t(n));
    if (direct)
        Consecutive(columns.data(), n, first);
    else
        Stepped(columns.data(), n, uf, du, C);
    // When not direct, runs of consecutive columns (a picture scaled by nearly 1 has few) are
    // read where they lie, when they are long enough to be worth it.
    std::vector<int>& segments = prim.segments;
    if (!direct) {
        for (int i = 0; i < n;) {
            int from = i++;
            while (i < n && columns[std::size_t(i)] == columns[std::size_t(i - 1)] + 1) ++i;
            segments.push_back(from);
            segments.push_back(i - from);
        }
        if (int(segments.size() / 2) * 16 > n) segments.clear();
    }
    prim.plain = PickSpan(st, false, false);
    prim.keyed = PickSpan(st, tex->alphaMarksKey, tex->keep != nullptr);
    // The row strategy. Spans go at once where there is a loop for that and nothing in them
    // is keyed: texels that mark the key are drawn as their runs, when there are runs.
    using Rows = Primitive::Rows;
    const bool runs = tex->alphaMarksKey && tex->runStart;
    const detail::SpansFunction atOnce = tex->keep ? nullptr : detail::PickSpans(st);
    if (direct) {
        if (atOnce && (!tex->alphaMarksKey || runs))
            prim.rows = runs ? Rows::RunsAtOnce : Rows::RowsAtOnce;
        else
            prim.rows = runs ? Rows::DirectRuns : Rows::Direct;
    } else if (!segments.empty()) {
        prim.rows = atOnce && !tex->alphaMarksKey ? Rows::SegmentsAtOnce : Rows::Segments;
    } else {
        prim.rows = Rows::Gathered;
    }
    if (prim.rows == Rows::RowsAtOnce || prim.rows == Rows::RunsAtOnce || prim.rows == Rows::SegmentsAtOnce)
        prim.spansAtOnce = atOnce;
    prim.overwrites = st.blend == Stages::Blend::Off && !tex->alphaMarksKey && !tex->keep;
    return true;
}

namespace {

// The rows of a rectangle drawn ...AtOnce: its spans, nothing keyed in them, go through one
// loop that sets the stages up once for them all.
void RowsAtOnce(const Target& target, const Primitive& prim, int yFrom, int yTo) {
    // What each row needs, read once: the jobs written in between might be taken to change it.
    using Rows = Primitive::Rows;
    const Rows how = prim.rows;
    const detail::SpansFunction spans = prim.spansAtOnce;
    const Stages& st = prim.st;
    const Texture& tex = *prim.tex;
    const int stride = prim.stride, R = tex.HeldRows();
    const int x0 = prim.x0, n = prim.n;
    const int* columns = prim.columns.data();
    const int first = columns[0], last = columns[n - 1];
    const int* segments = prim.segments.data();
    const int segmentCount = int(prim.segments.size() / 2);
    const std::uint32_t* texels = prim.texels;
    const std::uint32_t* runStart = tex.runStart;
    const std::int32_t* runs = tex.runs;
    std::uint32_t* const pixels = target.pixels;
    const std::ptrdiff_t pitch = target.pitchPixels;
    constexpr int kJobs = 64;
    detail::SpanJob jobs[kJobs];
    int count = 0;
    for (int y = yFrom; y <= yTo; ++y) {
        std::uint32_t* row = pixels + y * pitch;
        const int ty = detail::TexelRow(prim, y, R);
        const std::uint32_t* trow = texels + std::size_t(ty) * stride;
        switch (how) {
        case Rows::SegmentsAtOnce:
            for (int g = 0; g < segmentCount; ++g) {
                const int at = segments[2 * g];
                jobs[count++] = {trow + columns[at], row + x0 + at, segments[2 * g + 1]};
                if (count == kJobs) spans(st, jobs, count), count = 0;
            }
            break;
        case Rows::RunsAtOnce:
            // Only the runs of texels that are drawn: keyed ones cost nothing.
            for (std::uint32_t r = runStart[ty]; r < runStart[ty + 1]; ++r) {
                const int a = std::max<int>(first, runs[2 * r]);
                const int b = std::min<int>(last, runs[2 * r] + runs[2 * r + 1] - 1);
                if (a > b) continue;
                jobs[count++] = {trow + a, row + x0 + (a - first), b - a + 1};
                if (count == kJobs) spans(st, jobs, count), count = 0;
            }
            break;
        default:  // RowsAtOnce
            jobs[count++] = {trow + first, row + x0, n};
            break;
        }
        if (count == kJobs) spans(st, jobs, count), count = 0;
    }
    if (count > 0) spans(st, jobs, count);
}

}  // namespace

namespace detail {

void RectangleRows(const Target& target, const Primitive& prim, int yFrom, int yTo) {
    using Rows = Primitive::Rows;
    const Stages& st = prim.st;
    const int x0 = prim.x0, n = prim.n, x1 = x0 + n - 1;
    switch (prim.rows) {
    case Rows::Untextured:
        for (int y = yFrom; y <= yTo; ++y) {
            std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
            for (int x = x0; x <= x1; x += kChunk)
                prim.plain(st, WhiteTexels(), nullptr, row + x, std::min(kChunk, x1 - x + 1));
        }
        return;
    case Rows::RowsAtOnce:
    case Rows::RunsAtOnce:
    case Rows::SegmentsAtOnce: RowsAtOnce(target, prim, yFrom, yTo); return;
    default: break;
    }
    // Texels are read within the held ones; C is also the stride of the rows of keep.
    const Texture* tex = prim.tex;
    const int C = tex->HeldColumns(), R = tex->HeldRows();
    const std::vector<int>& columns = prim.columns;
    const std::vector<int>& segments = prim.segments;
    const SpanFunction plain = prim.plain, keyed = prim.keyed;
    std::uint32_t texels[kChunk];
    std::uint32_t keeps[kChunk];
    for (int y = yFrom; y <= yTo; ++y) {
        std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
        int ty = detail::TexelRow(prim, y, R);
        const std::uint32_t* trow = prim.texels + std::size_t(ty) * prim.stride;
        const std::uint32_t* krow = tex->keep ? tex->keep + std::size_t(ty) * C : nullptr;
        switch (prim.rows) {
        case Rows::Segments:
            for (std::size_t g = 0; g < segments.size(); g += 2) {
                int at = segments[g], count = segments[g + 1], c0 = columns[std::size_t(at)];
                for (int x = 0; x < count; x += kChunk)
                    keyed(st, trow + c0 + x, krow ? krow + c0 + x : nullptr, row + x0 + at + x,
                          std::min(kChunk, count - x));
            }
            break;
        case Rows::DirectRuns: {
            // Only the runs of texels that are drawn: keyed ones cost nothing.
            int first = columns[0], last = columns[std::size_t(n - 1)];
            for (std::uint32_t r = tex->runStart[ty]; r < tex->runStart[ty + 1]; ++r) {
                int a = std::max<int>(first, tex->runs[2 * r]);
                int b = std::min<int>(last, tex->runs[2 * r] + tex->runs[2 * r + 1] - 1);
                if (a > b) continue;
                plain(st, trow + a, nullptr, row + x0 + (a - first), b - a + 1);
            }
            break;
        }
        case Rows::Direct: keyed(st, trow + columns[0], krow ? krow + columns[0] : nullptr, row + x0, n); break;
        default:  // Gathered
            for (int x = 0; x < n; x += kChunk) {
                int count = std::min(kChunk, n - x);
                const int* col = columns.data() + x;
                for (int i = 0; i < count; ++i) texels[i] = trow[col[i]];
                if (krow)
                    for (int i = 0; i < count; ++i) keeps[i] = krow[col[i]];
                keyed(st, texels, krow ? keeps : nullptr, row + x0 + x, count);
            }
            break;
        }
    }
}

}  // namespace detail

}  // namespace raster
