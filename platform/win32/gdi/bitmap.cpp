// DIB sections: creation, filling from packed DIBs, description and deletion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/objects.h"
#include "platform/win32/kernel/data_check.h"
#include "platform/win32/kernel/large_blocks.h"

namespace win32 {
namespace {

// Largest side a section may have; larger sizes are refused rather than allocated.
constexpr LONG kLargestSide = 32768;
// Caps the pixel bytes at 256 MiB. The side limit alone would not do: 32768 by 32768 at 32 bits
// comes to 4 GiB.
constexpr std::uint64_t kLargestPixelBytes = std::uint64_t(1) << 28;

// Bit counts outside the list give Unknown, which DescribeDib turns into a refusal.
PixelFormat FormatOfBits(WORD bits) {
    switch (bits) {
    case 1: return PixelFormat::Indexed1;
    case 4: return PixelFormat::Indexed4;
    case 8: return PixelFormat::Indexed8;
    case 16: return PixelFormat::A1R5G5B5;  // 5-5-5 with the top bit unused
    case 24: return PixelFormat::B8G8R8;
    case 32: return PixelFormat::X8R8G8B8;
    default: return PixelFormat::Unknown;
    }
}

}  // namespace

// The table begins right after the header, whose length comes from biSize, so headers longer than
// 40 bytes work too. Nothing is checked here: call it only on a header DescribeDib has accepted.
// The size is copied out because info may be unaligned.
const RGBQUAD* ColoursOf(const BITMAPINFO* info) {
    DWORD size;
    std::memcpy(&size, info, sizeof(size));
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(info) + size);
}

// Validates a header and derives the layout from it. A refusal for too many pixel bytes comes
// after most of out is filled in, so out counts only when the result is true.
bool DescribeDib(const BITMAPINFO* info, DibLayout& out) {
    if (!info) return false;
    // Packed DIBs sit anywhere in memory (14 bytes into a file image, say): copy the header.
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof(h));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1) return false;
    PixelFormat format = FormatOfBits(h.biBitCount);
    if (format == PixelFormat::Unknown) return false;
    // Zero sizes are refused, so an accepted layout has at least one row and one column. The lower
    // bound on the height also keeps the negation below from overflowing.
    if (h.biWidth <= 0 || h.biWidth > kLargestSide || h.biHeight == 0 || h.biHeight < -kLargestSide ||
        h.biHeight > kLargestSide)
        return false;
    out.format = format;
    out.width = h.biWidth;
    out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out.bottomUp = h.biHeight > 0;
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    out.stride = int(((std::uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4);
    if (std::uint64_t(out.stride) * out.height > kLargestPixelBytes) return false;
    out.paletteSize = 0;
    if (h.biBitCount <= 8) {
        int full = 1 << h.biBitCount;
        // A count of 0 or one beyond what the index can reach means the full table: at 8 bits, 300
        // becomes 256, while 16 stays 16.
        out.paletteSize = (h.biClrUsed == 0 || h.biClrUsed > DWORD(full)) ? full : int(h.biClrUsed);
    }
    return true;
}

// Copies the colour table, so colours need not outlive the call; it is not read when paletteSize
// is 0. Throws std::bad_alloc when no memory is to be had.
DibSection::DibSection(const DibLayout& layout, const RGBQUAD* colours) : layout_(layout) {
    const std::size_t bytes = std::size_t(layout.stride) * layout.height;
    const bool large = bytes >= kLargeBlockBytes;
    void* p = large ? TakeLargeBlock(bytes, true) : std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    // The deleter remembers which of the two allocators supplied the block, since each has its own
    // way of giving it back.
    storage_ = std::unique_ptr<std::uint8_t[], DibStorageFree>(static_cast<std::uint8_t*>(p), DibStorageFree{large});
    for (int i = 0; i < layout.paletteSize; ++i)
        palette_.push_back((std::uint32_t(colours[i].rgbRed) << 16) | (std::uint32_t(colours[i].rgbGreen) << 8) |
                           colours[i].rgbBlue);
}

void DibStorageFree::operator()(std::uint8_t* p) const {
    if (large)
        KeepLargeBlock(p);
    else
        std::free(p);
}

// Presents the rows top-down whichever way they are stored. The view borrows the section's pixels
// and palette, so it must not outlive the section.
DibView DibSection::View() {
    DibView v;
    v.pixels.width = layout_.width;
    v.pixels.height = layout_.height;
    v.pixels.format = layout_.format;
    if (layout_.bottomUp) {
        // The top row is the last one in memory, and the negative pitch walks back from it: with a
        // stride of 12 and 3 rows, the view starts at byte 24 and steps by -12.
        v.pixels.pixels = storage_.get() + std::size_t(layout_.stride) * (layout_.height - 1);
        v.pixels.pitch = -layout_.stride;
    } else {
        v.pixels.pixels = storage_.get();
        v.pixels.pitch = layout_.stride;
    }
    // Views of one section share this pointer, which BitBlt compares to tell whether two 8-bit
    // contexts use the same table.
    v.palette = palette_.data();
    v.paletteSize = int(palette_.size());
    return v;
}

// An object of another kind gives null, as a null handle does, so callers need a single test.
DibSection* SectionOf(HGDIOBJ object) { return object ? dynamic_cast<DibSection*>(object) : nullptr; }

bool ViewOfBitmap(HGDIOBJ bitmap, DibView& view) {
    DibSection* s = SectionOf(bitmap);
    if (!s) return false;
    view = s->View();
    return true;
}

}  // namespace win32

