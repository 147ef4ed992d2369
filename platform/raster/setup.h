// Snapping, rounding and clamping that the triangle and rectangle set-ups share.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/raster/raster.h"
#include "platform/raster/primitive.h"

namespace raster::detail {

constexpr double kLimit = double(1 << 20);
constexpr std::int64_t kSubpixels = 256;  // vertex positions snap to 1/256 pixel
// A sample that lands exactly on a texel boundary takes the texel that starts there,
// even when the interpolation comes out a hair below it.
constexpr double kTexelBias = 1.0 / 65536;
constexpr double kFixedOne = 4294967296.0;  // 32.32 fixed point for stepping texel coordinates

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    std::int64_t q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return q;
}
inline std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

// Nearest integer, halves away from zero, for values well inside the 64-bit range.
inline std::int64_t Round(double x) { return std::int64_t(x < 0 ? x - 0.5 : x + 0.5); }

inline bool Usable(const Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= kLimit && std::fabs(v.y) <= kLimit;
}

inline int ClampIndex(std::int64_t i, int size) { return int(i < 0 ? 0 : (i >= size ? size - 1 : i)); }
inline int ClampIndex(double f, int size) {
    if (!(f >= 0)) return 0;  // also NaN
    if (f >= size) return size - 1;
    return int(f);
}

// The texel row of a rectangle's target row y, among rows held rows.
inline int TexelRow(const Primitive& prim, int y, int rows) {
    if (prim.rowsFollowY) return ClampIndex(y + prim.rowOffset, rows);
    return ClampIndex(prim.vTop + (y - prim.yTop) * prim.dVdy + kTexelBias, rows);
}

// Draws rows [yFrom, yTo] of a prepared rectangle, both inside the target.
void RectangleRows(const Target& target, const Primitive& prim, int yFrom, int yTo);

}  // namespace raster::detail
