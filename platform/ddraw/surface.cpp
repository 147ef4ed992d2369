// DirectDraw surfaces over plain memory.
#include "platform/ddraw/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

#include "platform/ddraw/factories.h"
#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/gdi.h"

namespace ddraw {
namespace {

// Keeps pixels in zeroed memory, lets callers write them by fill, lock or device context, and
// decodes them into 32-bit texels for the rasterizer. Recorded drawing may still read or target a
// surface, so writers call Settle before the pixels change and Changed afterwards. A context whose
// text is recorded by the device is the exception, as it leaves the device's drawing pending. Lock
// and GetDC shut each other out until Unlock or ReleaseDC. Texels caches a plain and a keyed
// decoding, each cut down to the part that isn't trailing zeros.
struct Masks {
    DWORD r, g, b, a;
};

// A zero alpha mask tells Lock to leave out DDPF_ALPHAPIXELS. Formats that CreateSurface refuses
// get zeros throughout.
Masks MasksOf(win32::PixelFormat f) {
    using F = win32::PixelFormat;
    switch (f) {
    case F::R5G6B5: return {0xF800, 0x07E0, 0x001F, 0};
    case F::A1R5G5B5: return {0x7C00, 0x03E0, 0x001F, 0x8000};
    case F::A4R4G4B4: return {0x0F00, 0x00F0, 0x000F, 0xF000};
    case F::B8G8R8:
    case F::X8R8G8B8: return {0xFF0000, 0x00FF00, 0x0000FF, 0};
    case F::A8R8G8B8: return {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};
    default: break;
    }
    return {0, 0, 0, 0};
}

bool Surfaceable(win32::PixelFormat f) {
    using F = win32::PixelFormat;
    return f == F::R5G6B5 || f == F::X8R8G8B8 || f == F::A8R8G8B8 || f == F::B8G8R8 || f == F::A1R5G5B5 ||
           f == F::A4R4G4B4;
}

// The game's texel format widened by bit replication, as DecodeRaw does, without its switch.
inline std::uint32_t Expand565(std::uint32_t raw) {
    // The top bits are repeated below, so full intensity reaches 255: 31 gives 248 | 7. For raw
    // 0x8410 the channels are 16, 32 and 16, which become 0x84, 0x82 and 0x84.
    const std::uint32_t r = (raw >> 11) & 31, g = (raw >> 5) & 63, b = raw & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Smaller surfaces come from the heap.
constexpr std::size_t kSmallestMapped = 64 * 1024;

}  // namespace

// Both ways give zeroed bytes, which HeldRows counts on for rows nobody has written. A failed
// mapping falls through to the heap.
Surface::Storage::Storage(std::size_t n) : size(n) {
    if (n >= kSmallestMapped) {
        void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            bytes = static_cast<std::uint8_t*>(p);
            mapped = true;
            return;
        }
    }
    // calloc may return null for a size of 0, which would look like running out of memory, so at
    // least one byte is asked for.
    bytes = static_cast<std::uint8_t*>(std::calloc(n ? n : 1, 1));
    if (!bytes) throw std::bad_alloc();
}

Surface::Storage::~Storage() {
    if (mapped)
        ::munmap(bytes, size);
    else
        std::free(bytes);
}

Surface::Surface(int width, int height, win32::PixelFormat format)
    : storage_(std::size_t((width * (win32::BitsPerPixel(format) / 8) + 3) & ~3) * std::size_t(height)) {
    int bytes = win32::BitsPerPixel(format) / 8;
    // Rows are padded to four bytes: three 16-bit pixels take 6 bytes and get a pitch of 8. The
    // storage size above uses the same formula, and the two must stay in step.
    int pitch = (width * bytes + 3) & ~3;
    view_.pixels = storage_.bytes;
    view_.width = width;
    view_.height = height;
    view_.pitch = pitch;
    view_.format = format;
}

std::uint64_t Surface::NextVersion() {
    // One counter serves all surfaces, so no two share a version. The first is 1, as 0 stands for
    // no texture.
    static std::uint64_t last = 0;
    return ++last;
}

// Only one reader is remembered, so the previous one must finish its pending drawing before it is
// forgotten; afterwards Settle could no longer reach it.
void Surface::NoteReader(Drawer* reader) {
    if (reader_ && reader_ != reader) reader_->Settle();
    reader_ = reader;
}

void Surface::Settle() {
    if (reader_) reader_->Settle();
    if (drawer_) drawer_->Settle();
}

HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
    if (source || sourceRect || !(flags & DDBLT_COLORFILL)) {
        assert(!"only colour fills are supported");
        return DDERR_UNSUPPORTED;
    }
    if (!fx) return DDERR_INVALIDPARAMS;
    Settle();
    RECT r{0, 0, view_.width, view_.height};
    if (destRect) {
        // Clipping may leave left at or past right, or top at or past bottom; the fill below is
        // then skipped.
        r.left = std::max<LONG>(destRect->left, 0);
        r.top = std::max<LONG>(destRect->top, 0);
        r.right = std::min<LONG>(destRect->right, view_.width);
        r.bottom = std::min<LONG>(destRect->bottom, view_.height);
    }
    const int bits = win32::BitsPerPixel(view_.format);
    // Only the bits that fit a pixel count: at 16 bits 0x10000 is a zero fill. 32 bits are handled
    // apart because shifting 1u by 32 is undefined.
    const bool zero = (bits == 32 ? fx->dwFillColor : fx->dwFillColor & ((1u << bits) - 1)) == 0;
    if (zero && allZero_) return DD_OK;  // a fresh texture cleared before its picture goes in
    // Never goes back to true, not even after a zero fill of the whole surface; such a fill is
    // then simply carried out.
    allZero_ = allZero_ && zero;
    if (r.left < r.right && r.top < r.bottom) {
        // One row is filled pixel by pixel; the others are copies of it.
        const int bytes = win32::BitsPerPixel(view_.format) / 8;
        std::uint8_t* first = view_.pixels + std::ptrdiff_t(r.top) * view_.pitch;
        for (LONG x = r.left; x < r.right; ++x) win32::WriteRaw(first, view_.format, x, fx->dwFillColor);
        for (LONG y = r.top + 1; y < r.bottom; ++y)
            std::memcpy(view_.pixels + std::ptrdiff_t(y) * view_.pitch + r.left * bytes, first + r.left * bytes,
                        std::size_t(r.right - r.left) * bytes);
    }
    Changed();
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
    if (!dc) return DDERR_INVALIDPARAMS;
    if (dc_ || locked_) return DDERR_SURFACEBUSY;
    dc_ = std::make_unique<HDC__>();
    dc_->target = view_;
    // Text drawn through the context doesn't pass through Blt, so the shortcut for zero fills has
    // to end here.
    allZero_ = false;
    *dc = dc_.get();
    // Text through the context of a device's target is recorded with the device's own
    // drawing; the pixels change only when it is drawn.
    dcRecords_ = textRecorder_ != nullptr;
    // Only the reader is settled, as it needs the pixels as they are. The device's own record
    // stays open so that the text takes its place in it.
    if (dcRecords_) {
        if (reader_) reader_->Settle();
        dc_->drawer = textRecorder_;
        return DD_OK;
    }
    Settle();
    Changed();
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    if (!dc_ || dc != dc_.get()) return DDERR_INVALIDPARAMS;
    // Must come before the reset, which destroys the context that FlushText is given.
    win32::FlushText(dc);
    dc_.reset();
    // Drawing recorded while the context was out may read the texels about to change.
    if (!dcRecords_) {
        Settle();
        Changed();
    }
    // ReleaseDC goes by the choice GetDC stored, so the pair agrees even if textRecorder_ has
    // changed in between.
    dcRecords_ = false;
    return DD_OK;
}

HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, HANDLE) {
    if (rect) {
        assert(!"locking a part of a surface is not supported");
        return DDERR_UNSUPPORTED;
    }
    if (!desc || desc->dwSize != kDDSurfaceDesc2Size) return DDERR_INVALIDPARAMS;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    Settle();
    // Everything after dwSize, which the caller filled in and which was checked above, is cleared,
    // so fields not set below read as 0.
    std::memset(reinterpret_cast<std::uint8_t*>(desc) + sizeof(DWORD), 0, sizeof(DDSURFACEDESC2) - sizeof(DWORD));
    desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
    desc->dwWidth = DWORD(view_.width);
    desc->dwHeight = DWORD(view_.height);
    desc->lPitch = view_.pitch;
    desc->lpSurface = view_.pixels;
    Masks m = MasksOf(view_.format);
    DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB | (m.a ? DDPF_ALPHAPIXELS : 0);
    pf.dwRGBBitCount = DWORD(win32::BitsPerPixel(view_.format));
    pf.dwRBitMask = m.r;
    pf.dwGBitMask = m.g;
    pf.dwBBitMask = m.b;
    pf.dwRGBAlphaBitMask = m.a;
    if (hasKey_) desc->ddckCKSrcBlt = key_;
    locked_ = true;
    // From here on the caller writes through lpSurface unseen, so the surface can't be taken for
    // zero any more.
    allZero_ = false;
    Changed();
    return DD_OK;
}

