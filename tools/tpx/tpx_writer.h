// Writing TPX archives: each BMP file image becomes one zlib entry, in order.
#pragma once

#include <vector>

#include "tools/kit/bytes.h"

// The archive bytes: for each image, packedSize and unpackedSize (little-endian u32),
// then its zlib stream.
Bytes PackTpx(const std::vector<Bytes>& images);
