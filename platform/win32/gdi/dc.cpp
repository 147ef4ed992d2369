// Memory device contexts and BitBlt between contexts of any of the stored formats.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/pixels/bitmap_pixels.h"
#include "platform/pixels/row_convert.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/objects.h"
#include "platform/win32/kernel/populate.h"

namespace win32 {
namespace {

// A memory context owns nothing but its selection.
struct MemoryDC final : HDC__ {};

// The live memory contexts. CreateCompatibleDC adds to the set and DeleteDC removes from it.
std::unordered_set<HDC>& MemoryContexts() {
    static std::unordered_set<HDC> live;
    return live;
}

// The handle is looked up by value before it is dereferenced, so a deleted or foreign one gives
// null. The cast holds because only MemoryDC objects are ever inserted.
MemoryDC* MemoryOf(HDC dc) {
    if (!dc || !MemoryContexts().count(dc)) return nullptr;
    return static_cast<MemoryDC*>(dc);
}

// A 1 by 1 monochrome bitmap, the selection of a fresh memory context.
DibSection* StockMonochrome() {
    // Built on first use and shared by the contexts from then on, which is why it is not marked as
    // selected into one of them.
    static DibSection* stock = [] {
        DibLayout l;
        l.format = PixelFormat::Indexed1;
        l.width = l.height = 1;
        // One pixel needs one bit, but rows are padded to 4 bytes.
        l.stride = 4;
        l.paletteSize = 2;
        RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        return new DibSection(l, colours);
    }();
    return stock;
}

// The palette of what is selected into a context, for reading indexed pixels.
DibView PaletteOf(HDC dc) {
    // The palette stays null with size 0 for a context that is not a memory one; the pixels come
    // from the context's target either way.
    DibView v;
    if (MemoryOf(dc)) {
        if (DibSection* s = SectionOf(dc->selectedBitmap)) v = s->View();
    }
    v.pixels = dc->target;
    return v;
}

}  // namespace

// Returns a raw value ready for WriteRaw: an encoded colour for direct formats, a palette index
// for indexed ones. Distance is the sum of the squared channel differences, ignoring alpha. With
// black and white entries, 0x808080 is 49152 from black and 48387 from white, so index 1 wins. An
// empty palette gives 0.
std::uint32_t EncodeNearest(const DibView& view, std::uint32_t argb) {
    PixelFormat f = view.pixels.format;
    if (f != PixelFormat::Indexed1 && f != PixelFormat::Indexed4 && f != PixelFormat::Indexed8)
        return EncodeArgb(f, argb);
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < view.paletteSize; ++i) {
        std::uint32_t p = view.palette[i];
        long dr = long((p >> 16) & 255) - long((argb >> 16) & 255);
        long dg = long((p >> 8) & 255) - long((argb >> 8) & 255);
        long db = long(p & 255) - long(argb & 255);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries.
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
    }
    return std::uint32_t(best);
}

}  // namespace win32

using win32::DibSection;

HDC CreateCompatibleDC(HDC) {
    auto* dc = new win32::MemoryDC();
    win32::MemoryContexts().insert(dc);
    DibSection* stock = win32::StockMonochrome();
    dc->selectedBitmap = stock;
    dc->target = stock->View().pixels;
    return dc;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    win32::MemoryDC* memory = win32::MemoryOf(dc);
    DibSection* dib = win32::SectionOf(object);
    if (!memory || !dib) return nullptr;
    // Selecting a bitmap again into the context that already holds it passes this test.
    if (dib->selectedInto && dib->selectedInto != dc) return nullptr;  // one context at a time
    // Pending text belongs to the old bitmap, so it has to land before target changes.
    win32::FlushText(dc);
    HGDIOBJ previous = memory->selectedBitmap;
    // The old mark is cleared before the new one is set. When both are the same bitmap, the
    // reverse order would leave it looking free while still selected.
    if (DibSection* old = win32::SectionOf(previous)) old->selectedInto = nullptr;
    if (dib != win32::StockMonochrome()) dib->selectedInto = dc;
    memory->selectedBitmap = dib;
    // The context keeps its own copy of the view, pointing into the section's storage.
    memory->target = dib->View().pixels;
    return previous;
}

BOOL DeleteDC(HDC dc) {
    win32::MemoryDC* memory = win32::MemoryOf(dc);
    if (!memory) return FALSE;
    // The text must land while the context still exists, as destroying the context drops whatever
    // is pending.
    win32::FlushText(dc);
    if (DibSection* s = win32::SectionOf(memory->selectedBitmap)) {
        // The bitmap outlives the context; clearing the mark lets it be deleted or selected
        // elsewhere.
        if (s != win32::StockMonochrome()) s->selectedInto = nullptr;
    }
    win32::MemoryContexts().erase(dc);
    delete memory;
    return TRUE;
}