HRESULT Surface::Unlock(RECT* rect) {
    if (rect) return DDERR_UNSUPPORTED;
    if (!locked_) return DDERR_NOTLOCKED;
    Settle();
    locked_ = false;
    Changed();
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (flags != DDCKEY_SRCBLT) {
        assert(!"only source-blit keys are supported");
        return DDERR_UNSUPPORTED;
    }
    // The pixels stay, but drawing recorded so far was meant with the old key. A null key removes
    // it.
    Settle();
    hasKey_ = key != nullptr;
    key_ = key ? *key : DDCOLORKEY{};
    Changed();
    return DD_OK;
}

const raster::Texture& Surface::Texels(bool keyed) {
    // Without a key on the surface a keyed request shares the plain texels, so nothing is decoded
    // twice.
    keyed = keyed && hasKey_;
    int k = keyed ? 1 : 0;
    raster::Texture& t = texture_[k];
    if (texelsValid_[k]) return t;
    // Rows come first, because HeldColumns looks only at the rows that are held.
    const int h = HeldRows(), w = HeldColumns(h);
    std::vector<std::uint32_t>& out = texels_[k];
    out.resize(std::size_t(w) * h);
    out.shrink_to_fit();
    bool alpha = win32::HasAlpha(view_.format);
    if (keyed && alpha) keep_.resize(out.size());
    const bool r5g6b5 = view_.format == win32::PixelFormat::R5G6B5;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = view_.pixels + std::ptrdiff_t(y) * view_.pitch;
        for (int x = 0; x < w; ++x) {
            std::uint32_t raw = win32::ReadRaw(row, view_.format, x);
            std::uint32_t argb = r5g6b5 ? Expand565(raw) : win32::DecodeRaw(view_.format, raw);
            std::size_t at = std::size_t(y) * w + x;
            // The key is a range of raw pixel values, both ends included, compared before
            // widening.
            bool isKey = keyed && raw >= key_.dwColorSpaceLowValue && raw <= key_.dwColorSpaceHighValue;
            // A keyed texel becomes 0 altogether, so adding it leaves a pixel unchanged. The
            // others get alpha 255, so a top byte of 0 can only mean the key. Formats with alpha
            // need theirs, hence the separate keep mask.
            if (keyed && !alpha) argb = isKey ? 0u : (argb | 0xFF000000u);
            if (keyed && alpha) keep_[at] = isKey ? 0u : 0xFFFFFFFFu;
            out[at] = argb;
        }
    }
    t.runStart = nullptr;
    t.runs = nullptr;
    t.drawn = nullptr;
    if (keyed && !alpha) {
        // Runs are pairs of start and length, and runStart_ counts pairs. Row y owns those from
        // runStart_[y] up to runStart_[y + 1], which is why there is one entry more than rows.
        runStart_.assign(std::size_t(h) + 1, 0);
        runs_.clear();
        drawn_.assign(2 * std::size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            runStart_[std::size_t(y)] = std::uint32_t(runs_.size() / 2);
            const std::uint32_t* row = out.data() + std::size_t(y) * w;
            for (int x = 0; x < w;) {
                while (x < w && (row[x] >> 24) == 0) ++x;
                int from = x;
                while (x < w && (row[x] >> 24) != 0) ++x;
                if (x > from) {
                    runs_.push_back(from);
                    runs_.push_back(x - from);
                }
            }
            const std::size_t r0 = runStart_[std::size_t(y)], r1 = runs_.size() / 2;
            // First and last drawn texel: runs (2, 2) and (6, 1) give 2 and 6 + 1 - 1 = 6. A fully
            // keyed row of 8 gets 8 and 7, an empty span that DrawAddedRows skips.
            drawn_[2 * std::size_t(y)] = r0 < r1 ? runs_[2 * r0] : w;
            drawn_[2 * std::size_t(y) + 1] = r0 < r1 ? runs_[2 * r1 - 2] + runs_[2 * r1 - 1] - 1 : w - 1;
        }
        runStart_[std::size_t(h)] = std::uint32_t(runs_.size() / 2);
        // Taken only now, since growing runs_ may have moved its storage.
        t.runStart = runStart_.data();
        t.runs = runs_.data();
        t.drawn = drawn_.data();
    }
    t.texels = out.data();
    t.keep = keyed && alpha ? keep_.data() : nullptr;
    t.alphaMarksKey = keyed && !alpha;
    t.opaque = !alpha;
    // The full size goes along with the held one, as u and v span the whole surface while only w
    // by h texels are stored.
    t.width = view_.width;
    t.height = view_.height;
    t.columns = w;
    t.rows = h;
    texelsValid_[k] = true;
    return t;
}

