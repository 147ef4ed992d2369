// The reference rasteriser against values worked out by hand, and the software device
// against the reference over thousands of random primitives, with each of the span loops the
// processor can run (the plain loops in a build of their own).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/raster/stages.h"
#include "tests/platform/ddraw/tl_vertex.h"
#include "tests/platform/raster/differential.h"

namespace {

namespace ref = raster::reference;

ref::Image Blank(int w, int h, std::uint32_t colour = 0) {
    ref::Image image;
    image.width = w, image.height = h;
    image.pixels.assign(std::size_t(w) * h, colour);
    return image;
}

// A strip of the four corners of a rectangle, the game's order.
std::vector<ref::Vertex> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                              std::uint32_t diffuse) {
    return {{x0, y0, 1, u0, v0, diffuse}, {x0, y1, 1, u0, v1, diffuse}, {x1, y0, 1, u1, v0, diffuse},
            {x1, y1, 1, u1, v1, diffuse}};
}

int Count(const ref::Image& image, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t p : image.pixels) n += p == colour;
    return n;
}

TEST(RasterReference, CoversPixelCentresByTheTopLeftRule) {
    struct Case {
        float x0, y0, x1, y1;
        int pixels;
    } cases[] = {
        {0, 0, 5, 5, 25},           // centres 0 to 4 each way
        {-0.5f, -0.5f, 4.5f, 4.5f, 25},
        {0.5f, 0.5f, 5.5f, 5.5f, 25},  // centres 1 to 5
        {0.25f, 0, 0.75f, 5, 0},    // between two centres
        {0, 0, 0.01f, 1, 1},       // a left edge on a centre takes it
        {-0.01f, 0, 0, 1, 0},      // a right edge on a centre does not
        {-3, -3, 2, 2, 4},          // cut by the target's edges
    };
    for (const Case& c : cases) {
        ref::Image image = Blank(8, 8);
        ref::State st;
        std::vector<ref::Vertex> q = Quad(c.x0, c.y0, c.x1, c.y1, 0, 0, 1, 1, 0xFF123456);
        ref::DrawStrip(image, st, q.data(), 4);
        EXPECT_EQ(Count(image, 0x123456), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
    // Two triangles sharing an edge, across it and its ends: every centre drawn once.
    ref::Image image = Blank(8, 8);
    ref::State st;
    st.blend = true, st.source = st.destination = raster::Factor::One;
    const std::vector<ref::Vertex> q = {
        {0, 0, 1, 0, 0, 0xFF010101}, {0, 6, 1, 0, 0, 0xFF010101}, {6, 0, 1, 0, 0, 0xFF010101}, {6, 6, 1, 0, 0, 0xFF010101}};
    ref::DrawStrip(image, st, q.data(), 4);
    EXPECT_EQ(Count(image, 0x010101), 36);
    EXPECT_EQ(Count(image, 0), 64 - 36);
}

TEST(RasterReference, PointSamplesTexelsAndClampsTheirAddresses) {
    // Four texels of a 4 by 1 texture, 565 values widened by bit replication.
    ref::Picture pic;
    pic.width = 4, pic.height = 1;
    pic.raw = {0xF800, 0x07E0, 0x001F, 0x18E3};  // red, green, blue, and 3, 7, 3 (24, 28, 24)
    ref::State st;
    st.texture = &pic;
    st.colorOp = raster::ColorOp::SelectTexture;
    struct Case {
        float x0, x1, u0, u1;
        std::vector<std::uint32_t> row;  // pixels 0 to 5
    } cases[] = {
        // One texel a pixel: centre x samples u = x / 4, the texel that starts there.
        {0, 4, 0, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x181C18, 0, 0}},
        // Shifted by half a pixel: centres land mid-texel, the same texels.
        {-0.5f, 3.5f, 0, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x181C18, 0, 0}},
        // Two pixels a texel.
        {0, 6, 0, 0.75f, {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF}},
        // Two texels a pixel: every other one.
        {0, 2, 0, 1, {0xFF0000, 0x0000FF, 0, 0, 0, 0}},
        // Past both ends the edge texels repeat.
        {0, 6, -0.5f, 1.0f, {0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0x181C18}},
        {0, 6, 0.75f, 2.25f, {0x181C18, 0x181C18, 0x181C18, 0x181C18, 0x181C18, 0x181C18}},
    };
    for (const Case& c : cases) {
        ref::Image image = Blank(6, 1);
        std::vector<ref::Vertex> q = Quad(c.x0, 0, c.x1, 1, c.u0, 0, c.u1, 1, 0xFFFFFFFF);
        ref::DrawStrip(image, st, q.data(), 4);
        EXPECT_EQ(image.pixels, c.row) << c.x0 << " to " << c.x1 << ", u " << c.u0 << " to " << c.u1;
    }
}

