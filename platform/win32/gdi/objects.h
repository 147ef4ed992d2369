// The records behind GDI bitmap and memory-context handles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/gdi/gdi.h"

namespace win32 {

struct DibLayout {
    PixelFormat format = PixelFormat::Unknown;
    int width = 0, height = 0;  // height always positive
    bool bottomUp = true;
    int stride = 0;             // bytes a row
    int paletteSize = 0;
};

// Checks a DIB header (BI_RGB, one plane, 1/4/8/16/24/32 bits, sane sizes) and lays it out.
bool DescribeDib(const BITMAPINFO* info, DibLayout& out);
// The colour table after a described header.
const RGBQUAD* ColoursOf(const BITMAPINFO* info);

// Gives a section's pixels back where they came from.
struct DibStorageFree {
    bool large = false;
    void operator()(std::uint8_t* p) const;
};

class DibSection final : public HGDIOBJ__ {
public:
    DibSection(const DibLayout& layout, const RGBQUAD* colours);
    const DibLayout& Layout() const { return layout_; }
    void* Bits() { return storage_.get(); }
    DibView View();
    HDC selectedInto = nullptr;

private:
    DibLayout layout_;
    // Zeroed pixels: a large section's are a kept large block, whose pages the last
    // picture's section left present; small ones come from calloc.
    std::unique_ptr<std::uint8_t[], DibStorageFree> storage_;
    std::vector<std::uint32_t> palette_;
};

DibSection* SectionOf(HGDIOBJ object);

// The raw value that shows argb in the view's format: the nearest palette entry for an
// indexed view, else the format's own encoding.
std::uint32_t EncodeNearest(const DibView& view, std::uint32_t argb);

}  // namespace win32
