// The glyph renderer over FreeType.
#include "platform/win32/gdi/glyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace glyph {

namespace {

// FreeType reads the font through pread rather than mapping the whole file: only the bytes of
// the glyphs drawn pass through, and a large face's pages don't stay in the process.
unsigned long ReadFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const int fd = int(stream->descriptor.value);
    if (count == 0) return ::lseek(fd, off_t(offset), SEEK_SET) == off_t(offset) ? 0 : 1;  // a seek: 0 is success
    // pread may return fewer bytes than asked, so it is repeated until the count is reached. End
    // of file or an error stops the loop, and FreeType sees the short count.
    unsigned long done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

}  // namespace

// What an open face holds. The destructor also cleans up after a partly failed Open, so it tests
// each handle. The order matters: the face goes before its library, and the descriptor closes last
// because the face's stream reads through it.
struct Face::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // FreeType keeps a pointer to this record while the face is open, so it must not move; Impl
    // stays in one place on the heap.
    FT_StreamRec stream{};
    int fd = -1;
    // Rendered glyphs by code and smoothing. References to entries survive a rehash, which lets
    // Glyph hand them out.
    std::unordered_map<std::uint64_t, Bitmap> cache;
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        if (fd >= 0) ::close(fd);
    }
};

// Returns null on failure at any step; whatever was opened by then is released through Impl's
// destructor.
std::unique_ptr<Face> Face::Open(const std::string& file, int index, int pixelsPerEm) {
    std::unique_ptr<Face> result(new Face);
    result->impl_ = std::make_unique<Impl>();
    Impl& impl = *result->impl_;
    if (FT_Init_FreeType(&impl.library) != 0) return nullptr;
    impl.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (impl.fd < 0 || ::fstat(impl.fd, &info) != 0) return nullptr;
    impl.stream.size = static_cast<unsigned long>(info.st_size);
    impl.stream.descriptor.value = impl.fd;
    impl.stream.read = ReadFont;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &impl.stream;
    if (FT_Open_Face(impl.library, &args, index, &impl.face) != 0) return nullptr;
    // A width of 0 tells FreeType to use the height for both.
    if (FT_Set_Pixel_Sizes(impl.face, 0, FT_UInt(pixelsPerEm)) != 0) return nullptr;

    // Pixels per font unit, or 0 for a face without an em size. With 1000 units to the em and 16
    // pixels, an ascent of 880 units gives 14.08, rounded to 14.
    const double scale = impl.face->units_per_EM ? double(pixelsPerEm) / impl.face->units_per_EM : 0.0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(impl.face, FT_SFNT_OS2));
    // The Windows metrics are preferred; a table with both values zero is passed over.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        result->ascent_ = int(std::lround(os2->usWinAscent * scale));
        result->descent_ = int(std::lround(os2->usWinDescent * scale));
    } else if (scale > 0) {
        result->ascent_ = int(std::lround(impl.face->ascender * scale));
        // FreeType's descender is negative below the baseline, while descent_ counts downwards as
        // positive, hence the sign change.
        result->descent_ = int(std::lround(-impl.face->descender * scale));
    } else {
        // Without an em size to scale by, the size's own metrics are used. They are in 64ths of a
        // pixel, so the shift gives whole pixels.
        result->ascent_ = int(impl.face->size->metrics.ascender >> 6);
        result->descent_ = int(-impl.face->size->metrics.descender >> 6);
    }
    return result;
}

// Defined here because destroying impl_ needs the complete Impl.
Face::~Face() = default;

// Index 0 is the face's missing-glyph slot, so it means the character is not covered.
bool Face::Has(char32_t code) const { return FT_Get_Char_Index(impl_->face, code) != 0; }

// Renders a glyph on first request and answers from the cache afterwards. The reference stays
// valid as long as the face does, since entries are not evicted.
const Bitmap& Face::Glyph(char32_t code, bool antialiased) {
    // The smoothing flag sits in bit 32, just above the 32-bit code, so the two renderings of a
    // character have separate entries.
    const std::uint64_t key = std::uint64_t(code) | (std::uint64_t(antialiased) << 32);
    auto found = impl_->cache.find(key);
    if (found != impl_->cache.end()) return found->second;

    // The entry exists before loading starts, so a glyph that fails to load is remembered as an
    // empty bitmap and not tried again.
    Bitmap& out = impl_->cache[key];
    FT_Face face = impl_->face;
    const FT_Int32 flags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Char(face, code, flags) != 0) return out;
    FT_GlyphSlot slot = face->glyph;
    // Rounds 64ths of a pixel to the nearest pixel: 1000 is 15.625 pixels and becomes 16.
    out.advance = int((slot->advance.x + 32) >> 6);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    const FT_Bitmap& bm = slot->bitmap;
    out.width = int(bm.width);
    out.height = int(bm.rows);
    // One byte per pixel with no row padding, whatever layout FreeType used. A pixel mode not
    // handled below leaves it all zero, and so without runs.
    out.coverage.assign(std::size_t(out.width) * out.height, 0);
    for (int row = 0; row < out.height; ++row) {
        const unsigned char* src = bm.buffer + std::ptrdiff_t(row) * bm.pitch;
        std::uint8_t* dst = out.coverage.data() + std::size_t(row) * out.width;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Eight pixels to a byte, leftmost in the highest bit: column 10 is byte 1, mask 0x20.
            for (int col = 0; col < out.width; ++col) dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays == 256) {
            std::memcpy(dst, src, std::size_t(out.width));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays > 1) {
            // Stretches other grey scales to 0..255: with 17 levels, level 8 becomes 8 * 255 / 16
            // = 127.
            for (int col = 0; col < out.width; ++col) dst[col] = std::uint8_t(src[col] * 255 / (bm.num_grays - 1));
        }
        // Records each stretch of non-zero coverage, so that Paint can skip the blanks. A row of
        // 0, 9, 9, 0, 5 gives a run at column 1 of length 2 and one at column 4 of length 1.
        for (int col = 0; col < out.width;) {
            if (!dst[col]) {
                ++col;
                continue;
            }
            int end = col;
            while (end < out.width && dst[end]) ++end;
            out.runs.push_back({std::int16_t(col), std::int16_t(row), std::int16_t(end - col)});
            col = end;
        }
    }
    return out;
}

