// The glyph stack: paints resolved per pixel once, replayed four pixels at a time with the
// widest vector instructions the processor has.
#include "platform/win32/gdi/glyph_stack.h"

#include <algorithm>
#include <climits>

#if defined(__x86_64__)
#include <immintrin.h>
#define GLYPH_AVX2 __attribute__((target("avx2")))
#endif

namespace glyph {
namespace {

// Pixel k of a quad, from its lanes (see Stack::Group).
void BlendOne(std::uint32_t* p, const std::uint16_t* lanes, std::uint32_t count, int k) {
    std::uint32_t d[3] = {*p & 0xFF, (*p >> 8) & 0xFF, (*p >> 16) & 0xFF};
    for (std::uint32_t i = 0; i < count; ++i, lanes += 16)
        for (int c = 0; c < 3; ++c) d[c] = (lanes[k * 4 + c] + d[c] * lanes[k * 4 + 3]) >> 8;
    *p = d[0] | (d[1] << 8) | (d[2] << 16) | (*p & 0xFF000000u);
}

using BlendQuads = void (*)(std::uint32_t* origin, const std::int32_t* at, const std::uint16_t* lanes,
                            std::size_t quads, std::uint32_t count);

#if defined(__x86_64__)
__m128i Gather(std::uint32_t* const p[4]) {
    return _mm_set_epi32(int(*p[3]), int(*p[2]), int(*p[1]), int(*p[0]));
}

void Scatter(std::uint32_t* const p[4], __m128i lo, __m128i hi) {
    *p[0] = std::uint32_t(_mm_cvtsi128_si32(lo));
    *p[1] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(lo, 4)));
    *p[2] = std::uint32_t(_mm_cvtsi128_si32(hi));
    *p[3] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(hi, 4)));
}

// Quads of pixels at origin + at[...], channels in 16-bit lanes: every product and sum stays
// below 65536, so the lanes compute exactly what Blend32 does. The top byte's lane computes
// nothing of use and takes the pixel's own back at the end. Count 0 reads count.
// Side: each quad's pixels lie side by side from origin + at[q].
template <int Count, bool Side>
void BlendQuadsSse2(std::uint32_t* origin, const std::int32_t* at, const std::uint16_t* lanes, std::size_t quads,
                    std::uint32_t count) {
    const std::uint32_t n = Count ? std::uint32_t(Count) : count;
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (std::size_t q = 0; q < quads; ++q, at += Side ? 1 : 4) {
        std::uint32_t* const p[4] = {origin + at[0], origin + at[Side ? 0 : 1], origin + at[Side ? 0 : 2],
                                     origin + at[Side ? 0 : 3]};
        const __m128i px = Side ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[0])) : Gather(p);
        const __m128i lo0 = _mm_unpacklo_epi8(px, zero), hi0 = _mm_unpackhi_epi8(px, zero);
        __m128i lo = lo0, hi = hi0;
        for (std::uint32_t i = 0; i < n; ++i, lanes += 16) {
            const auto* l = reinterpret_cast<const __m128i*>(lanes);
            const __m128i a = _mm_loadu_si128(l), b = _mm_loadu_si128(l + 1);
            const __m128i ia = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF);
            const __m128i ib = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, 0xFF), 0xFF);
            lo = _mm_srli_epi16(_mm_add_epi16(a, _mm_mullo_epi16(lo, ia)), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(b, _mm_mullo_epi16(hi, ib)), 8);
        }
        lo = _mm_or_si128(_mm_andnot_si128(top, lo), _mm_and_si128(top, lo0));
        hi = _mm_or_si128(_mm_andnot_si128(top, hi), _mm_and_si128(top, hi0));
        const __m128i out = _mm_packus_epi16(lo, hi);
        if (Side)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p[0]), out);
        else
            Scatter(p, out, _mm_srli_si128(out, 8));
    }
}

