// Row converters into 5-6-5: 24-bit rows sixteen pixels at a time with AVX2, eight with
// SSE4.1, where the processor has them (chosen once at start); 8-bit rows four at a time.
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

// Eight pixels of 24 bytes (28 read) packed to 32-bit lanes, four from each 16-byte load.
__attribute__((target("avx2"))) inline __m256i Eight565(const std::uint8_t* p) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                            5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i v = _mm256_shuffle_epi8(bytes, spread);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xF800));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(v, 5), _mm256_set1_epi32(0x07E0));
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(v, 3), _mm256_set1_epi32(0x001F));
    return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

// Sixteen pixels a step; the last load ends 4 bytes past the step's pixels, so the loop
// stops while those are still pixels of the row. What is left goes eight at a time, then
// one at a time.
__attribute__((target("avx2"))) void Bgr24Avx2(const std::uint8_t* from, std::uint8_t* to, long long count) {
    long long i = 0;
    for (; i + 18 <= count; i += 16) {
        const __m256i packed = _mm256_packus_epi32(Eight565(from + 3 * i), Eight565(from + 3 * i + 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    Bgr24Wide(from + 3 * i, to + 2 * i, count - i);
}

// Four indices a step, their values stored together: gathers are slower than plain loads
// on processors with the gather-data-sampling fix.
void Indexed8Narrow(const std::uint8_t* from, std::uint8_t* to, long long count, const std::uint32_t* table) {
    long long i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, from + i, 4);
        const std::uint64_t v = std::uint64_t(table[four & 0xFF] & 0xFFFF) |
                                (std::uint64_t(table[(four >> 8) & 0xFF] & 0xFFFF) << 16) |
                                (std::uint64_t(table[(four >> 16) & 0xFF] & 0xFFFF) << 32) |
                                (std::uint64_t(table[four >> 24] & 0xFFFF) << 48);
        std::memcpy(to + 2 * i, &v, 8);
    }
    for (; i < count; ++i) {
        const std::uint16_t v = std::uint16_t(table[from[i]]);
        std::memcpy(to + 2 * i, &v, 2);
    }
}

const bool avx2Available = __builtin_cpu_supports("avx2");
const bool wideAvailable = __builtin_cpu_supports("sse4.1");

}  // namespace

void Bgr24RowTo565(const std::uint8_t* from, std::uint8_t* to, long long count) {
    if (avx2Available)
        Bgr24Avx2(from, to, count);
    else if (wideAvailable)
        Bgr24Wide(from, to, count);
    else
        Bgr24Narrow(from, to, count);
}

void Indexed8RowTo565(const std::uint8_t* from, std::uint8_t* to, long long count, const std::uint32_t* table) {
    Indexed8Narrow(from, to, count, table);
}

}  // namespace win32
