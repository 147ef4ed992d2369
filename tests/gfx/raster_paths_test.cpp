// The device's quick paths for screen quads (whole rectangles, texel runs, modulated texel
// copies, wide span loops) against its general path (two triangles with the narrow span
// loops), under the states the game keeps, over the kinds of quad the game draws at awkward
// sizes, offsets and edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ddraw/factories.h"
#include "platform/raster/stages.h"
#include "platform/pixels/bitmap_pixels.h"
#include "gfx/scene_setup.h"
#include "tests/platform/ddraw/tl_vertex.h"

namespace {

enum class Kind { Copy, KeyedCopy, Glows, Fade, RepeatedFade, Flat };

struct Case {
    Kind kind;
    float x, y, w, h;  // the quad on the 300 by 300 target
    int pictureWidth, pictureHeight, textureWidth, textureHeight;
};

std::string Name(const Case& c) {
    const char* kinds[] = {"copy", "keyed copy", "glows", "fade", "repeated fade", "flat"};
    return std::string(kinds[int(c.kind)]) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) + " size " +
           std::to_string(c.w) + "x" + std::to_string(c.h) + " picture " + std::to_string(c.pictureWidth) + "x" +
           std::to_string(c.pictureHeight);
}

std::uint32_t Noise(std::uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed ^ (seed >> 15);
}

struct Rig {
    IDirectDrawSurface7* target = ddraw::CreateSurface(300, 300, win32::PixelFormat::X8R8G8B8);
    IDirectDrawSurface7* texture = nullptr;
    IDirect3DDevice7* device = ddraw::CreateDevice(target);

    explicit Rig(const Case& c) {
        SetFixedStates(device);
        if (c.kind == Kind::Flat) return;
        // A picture in the top-left of its texture, zero around it; keyed ones stand on
        // the key colour outside an ellipse, as the game's figure does.
        // Fades read 32-bit texels, so that every rounding of the colour stage is met.
        const bool wide = c.kind == Kind::Fade || c.kind == Kind::RepeatedFade;
        const win32::PixelFormat format = wide ? win32::PixelFormat::X8R8G8B8 : win32::PixelFormat::R5G6B5;
        texture = ddraw::CreateSurface(c.textureWidth, c.textureHeight, format);
        DDSURFACEDESC2 d{};
        d.dwSize = kDDSurfaceDesc2Size;
        texture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        const bool keyed = c.kind == Kind::KeyedCopy || c.kind == Kind::Glows;
        std::uint32_t seed = 99;
        for (int y = 0; y < c.pictureHeight; ++y)
            for (int x = 0; x < c.pictureWidth; ++x) {
                double dx = (x + 0.5) / c.pictureWidth * 2 - 1, dy = (y + 0.5) / c.pictureHeight * 2 - 1;
                std::uint32_t raw = keyed && dx * dx + dy * dy > 1 ? 0xF81Fu : Noise(seed) & (wide ? ~0u : 0xFFFFu);
                win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch, format, x, raw);
            }
        texture->Unlock(nullptr);
        if (keyed) {
            DDCOLORKEY key{0xF81F, 0xF81F};
            texture->SetColorKey(DDCKEY_SRCBLT, &key);
        }
    }
    ~Rig() {
        if (texture) texture->Release();
        device->Release();
        target->Release();
    }

    // Noise under each frame, written through a lock as the game would.
    void Fill() {
        DDSURFACEDESC2 d{};
        d.dwSize = kDDSurfaceDesc2Size;
        target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        std::uint32_t seed = 7;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch,
                                win32::PixelFormat::X8R8G8B8, x, Noise(seed));
        target->Unlock(nullptr);
    }
    // The quad as the game's strip of four, or with its last vertex repeated, which the
    // device draws as triangles.
    void Quad(const Case& c, float dx, float dy, DWORD diffuse, bool general) {
        float u1 = c.textureWidth ? float(c.pictureWidth) / float(c.textureWidth) : 0;
        float v1 = c.textureHeight ? float(c.pictureHeight) / float(c.textureHeight) : 0;
        float x0 = c.x + dx, y0 = c.y + dy, x1 = x0 + c.w, y1 = y0 + c.h;
        TL q[5] = {{x0, y0, 0, 1, diffuse, 0xFF000000, 0, 0},
                   {x0, y1, 0, 1, diffuse, 0xFF000000, 0, v1},
                   {x1, y0, 0, 1, diffuse, 0xFF000000, u1, 0},
                   {x1, y1, 0, 1, diffuse, 0xFF000000, u1, v1},
                   {x1, y1, 0, 1, diffuse, 0xFF000000, u1, v1}};
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, general ? 5 : 4, 0);
    }
    void Blend(bool on, DWORD source, DWORD destination) {
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, on ? TRUE : FALSE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
    }
    // Three scenes of the case, so that texels modulated for a repeated colour are made
    // and used; the colour pixels of the target after each.
    std::vector<std::vector<std::uint32_t>> Draw(const Case& c, bool general) {
        std::vector<std::vector<std::uint32_t>> frames;
        device->SetTexture(0, texture);
        for (int frame = 0; frame < 3; ++frame) {
            Fill();
            device->BeginScene();
            switch (c.kind) {
            case Kind::Copy:
            case Kind::KeyedCopy:
                Blend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
                Quad(c, 0, 0, 0xFFFFFFFF, general);
                break;
            case Kind::Glows: {
                const float bob[4] = {0.4f, 2.6f, -4.2f, 6.8f};
                Blend(true, D3DBLEND_ONE, D3DBLEND_ONE);
                for (int i = 0; i < 4; ++i) Quad(c, bob[i], 2.0f * i, 0x7F7F7F7F, general);
                break;
            }
            case Kind::Fade:
            case Kind::RepeatedFade: {
                DWORD level = c.kind == Kind::Fade ? DWORD(64 + 37 * frame) : 0xA0;
                Blend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
                Quad(c, 0, 0, level * 0x01010101u, general);
                break;
            }
            case Kind::Flat:
                Blend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
                Quad(c, 0, 0, 0x80C04020, general);
                break;
            }
            device->EndScene();
            frames.push_back(Pixels(0x00FFFFFF));
        }
        return frames;
    }
    // The target's pixels, with the bits of mask.
    std::vector<std::uint32_t> Pixels(std::uint32_t mask) {
        win32::PixelView v = ddraw::ViewOf(target);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) pixels.push_back(win32::ReadRaw(v.pixels + y * v.pitch, v.format, x) & mask);
        return pixels;
    }
};

