// Consecutive rectangles that add their texels to the target as they are (the glow
// copies), drawn together: each row of the target is loaded and stored once for all.
// Saturating additions of bytes can be grouped and reordered freely, min(255, d + a + b)
// either way, and adding a texel of 0 leaves a pixel as it was, alpha byte included.
#include "platform/raster/raster.h"
#include "platform/raster/primitive.h"
#include "platform/raster/setup.h"
#include "platform/raster/stages.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && !defined(RASTER_PLAIN_SPANS)
#include <immintrin.h>
#define RASTER_ADD_WIDE 1
#endif

namespace raster {

namespace {

// Pixels [a, b] of a target row take the texels from src on, one per pixel. Keyed texels
// are 0, so they need no skipping; [from, to] holds the texels that are not. The texels
// of pixels [lo, hi] may be read without a mask: those of [a, b] and the zero texels
// either side of them, if any.
struct AddedSpan {
    const std::uint32_t* src;
    int a, b;
    int from, to;
    int lo, hi;
};

#if defined(RASTER_ADD_WIDE)
#define RASTER_AVX2 __attribute__((target("avx2")))

// p + i, for addresses that masked lanes never read: the chunks of a span's edges start
// before it or end after it.
template <typename T>
T* Offset(T* p, int i) {
    return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(p) + std::intptr_t(i) * std::intptr_t(sizeof(T)));
}

// Lanes [lo, hi] set.
RASTER_AVX2 inline __m256i Lanes(int lo, int hi) {
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(hi + 1), index),
                            _mm256_cmpgt_epi32(index, _mm256_set1_epi32(lo - 1)));
}

// The eight pixels at x with every span that reaches them, with N spans (all of them when
// N is 0), loading outside the target's row, and outside the texels a span may read,
// through masks.
template <int N>
RASTER_AVX2 inline void EdgeChunk(std::uint32_t* row, int width, int x, const AddedSpan* spans, int count) {
    const int n = N > 0 ? N : count;
    const bool inside = x >= 0 && x + 8 <= width;
    const __m256i keep = Lanes(-x, width - 1 - x);
    int* d = reinterpret_cast<int*>(Offset(row, x));
    __m256i v = inside ? _mm256_load_si256(reinterpret_cast<const __m256i*>(d)) : _mm256_maskload_epi32(d, keep);
    for (int k = 0; k < n; ++k) {
        const AddedSpan& span = spans[k];
        if (span.to < x || span.from > x + 7) continue;  // nothing but keyed texels here
        const std::uint32_t* s = Offset(span.src, x - span.a);
        __m256i t = span.lo <= x && x + 7 <= span.hi
                        ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))
                        : _mm256_maskload_epi32(reinterpret_cast<const int*>(s), Lanes(span.a - x, span.b - x));
        v = _mm256_adds_epu8(v, t);
    }
    if (inside)
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), v);
    else
        _mm256_maskstore_epi32(d, keep, v);
}

// Chunks [x, end) that read every span without masks, with N spans (all of them when N
// is 0).
template <int N>
RASTER_AVX2 inline void InnerChunks(std::uint32_t* row, int x, int end, const AddedSpan* spans, int count) {
    const int n = N > 0 ? N : count;
    const std::uint32_t* src[kMostAdded];
    for (int k = 0; k < n; ++k) src[k] = Offset(spans[k].src, -spans[k].a);
#pragma GCC unroll 2
    for (; x < end; x += 8) {
        __m256i* d = reinterpret_cast<__m256i*>(row + x);
        __m256i v = _mm256_load_si256(d);
        for (int k = 0; k < n; ++k)
            v = _mm256_adds_epu8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[k] + x)));
        _mm256_store_si256(d, v);
    }
}

// One row with N spans (count when N is 0): the chunks of eight pixels, on 32-byte
// boundaries, from the first texel that is not keyed to the last; those in the target
// that read every span unmasked, with no masks at all.
template <int N>
RASTER_AVX2 void AddRow(std::uint32_t* row, int width, const AddedSpan* spans, int count) {
    const int n = N > 0 ? N : count;
    int from = spans[0].from, to = spans[0].to, lo = spans[0].lo, hi = spans[0].hi;
    for (int k = 1; k < n; ++k) {
        from = std::min(from, spans[k].from), to = std::max(to, spans[k].to);
        lo = std::max(lo, spans[k].lo), hi = std::min(hi, spans[k].hi);
    }
    const int skew = int((reinterpret_cast<std::uintptr_t>(row) & 31) / 4);  // row[-skew] is on a boundary
    auto chunk = [skew](int x) { return (x + skew) & ~7; };                  // in pixels from row[-skew]
    const int first = chunk(from), last = chunk(to);
    int innerFirst = std::max(first, chunk(std::max(lo, 0) + 7));
    int innerEnd = std::min(last + 8, chunk(std::min(hi, width - 1) + 1));
    if (innerFirst >= innerEnd) innerFirst = innerEnd = last + 8;
    int c = first;
    for (; c < innerFirst; c += 8) EdgeChunk<N>(row, width, c - skew, spans, count);
    if (c < innerEnd) InnerChunks<N>(row, c - skew, innerEnd - skew, spans, count);
    for (c = std::max(c, innerEnd); c <= last; c += 8) EdgeChunk<N>(row, width, c - skew, spans, count);
}

