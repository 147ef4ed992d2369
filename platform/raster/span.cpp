// The rasteriser's span loops: texel colour times the flat colour, the alpha stage and
// the blend, specialised per combination so that the inner loops carry no decisions. With
// RASTER_PLAIN_SPANS defined only the plain C++ loops are built (the tests build them so).
#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) && !defined(RASTER_PLAIN_SPANS)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && !defined(RASTER_PLAIN_SPANS)
#include <immintrin.h>
#endif

#include "platform/raster/stages.h"

namespace raster::detail {

Stages MakeStages(const Shading& sh) {
    Stages st;
    std::uint32_t d = sh.diffuse;
    std::uint16_t da = std::uint16_t(d >> 24);
    for (int i = 0; i < 3; ++i) {
        std::uint16_t dc = std::uint16_t((d >> (8 * i)) & 255);
        st.mul[i] = sh.colorOp == ColorOp::Modulate ? dc : 255;
        st.add[i] = 0;
    }
    AlphaOp op = sh.texture ? sh.alphaOp : AlphaOp::SelectDiffuse;  // no texture: its alpha argument is the diffuse
    switch (op) {
    case AlphaOp::SelectTexture: st.mul[3] = 255, st.add[3] = 0; break;
    case AlphaOp::SelectDiffuse: st.mul[3] = 0, st.add[3] = std::uint16_t(da * 255); break;
    case AlphaOp::Modulate: st.mul[3] = da, st.add[3] = 0; break;
    case AlphaOp::BlendDiffuseAlpha: st.mul[3] = da, st.add[3] = std::uint16_t(da * (255 - da)); break;
    }
    st.opaque = !sh.texture || sh.texture->opaque;
    st.opaqueAlpha = std::uint16_t((255 * st.mul[3] + st.add[3] + 128) * 257 >> 16);
    st.identity = st.mul[0] == 255 && st.mul[1] == 255 && st.mul[2] == 255 && st.mul[3] == 255 && st.add[3] == 0;
    st.source = sh.source;
    st.destination = sh.destination;
    if (!sh.blend || (sh.source == Factor::One && sh.destination == Factor::Zero))
        st.blend = Stages::Blend::Off;
    else if (sh.source == Factor::SrcAlpha && sh.destination == Factor::InvSrcAlpha)
        st.blend = Stages::Blend::Over;
    else if (sh.source == Factor::One && sh.destination == Factor::One)
        st.blend = Stages::Blend::Add;
    else
        st.blend = Stages::Blend::General;
    return st;
}

namespace {

#if defined(__SSE2__) && !defined(RASTER_PLAIN_SPANS)

// Rounded x / 255 for x up to 65025 in 16-bit lanes: (x + 128) * 257 >> 16 is exact there.
inline __m128i Div255(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// The same for x up to 65535, 256 for x past 65407.
inline __m128i Div255Saturated(__m128i x) {
    return _mm_mulhi_epu16(_mm_adds_epu16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

inline __m128i FactorLanes(Factor f, __m128i alpha) {
    switch (f) {
    case Factor::Zero: return _mm_setzero_si128();
    case Factor::One: return _mm_set1_epi16(255);
    case Factor::SrcAlpha: return alpha;
    case Factor::InvSrcAlpha: return _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    }
    return _mm_setzero_si128();
}

inline __m128i BroadcastAlpha(__m128i lanes) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

enum class KeyMode { None, Alpha, Mask };

// The colour and alpha stages and the blend for four pixels, specialised on what the
// triangle needs so that the loop carries no decisions. Keyed pixels keep the destination.
template <Stages::Blend B, bool Identity, KeyMode K>
struct Pipeline {
    __m128i mul, add, top, full, zero;
    bool constantAlpha;
    __m128i alpha, inverse;  // the blend's alpha when every texel is opaque
    Factor source, destination;
    explicit Pipeline(const Stages& st)
        : mul(_mm_set_epi16(short(st.mul[3]), short(st.mul[2]), short(st.mul[1]), short(st.mul[0]), short(st.mul[3]),
                            short(st.mul[2]), short(st.mul[1]), short(st.mul[0]))),
          add(_mm_set_epi16(short(st.add[3]), 0, 0, 0, short(st.add[3]), 0, 0, 0)),
          top(_mm_set1_epi32(int(0xFF000000u))),
          full(_mm_set1_epi16(255)),
          zero(_mm_setzero_si128()),
          constantAlpha(st.opaque),
          alpha(_mm_set1_epi16(short(st.opaqueAlpha))),
          inverse(_mm_set1_epi16(short(255 - st.opaqueAlpha))),
          source(st.source),
          destination(st.destination) {}

    inline __m128i Run(__m128i s, __m128i keep, __m128i d) const {
        if (K == KeyMode::Alpha) {
            keep = _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(s, top), zero), _mm_set1_epi32(-1));
            s = _mm_or_si128(s, top);
        }
        __m128i out;
        if (Identity && B == Stages::Blend::Off) {
            out = s;
        } else if (Identity && B == Stages::Blend::Add) {
            out = _mm_adds_epu8(s, d);
        } else {
            __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
            if (!Identity) {
                slo = Div255(_mm_add_epi16(_mm_mullo_epi16(slo, mul), add));
                shi = Div255(_mm_add_epi16(_mm_mullo_epi16(shi, mul), add));
            }
            if (B == Stages::Blend::Off) {
                out = _mm_packus_epi16(slo, shi);
            } else if (B == Stages::Blend::Add) {
                out = _mm_adds_epu8(_mm_packus_epi16(slo, shi), d);
            } else if (B == Stages::Blend::Over) {
                __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
                __m128i lo, hi;
                if (constantAlpha) {
                    lo = Div255(_mm_add_epi16(_mm_mullo_epi16(slo, alpha), _mm_mullo_epi16(dlo, inverse)));
                    hi = Div255(_mm_add_epi16(_mm_mullo_epi16(shi, alpha), _mm_mullo_epi16(dhi, inverse)));
                } else {
                    __m128i alo = BroadcastAlpha(slo), ahi = BroadcastAlpha(shi);
                    lo = Div255(_mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(full, alo))));
                    hi = Div255(_mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(full, ahi))));
                }
                out = _mm_packus_epi16(lo, hi);
            } else {
                __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
                __m128i alo = BroadcastAlpha(slo), ahi = BroadcastAlpha(shi);
                // The sum is rounded once. Each product fits 16 bits; a sum past 65407 comes
                // out as 256 and is packed to 255, as is any past 255 * 255.
                __m128i lo = _mm_adds_epu16(_mm_mullo_epi16(slo, FactorLanes(source, alo)),
                                            _mm_mullo_epi16(dlo, FactorLanes(destination, alo)));
                __m128i hi = _mm_adds_epu16(_mm_mullo_epi16(shi, FactorLanes(source, ahi)),
                                            _mm_mullo_epi16(dhi, FactorLanes(destination, ahi)));
                out = _mm_packus_epi16(Div255Saturated(lo), Div255Saturated(hi));
            }
        }
        if (K == KeyMode::None) return out;
        return _mm_or_si128(_mm_and_si128(keep, out), _mm_andnot_si128(keep, d));
    }
};