template <int Count, bool Side>
GLYPH_AVX2 void BlendQuadsAvx2(std::uint32_t* origin, const std::int32_t* at, const std::uint16_t* lanes,
                               std::size_t quads, std::uint32_t count) {
    const std::uint32_t n = Count ? std::uint32_t(Count) : count;
    // Each pixel's 256 - a into all four of its lanes.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                            6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    std::size_t q = 0;
    // Two quads side by side at once, so that their chains of blends overlap, unless they
    // share pixels (the last quad of a row may reach back into the one before).
    for (; Side && q + 1 < quads && (at[1] - at[0] >= 4 || at[0] - at[1] >= 4); q += 2, at += 2) {
        auto* const p = reinterpret_cast<__m128i*>(origin + at[0]);
        auto* const r = reinterpret_cast<__m128i*>(origin + at[1]);
        const __m256i v0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(p)), w0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(r));
        __m256i v = v0, w = w0;
        const std::uint16_t* other = lanes + n * 16;
        for (std::uint32_t i = 0; i < n; ++i, lanes += 16, other += 16) {
            const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
            const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(other));
            v = _mm256_srli_epi16(_mm256_add_epi16(l, _mm256_mullo_epi16(v, _mm256_shuffle_epi8(l, spread))), 8);
            w = _mm256_srli_epi16(_mm256_add_epi16(m, _mm256_mullo_epi16(w, _mm256_shuffle_epi8(m, spread))), 8);
        }
        lanes = other;
        v = _mm256_blend_epi16(v, v0, 0x88);
        w = _mm256_blend_epi16(w, w0, 0x88);
        _mm_storeu_si128(p, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 8)));
        _mm_storeu_si128(r, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(w, w), 8)));
    }
    for (; q < quads; ++q, at += Side ? 1 : 4) {
        std::uint32_t* const p[4] = {origin + at[0], origin + at[Side ? 0 : 1], origin + at[Side ? 0 : 2],
                                     origin + at[Side ? 0 : 3]};
        const __m256i v0 =
            _mm256_cvtepu8_epi16(Side ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[0])) : Gather(p));
        __m256i v = v0;
        for (std::uint32_t i = 0; i < n; ++i, lanes += 16) {
            const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
            v = _mm256_srli_epi16(_mm256_add_epi16(l, _mm256_mullo_epi16(v, _mm256_shuffle_epi8(l, spread))), 8);
        }
        v = _mm256_blend_epi16(v, v0, 0x88);
        const __m256i out = _mm256_packus_epi16(v, v);
        if (Side)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p[0]), _mm256_castsi256_si128(_mm256_permute4x64_epi64(out, 8)));
        else
            Scatter(p, _mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
    }
}

// The blender for quads of count blends: the widest the processor has, unrolled for the
// counts outlined text gives (one to five).
template <bool Side>
BlendQuads QuadsFor(std::uint32_t count) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const BlendQuads wide[] = {BlendQuadsAvx2<0, Side>, BlendQuadsAvx2<1, Side>, BlendQuadsAvx2<2, Side>,
                                      BlendQuadsAvx2<3, Side>, BlendQuadsAvx2<4, Side>, BlendQuadsAvx2<5, Side>};
    static const BlendQuads narrow[] = {BlendQuadsSse2<0, Side>, BlendQuadsSse2<1, Side>, BlendQuadsSse2<2, Side>,
                                        BlendQuadsSse2<3, Side>, BlendQuadsSse2<4, Side>, BlendQuadsSse2<5, Side>};
    const std::uint32_t k = count < 6 ? count : 0;
    return avx2 ? wide[k] : narrow[k];
}
#else
template <bool Side>
void BlendQuadsPlain(std::uint32_t* origin, const std::int32_t* at, const std::uint16_t* lanes, std::size_t quads,
                     std::uint32_t count) {
    for (std::size_t q = 0; q < quads; ++q, at += Side ? 1 : 4, lanes += count * 16)
        for (int k = 0; k < 4; ++k) BlendOne(Side ? origin + at[0] + k : origin + at[k], lanes, count, k);
}
template <bool Side>
BlendQuads QuadsFor(std::uint32_t) { return BlendQuadsPlain<Side>; }
#endif

// What a quad costs, in rough units: four pixels gathered and scattered one by one, four
// side by side, and one blend of four.
constexpr std::uint32_t kScatteredQuad = 38, kSideQuad = 11, kQuadBlend = 10;

void SetLane(std::uint16_t* lanes, int k, const Stack::Layer& layer) {
    for (int c = 0; c < 3; ++c) lanes[k * 4 + c] = std::uint16_t(((layer.rgb >> (8 * c)) & 0xFF) * layer.a);
    lanes[k * 4 + 3] = std::uint16_t(256 - layer.a);
}

}  // namespace

