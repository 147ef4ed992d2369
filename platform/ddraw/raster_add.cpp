// Consecutive rectangles that add their texels to the target as they are (the glow
// copies), drawn together: each row of the target is loaded and stored once for all.
// Saturating additions of bytes can be grouped and reordered freely, min(255, d + a + b)
// either way, and adding a texel of 0 leaves a pixel as it was, alpha byte included.
#include "platform/ddraw/raster.h"
#include "platform/ddraw/raster_primitive.h"
#include "platform/ddraw/raster_setup.h"
#include "platform/ddraw/raster_stages.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && !defined(RASTER_PLAIN_SPANS)
#include <immintrin.h>
#define RASTER_ADD_WIDE 1
#endif

namespace raster {

namespace {

// Pixels [a, b] of a target row take the texels from src on, one per pixel. Keyed texels
// are 0, so they need no skipping; [from, to] holds the texels that are not.
struct AddedSpan {
    const std::uint32_t* src;
    int a, b;
    int from, to;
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

// The eight pixels at x with every span that reaches them, loading outside the target's
// row and each span's pixels through masks.
RASTER_AVX2 inline void EdgeChunk(std::uint32_t* row, int width, int x, const AddedSpan* spans, int count) {
    const bool inside = x >= 0 && x + 8 <= width;
    const __m256i keep = Lanes(-x, width - 1 - x);
    int* d = reinterpret_cast<int*>(Offset(row, x));
    __m256i v = inside ? _mm256_load_si256(reinterpret_cast<const __m256i*>(d)) : _mm256_maskload_epi32(d, keep);
    for (int k = 0; k < count; ++k) {
        const int lo = spans[k].a - x, hi = spans[k].b - x;
        if (hi < 0 || lo > 7) continue;
        const std::uint32_t* s = Offset(spans[k].src, -lo);
        __m256i t = lo <= 0 && hi >= 7 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))
                                       : _mm256_maskload_epi32(reinterpret_cast<const int*>(s), Lanes(lo, hi));
        v = _mm256_adds_epu8(v, t);
    }
    if (inside)
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), v);
    else
        _mm256_maskstore_epi32(d, keep, v);
}

// Chunks [x, end) inside every span, with N spans (all of them when N is 0).
template <int N>
RASTER_AVX2 inline void InnerChunks(std::uint32_t* row, int x, int end, const AddedSpan* spans, int count) {
    const int n = N > 0 ? N : count;
    const std::uint32_t* src[8];
    for (int k = 0; k < n; ++k) src[k] = Offset(spans[k].src, -spans[k].a);
    for (; x < end; x += 8) {
        __m256i* d = reinterpret_cast<__m256i*>(row + x);
        __m256i v = _mm256_load_si256(d);
        for (int k = 0; k < n; ++k)
            v = _mm256_adds_epu8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[k] + x)));
        _mm256_store_si256(d, v);
    }
}

// One row: the chunks of eight pixels, on 32-byte boundaries, from the first texel that
// is not keyed to the last; those inside every span without masks.
RASTER_AVX2 void AddRow(std::uint32_t* row, int width, const AddedSpan* spans, int count) {
    int from = spans[0].from, to = spans[0].to, inA = spans[0].a, inB = spans[0].b;
    for (int k = 1; k < count; ++k) {
        from = std::min(from, spans[k].from), to = std::max(to, spans[k].to);
        inA = std::max(inA, spans[k].a), inB = std::min(inB, spans[k].b);
    }
    const int skew = int((reinterpret_cast<std::uintptr_t>(row) & 31) / 4);  // row[-skew] is on a boundary
    auto chunk = [skew](int x) { return (x + skew) & ~7; };                  // in pixels from row[-skew]
    const int first = chunk(from), last = chunk(to);
    // Inner chunks lie wholly in [inA, inB].
    int innerFirst = chunk(inA + 7), innerEnd = chunk(inB + 1);
    innerFirst = std::max(innerFirst, first);
    innerEnd = std::min(innerEnd, last + 8);
    if (innerFirst >= innerEnd) innerFirst = innerEnd = last + 8;
    int c = first;
    for (; c < innerFirst; c += 8) EdgeChunk(row, width, c - skew, spans, count);
    if (c < innerEnd) {
        switch (count) {
        case 1: InnerChunks<1>(row, c - skew, innerEnd - skew, spans, count); break;
        case 2: InnerChunks<2>(row, c - skew, innerEnd - skew, spans, count); break;
        case 3: InnerChunks<3>(row, c - skew, innerEnd - skew, spans, count); break;
        case 4: InnerChunks<4>(row, c - skew, innerEnd - skew, spans, count); break;
        default: InnerChunks<0>(row, c - skew, innerEnd - skew, spans, count); break;
        }
        c = innerEnd;
    }
    for (; c <= last; c += 8) EdgeChunk(row, width, c - skew, spans, count);
}

