// Row converters into 5-6-5: eight pixels at a time with SSE4.1 where the processor has it.
#include "platform/pixels/row_convert.h"

#include <immintrin.h>

#include <cstring>

namespace win32 {
namespace {

inline std::uint16_t Pack565(std::uint32_t bgr) {
    return std::uint16_t(((bgr >> 8) & 0xF800) | ((bgr >> 5) & 0x07E0) | ((bgr >> 3) & 0x001F));
}

void Bgr24Narrow(const std::uint8_t* from, std::uint8_t* to, long long count) {
    for (long long i = 0; i < count; ++i, from += 3, to += 2) {
        const std::uint32_t bgr = from[0] | (std::uint32_t(from[1]) << 8) | (std::uint32_t(from[2]) << 16);
        const std::uint16_t v = Pack565(bgr);
        std::memcpy(to, &v, 2);
    }
}

// Four pixels of a 16-byte load (12 bytes used), widened to 32-bit lanes and packed as
// the scalar converter packs them.
__attribute__((target("sse4.1"))) inline __m128i Four565(__m128i bytes) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i v = _mm_shuffle_epi8(bytes, spread);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xF800));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 5), _mm_set1_epi32(0x07E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 3), _mm_set1_epi32(0x001F));
    return _mm_or_si128(_mm_or_si128(r, g), b);
}

__attribute__((target("sse4.1"))) void Bgr24Wide(const std::uint8_t* from, std::uint8_t* to, long long count) {
    long long i = 0;
    // Eight pixels are 24 bytes, read as two loads of 16 that end 4 bytes past them: the
    // loop stops while those 4 bytes are still pixels of the row.
    for (; i + 10 <= count; i += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_packus_epi32(Four565(lo), Four565(hi)));
    }
    Bgr24Narrow(from + 3 * i, to + 2 * i, count - i);
}

const bool wideAvailable = __builtin_cpu_supports("sse4.1");

}  // namespace

void Bgr24RowTo565(const std::uint8_t* from, std::uint8_t* to, long long count) {
    if (wideAvailable)
        Bgr24Wide(from, to, count);
    else
        Bgr24Narrow(from, to, count);
}

void Indexed8RowTo565(const std::uint8_t* from, std::uint8_t* to, long long count, const std::uint32_t* table) {
    for (long long i = 0; i < count; ++i, to += 2) {
        const std::uint16_t v = std::uint16_t(table[from[i]]);
        std::memcpy(to, &v, 2);
    }
}

}  // namespace win32
