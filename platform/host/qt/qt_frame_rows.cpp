// The Qt host's row engine: conversion, comparison and widening of frame rows.
#include "platform/host/qt/qt_frame_rows.h"

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qt {

// Four pixels a step where SSE2 is there (always on x86-64): the compiler leaves a loop of
// unknown length scalar at -O2. Aligned rows take streaming stores: neither copy is read
// again soon (the kept frame only on a repaint, the store by the display server), so they
// need not pass through the cache.
void ConvertRow(const std::uint32_t* src, std::uint32_t* dst, std::uint32_t* also, int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto aligned = [](const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; };
    if (aligned(dst) && (!also || aligned(also))) {
        for (; x + 4 <= width; x += 4) {
            __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), opaque);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), v);
            if (also) _mm_stream_si128(reinterpret_cast<__m128i*>(also + x), v);
        }
    }
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), v);
        if (also) _mm_storeu_si128(reinterpret_cast<__m128i*>(also + x), v);
    }
#endif
    for (; x < width; ++x) {
        dst[x] = src[x] | 0xFF000000u;
        if (also) also[x] = dst[x];
    }
}

bool SameRow(const std::uint32_t* src, const std::uint32_t* kept, int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), opaque);
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) != 0xFFFF) return false;
    }
#endif
    for (; x < width; ++x)
        if ((src[x] | 0xFF000000u) != kept[x]) return false;
    return true;
}

void WidenRow(const std::uint32_t* src, std::uint32_t* dst, int width, int scale) {
    int x = 0;
#if defined(__SSE2__)
    // Doubling, the desktops' usual 200 %, takes four pixels a step into eight.
    if (scale == 2) {
        for (; x + 4 <= width; x += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x + 4), _mm_unpackhi_epi32(v, v));
        }
    }
#endif
    for (; x < width; ++x)
        for (int k = 0; k < scale; ++k) dst[std::size_t(x) * scale + k] = src[x];
}

void FinishRows() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace qt