#endif

}  // namespace

bool Adds(const Primitive& prim) {
#if defined(RASTER_ADD_WIDE)
    // The batch loop is there only where the wide loops may run.
    const Texture* tex = prim.tex;
    return prim.kind == Primitive::Kind::Rectangle && prim.batch && prim.st.blend == detail::Stages::Blend::Add &&
           prim.st.identity && tex && !tex->keep && (!tex->alphaMarksKey || tex->drawn);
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
        const std::uint32_t* texels;
        const std::int32_t* drawn;
        int yFirst, yLast, C, R, first, last, x0;
    } sources[kMostAdded];
    count = std::min(count, kMostAdded);
    for (int k = 0; k < count; ++k) {
        const Primitive& p = *prims[k];
        const Texture* tex = p.tex;
        sources[k] = {&p, p.texels + p.columns[0], tex->alphaMarksKey ? tex->drawn : nullptr, p.yFirst,
                      p.yLast, tex->HeldColumns(), tex->HeldRows(), p.columns[0],
                      p.columns[std::size_t(p.n - 1)], p.x0};
    }
    to = std::min(to, target.height);
    // Each primitive's spans for up to kRows rows at a time, worked out together, then
    // the rows drawn with them: the rows' set-ups don't wait on one another.
    constexpr int kRows = 16;
    AddedSpan table[kMostAdded][kRows];
    for (int y0 = std::max(from, 0); y0 < to; y0 += kRows) {
        const int y1 = std::min(y0 + kRows, to);
        for (int k = 0; k < count; ++k) {
            const Source& s = sources[k];
            const int b0 = s.x0 + s.last - s.first;
            for (int y = y0; y < y1; ++y) {
                AddedSpan& span = table[k][y - y0];
                if (y < s.yFirst || y > s.yLast) {
                    span.from = 1, span.to = 0;
                    continue;
                }
                const int ty = detail::TexelRow(*s.prim, y, s.R);
                int a = s.first, b = s.last;
                if (s.drawn) {
                    // From the first texel that is drawn to the last.
                    a = std::max<int>(a, s.drawn[2 * ty]);
                    b = std::min<int>(b, s.drawn[2 * ty + 1]);
                }
                span = {s.texels + std::size_t(ty) * s.C, s.x0, b0, s.x0 + (a - s.first), s.x0 + (b - s.first)};
            }
        }
        for (int y = y0; y < y1; ++y) {
            AddedSpan spans[kMostAdded];
            int active = 0;
            for (int k = 0; k < count; ++k)
                if (table[k][y - y0].from <= table[k][y - y0].to) spans[active++] = table[k][y - y0];
            if (active > 0)
                AddRow(target.pixels + std::ptrdiff_t(y) * target.pitchPixels, target.width, spans, active);
        }
    }
#else
    for (int k = 0; k < count; ++k) DrawRows(target, *prims[k], from, to);
#endif
}

}  // namespace raster