template <Stages::Blend B, bool Identity, KeyMode K>
void ShadeSpanT(const Stages& st, const std::uint32_t* src, const std::uint32_t* keep, std::uint32_t* dst, int n) {
    if (Identity && B == Stages::Blend::Off && K == KeyMode::None) {
        std::memcpy(dst, src, std::size_t(n) * 4);
        return;
    }
    const Pipeline<B, Identity, K> p(st);
    const __m128i all = _mm_set1_epi32(-1);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i k = K == KeyMode::Mask ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + i)) : all;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), p.Run(s, k, d));
    }
    // The last pixels one at a time, in the low lane.
    for (; i < n; ++i) {
        __m128i s = _mm_cvtsi32_si128(int(src[i]));
        __m128i k = K == KeyMode::Mask ? _mm_cvtsi32_si128(int(keep[i])) : all;
        __m128i d = _mm_cvtsi32_si128(int(dst[i]));
        dst[i] = std::uint32_t(_mm_cvtsi128_si32(p.Run(s, k, d)));
    }
}

template <Stages::Blend B, bool Identity>
SpanFunction PickKey(KeyMode k) {
    switch (k) {
    case KeyMode::None: return ShadeSpanT<B, Identity, KeyMode::None>;
    case KeyMode::Alpha: return ShadeSpanT<B, Identity, KeyMode::Alpha>;
    case KeyMode::Mask: return ShadeSpanT<B, Identity, KeyMode::Mask>;
    }
    return nullptr;
}

