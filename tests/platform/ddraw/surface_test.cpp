// DirectDraw surfaces: lock, device context, colour fill, colour key, references.
#include <gtest/gtest.h>

#include "platform/ddraw/factories.h"
#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/dc.h"

namespace {

// Releases the surface when the scope ends, also when an ASSERT returns early. A null pointer is
// allowed, so a failed creation can be held before it is checked. Copying a Held would release the
// same reference twice.
struct Held {
    IDirectDrawSurface7* s;
    ~Held() {
        if (s) s->Release();
    }
};

}  // namespace

TEST(Surface, LockDescribesThePixels) {
    struct Case {
        win32::PixelFormat format;
        DWORD bits, red, alpha;
        // Rows are padded to a multiple of 4 bytes: ten 24-bit pixels take 30 bytes and get a
        // pitch of 32, while 20 and 40 need no padding.
        LONG pitch;
    } cases[] = {
        {win32::PixelFormat::R5G6B5, 16, 0xF800, 0, 20},        {win32::PixelFormat::X8R8G8B8, 32, 0xFF0000, 0, 40},
        {win32::PixelFormat::A8R8G8B8, 32, 0xFF0000, 0xFF000000, 40}, {win32::PixelFormat::B8G8R8, 24, 0xFF0000, 0, 32},
        {win32::PixelFormat::A1R5G5B5, 16, 0x7C00, 0x8000, 20},  {win32::PixelFormat::A4R4G4B4, 16, 0x0F00, 0xF000, 20},
    };
    for (const Case& c : cases) {
        Held h{ddraw::CreateSurface(10, 3, c.format)};
        ASSERT_NE(h.s, nullptr);
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(h.s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(d.dwWidth, 10u);
        EXPECT_EQ(d.dwHeight, 3u);
        EXPECT_EQ(d.lPitch, c.pitch);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, c.bits);
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.red);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBAlphaBitMask, c.alpha);
        EXPECT_EQ(d.lpSurface, ddraw::ViewOf(h.s).pixels);
        EXPECT_EQ(static_cast<std::uint8_t*>(d.lpSurface)[0], 0);  // new surfaces are zero
        // A surface takes one lock at a time, and the refused second call leaves the first in
        // force, so the first Unlock succeeds and the next finds nothing to undo.
        EXPECT_EQ(h.s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        EXPECT_EQ(h.s->Unlock(nullptr), DD_OK);
        EXPECT_EQ(h.s->Unlock(nullptr), DDERR_NOTLOCKED);
    }
}

