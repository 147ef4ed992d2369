// BMP file images of finished pictures: bottom-up, 8-bit with a colour table or 24-bit.
#pragma once

#include "content/reduce.h"

#include <cstdint>
#include <vector>

namespace content {

std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace content