template <Stages::Blend B>
SpanFunction PickIdentity(bool identity, KeyMode k) {
    return identity ? PickKey<B, true>(k) : PickKey<B, false>(k);
}

SpanFunction PickNarrow(const Stages& st, KeyMode k) {
    switch (st.blend) {
    case Stages::Blend::Off: return PickIdentity<Stages::Blend::Off>(st.identity, k);
    case Stages::Blend::Add: return PickIdentity<Stages::Blend::Add>(st.identity, k);
    case Stages::Blend::Over: return PickIdentity<Stages::Blend::Over>(st.identity, k);
    case Stages::Blend::General: return PickIdentity<Stages::Blend::General>(st.identity, k);
    }
    return nullptr;
}

#if defined(__x86_64__)
#define RASTER_WIDE 1
#define RASTER_AVX2 __attribute__((target("avx2")))

// The same stages eight pixels at a time, for the unkeyed combinations the frames use
// most. Each pixel's bytes come out as Pipeline makes them, so the pixels are the same.

// How the wide loops treat the colour stage: texels as they are, texel colour as it is
// with the stage's constant alpha in the top byte (what the stage gives an opaque texel
// when it multiplies colour by 255), or the full multiply.
enum class Colour { Identity, ConstantAlpha, Modulate };

// Eight pixels through the stages and the blend.
template <Stages::Blend B, Colour C>
struct Wide {
    __m256i zero, mul, add, low, alphaTop, weights, bias, flip;
    __m256i mulEven, mulOdd, addEven, addOdd, oddBytes;
    RASTER_AVX2 explicit Wide(const Stages& st) {
        zero = _mm256_setzero_si256();
        const short m0 = short(st.mul[0]), m1 = short(st.mul[1]), m2 = short(st.mul[2]), m3 = short(st.mul[3]);
        mul = _mm256_set_epi16(m3, m2, m1, m0, m3, m2, m1, m0, m3, m2, m1, m0, m3, m2, m1, m0);
        const short a3 = short(st.add[3]);
        add = _mm256_set_epi16(a3, 0, 0, 0, a3, 0, 0, 0, a3, 0, 0, 0, a3, 0, 0, 0);
        low = _mm256_set1_epi32(0x00FFFFFF);
        alphaTop = _mm256_set1_epi32(int(std::uint32_t(st.opaqueAlpha) << 24));
        // Byte pairs (alpha, 255 - alpha) for the source and destination byte pairs.
        weights = _mm256_set1_epi16(short(st.opaqueAlpha | (255 - st.opaqueAlpha) << 8));
        bias = _mm256_set1_epi8(char(0x80));
        flip = _mm256_set1_epi16(short(0x8000));
        // The even bytes (blue, red) and odd bytes (green, alpha) of each pixel, each in a
        // 16-bit lane: multipliers as byte pairs with 0 for the other byte, and what the
        // stage adds, with its rounding and the 128 the source bytes lose.
        const std::uint32_t m[4] = {st.mul[0], st.mul[1], st.mul[2], st.mul[3]};
        mulEven = _mm256_set1_epi32(int(m[0] | m[2] << 16));
        mulOdd = _mm256_set1_epi32(int(m[1] << 8 | m[3] << 24));
        addEven = _mm256_set1_epi32(int((128 * m[0] + 128) | (128 * m[2] + 128) << 16));
        addOdd = _mm256_set1_epi32(int((128 * m[1] + 128) | (128 * m[3] + 128 + st.add[3]) << 16));
        oddBytes = _mm256_set1_epi32(int(0xFF00FF00u));
    }
    // Rounded x / 255 for x up to 65025 in 16-bit lanes, as Div255.
    RASTER_AVX2 static __m256i Div255x8(__m256i x) {
        return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
    }
    RASTER_AVX2 __m256i Modulated(__m256i s) const {
        __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
        slo = Div255x8(_mm256_add_epi16(_mm256_mullo_epi16(slo, mul), add));
        shi = Div255x8(_mm256_add_epi16(_mm256_mullo_epi16(shi, mul), add));
        return _mm256_packus_epi16(slo, shi);
    }
    // s * alpha + d * (255 - alpha), rounded / 255, per byte. With both bytes less 128
    // and read as signed, one multiply-add gives the sum less 128 * 255, which fits 16
    // bits; adding 128 * 255 + 128 is flipping the top bit.
    RASTER_AVX2 __m256i Over(__m256i s, __m256i d) const {
        s = _mm256_xor_si256(s, bias);
        d = _mm256_xor_si256(d, bias);
        __m256i lo = _mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(s, d));
        __m256i hi = _mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(s, d));
        lo = _mm256_mulhi_epu16(_mm256_xor_si256(lo, flip), _mm256_set1_epi16(257));
        hi = _mm256_mulhi_epu16(_mm256_xor_si256(hi, flip), _mm256_set1_epi16(257));
        return _mm256_packus_epi16(lo, hi);
    }
    // The colour stage and the blend over d for the even and odd bytes apart, each byte
    // in a 16-bit lane, so that little is shuffled. Both stages multiply by byte pairs:
    // the source byte, less 128, with the stage's multiplier and 0 for the other byte;
    // then the stage byte, less 128 again, with the destination byte in the lane's top.
    RASTER_AVX2 __m256i ModulatedOver(__m256i s, __m256i d) const {
        s = _mm256_xor_si256(s, bias);
        __m256i e = _mm256_add_epi16(_mm256_maddubs_epi16(mulEven, s), addEven);
        __m256i o = _mm256_add_epi16(_mm256_maddubs_epi16(mulOdd, s), addOdd);
        // The stage bytes come out in the lanes' low bytes with 0 above: the destination's
        // even bytes are shifted up beside them, its odd bytes are in place already.
        e = _mm256_mulhi_epu16(e, _mm256_set1_epi16(257));
        o = _mm256_mulhi_epu16(o, _mm256_set1_epi16(257));
        e = _mm256_xor_si256(_mm256_or_si256(e, _mm256_slli_epi16(d, 8)), bias);
        o = _mm256_xor_si256(_mm256_blendv_epi8(o, d, oddBytes), bias);
        e = _mm256_mulhi_epu16(_mm256_xor_si256(_mm256_maddubs_epi16(weights, e), flip), _mm256_set1_epi16(257));
        // The odd bytes' division with shifts and adds instead, (x + (x >> 8)) >> 8, the
        // same for x below 65281: it leaves them in the lanes' top bytes, and the
        // multiplies are what limit the loop.
        o = _mm256_xor_si256(_mm256_maddubs_epi16(weights, o), flip);
        o = _mm256_add_epi16(o, _mm256_srli_epi16(o, 8));
        return _mm256_blendv_epi8(e, o, oddBytes);
    }
    RASTER_AVX2 __m256i Run(__m256i s, __m256i d) const {
        if (C == Colour::Modulate && B == Stages::Blend::Over) return ModulatedOver(s, d);
        if (C == Colour::ConstantAlpha) s = _mm256_or_si256(_mm256_and_si256(s, low), alphaTop);
        if (C == Colour::Modulate) s = Modulated(s);
        if (B == Stages::Blend::Off) return s;
        if (B == Stages::Blend::Add) return _mm256_adds_epu8(s, d);
        return Over(s, d);
    }
};