int Surface::HeldRows() const {
    // From the bottom up: the rows past the picture are the kernel's untouched zero pages,
    // and reading them costs no memory.
    const std::size_t rowBytes = std::size_t(view_.width) * (win32::BitsPerPixel(view_.format) / 8);
    // With height 256 and row 99 the last that isn't zero, the result is 101: rows 0 to 99 and one
    // zero row. Row 0 isn't tested, so an all-zero surface holds two rows, or one if it has no
    // more.
    int last = view_.height - 1;
    for (; last > 0; --last) {
        const std::uint8_t* row = view_.pixels + std::ptrdiff_t(last) * view_.pitch;
        if (std::any_of(row, row + rowBytes, [](std::uint8_t b) { return b != 0; })) break;
    }
    // The first all-zero row stands for every one after it.
    return std::min(view_.height, last + 2);
}

int Surface::HeldColumns(int rows) const {
    const int bytes = win32::BitsPerPixel(view_.format) / 8;
    int last = 0;  // the right-most column with a byte other than zero, in the held rows
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = view_.pixels + std::ptrdiff_t(y) * view_.pitch;
        // Each row is searched only right of the best column so far, so later rows can widen the
        // result but not narrow it.
        for (int x = view_.width - 1; x > last; --x)
            if (std::any_of(row + x * bytes, row + (x + 1) * bytes, [](std::uint8_t b) { return b != 0; })) {
                last = x;
                break;
            }
    }
    // The first all-zero column stands for every one after it.
    return std::min(view_.width, last + 2);
}

Surface* SurfaceOf(IDirectDrawSurface7* surface) { return dynamic_cast<Surface*>(surface); }

// Null means a refused format or size; running out of memory throws std::bad_alloc instead.
IDirectDrawSurface7* CreateSurface(int width, int height, win32::PixelFormat format) {
    if (!Surfaceable(format) || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return nullptr;
    return new Surface(width, height, format);
}

win32::PixelView ViewOf(IDirectDrawSurface7* surface) {
    Surface* s = SurfaceOf(surface);
    if (!s) return win32::PixelView{};
    // Pending drawing is carried out first, so the pixels behind the view are up to date when it
    // is handed over.
    s->Settle();
    return s->View();
}

std::uint64_t VersionOf(IDirectDrawSurface7* surface) {
    Surface* s = SurfaceOf(surface);
    if (!s) return 0;
    // Settling first matters, since the version is to be that of the pixels after pending drawing.
    s->Settle();
    return s->Version();
}

}  // namespace ddraw
