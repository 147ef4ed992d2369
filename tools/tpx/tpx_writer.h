// Writing TPX archives: each BMP file image becomes one zlib entry, in order.
#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The archive bytes: for each image, packedSize and unpackedSize (little-endian u32),
// then its zlib stream.
Bytes PackTpx(const std::vector<Bytes>& images);