// Lanes [0, k) set.
RASTER_AVX2 inline __m256i FirstLanes(int k) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

template <Stages::Blend B, Colour C>
RASTER_AVX2 inline void WideSpan(const Wide<B, C>& p, const std::uint32_t* src, std::uint32_t* dst, int n) {
    // The pixels up to a 32-byte boundary of dst, and those after the last whole eight,
    // go through masked loads and stores, so that no store straddles two lines. The head
    // comes last: a load overlapping a masked store just made would wait for it. Four of
    // them go through plain 16-byte loads and a store instead, which cost far less than
    // the masked ones (rows of an even width have four at one end).
    auto part = [&](int i, int k) RASTER_AVX2 {
        if (k >= 4) {
            __m256i s = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
            __m256i d = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(p.Run(s, d)));
            if (k == 4) return;
            i += 4, k -= 4;
        }
        const __m256i m = FirstLanes(k);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), m);
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), m);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), m, p.Run(s, d));
    };
    int head = int(((32 - (reinterpret_cast<std::uintptr_t>(dst) & 31)) & 31) / 4);
    if (head > n) head = n;
    int i = head;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i d = B == Stages::Blend::Off ? s : _mm256_load_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), p.Run(s, d));
    }
    if (i < n) part(i, n - i);
    if (head > 0) part(0, head);
}