void Stack::Add(int penX, int baseline, const Bitmap& bitmap, std::uint32_t rgb) {
    if (!bitmap.runs.empty()) paints_.push_back({penX + bitmap.left, baseline - bitmap.top, &bitmap, rgb & 0xFFFFFFu});
}

void Stack::Finish() {
    if (paints_.empty()) return;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const Paint& p : paints_) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x + p.bitmap->width), y1 = std::max(y1, p.y + p.bitmap->height);
    }
    x0_ = x0, y0_ = y0, x1_ = x1, y1_ = y1;
    const int w = x1 - x0, h = y1 - y0;
    auto cellOf = [&](const Paint& p, const Bitmap::Run& r) {
        return std::size_t(p.y - y0 + r.y) * std::size_t(w) + std::size_t(p.x - x0 + r.x);
    };
    // Each touched pixel's blends in paint order, gathered by counting first.
    std::vector<std::uint32_t> start(std::size_t(w) * h + 1, 0);
    for (const Paint& p : paints_)
        for (const Bitmap::Run& r : p.bitmap->runs)
            for (std::size_t c = cellOf(p, r), end = c + std::size_t(r.length); c < end; ++c) ++start[c + 1];
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<Layer> all(start.back());
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (const Paint& p : paints_)
        for (const Bitmap::Run& r : p.bitmap->runs) {
            const std::uint8_t* cov = p.bitmap->coverage.data() + std::size_t(r.y) * p.bitmap->width + r.x;
            std::size_t c = cellOf(p, r);
            for (int i = 0; i < r.length; ++i, ++c) all[next[c]++] = {p.rgb, Weight(cov[i])};
        }
    paints_.clear();
    paints_.shrink_to_fit();

    // Each pixel's blends left once what lies under a full cover is dropped: the cover and
    // what follows it fold into one full cover of the colour they leave.
    std::vector<Cell> cells(std::size_t(w) * h);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::uint32_t from = start[c], to = start[c + 1];
        std::uint32_t solid = to;
        for (std::uint32_t i = from; i < to; ++i)
            if (all[i].a == 256) solid = i;
        if (solid != to) {
            std::uint32_t rgb = all[solid].rgb;
            for (std::uint32_t i = solid + 1; i < to; ++i) rgb = Blend32(rgb, all[i].rgb, all[i].a) & 0xFFFFFFu;
            all[solid] = {rgb, 256};
            cells[c] = {&all[solid], 1};
        } else {
            cells[c] = {all.data() + from, to - from};
        }
    }
    // Four pixels side by side go as one quad, the missing blends of those with fewer
    // blending nothing, unless taking them one by one costs less.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            Cell* row = &cells[std::size_t(y) * w];
            if (!row[x].count) {
                ++x;
                continue;
            }
            if (w < 4) {
                AddPixel(x + x0, y + y0, row[x].layers, row[x].count);
                row[x++].count = 0;
                continue;
            }
            const int s = std::min(x, w - 4);  // what lies left of x is done
            std::uint32_t most = 0, scattered = 0;
            for (int k = 0; k < 4; ++k) {
                most = std::max(most, row[s + k].count);
                if (row[s + k].count) scattered += kScatteredQuad + kQuadBlend * row[s + k].count;
            }
            if (4 * (kSideQuad + kQuadBlend * most) <= scattered) {
                AddSide(s + x0, y + y0, row + s, most);
            } else {
                for (int k = 0; k < 4; ++k)
                    if (row[s + k].count) AddPixel(s + k + x0, y + y0, row[s + k].layers, row[s + k].count);
            }
            for (int k = 0; k < 4; ++k) row[s + k].count = 0;
            x = s + 4;
        }
    for (Group& g : sides_) g.pixels = g.at.size() / 2;
    for (Group& g : groups_) {
        g.pixels = g.at.size() / 2;
        // The last quad filled up with copies of its last pixel, lanes and all.
        for (std::size_t k = g.pixels % 4; k != 0 && k < 4; ++k) {
            g.at.push_back(g.at[2 * (g.pixels - 1)]);
            g.at.push_back(g.at[2 * (g.pixels - 1) + 1]);
            std::uint16_t* lanes = g.lanes.data() + ((g.pixels - 1) / 4) * g.count * 16;
            const std::size_t last = (g.pixels - 1) % 4;
            for (std::uint32_t i = 0; i < g.count; ++i, lanes += 16)
                for (int c = 0; c < 4; ++c) lanes[k * 4 + c] = lanes[last * 4 + c];
        }
    }
}

