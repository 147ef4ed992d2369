// DirectDraw surfaces over plain memory.
#include "platform/ddraw/surface.h"

#include <algorithm>
#include <cassert>

#include "platform/ddraw/objects.h"
#include "platform/win32/bitmap_pixels.h"

namespace ddraw {
namespace {

struct Masks {
    DWORD r, g, b, a;
};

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

}  // namespace

Surface::Surface(int width, int height, win32::PixelFormat format) {
    int bytes = win32::BitsPerPixel(format) / 8;
    int pitch = (width * bytes + 3) & ~3;
    storage_.assign(std::size_t(pitch) * height, 0);
    view_.pixels = storage_.data();
    view_.width = width;
    view_.height = height;
    view_.pitch = pitch;
    view_.format = format;
}

std::uint64_t Surface::NextVersion() {
    static std::uint64_t last = 0;
    return ++last;
}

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
        r.left = std::max<LONG>(destRect->left, 0);
        r.top = std::max<LONG>(destRect->top, 0);
        r.right = std::min<LONG>(destRect->right, view_.width);
        r.bottom = std::min<LONG>(destRect->bottom, view_.height);
    }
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
    *dc = dc_.get();
    // Text through the context of a device's target is recorded with the device's own
    // drawing; the pixels change only when it is drawn.
    dcRecords_ = textRecorder_ != nullptr;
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
    dc_.reset();
    // Drawing recorded while the context was out may read the texels about to change.
    if (!dcRecords_) {
        Settle();
        Changed();
    }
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
    Settle();
    hasKey_ = key != nullptr;
    key_ = key ? *key : DDCOLORKEY{};
    Changed();
    return DD_OK;
}

const raster::Texture& Surface::Texels(bool keyed) {
    keyed = keyed && hasKey_;
    int k = keyed ? 1 : 0;
    raster::Texture& t = texture_[k];
    if (texelsValid_[k]) return t;
    const int w = view_.width, h = view_.height;
    std::vector<std::uint32_t>& out = texels_[k];
    out.resize(std::size_t(w) * h);
    bool alpha = win32::HasAlpha(view_.format);
    if (keyed && alpha) keep_.resize(out.size());
    // A 5-6-5 texture is expanded through a table: 65536 raw values at most.
    std::vector<std::uint32_t> table;
    if (win32::BitsPerPixel(view_.format) == 16) {
        table.resize(65536);
        for (std::uint32_t raw = 0; raw < 65536; ++raw) table[raw] = win32::DecodeRaw(view_.format, raw);
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = view_.pixels + std::ptrdiff_t(y) * view_.pitch;
        for (int x = 0; x < w; ++x) {
            std::uint32_t raw = win32::ReadRaw(row, view_.format, x);
            std::uint32_t argb = table.empty() ? win32::DecodeRaw(view_.format, raw) : table[raw];
            std::size_t at = std::size_t(y) * w + x;
            bool isKey = keyed && raw >= key_.dwColorSpaceLowValue && raw <= key_.dwColorSpaceHighValue;
            if (keyed && !alpha) argb = isKey ? 0u : (argb | 0xFF000000u);
            if (keyed && alpha) keep_[at] = isKey ? 0u : 0xFFFFFFFFu;
            out[at] = argb;
        }
    }
    t.runStart = nullptr;
    t.runs = nullptr;
    if (keyed && !alpha) {
        runStart_.assign(std::size_t(h) + 1, 0);
        runs_.clear();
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
        }
        runStart_[std::size_t(h)] = std::uint32_t(runs_.size() / 2);
        t.runStart = runStart_.data();
        t.runs = runs_.data();
    }
    t.texels = out.data();
    t.keep = keyed && alpha ? keep_.data() : nullptr;
    t.modulated = &modulated_[k];
    t.alphaMarksKey = keyed && !alpha;
    t.opaque = !alpha;
    t.width = w;
    t.height = h;
    texelsValid_[k] = true;
    return t;
}

Surface* SurfaceOf(IDirectDrawSurface7* surface) { return dynamic_cast<Surface*>(surface); }

IDirectDrawSurface7* CreateSurface(int width, int height, win32::PixelFormat format) {
    if (!Surfaceable(format) || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return nullptr;
    return new Surface(width, height, format);
}

win32::PixelView ViewOf(IDirectDrawSurface7* surface) {
    Surface* s = SurfaceOf(surface);
    if (!s) return win32::PixelView{};
    s->Settle();
    return s->View();
}

std::uint64_t VersionOf(IDirectDrawSurface7* surface) {
    Surface* s = SurfaceOf(surface);
    if (!s) return 0;
    s->Settle();
    return s->Version();
}

}  // namespace ddraw