template <Stages::Blend B, Colour C>
RASTER_AVX2 void ShadeSpanAvx2(const Stages& st, const std::uint32_t* src, const std::uint32_t*, std::uint32_t* dst,
                               int n) {
    WideSpan(Wide<B, C>(st), src, dst, n);
}

template <Stages::Blend B, Colour C>
RASTER_AVX2 void ShadeSpansAvx2(const Stages& st, const SpanJob* jobs, int count) {
    const Wide<B, C> p(st);
    for (int j = 0; j < count; ++j) WideSpan(p, jobs[j].src, jobs[j].dst, jobs[j].n);
}

// Plain copies, for many spans at once.
void CopySpans(const Stages&, const SpanJob* jobs, int count) {
    for (int j = 0; j < count; ++j) std::memcpy(jobs[j].dst, jobs[j].src, std::size_t(jobs[j].n) * 4);
}

template <Stages::Blend B, bool Many>
auto PickColour(const Stages& st) {
    if constexpr (Many) {
        if (st.identity) return B == Stages::Blend::Off ? CopySpans : ShadeSpansAvx2<B, Colour::Identity>;
        if (st.opaque && st.mul[0] == 255 && st.mul[1] == 255 && st.mul[2] == 255)
            return ShadeSpansAvx2<B, Colour::ConstantAlpha>;
        return ShadeSpansAvx2<B, Colour::Modulate>;
    } else {
        if (st.identity) return B == Stages::Blend::Off ? nullptr : ShadeSpanAvx2<B, Colour::Identity>;
        if (st.opaque && st.mul[0] == 255 && st.mul[1] == 255 && st.mul[2] == 255)
            return ShadeSpanAvx2<B, Colour::ConstantAlpha>;
        return ShadeSpanAvx2<B, Colour::Modulate>;
    }
}

bool wideAllowed = true;
const bool wideAvailable = __builtin_cpu_supports("avx2");

// The eight-wide loop for the stages, or null where there is none (keys, texture alpha,
// the general blend, and plain copies, which are memcpy already); one span or many.
template <bool Many>
std::conditional_t<Many, SpansFunction, SpanFunction> PickWide(const Stages& st) {
    if (!wideAllowed || !wideAvailable) return nullptr;
    switch (st.blend) {
    case Stages::Blend::Off: return PickColour<Stages::Blend::Off, Many>(st);
    case Stages::Blend::Add: return PickColour<Stages::Blend::Add, Many>(st);
    case Stages::Blend::Over: return st.opaque ? PickColour<Stages::Blend::Over, Many>(st) : nullptr;
    case Stages::Blend::General: return nullptr;
    }
    return nullptr;
}

