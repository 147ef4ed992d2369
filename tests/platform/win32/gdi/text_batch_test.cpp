// Batched text: a line drawn several times over lands exactly as its glyphs painted one by
// one would, first time and from the cache, and lands when the surface's context goes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/factories.h"
#include "platform/win32/gdi/font.h"
#include "platform/win32/gdi/glyph.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/system_parameters.h"

namespace {

const char kLine[] = "\x82\xa0\x88\x9f\x82\x62\x81\x40\x83\x41";  // あ亜Ｃ　ア

// A noisy background with every kind of top byte, so that nothing blends from a flat colour.
std::vector<std::uint32_t> Background(int w, int h) {
    std::vector<std::uint32_t> p(std::size_t(w) * h);
    std::uint32_t x = 12345;
    for (auto& v : p) v = (x = x * 1103515245u + 12345u);
    return p;
}

struct Pass {
    int dx, dy;
    std::uint32_t rgb;
};
// The outlined line's five passes: the outline at the four neighbours, then the text.
const Pass kOutlined[] = {{-1, 0, 0x0000FF}, {0, -1, 0x0000FF}, {1, 0, 0x0000FF}, {0, 1, 0x0000FF}, {0, 0, 0xFFFFFF}};

// What the runs do painted glyph by glyph.
void PaintOneByOne(const win32::PixelView& v, int x, int y, bool smooth) {
    const win32::FontFace& found = win32::DefaultFontFace();
    static auto face = glyph::Face::Open(found.file, found.index, 16);
    const char32_t codes[] = {U'\u3042', U'\u4E9C', U'\uFF23', U'\u3000', U'\u30A2'};
    for (const Pass& r : kOutlined) {
        int pen = x + r.dx;
        for (char32_t c : codes) {
            const glyph::Bitmap& g = face->Glyph(c, smooth);
            glyph::Paint(v, pen, y + r.dy + face->Ascent(), g, r.rgb);
            pen += g.advance;
        }
    }
}

}  // namespace

TEST(TextBatch, OutlinedLineLandsAsItsPaintsWouldFirstTimeAndFromTheCache) {
    if (win32::DefaultFontFace().file.empty()) GTEST_SKIP() << "no Japanese face installed";
    constexpr int kW = 120, kH = 40, kPitch = 128;  // guard pixels past each row
    struct Case {
        int x, y;
    } places[] = {{10, 10}, {-7, -9}, {60, 30}, {-200, 5}, {3, 39}};
    for (bool smooth : {false, true}) {
        win32::SetFontSmoothing(smooth);
        for (const Case& at : places) {
            std::vector<std::uint32_t> batched = Background(kPitch, kH), expected = batched;
            PaintOneByOne({reinterpret_cast<std::uint8_t*>(expected.data()), kW, kH, kPitch * 4,
                           win32::PixelFormat::X8R8G8B8},
                          at.x, at.y, smooth);
            HDC__ dc;
            dc.target = {reinterpret_cast<std::uint8_t*>(batched.data()), kW, kH, kPitch * 4,
                         win32::PixelFormat::X8R8G8B8};
            SetBkMode(&dc, TRANSPARENT);
            // Drawn twice over a fresh copy of the background: the second comes from the cache.
            const std::vector<std::uint32_t> under = batched;
            for (int pass = 0; pass < 2; ++pass) {
                batched = under;
                for (const Pass& r : kOutlined) {
                    SetTextColor(&dc, RGB(r.rgb >> 16, (r.rgb >> 8) & 0xFF, r.rgb & 0xFF));
                    TextOutA(&dc, at.x + r.dx, at.y + r.dy, kLine, int(std::strlen(kLine)));
                }
                win32::FlushText(&dc);
                EXPECT_EQ(batched, expected) << "smooth " << smooth << " at " << at.x << "," << at.y << " pass " << pass;
            }
        }
    }
    win32::SetFontSmoothing(false);
}

TEST(TextBatch, LandsWhenTheSurfaceContextIsReleased) {
    IDirectDrawSurface7* s = ddraw::CreateSurface(64, 32, win32::PixelFormat::X8R8G8B8);
    ASSERT_NE(s, nullptr);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 0, 0, "\x82\x62", 2);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    int ink = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ink += (static_cast<std::uint32_t*>(d.lpSurface)[y * d.lPitch / 4 + x] & 0xFFFFFF) != 0;
    s->Unlock(nullptr);
    s->Release();
    EXPECT_GT(ink, 20);
}
