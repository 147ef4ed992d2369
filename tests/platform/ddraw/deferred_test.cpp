// The software device's deferred drawing: frames drawn at the end of the scene are the
// frames drawn one call at a time, text on the target's context included; a frame that
// repeats the last one is not drawn again, and anything that changes its inputs is.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx/scene_setup.h"
#include "platform/ddraw/factories.h"
#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/platform/ddraw/tl_vertex.h"

namespace {

struct Rig {
    IDirectDrawSurface7* target = ddraw::CreateSurface(300, 300, win32::PixelFormat::X8R8G8B8);
    IDirect3DDevice7* device = ddraw::CreateDevice(target);
    IDirectDrawSurface7* picture = ddraw::CreateSurface(64, 64, win32::PixelFormat::R5G6B5);
    IDirectDrawSurface7* keyed = ddraw::CreateSurface(64, 64, win32::PixelFormat::R5G6B5);

    Rig() {
        SetFixedStates(device);
        Paint(picture, 0);
        Paint(keyed, 5);
        DDCOLORKEY key{0, 0};
        keyed->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    ~Rig() {
        keyed->Release();
        picture->Release();
        device->Release();
        target->Release();
    }
    // Texels with some pattern; with a ring of 0 (the key) when ring is set.
    static void Paint(IDirectDrawSurface7* s, int ring, std::uint32_t salt = 0) {
        DDSURFACEDESC2 d{};
        d.dwSize = kDDSurfaceDesc2Size;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint32_t raw = (std::uint32_t(x * 997 + y * 131) ^ salt) & 0xFFFF;
                if (ring && (x < ring || y < ring)) raw = 0;
                win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch, win32::PixelFormat::R5G6B5,
                                x, raw | (ring ? 1 : 0));
            }
        s->Unlock(nullptr);
    }
    void Blend(DWORD source, DWORD destination) {
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, source != D3DBLEND_ONE || destination != D3DBLEND_ZERO);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
    }
    void Quad(IDirectDrawSurface7* texture, float x0, float y0, float x1, float y1, DWORD diffuse) {
        TL q[4] = {{x0, y0, 0, 1, diffuse, 0xFF000000, 0, 0},
                   {x0, y1, 0, 1, diffuse, 0xFF000000, 0, 1},
                   {x1, y0, 0, 1, diffuse, 0xFF000000, 1, 0},
                   {x1, y1, 0, 1, diffuse, 0xFF000000, 1, 1}};
        device->SetTexture(0, texture);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0);
    }
    void Triangle(IDirectDrawSurface7* texture, DWORD diffuse) {
        TL t[3] = {{10.5f, 3.25f, 0, 1, diffuse, 0xFF000000, 0, 0},
                   {290, 150.5f, 0, 1, diffuse, 0xFF000000, 1, 0.5f},
                   {40, 297, 0, 1, diffuse, 0xFF000000, 0.2f, 1}};
        device->SetTexture(0, texture);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, t, 3, 0);
    }
    void Text(int x, int y, const char* text, COLORREF colour, int mode) {
        HDC dc = nullptr;
        ASSERT_EQ(target->GetDC(&dc), DD_OK);
        SetBkMode(dc, mode);
        SetTextColor(dc, colour);
        TextOutA(dc, x, y, text, int(std::strlen(text)));
        target->ReleaseDC(dc);
    }
    std::vector<std::uint32_t> Pixels() {
        win32::PixelView v = ddraw::ViewOf(target);
        std::vector<std::uint32_t> out;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) out.push_back(win32::ReadRaw(v.pixels + y * v.pitch, v.format, x) & 0xFFFFFF);
        return out;
    }
};

using Step = std::function<void(Rig&)>;

// A frame like the game's busiest, with text between the layers and a triangle across
// many bands.
std::vector<Step> BusyFrame(DWORD level) {
    std::vector<Step> steps = {
        [](Rig& r) { ddraw::ClearTarget(r.device, 0); },
        [](Rig& r) { r.Blend(D3DBLEND_ONE, D3DBLEND_ZERO), r.Quad(r.picture, 0, 0, 300, 300, 0xFFFFFFFF); },
        [](Rig& r) { r.Blend(D3DBLEND_ONE, D3DBLEND_ONE); for (int i = 0; i < 4; ++i) r.Quad(r.keyed, 20.5f + 3 * i, 30, 240, 290, 0x80808080); },
        [](Rig& r) { r.Text(8, 40, "Sorvane \x82\xa0", 0x000000FF, TRANSPARENT); },
        [](Rig& r) { r.Blend(D3DBLEND_ONE, D3DBLEND_ZERO), r.Quad(r.keyed, 15, 32, 235, 292, 0xFFFFFFFF); },
        [level](Rig& r) { r.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA), r.Quad(r.picture, 0, 0, 300, 300, level); },
        [](Rig& r) { r.Triangle(r.picture, 0x60FF8040); },
        [](Rig& r) { r.Text(100, 170, "\x83\x65\x83\x4c\x83\x58\x83\x67", 0x0000FF00, OPAQUE); },
        [](Rig& r) { r.Blend(D3DBLEND_ONE, D3DBLEND_ONE), r.Quad(nullptr, 90, 160, 150, 180, 0xFF402010); },
    };
    // An outlined line under the overlay, each of its five runs through a context of its
    // own: deferred, the runs land as one line.
    const int offsets[5][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {0, 0}};
    for (int i = 4; i >= 0; --i)
        steps.insert(steps.begin() + 5, [x = 60 + offsets[i][0], y = 250 + offsets[i][1], i](Rig& r) {
            r.Text(x, y, "\x82\xa0\x88\x9f\x82\x62", i < 4 ? 0x00FF0000 : 0x00FFFFFF, TRANSPARENT);
        });
    return steps;
}