namespace {

// Weighting both sides keeps the unsigned arithmetic from going negative, and 127 makes the
// division round to nearest: from 0 to 255 at a = 128 gives 128.
inline std::uint32_t Mix8(std::uint32_t dst, std::uint32_t src, std::uint32_t a) {
    // dst + (src - dst) * a / 255, exact at a = 0 and a = 255.
    return (dst * (255 - a) + src * a + 127) / 255;
}

// The visible part of a bitmap; x1 and y1 lie one past the last column and row.
struct Clip {
    int x0, y0, x1, y1;  // in bitmap coordinates
};

// Intersects a w by h box placed at (x, y) with the target. For x = -3 and w = 16 on a wide
// target, columns 3 to 15 remain. False when nothing is visible or the target has no pixels.
bool ClipTo(const win32::PixelView& t, int x, int y, int w, int h, Clip& c) {
    c.x0 = std::max(0, -x);
    c.y0 = std::max(0, -y);
    c.x1 = std::min(w, t.width - x);
    c.y1 = std::min(h, t.height - y);
    return t.pixels && c.x0 < c.x1 && c.y0 < c.y1;
}

}  // namespace

// Blends a glyph in one colour, weighted by coverage, visiting only its runs. The pen is on the
// baseline and bitmap.top counts upwards from there, so it is subtracted to find the top row.
void Paint(const win32::PixelView& target, int penX, int baseline, const Bitmap& bitmap, std::uint32_t rgb) {
    const int x = penX + bitmap.left, y = baseline - bitmap.top;
    Clip c;
    if (bitmap.runs.empty() || !ClipTo(target, x, y, bitmap.width, bitmap.height, c)) return;
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const bool wide = target.format == win32::PixelFormat::X8R8G8B8 || target.format == win32::PixelFormat::A8R8G8B8;
    // Formats other than the two 32-bit ones and R5G6B5 are left untouched.
    if (!wide && target.format != win32::PixelFormat::R5G6B5) return;

    for (const Bitmap::Run& run : bitmap.runs) {
        if (run.y < c.y0 || run.y >= c.y1) continue;
        // Runs are stored for the whole glyph, so each is cut to the visible columns here.
        const int from = std::max<int>(run.x, c.x0), to = std::min<int>(run.x + run.length, c.x1);
        if (from >= to) continue;
        const std::uint8_t* cov = bitmap.coverage.data() + std::size_t(run.y) * bitmap.width;
        std::uint8_t* line = target.pixels + std::ptrdiff_t(y + run.y) * target.pitch;
        if (wide) {
            // Offsetting by x lets bitmap columns index the line directly. x may be negative; the
            // clip ensures x + col is not.
            auto* dst = reinterpret_cast<std::uint32_t*>(line) + x;
            for (int col = from; col < to; ++col) dst[col] = Blend32(dst[col], rgb, Weight(cov[col]));
        } else {
            auto* dst = reinterpret_cast<std::uint16_t*>(line) + x;
            for (int col = from; col < to; ++col) {
                const std::uint32_t a = cov[col], p = dst[col];
                const std::uint32_t pr = (p >> 11) & 0x1F, pg = (p >> 5) & 0x3F, pb = p & 0x1F;
                // Channels are widened to 8 bits by repeating their top bits, so that full
                // intensity stays full: 31 becomes 248 | 7 = 255. Mixing happens at that width,
                // and the result is cut back to 5, 6 and 5 bits.
                const std::uint32_t nr = Mix8((pr << 3) | (pr >> 2), r, a), ng = Mix8((pg << 2) | (pg >> 4), g, a),
                                    nb = Mix8((pb << 3) | (pb >> 2), b, a);
                dst[col] = std::uint16_t(((nr >> 3) << 11) | ((ng >> 2) << 5) | (nb >> 3));
            }
        }
    }
}

// Paints a solid rectangle, clipped to the target, in the same formats Paint supports; other
// formats are left unchanged.
void Fill(const win32::PixelView& target, int x, int y, int width, int height, std::uint32_t rgb) {
    Clip c;
    if (!ClipTo(target, x, y, width, height, c)) return;
    for (int row = c.y0; row < c.y1; ++row) {
        std::uint8_t* line = target.pixels + std::ptrdiff_t(y + row) * target.pitch;
        if (target.format == win32::PixelFormat::X8R8G8B8 || target.format == win32::PixelFormat::A8R8G8B8) {
            auto* dst = reinterpret_cast<std::uint32_t*>(line) + x;
            // The top byte of each pixel is kept, so a fill changes the colour but not the alpha.
            for (int col = c.x0; col < c.x1; ++col) dst[col] = (dst[col] & 0xFF000000u) | (rgb & 0xFFFFFFu);
        } else if (target.format == win32::PixelFormat::R5G6B5) {
            const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            auto* dst = reinterpret_cast<std::uint16_t*>(line) + x;
            // Low bits are dropped without rounding: 0xFF8040 gives 31, 32 and 8, packed as
            // 0xFC08.
            for (int col = c.x0; col < c.x1; ++col) dst[col] = std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        }
    }
}

}  // namespace glyph