// Row y's first and last drawn texels within columns [first, last], in drawn[2 * y] and
// drawn[2 * y + 1] (the first past the last when none is), or those of the whole row when
// they are kept for other columns and may not be worked out again; null when every texel
// is drawn.
const std::int32_t* DrawnWithin(const Texture& tex, ModulatedTexels* m, int first, int last, bool mayWorkOut) {
    if (!tex.alphaMarksKey) return nullptr;
    if (!m || !tex.runs) return tex.drawn;
    if (m->drawnFirst == first && m->drawnLast == last && !m->drawn.empty()) return m->drawn.data();
    if (!mayWorkOut) return tex.drawn;
    const int R = tex.HeldRows();
    m->drawn.assign(2 * std::size_t(R), 0);
    for (int y = 0; y < R; ++y) {
        int a = last + 1, b = last;
        for (std::uint32_t r = tex.runStart[y]; r < tex.runStart[y + 1]; ++r) {
            const int from = std::max<int>(first, tex.runs[2 * r]);
            const int to = std::min<int>(last, tex.runs[2 * r] + tex.runs[2 * r + 1] - 1);
            if (from > to) continue;
            if (a > last) a = from;
            b = to;
        }
        m->drawn[2 * std::size_t(y)] = a;
        m->drawn[2 * std::size_t(y) + 1] = b;
    }
    m->drawnFirst = first, m->drawnLast = last;
    return m->drawn.data();
}

#endif

}  // namespace

bool Adds(const Primitive& prim) {
#if defined(RASTER_ADD_WIDE)
    // The rows go at once only where the wide loops may run.
    const Texture* tex = prim.tex;
    return prim.kind == Primitive::Kind::Rectangle &&
           (prim.rows == Primitive::Rows::RowsAtOnce || prim.rows == Primitive::Rows::RunsAtOnce) &&
           prim.st.blend == detail::Stages::Blend::Add && prim.st.identity && tex && !tex->keep &&
           (!tex->alphaMarksKey || tex->drawn);
#else
    (void)prim;
    return false;
#endif
}

void DrawAddedRows(const Target& target, const Primitive* const* prims, int count, int from, int to) {
#if defined(RASTER_ADD_WIDE)
    // What each row needs of each primitive, read once.
    struct Source {
        const Primitive* prim;
        const std::uint32_t* texels;  // from the first column shown
        const std::int32_t* drawn;
        int stride, R, shift;         // shift: from a texel column to its pixel
        int a, b, lo, hi, yFirst, yLast;
    } sources[kMostAdded];
    count = std::min(count, kMostAdded);
    for (int k = 0; k < count; ++k) {
        const Primitive& p = *prims[k];
        const Texture* tex = p.tex;
        const int C = tex->HeldColumns(), first = p.columns[0], last = p.columns[std::size_t(p.n - 1)];
        const int pad = p.stride - C;  // zero texels after each row, and before the first
        const int a = p.x0, b = p.x0 + last - first;
        // Another primitive of these may read the columns kept.
        bool shared = false;
        for (int j = 0; j < k; ++j) shared = shared || prims[j]->cache == p.cache;
        sources[k] = {&p,
                      p.texels + first,
                      DrawnWithin(*tex, p.cache, first, last, !shared),
                      p.stride,
                      tex->HeldRows(),
                      a - first,
                      a,
                      b,
                      first == 0 ? a - pad : a,
                      last == C - 1 ? b + pad : b,
                      p.yFirst,
                      p.yLast};
    }
    to = std::min(to, target.height);
    // Each primitive's spans for up to kRows rows at a time, worked out together, then
    // the rows drawn with them: the rows' set-ups don't wait on one another.
    constexpr int kRows = 16;
    AddedSpan table[kRows][kMostAdded];
    for (int y0 = std::max(from, 0); y0 < to; y0 += kRows) {
        const int y1 = std::min(y0 + kRows, to);
        for (int k = 0; k < count; ++k) {
            const Source s = sources[k];
            for (int y = y0; y < y1; ++y) {
                AddedSpan& span = table[y - y0][k];
                if (y < s.yFirst || y > s.yLast) {
                    span.from = 1, span.to = 0;
                    continue;
                }
                const int ty = detail::TexelRow(*s.prim, y, s.R);
                int a = s.a, b = s.b;
                if (s.drawn) {
                    // From the first texel that is drawn to the last.
                    a = std::max<int>(a, s.drawn[2 * ty] + s.shift);
                    b = std::min<int>(b, s.drawn[2 * ty + 1] + s.shift);
                }
                span = {s.texels + std::size_t(ty) * s.stride, s.a, s.b, a, b, s.lo, s.hi};
            }
        }
        for (int y = y0; y < y1; ++y) {
            // The spans with texels drawn, gathered only when some have none.
            AddedSpan* spans = table[y - y0];
            int active = 0;
            for (int k = 0; k < count; ++k) active += spans[k].from <= spans[k].to;
            AddedSpan some[kMostAdded];
            if (active < count) {
                for (int k = 0, i = 0; k < count; ++k)
                    if (spans[k].from <= spans[k].to) some[i++] = spans[k];
                spans = some;
            }
            std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.pitchPixels;
            switch (active) {
            case 0: break;
            case 1: AddRow<1>(row, target.width, spans, active); break;
            case 2: AddRow<2>(row, target.width, spans, active); break;
            case 3: AddRow<3>(row, target.width, spans, active); break;
            case 4: AddRow<4>(row, target.width, spans, active); break;
            default: AddRow<0>(row, target.width, spans, active); break;
            }
        }
    }
#else
    for (int k = 0; k < count; ++k) DrawRows(target, *prims[k], from, to);
#endif
}

}  // namespace raster