void Deferred(Rig& r, const std::vector<Step>& steps) {
    r.device->BeginScene();
    for (const Step& s : steps) s(r);
    r.device->EndScene();
}

void OneAtATime(Rig& r, const std::vector<Step>& steps) {
    r.device->BeginScene();
    for (const Step& s : steps) {
        s(r);
        ddraw::ViewOf(r.target);  // reading the target draws what is pending
    }
    r.device->EndScene();
}

TEST(DeferredDrawing, FramesAreTheFramesDrawnOneCallAtATime) {
    for (DWORD level : {0x00000000u, 0x80808080u, 0xFFFFFFFFu}) {
        Rig deferred, immediate;
        Deferred(deferred, BusyFrame(level));
        OneAtATime(immediate, BusyFrame(level));
        EXPECT_EQ(deferred.Pixels(), immediate.Pixels()) << std::hex << level;
    }
    // The text is there: below the overlay at a third, it shows through.
    Rig withText, without;
    Deferred(withText, BusyFrame(0x50505050));
    std::vector<Step> steps = BusyFrame(0x50505050);
    steps.erase(steps.begin() + 3);
    Deferred(without, steps);
    EXPECT_NE(withText.Pixels(), without.Pixels());
}

TEST(DeferredDrawing, ARepeatedFrameIsNotDrawnAndAnyChangedInputIs) {
    Rig r;
    Deferred(r, BusyFrame(0x80808080));
    const std::vector<std::uint32_t> first = r.Pixels();
    const std::uint64_t version = ddraw::VersionOf(r.target);
    Deferred(r, BusyFrame(0x80808080));
    EXPECT_EQ(ddraw::VersionOf(r.target), version);  // nothing drawn: a present sends nothing
    EXPECT_EQ(r.Pixels(), first);

    // Each of these changes the frame's inputs or the target; the frame is drawn again and
    // comes out as drawn from scratch.
    const std::vector<std::pair<const char*, Step>> changes = {
        {"another level", [](Rig&) {}},
        {"a texture's texels", [](Rig& x) { Rig::Paint(x.picture, 0, 0x1234); }},
        {"a texture's key", [](Rig& x) { DDCOLORKEY key{1, 1}; x.keyed->SetColorKey(DDCKEY_SRCBLT, &key); }},
        {"the target locked", [](Rig& x) {
             DDSURFACEDESC2 d{};
             d.dwSize = kDDSurfaceDesc2Size;
             x.target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
             static_cast<std::uint32_t*>(d.lpSurface)[0] = 0x123456;
             x.target->Unlock(nullptr);
         }},
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Rig a, fresh;
        const DWORD level = i == 0 ? 0x40404040 : 0x80808080;
        Deferred(a, BusyFrame(0x80808080));
        changes[i].second(a);
        changes[i].second(fresh);
        const std::uint64_t before = ddraw::VersionOf(a.target);
        Deferred(a, BusyFrame(level));
        Deferred(fresh, BusyFrame(level));
        EXPECT_NE(ddraw::VersionOf(a.target), before) << changes[i].first;
        EXPECT_EQ(a.Pixels(), fresh.Pixels()) << changes[i].first;
    }
}

TEST(DeferredDrawing, AFrameThatBuildsOnThePixelsBelowIsDrawnEachTime) {
    Rig r;
    auto glow = [](Rig& x) { x.Blend(D3DBLEND_ONE, D3DBLEND_ONE), x.Quad(nullptr, 0, 0, 300, 300, 0xFF101010); };
    for (int i = 1; i <= 3; ++i) {
        Deferred(r, {glow});
        EXPECT_EQ(r.Pixels()[150 * 300 + 150], 0x101010u * i);
    }
}

}  // namespace
