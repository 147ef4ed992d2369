// Whether a BMP file image is one the game's archive reader turns into a picture.
#pragma once

#include <string>

#include "tools/tpx/tpx_writer.h"

namespace tpx {

// Empty when the reader takes the image; otherwise why it would give no picture.
std::string BmpFault(const Bytes& image);

}  // namespace tpx