#endif

SpanFunction PickSpanFor(const Stages& st, bool alphaMarksKey, bool masked) {
    KeyMode k = alphaMarksKey ? KeyMode::Alpha : (masked ? KeyMode::Mask : KeyMode::None);
#if defined(RASTER_WIDE)
    if (k == KeyMode::None)
        if (SpanFunction wide = PickWide<false>(st)) return wide;
#endif
    return PickNarrow(st, k);
}

#else

inline std::uint32_t Div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline std::uint32_t FactorOf(Factor f, std::uint32_t a) {
    switch (f) {
    case Factor::Zero: return 0;
    case Factor::One: return 255;
    case Factor::SrcAlpha: return a;
    case Factor::InvSrcAlpha: return 255 - a;
    }
    return 0;
}

template <bool AlphaMarksKey>
void ShadeSpanPlain(const Stages& st, const std::uint32_t* src, const std::uint32_t* keep, std::uint32_t* dst, int n) {
    const bool alphaMarksKey = AlphaMarksKey;
    for (int i = 0; i < n; ++i) {
        std::uint32_t s = src[i];
        if (alphaMarksKey) {
            if ((s >> 24) == 0) continue;
        } else if (keep && !keep[i]) {
            continue;
        }
        if (alphaMarksKey) s |= 0xFF000000u;
        std::uint32_t c[4], dc[4], out = 0;
        for (int j = 0; j < 4; ++j) {
            c[j] = (s >> (8 * j)) & 255;
            if (!st.identity) c[j] = Div255(c[j] * st.mul[j] + (j == 3 ? st.add[3] : 0));
            dc[j] = (dst[i] >> (8 * j)) & 255;
        }
        // Opaque texels all take the stage's one alpha, modulated ones too, whose top byte is
        // still the texture's.
        if (st.opaque) c[3] = st.opaqueAlpha;
        for (int j = 0; j < 3; ++j) {
            std::uint32_t v = c[j];
            switch (st.blend) {
            case Stages::Blend::Off: break;
            case Stages::Blend::Add: v = std::min<std::uint32_t>(255, c[j] + dc[j]); break;
            case Stages::Blend::Over: v = Div255(c[j] * c[3] + dc[j] * (255 - c[3])); break;
            case Stages::Blend::General:
                // The sum is rounded once; past 255 * 255 it is 255.
                v = Div255(std::min<std::uint32_t>(
                    255 * 255, c[j] * FactorOf(st.source, c[3]) + dc[j] * FactorOf(st.destination, c[3])));
                break;
            }
            out |= v << (8 * j);
        }
        dst[i] = out;
    }
}

SpanFunction PickSpanFor(const Stages&, bool alphaMarksKey, bool) {
    return alphaMarksKey ? ShadeSpanPlain<true> : ShadeSpanPlain<false>;
}

#endif

}  // namespace

SpanFunction PickSpan(const Stages& st, bool alphaMarksKey, bool masked) {
    return PickSpanFor(st, alphaMarksKey, masked);
}

SpansFunction PickSpans(const Stages& st) {
#if defined(RASTER_WIDE)
    return PickWide<true>(st);
#else
    (void)st;
    return nullptr;
#endif
}

void ShadeSpan(const Stages& st, const std::uint32_t* src, const std::uint32_t* keep, bool alphaMarksKey,
               std::uint32_t* dst, int n) {
    PickSpanFor(st, alphaMarksKey, keep != nullptr)(st, src, keep, dst, n);
}

bool AllowWideVectors(bool allowed) {
#if defined(RASTER_WIDE)
    wideAllowed = allowed;
    return allowed && wideAvailable;
#else
    (void)allowed;
    return false;
#endif
}

const std::uint32_t* WhiteTexels() {
    static std::uint32_t white[kChunk];
    static bool filled = [] {
        std::fill(white, white + kChunk, 0xFFFFFFFFu);
        return true;
    }();
    (void)filled;
    return white;
}

}  // namespace raster::detail