TEST(RasterReference, AppliesTheKeyStagesAndBlends) {
    // One texel 0x80 0x40 0x20 alpha 0x60 (A8R8G8B8) over a pixel 0x10 0x20 0xF0.
    ref::Picture pic;
    pic.format = win32::PixelFormat::A8R8G8B8;
    pic.width = pic.height = 1;
    pic.raw = {0x60804020};
    const std::uint32_t under = 0x1020F0, diffuse = 0xC0FF8040;
    struct Case {
        const char* what;
        raster::ColorOp colour;
        raster::AlphaOp alpha;
        bool blend;
        raster::Factor source, destination;
        bool keyed;
        std::uint32_t pixel;
    } cases[] = {
        // Colour: 0x80 * 0xFF / 255, 0x40 * 0x80 / 255 = 32.1, 0x20 * 0x40 / 255 = 8.03.
        {"modulate", raster::ColorOp::Modulate, raster::AlphaOp::SelectTexture, false, raster::Factor::One,
         raster::Factor::Zero, false, 0x802008},
        {"texture", raster::ColorOp::SelectTexture, raster::AlphaOp::SelectTexture, false, raster::Factor::One,
         raster::Factor::Zero, false, 0x804020},
        // Added: 0x80 + 0x10, 0x40 + 0x20, 0x20 + 0xF0 saturated.
        {"add", raster::ColorOp::SelectTexture, raster::AlphaOp::SelectTexture, true, raster::Factor::One,
         raster::Factor::One, false, 0x9060FF},
        // Over with the texture's alpha 96: (128 * 96 + 16 * 159) / 255 = 58.2, (64 * 96 + 32 * 159) / 255
        // = 44.0, (32 * 96 + 240 * 159) / 255 = 161.7.
        {"over", raster::ColorOp::SelectTexture, raster::AlphaOp::SelectTexture, true, raster::Factor::SrcAlpha,
         raster::Factor::InvSrcAlpha, false, 0x3A2CA2},
        // Alpha modulated: 96 * 192 / 255 = 72.3, so 72: (128 * 72 + 16 * 183) / 255 = 47.6 ...
        {"over, alpha modulated", raster::ColorOp::SelectTexture, raster::AlphaOp::Modulate, true,
         raster::Factor::SrcAlpha, raster::Factor::InvSrcAlpha, false, 0x3029B5},
        // Blend diffuse alpha: (96 * 192 + 192 * 63) / 255 = 119.7, so 120: (128 * 120 + 16 * 135) / 255 = 68.7 ...
        {"over, blend diffuse alpha", raster::ColorOp::SelectTexture, raster::AlphaOp::BlendDiffuseAlpha, true,
         raster::Factor::SrcAlpha, raster::Factor::InvSrcAlpha, false, 0x452F8E},
        // Source times alpha plus destination, once rounded: 128 * 96 / 255 + 16 = 64.2 ...
        {"alpha and one", raster::ColorOp::SelectTexture, raster::AlphaOp::SelectTexture, true,
         raster::Factor::SrcAlpha, raster::Factor::One, false, 0x4038FC},
        {"keyed", raster::ColorOp::SelectTexture, raster::AlphaOp::SelectTexture, false, raster::Factor::One,
         raster::Factor::Zero, true, under},
    };
    for (const Case& c : cases) {
        ref::Image image = Blank(1, 1, under);
        pic.hasKey = true;
        pic.keyLow = pic.keyHigh = c.keyed ? 0x60804020 : 0x60804021;
        ref::State st;
        st.texture = &pic;
        st.colourKey = true;
        st.colorOp = c.colour, st.alphaOp = c.alpha, st.blend = c.blend, st.source = c.source,
        st.destination = c.destination;
        std::vector<ref::Vertex> q = Quad(0, 0, 1, 1, 0, 0, 1, 1, diffuse);
        ref::DrawStrip(image, st, q.data(), 4);
        EXPECT_EQ(image.pixels[0], c.pixel) << c.what;
    }
}

// Runs seeded scenes through the device with each span loop it has, against the reference.
void CompareScenes(int scenes) {
    // The narrow loops alone, and the wide ones too where the processor has them.
    std::vector<bool> wide = {false};
    if (raster::detail::AllowWideVectors(true)) wide.push_back(true);
    for (bool allowWide : wide) {
        raster::detail::AllowWideVectors(allowWide);
        int drawn = 0;
        for (int seed = 0; seed < scenes; ++seed) {
            differential::Seeded source{std::uint64_t(seed)};
            differential::Scene scene(source);
            const std::string d = scene.Run(4);
            ASSERT_EQ(d, "") << "seed " << seed << (allowWide ? ", wide loops allowed" : ", narrow loops");
            drawn += scene.Drawn();
        }
        EXPECT_GT(drawn, 10000);
        std::printf("%d draw calls, %s\n", drawn, allowWide ? "wide loops allowed" : "narrow loops");
    }
    raster::detail::AllowWideVectors(true);
}

