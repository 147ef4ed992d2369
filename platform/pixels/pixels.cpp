// Sizes of the pixel formats.
#include "platform/pixels/pixels.h"

namespace win32 {

// Bits that carry no colour count too: X8R8G8B8 is 32, not 24. Unknown gives 0, so a row size
// worked out from it is 0 as well.
int BitsPerPixel(PixelFormat f) {
    switch (f) {
    case PixelFormat::Indexed1: return 1;
    case PixelFormat::Indexed4: return 4;
    case PixelFormat::Indexed8: return 8;
    case PixelFormat::B8G8R8: return 24;
    case PixelFormat::R5G6B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4: return 16;
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8R8G8B8: return 32;
    case PixelFormat::Unknown: break;
    }
    return 0;
}

}  // namespace win32