void Stack::AddSide(int x, int y, const Cell* cells, std::uint32_t count) {
    if (sides_.size() <= count) sides_.resize(count + 1);
    Group& g = sides_[count];
    g.count = count;
    g.at.push_back(std::int16_t(x));
    g.at.push_back(std::int16_t(y));
    const std::size_t first = g.lanes.size();
    g.lanes.resize(first + std::size_t(count) * 16, 0);
    std::uint16_t* lanes = g.lanes.data() + first;
    const Layer nothing = {0, 0};
    for (std::uint32_t i = 0; i < count; ++i, lanes += 16)
        for (int k = 0; k < 4; ++k) SetLane(lanes, k, i < cells[k].count ? cells[k].layers[i] : nothing);
}

void Stack::AddPixel(int x, int y, const Layer* layers, std::uint32_t count) {
    if (groups_.size() <= count) groups_.resize(count + 1);
    Group& g = groups_[count];
    g.count = count;
    const std::size_t j = g.at.size() / 2, k = j % 4;
    g.at.push_back(std::int16_t(x));
    g.at.push_back(std::int16_t(y));
    if (k == 0) g.lanes.resize(g.lanes.size() + std::size_t(count) * 16, 0);
    std::uint16_t* lanes = g.lanes.data() + (j / 4) * count * 16;
    for (std::uint32_t i = 0; i < count; ++i, lanes += 16) SetLane(lanes, int(k), layers[i]);
}

void Stack::Draw(const win32::PixelView& target, int x, int y) const {
    if (!target.pixels) return;
    for (const Group& g : sides_)
        if (g.pixels) DrawGroup(g, true, target, x, y);
    for (const Group& g : groups_)
        if (g.pixels) DrawGroup(g, false, target, x, y);
}

void Stack::DrawGroup(const Group& g, bool side, const win32::PixelView& t, int x, int y) const {
    if (x + x0_ >= 0 && y + y0_ >= 0 && x + x1_ <= t.width && y + y1_ <= t.height && t.pitch % 4 == 0) {
        // Wholly inside: no pixel needs a check.
        const std::size_t n = g.at.size() / 2;
        if (g.offsetsPitch != t.pitch) {
            g.offsets.resize(n);
            for (std::size_t j = 0; j < n; ++j) g.offsets[j] = g.at[2 * j + 1] * (t.pitch / 4) + g.at[2 * j];
            g.offsetsPitch = t.pitch;
        }
        std::uint32_t* origin = reinterpret_cast<std::uint32_t*>(t.pixels + std::ptrdiff_t(y) * t.pitch) + x;
        if (side)
            QuadsFor<true>(g.count)(origin, g.offsets.data(), g.lanes.data(), n, g.count);
        else
            QuadsFor<false>(g.count)(origin, g.offsets.data(), g.lanes.data(), n / 4, g.count);
        return;
    }
    const int across = side ? 4 : 1;
    for (std::size_t j = 0; j < g.pixels; ++j)
        for (int k = 0; k < across; ++k) {
            const int px = x + g.at[2 * j] + k, py = y + g.at[2 * j + 1];
            if (px < 0 || py < 0 || px >= t.width || py >= t.height) continue;
            std::uint32_t* p = reinterpret_cast<std::uint32_t*>(t.pixels + std::ptrdiff_t(py) * t.pitch) + px;
            if (side)
                BlendOne(p, g.lanes.data() + j * g.count * 16, g.count, k);
            else
                BlendOne(p, g.lanes.data() + (j / 4) * g.count * 16, g.count, int(j % 4));
        }
}

std::size_t Stack::Bytes() const {
    std::size_t n = sizeof(*this) + (groups_.capacity() + sides_.capacity()) * sizeof(Group);
    // The offsets count as made, so that the figure stays the same once drawn.
    for (const auto* groups : {&groups_, &sides_})
        for (const Group& g : *groups) n += g.at.capacity() * 2 + g.lanes.capacity() * 2 + g.at.size() / 2 * 4;
    return n;
}

}  // namespace glyph