using win32::DibLayout;
using win32::DibSection;
using win32::ColoursOf;

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared first, so that a refused request leaves the caller with null.
    if (bits) *bits = nullptr;
    DibLayout layout;
    if (usage != DIB_RGB_COLORS || section || !win32::DescribeDib(info, layout)) return nullptr;
    const auto* colours =
        ColoursOf(info);
    // The section lives until DeleteObject deletes it.
    auto* dib = new DibSection(layout, colours);
    if (bits) *bits = dib->Bits();
    win32::NotePictureMade();
    return dib;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    DibSection* dib = win32::SectionOf(bitmap);
    DibLayout src;
    if (!dib || !bits || usage != DIB_RGB_COLORS || !win32::DescribeDib(info, src) || !src.bottomUp) return 0;
    // Rows are matched pixel for pixel without scaling or clipping sideways, so the widths must
    // agree.
    if (src.width != dib->Layout().width) return 0;
    const auto* colours =
        ColoursOf(info);
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < src.paletteSize; ++i)
        palette.push_back((std::uint32_t(colours[i].rgbRed) << 16) | (std::uint32_t(colours[i].rgbGreen) << 8) |
                          colours[i].rgbBlue);
    win32::DibView dst = dib->View();
    const int height = dst.pixels.height;
    // Must come before the subtraction below, which is unsigned and would wrap.
    if (start >= UINT(height)) return 0;
    UINT rows = std::min<UINT>(lines, UINT(height) - start);
    rows = std::min<UINT>(rows, UINT(src.height));
    // Raw bytes may be copied only when they mean the same colours on both sides. For indexed
    // formats that takes equal tables, compared by content; direct formats have empty ones.
    const bool sameFormat = src.format == dst.pixels.format && src.paletteSize == dst.paletteSize &&
                            (palette.empty() || std::memcmp(palette.data(), dst.palette, palette.size() * 4) == 0);
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (UINT r = 0; r < rows; ++r) {
        // Packed rows and scan lines are both counted from the bottom.
        const std::uint8_t* from = in + std::size_t(r) * src.stride;
        int dstRow = dib->Layout().bottomUp ? height - 1 - int(start + r) : int(start + r);
        std::uint8_t* to = dst.pixels.pixels + std::ptrdiff_t(dstRow) * dst.pixels.pitch;
        if (sameFormat) {
            // Equal width and format give equal strides, so the whole row fits, padding included.
            std::memcpy(to, from, std::size_t(src.stride));
            continue;
        }
        // Each pixel is turned into a colour through the source's own table, then into the
        // destination's format or its nearest palette entry.
        for (int x = 0; x < src.width; ++x) {
            std::uint32_t argb = win32::DecodeRaw(src.format, win32::ReadRaw(from, src.format, x), palette.data(),
                                                  int(palette.size()));
            win32::WriteRaw(to, dst.pixels.format, x, win32::EncodeNearest(dst, argb));
        }
    }
    return int(rows);
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
    DibSection* dib = win32::SectionOf(object);
    if (!dib || !out || size < int(sizeof(BITMAP))) return 0;
    const DibLayout& l = dib->Layout();
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = l.width;
    b.bmHeight = l.bottomUp ? l.height : -l.height;
    b.bmWidthBytes = l.stride;
    b.bmPlanes = 1;
    b.bmBitsPixel = WORD(win32::BitsPerPixel(l.format) == 16 ? 16 : win32::BitsPerPixel(l.format));
    b.bmBits = dib->Bits();
    // A larger buffer is accepted, but only sizeof(BITMAP) bytes are written.
    std::memcpy(out, &b, sizeof(b));
    return int(sizeof(BITMAP));
}

BOOL DeleteObject(HGDIOBJ object) {
    DibSection* dib = win32::SectionOf(object);
    // A selected bitmap is refused because its context's target points straight into the section's
    // storage.
    if (!dib || dib->selectedInto) return FALSE;
    delete dib;
    return TRUE;
}
