// The DirectDraw surface: a block of pixels with its lock, device context, colour fill
// and source colour key, and the expanded texels the device samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/raster/raster.h"
#include "platform/win32/com/object.h"
#include "platform/win32/gdi/dc.h"
#include "platform/pixels/pixels.h"

namespace ddraw {

// Longest side a surface may have.
constexpr int kLargestSide = 4096;

// A device that keeps drawing pending: it draws it when told to settle.
class Drawer {
public:
    virtual void Settle() = 0;

protected:
    ~Drawer() = default;
};

class Surface final : public win32::ComObject<IDirectDrawSurface7> {
public:
    Surface(int width, int height, win32::PixelFormat format);

    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(RECT* rect) override;
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;

    // The pixels as they are, without settling what a drawer has pending; the caller may
    // write them, and after it they are no longer known to be zero.
    const win32::PixelView& View() const {
        allZero_ = false;
        return view_;
    }
    bool HasSourceKey() const { return hasKey_; }
    // Changes whenever the pixels or the key change; never the same for two surfaces.
    std::uint64_t Version() const { return version_; }
    // The drawer whose pending drawing lands here (the device it is the target of), and
    // its text recorder for contexts handed out meanwhile; null detaches.
    void AttachDrawer(Drawer* drawer, win32::DcDrawer* text) {
        drawer_ = drawer;
        textRecorder_ = text;
    }
    // A drawer whose pending drawing samples this surface, until it settles.
    void NoteReader(Drawer* reader);
    void ForgetReader(Drawer* reader) {
        if (reader_ == reader) reader_ = nullptr;
    }
    // Draws whatever is pending that reads or writes these pixels.
    void Settle();
    // The pixels were changed by someone other than the surface's own calls.
    void Touched() { Changed(); }

    // The texels as the device samples them, with keyed texels marked when keyed is set.
    // Rebuilt after any change to the pixels or the key. Rows and columns past the last that
    // hold a pixel other than zero, but one, are not held (they all read as that one).
    const raster::Texture& Texels(bool keyed);
    // The cache the rasteriser fills for those texels, kept while they are.
    raster::ModulatedTexels* TexelCache(bool keyed) { return &modulated_[keyed && hasKey_ ? 1 : 0]; }

private:
    // The rows down to the last holding a pixel other than zero, and one more if there is one;
    // the columns likewise, within those rows.
    int HeldRows() const;
    int HeldColumns(int rows) const;
    void Changed() {
        version_ = NextVersion();
        texelsValid_[0] = texelsValid_[1] = false;
        modulated_[0] = modulated_[1] = raster::ModulatedTexels{};
    }

    // Zeroed pixels. A large surface's are mapped fresh from the kernel and stay its zero
    // pages until written, so a texture's padding past its picture costs neither time nor
    // memory.
    struct Storage {
        std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        bool mapped = false;
        explicit Storage(std::size_t size);
        ~Storage();
        Storage(const Storage&) = delete;
        Storage& operator=(const Storage&) = delete;
    };
    Storage storage_;
    mutable bool allZero_ = true;  // no pixel has been anything but zero
    static std::uint64_t NextVersion();

    std::uint64_t version_ = NextVersion();
    Drawer* drawer_ = nullptr;
    win32::DcDrawer* textRecorder_ = nullptr;
    Drawer* reader_ = nullptr;
    bool dcRecords_ = false;  // the context handed out records its text
    win32::PixelView view_;
    bool hasKey_ = false;
    DDCOLORKEY key_{};
    bool locked_ = false;
    std::unique_ptr<HDC__> dc_;  // the context handed out by GetDC, until ReleaseDC

    bool texelsValid_[2] = {false, false};
    std::vector<std::uint32_t> texels_[2];
    std::vector<std::uint32_t> keep_;
    std::vector<std::uint32_t> runStart_;
    std::vector<std::int32_t> runs_;
    std::vector<std::int32_t> drawn_;
    raster::Texture texture_[2];
    raster::ModulatedTexels modulated_[2];
};

// The surface behind an interface pointer made by CreateSurface, else null.
Surface* SurfaceOf(IDirectDrawSurface7* surface);

}  // namespace ddraw