TEST(RasterDifferential, TheDeviceDrawsWhatTheReferenceDraws) { CompareScenes(1000); }

// The fuzz target's corpus, each input made into a scene as the target makes it.
TEST(RasterDifferential, TheFuzzCorpusDrawsAsTheReferenceDoes) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SORVANE_SOURCE_DIR) + "/fuzz/corpus/raster")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        differential::Bytes source(input.data(), input.size());
        raster::detail::AllowWideVectors(source.OneIn(2));
        differential::Scene scene(source);
        EXPECT_EQ(scene.Run(source.Range(1, 4)), "") << entry.path();
        raster::detail::AllowWideVectors(true);
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

// A picture shrunk to fewer pixels than its columns, whose texels run past the last column
// its surface holds (the zero ones after it): every pixel takes the texel under its centre.
TEST(RasterDifferential, AShrunkPictureReadingPastItsHeldColumnsIsShrunkNotCropped) {
    IDirectDrawSurface7* target = ddraw::CreateSurface(80, 1, win32::PixelFormat::X8R8G8B8);
    IDirect3DDevice7* device = ddraw::CreateDevice(target);
    IDirectDrawSurface7* texture = ddraw::CreateSurface(128, 16, win32::PixelFormat::R5G6B5);
    DDSURFACEDESC2 d{};
    d.dwSize = kDDSurfaceDesc2Size;
    texture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    auto raw = [](int column) { return column <= 78 ? std::uint32_t(0x1000 + 37 * column) : 0u; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 128; ++x) win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch,
                                                      win32::PixelFormat::R5G6B5, x, raw(x));
    texture->Unlock(nullptr);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    device->SetTexture(0, texture);
    const float u1 = 100.0f / 128;
    TL q[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
               {0, 1, 0, 1, 0xFFFFFFFF, 0, 0, 1.0f / 16},
               {80, 0, 0, 1, 0xFFFFFFFF, 0, u1, 0},
               {80, 1, 0, 1, 0xFFFFFFFF, 0, u1, 1.0f / 16}};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0);
    device->EndScene();
    const win32::PixelView v = ddraw::ViewOf(target);
    int differ = 0;
    for (int x = 0; x < 80; ++x) {
        // The centre x samples u = x * 1.25 / 128: texel column floor(1.25 x).
        const std::uint32_t want = ref::Decode(win32::PixelFormat::R5G6B5, raw(x * 5 / 4)) & 0x00FFFFFFu;
        differ += (win32::ReadRaw(v.pixels, v.format, x) & 0x00FFFFFFu) != want;
    }
    EXPECT_EQ(differ, 0) << "of 80 pixels";
    texture->Release();
    device->Release();
    target->Release();
}

// A picture faded over the frame with the same colour scene after scene, as the overlay is:
// from the second draw on its texels are put through the colour stage once and kept, and
// the blend still takes the stage's alpha, not the texels' own.
TEST(RasterDifferential, ARepeatedFadeBlendsWithTheStagesAlpha) {
    IDirectDrawSurface7* target = ddraw::CreateSurface(4, 1, win32::PixelFormat::X8R8G8B8);
    IDirect3DDevice7* device = ddraw::CreateDevice(target);
    IDirectDrawSurface7* texture = ddraw::CreateSurface(4, 1, win32::PixelFormat::R5G6B5);
    DDSURFACEDESC2 d{};
    d.dwSize = kDDSurfaceDesc2Size;
    texture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    for (int x = 0; x < 4; ++x) win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface), win32::PixelFormat::R5G6B5, x, 0xFFFF);
    texture->Unlock(nullptr);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, texture);
    const DWORD red = 0x80FF0000;  // white texels times this: red, alpha 128
    TL q[4] = {{0, 0, 0, 1, red, 0, 0, 0}, {0, 1, 0, 1, red, 0, 0, 1}, {4, 0, 0, 1, red, 0, 1, 0}, {4, 1, 0, 1, red, 0, 1, 1}};
    for (int scene = 0; scene < 4; ++scene) {
        target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        for (int x = 0; x < 4; ++x) win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface), win32::PixelFormat::X8R8G8B8, x, 0xFF);
        target->Unlock(nullptr);
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0);
        device->EndScene();
        // Over blue: red 255 * 128 / 255 = 128, blue 255 * 127 / 255 = 127.
        const win32::PixelView v = ddraw::ViewOf(target);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(win32::ReadRaw(v.pixels, v.format, x) & 0x00FFFFFFu, 0x80007Fu) << "scene " << scene << ", pixel " << x;
    }
    texture->Release();
    device->Release();
    target->Release();
}

}  // namespace