// Settles pending drawing, clips the rectangle, then copies row by row along the cheapest path the
// two formats allow. A rectangle clipped away entirely still counts as success; another raster
// operation, a missing handle, absent pixels or an empty size gives FALSE.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    if (!destination || !source || rop != SRCCOPY) return FALSE;
    // Pending work on both sides must reach the pixels before they are read or overwritten. Only
    // the destination is announced as about to be written.
    if (source->drawer) source->drawer->SettlePixels(false);
    if (destination->drawer) destination->drawer->SettlePixels(true);
    win32::FlushText(destination);
    win32::FlushText(source);
    const win32::PixelView& d = destination->target;
    win32::DibView s = win32::PaletteOf(source);
    win32::DibView dv = win32::PaletteOf(destination);
    if (!d.pixels || !s.pixels.pixels || width <= 0 || height <= 0) return FALSE;
    // Clip the rectangle to both contexts.
    long long x0 = x, y0 = y, sx0 = sourceX, sy0 = sourceY, w = width, h = height;
    // Cutting one side's edge moves the other side along: x = -5, sourceX = 0 and width 20 become
    // x0 = 0, sx0 = 5 and w = 15. The 64-bit values keep these sums from overflowing.
    if (x0 < 0) sx0 -= x0, w += x0, x0 = 0;
    if (y0 < 0) sy0 -= y0, h += y0, y0 = 0;
    if (sx0 < 0) x0 -= sx0, w += sx0, sx0 = 0;
    if (sy0 < 0) y0 -= sy0, h += sy0, sy0 = 0;
    w = std::min({w, (long long)d.width - x0, (long long)s.pixels.width - sx0});
    h = std::min({h, (long long)d.height - y0, (long long)s.pixels.height - sy0});
    if (w <= 0 || h <= 0) return TRUE;
    // Bytes can be copied as they are only when a pixel fills at least one byte and means the same
    // colour on both sides. For 8 bits the palettes must be the same array; equal tables in two
    // sections still go through conversion.
    const bool same = d.format == s.pixels.format && win32::BitsPerPixel(d.format) >= 8 &&
                      (win32::BitsPerPixel(d.format) > 8 || dv.palette == s.palette);
    const int bytes = win32::BitsPerPixel(d.format) / 8;
    // An indexed source into a direct-colour destination goes through a table of what each
    // index writes.
    const bool indexed = s.pixels.format == win32::PixelFormat::Indexed1 ||
                         s.pixels.format == win32::PixelFormat::Indexed4 ||
                         s.pixels.format == win32::PixelFormat::Indexed8;
    const bool direct = d.format != win32::PixelFormat::Indexed1 && d.format != win32::PixelFormat::Indexed4 &&
                        d.format != win32::PixelFormat::Indexed8;
    std::uint32_t table[256];
    // Built once for each call, so that a pixel costs one lookup instead of a decode and an
    // encode.
    if (indexed && direct)
        for (std::uint32_t i = 0; i < 256; ++i)
            table[i] = win32::EncodeArgb(d.format, win32::DecodeRaw(s.pixels.format, i, s.palette, s.paletteSize) | 0xFF000000u);
    win32::PopulateRows(d.pixels + std::ptrdiff_t(y0) * d.pitch, int(h), d.pitch);
    for (long long r = 0; r < h; ++r) {
        const std::uint8_t* from = s.pixels.pixels + std::ptrdiff_t(sy0 + r) * s.pixels.pitch;
        std::uint8_t* to = d.pixels + std::ptrdiff_t(y0 + r) * d.pitch;
        if (same) {
            // The two contexts may be one, with the spans overlapping within a row, which memcpy
            // does not allow.
            std::memmove(to + x0 * bytes, from + sx0 * bytes, std::size_t(w * bytes));
            continue;
        }
        // The game's 24-bit and 8-bit pictures into its textures.
        if (s.pixels.format == win32::PixelFormat::B8G8R8 && d.format == win32::PixelFormat::R5G6B5) {
            win32::Bgr24RowTo565(from + sx0 * 3, to + x0 * 2, w);
            continue;
        }
        if (s.pixels.format == win32::PixelFormat::Indexed8 && d.format == win32::PixelFormat::R5G6B5) {
            win32::Indexed8RowTo565(from + sx0, to + x0 * 2, w, table);
            continue;
        }
        // The general path addresses pixels by number, not by byte, so it also serves formats with
        // several pixels in a byte.
        for (long long i = 0; i < w; ++i) {
            std::uint32_t raw = win32::ReadRaw(from, s.pixels.format, int(sx0 + i));
            if (indexed && direct) {
                win32::WriteRaw(to, d.format, int(x0 + i), table[raw]);
                continue;
            }
            // GDI pictures carry no alpha: what they copy is opaque.
            std::uint32_t argb = win32::DecodeRaw(s.pixels.format, raw, s.palette, s.paletteSize) | 0xFF000000u;
            win32::WriteRaw(to, d.format, int(x0 + i), win32::EncodeNearest(dv, argb));
        }
    }
    return TRUE;
}