TEST(Surface, RefusesWrongArguments) {
    Held h{ddraw::CreateSurface(4, 4, win32::PixelFormat::R5G6B5)};
    DDSURFACEDESC2 d{};
    // The size field is checked: 124 is accepted in the other tests, 100 is refused.
    d.dwSize = 100;
    EXPECT_EQ(h.s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(h.s->Lock(nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(ddraw::CreateSurface(0, 4, win32::PixelFormat::R5G6B5), nullptr);
    EXPECT_EQ(ddraw::CreateSurface(4, 100000, win32::PixelFormat::R5G6B5), nullptr);
    EXPECT_EQ(ddraw::CreateSurface(4, 4, win32::PixelFormat::Indexed8), nullptr);
    // A colour fill takes its value from the effects structure, so it can't go ahead without one.
    EXPECT_EQ(h.s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST(Surface, ColourFillWritesTheRawValue) {
    Held h{ddraw::CreateSurface(5, 2, win32::PixelFormat::R5G6B5)};
    // The second field is the fill colour, written as a raw 16-bit pixel without conversion.
    DDBLTFX fx{100, 0xBEEF};
    ASSERT_EQ(h.s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    win32::PixelView v = ddraw::ViewOf(h.s);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(win32::ReadRaw(v.pixels + y * v.pitch, v.format, x), 0xBEEFu);
    // The right and bottom edges are exclusive and the rectangle is clipped to the surface. With a
    // height of 2, the bottom of 9 is cut to 2, so only pixels 1 and 2 of row 1 are cleared, and
    // pixel 3 and row 0 keep 0xBEEF.
    RECT part{1, 1, 3, 9};
    fx.dwFillColor = 0;
    h.s->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    EXPECT_EQ(win32::ReadRaw(v.pixels + v.pitch, v.format, 1), 0u);
    EXPECT_EQ(win32::ReadRaw(v.pixels + v.pitch, v.format, 3), 0xBEEFu);
    EXPECT_EQ(win32::ReadRaw(v.pixels, v.format, 1), 0xBEEFu);
}

TEST(Surface, FillOfZeroClearsWhateverWroteThePixels) {
    // Large and small surfaces (their pixels are kept differently), written through a lock,
    // a device context and the pixels handed to the device, then cleared.
    for (int side : {8, 300}) {
        for (int writer = 0; writer < 3; ++writer) {
            Held h{ddraw::CreateSurface(side, side, win32::PixelFormat::R5G6B5)};
            DDBLTFX fx{100, 0};
            // This first fill leaves the surface at zero before anything writes to it. A surface
            // that remembered being clear and skipped the later fill would fail the check at the
            // end.
            ASSERT_EQ(h.s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            std::uint8_t* pixels = nullptr;
            DDSURFACEDESC2 d{};
            d.dwSize = 124;
            HDC dc = nullptr;
            if (writer == 0 && h.s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK) pixels = static_cast<std::uint8_t*>(d.lpSurface);
            if (writer == 1 && h.s->GetDC(&dc) == DD_OK) pixels = dc->target.pixels;
            if (writer == 2) pixels = ddraw::ViewOf(h.s).pixels;
            ASSERT_NE(pixels, nullptr);
            // These are the first two bytes and the last byte of row 0 at two bytes per pixel:
            // byte 15 for a side of 8, byte 599 for 300.
            for (int i : {0, 1, side * 2 - 1}) pixels[i] = 0x5A;
            // The lock or device context is given back before the second fill; the pointer from
            // ViewOf has nothing to give back.
            if (writer == 0) h.s->Unlock(nullptr);
            if (writer == 1) h.s->ReleaseDC(dc);
            ASSERT_EQ(h.s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            win32::PixelView v = ddraw::ViewOf(h.s);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    ASSERT_EQ(win32::ReadRaw(v.pixels + y * v.pitch, v.format, x), 0u) << side << " " << writer;
        }
    }
}

TEST(Surface, DeviceContextDrawsOnTheSurfacePixels) {
    Held h{ddraw::CreateSurface(8, 8, win32::PixelFormat::X8R8G8B8)};
    HDC dc = nullptr;
    ASSERT_EQ(h.s->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    win32::PixelView v = ddraw::ViewOf(h.s);
    // The context points at the surface's own memory, so drawing through it needs no copy back.
    EXPECT_EQ(dc->target.pixels, v.pixels);
    EXPECT_EQ(dc->target.pitch, v.pitch);
    EXPECT_EQ(dc->target.format, win32::PixelFormat::X8R8G8B8);
    EXPECT_EQ(dc->target.width, 8);
    HDC second = nullptr;
    EXPECT_NE(h.s->GetDC(&second), DD_OK);  // one at a time
    // The address of a local variable stands for a handle the surface never gave out. Refusing it
    // must leave the real context in place, which the next release confirms.
    EXPECT_NE(h.s->ReleaseDC(reinterpret_cast<HDC>(&second)), DD_OK);
    EXPECT_EQ(h.s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(h.s->GetDC(&second), DD_OK);
    EXPECT_EQ(h.s->ReleaseDC(second), DD_OK);
}

TEST(Surface, SourceColourKeyAndReferences) {
    // Held by a plain pointer because the test releases both references itself and checks the
    // counts; a Held would release once too often.
    IDirectDrawSurface7* s = ddraw::CreateSurface(4, 4, win32::PixelFormat::R5G6B5);
    DDCOLORKEY key{0x1234, 0x1234};
    EXPECT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    s->Unlock(nullptr);
    // Lock reports the source key in the description, which belongs to the caller and can still be
    // read after Unlock.
    EXPECT_EQ(d.ddckCKSrcBlt.dwColorSpaceLowValue, 0x1234u);
    void* unknown = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // QueryInterface added a second reference, so the surface outlives this release and goes with
    // the next.
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);
}