// Where two frames differ, if they do.
std::string Differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && differ++ == 0) first = i;
    if (differ == 0) return "";
    char text[128];
    std::snprintf(text, sizeof text, "%zu pixels differ, first at %zu,%zu: %08x against %08x", differ, first % 300,
                  first / 300, a[first], b[first]);
    return text;
}

TEST(RasterPaths, QuickPathsGiveThePixelsOfTheGeneralPath) {
    const Case cases[] = {
        // The worst frame's quads: background, figure, glows, overlay.
        {Kind::Copy, 0, 0, 300, 300, 300, 300, 512, 512},
        {Kind::KeyedCopy, 15, 32, 220, 260, 220, 260, 256, 512},
        {Kind::Glows, 15, 32, 220, 260, 220, 260, 256, 512},
        {Kind::Fade, 0, 0, 300, 300, 300, 300, 512, 512},
        {Kind::RepeatedFade, 0, 0, 300, 300, 300, 300, 512, 512},
        // Small and odd sizes at every offset from a 32-byte boundary, part off the edges.
        {Kind::Copy, 3, 1, 1, 1, 1, 1, 1, 1},
        {Kind::Glows, 1.5f, 7.25f, 7, 3, 7, 3, 8, 4},
        {Kind::Fade, 5, 9, 9, 17, 9, 17, 16, 32},
        {Kind::KeyedCopy, -4.2f, -3.6f, 37, 23, 37, 23, 64, 32},
        {Kind::Glows, 280.6f, 285.2f, 37, 23, 37, 23, 64, 32},
        {Kind::Fade, 290.5f, -6.5f, 15, 300, 15, 300, 16, 512},
        {Kind::RepeatedFade, 6.49f, 2.51f, 33, 31, 33, 31, 64, 32},
        // On whole rows, part off the top and the bottom.
        {Kind::KeyedCopy, 7.5f, -5, 37, 23, 37, 23, 64, 32},
        {Kind::Fade, -3, 290, 37, 23, 37, 23, 64, 32},
        // Scaled: texels repeated or skipped, read through the column tables.
        {Kind::Copy, 10, 10, 137, 59, 100, 43, 128, 64},
        {Kind::Glows, 2.3f, 4.1f, 197, 180, 220, 200, 256, 256},
        {Kind::Fade, -20, 0, 340, 300, 300, 300, 512, 512},
        {Kind::KeyedCopy, 0, 0, 300, 300, 303, 300, 512, 512},
        {Kind::Copy, 0, 0, 300, 300, 297, 300, 512, 512},
        {Kind::Fade, 4, 3, 37, 46, 37, 23, 64, 32},
        // Untextured.
        {Kind::Flat, 1.5f, 2.5f, 17, 5, 0, 0, 0, 0},
        {Kind::Flat, -3, 290, 310, 20, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Rig quick(c), general(c);
        raster::detail::AllowWideVectors(true);
        auto expected = quick.Draw(c, false);
        raster::detail::AllowWideVectors(false);
        auto got = general.Draw(c, true);
        raster::detail::AllowWideVectors(true);
        for (std::size_t f = 0; f < expected.size(); ++f)
            EXPECT_EQ(Differences(expected[f], got[f]), "") << Name(c) << ", frame " << f << " (quick against general)";
    }
}

// One copy of a quad in a run of them: its offset, its colour, and whether it is added.
struct Copy {
    float dx, dy;
    DWORD diffuse;
    bool add;
};

// Runs of additive quads in one scene, which go over each row together, against the same
// quads each in a scene of its own, over every byte of the target, alpha included.
TEST(RasterPaths, AdditiveQuadsTogetherGiveThePixelsOfOneAfterAnother) {
    struct Run {
        Case quad;
        std::vector<Copy> copies;
    };
    // Dim copies seldom saturate, so that a pixel left out shows.
    const DWORD half = 0x7F7F7F7F, dim = 0x1F1F1F1F;
    auto row = [&](int count, float dx, float dy, DWORD diffuse) {
        std::vector<Copy> copies;
        for (int i = 0; i < count; ++i) copies.push_back({dx * float(i), dy * float(i), diffuse, true});
        return copies;
    };
    const Run runs[] = {
        // The worst frame's glows.
        {{Kind::Glows, 15, 32, 220, 260, 220, 260, 256, 512},
         {{0.4f, 0, half, true}, {2.6f, 2, half, true}, {-4.2f, 4, half, true}, {6.8f, 6, half, true}}},
        // More than go together at once, overlapping, and until they saturate.
        {{Kind::Glows, 40.3f, 20.7f, 37, 23, 37, 23, 64, 32}, row(11, 1.7f, 0.9f, dim)},
        {{Kind::Glows, 40.3f, 20.7f, 37, 23, 37, 23, 64, 32}, row(11, 1.7f, 0.9f, half)},
        {{Kind::Copy, 100, 100, 64, 64, 64, 64, 64, 64}, row(9, 0, 0, half)},
        // Each a pixel further right, so that every edge meets every offset from a 32-byte boundary.
        {{Kind::Glows, 7, 3, 61, 45, 61, 45, 64, 64}, row(9, 1, 0.5f, dim)},
        {{Kind::Copy, 5, 60, 23, 5, 23, 5, 32, 8}, row(8, 1, 3, dim)},
        // Partly off every edge, and wholly off.
        {{Kind::Glows, -9.5f, -6.25f, 37, 23, 37, 23, 64, 32},
         {{0, 0, half, true}, {300, 0, half, true}, {0, 290, half, true}, {293.5f, 287.5f, half, true},
          {400, 400, half, true}, {3, 2, half, true}}},
        {{Kind::Copy, -3, 10, 306, 7, 306, 7, 512, 8}, row(3, 0.5f, 1, dim)},
        // Narrower than eight pixels, and side by side with gaps between.
        {{Kind::Glows, 1.5f, 7.25f, 7, 3, 7, 3, 8, 4}, row(5, 2.25f, 0.5f, dim)},
        {{Kind::Copy, 3, 1, 1, 1, 1, 1, 1, 1}, row(9, 1, 0, dim)},
        {{Kind::Glows, 10, 50, 9, 17, 9, 17, 16, 32}, row(8, 11, 0, dim)},
        // Cut off by the right edge, all alike and each by a different amount: the texels
        // past those shown are drawn ones, not zero.
        {{Kind::Glows, 280.5f, 40, 37, 23, 37, 23, 64, 32}, row(4, 0, 1.5f, dim)},
        {{Kind::Glows, 281, 60, 37, 23, 37, 23, 64, 32}, row(4, 2, 1, dim)},
        // The picture as wide as its texture, so that rows are read past both ends.
        {{Kind::Glows, 7, 3, 64, 45, 64, 45, 64, 64}, row(9, 1.25f, 0.5f, dim)},
        // Stretched down: texel rows that do not step one by one with the target's.
        {{Kind::Glows, 40.3f, 20.7f, 37, 30, 37, 23, 64, 32}, row(5, 1.7f, 0.9f, dim)},
        {{Kind::Glows, 12, 8, 37, 17, 37, 23, 64, 32}, row(5, 3, 1.25f, dim)},
        // Broken by a copy, and by a colour that the texels were not modulated for.
        {{Kind::Glows, 20, 30, 33, 31, 33, 31, 64, 32},
         {{0, 0, half, true}, {1, 1, half, true}, {2, 2, half, false}, {3, 3, half, true}, {4, 4, 0x40404040, true},
          {5, 5, half, true}, {6, 6, half, true}}},
    };
    for (const Run& r : runs) {
        Rig together(r.quad), apart(r.quad);
        for (int frame = 0; frame < 3; ++frame) {
            for (Rig* rig : {&together, &apart}) {
                rig->device->SetTexture(0, rig->texture);
                rig->Fill();
                if (rig == &together) rig->device->BeginScene();
                for (const Copy& c : r.copies) {
                    if (rig == &apart) rig->device->BeginScene();
                    if (c.add)
                        rig->Blend(true, D3DBLEND_ONE, D3DBLEND_ONE);
                    else
                        rig->Blend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
                    rig->Quad(r.quad, c.dx, c.dy, c.diffuse, false);
                    if (rig == &apart) rig->device->EndScene();
                }
                if (rig == &together) rig->device->EndScene();
            }
            EXPECT_EQ(Differences(together.Pixels(~0u), apart.Pixels(~0u)), "")
                << Name(r.quad) << " with " << r.copies.size() << " copies, frame " << frame;
        }
    }
}

}  // namespace
