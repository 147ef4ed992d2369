// The software device, checked on pixels of a 300 by 300 render target against values
// worked out from the sampling, colour, alpha and blend rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ddraw/factories.h"
#include "platform/pixels/bitmap_pixels.h"
#include "gfx/scene_setup.h"
#include "tests/platform/ddraw/tl_vertex.h"

namespace {

class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        target = ddraw::CreateSurface(300, 300, win32::PixelFormat::X8R8G8B8);
        ASSERT_NE(target, nullptr);
        device = ddraw::CreateDevice(target);
        ASSERT_NE(device, nullptr);
        // The fixed states the game sets up once.
        SetFixedStates(device);
    }
    void TearDown() override {
        if (texture) texture->Release();
        if (device) device->Release();
        if (target) target->Release();
    }

    std::uint32_t Pixel(int x, int y) {
        win32::PixelView v = ddraw::ViewOf(target);
        return win32::ReadRaw(v.pixels + y * v.pitch, v.format, x) & 0x00FFFFFF;
    }
    void FillTarget(std::uint32_t rgb) {
        win32::PixelView v = ddraw::ViewOf(target);
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) win32::WriteRaw(v.pixels + y * v.pitch, v.format, x, rgb);
    }
    // A texture whose raw texels come from raw(x, y).
    template <class F>
    void MakeTexture(int w, int h, win32::PixelFormat format, F raw) {
        texture = ddraw::CreateSurface(w, h, format);
        ASSERT_NE(texture, nullptr);
        DDSURFACEDESC2 d{};
        d.dwSize = kDDSurfaceDesc2Size;
        ASSERT_EQ(texture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch, format, x, raw(x, y));
        texture->Unlock(nullptr);
    }
    // A quad from (x0, y0) to (x1, y1) with texture coordinates 0..u1 by 0..v1.
    HRESULT Quad(float x0, float y0, float x1, float y1, DWORD diffuse, float u1 = 1, float v1 = 1) {
        TL q[4] = {{x0, y0, 0, 1, diffuse, 0xFF000000, 0, 0},
                   {x0, y1, 0, 1, diffuse, 0xFF000000, 0, v1},
                   {x1, y0, 0, 1, diffuse, 0xFF000000, u1, 0},
                   {x1, y1, 0, 1, diffuse, 0xFF000000, u1, v1}};
        device->SetTexture(0, texture);
        device->BeginScene();
        HRESULT hr = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0);
        device->EndScene();
        return hr;
    }
    void Blend(DWORD source, DWORD destination) {
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
    }
    int CountNot(std::uint32_t rgb) {
        int n = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) n += Pixel(x, y) != rgb;
        return n;
    }

    IDirectDrawSurface7* target = nullptr;
    IDirectDrawSurface7* texture = nullptr;
    IDirect3DDevice7* device = nullptr;
};

int Channel(std::uint32_t rgb, int shift) { return int((rgb >> shift) & 255); }

}  // namespace

TEST_F(DeviceTest, PixelCentresOnIntegersAndTheTopLeftRule) {
    ASSERT_EQ(Quad(10, 20, 15, 25, 0xFFFFFFFF), DD_OK);  // no texture: the diffuse colour
    EXPECT_EQ(CountNot(0), 25);
    for (int y = 20; y < 25; ++y)
        for (int x = 10; x < 15; ++x) ASSERT_EQ(Pixel(x, y), 0xFFFFFFu) << x << "," << y;
    FillTarget(0);
    Quad(40.5f, 60.5f, 42.5f, 62.5f, 0xFFFFFFFF);
    EXPECT_EQ(CountNot(0), 4);
    EXPECT_EQ(Pixel(41, 61), 0xFFFFFFu);
    EXPECT_EQ(Pixel(42, 62), 0xFFFFFFu);
    // Both windings are drawn.
    FillTarget(0);
    Quad(15, 25, 10, 20, 0xFFFFFFFF);
    EXPECT_EQ(CountNot(0), 25);
    // Listed across rather than down, the same rectangle goes through the triangle set-up.
    FillTarget(0);
    TL across[4] = {{10, 20, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                    {15, 20, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                    {10, 25, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                    {15, 25, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, across, 4, 0);
    device->EndScene();
    EXPECT_EQ(CountNot(0), 25);
    EXPECT_EQ(Pixel(10, 20), 0xFFFFFFu);
    EXPECT_EQ(Pixel(14, 24), 0xFFFFFFu);
    // A lone triangle: centres on its top and left edges are in, those on the others out.
    FillTarget(0);
    TL triangle[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                      {4, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                      {0, 4, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, triangle, 3, 0);
    device->EndScene();
    // Rows 0..3 hold 4, 3, 2, 1 pixels: (x, y) with x + y < 4.
    EXPECT_EQ(CountNot(0), 10);
    EXPECT_EQ(Pixel(3, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(2, 2), 0u);
}

TEST_F(DeviceTest, OneTexelPerPixelAcrossTheWholeFrame) {
    MakeTexture(512, 512, win32::PixelFormat::R5G6B5, [](int x, int y) { return std::uint32_t((x * 7 + y * 131) & 0xFFFF); });
    Quad(0, 0, 300, 300, 0xFFFFFFFF, 300.0f / 512, 300.0f / 512);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint32_t want = win32::DecodeRaw(win32::PixelFormat::R5G6B5, std::uint32_t((x * 7 + y * 131) & 0xFFFF));
            ASSERT_EQ(Pixel(x, y), want & 0xFFFFFF) << x << "," << y;
        }
}

TEST_F(DeviceTest, FiveSixFiveTexelsWidenByBitReplication) {
    // r 24, g 33, b 7: 24 << 3 | 24 >> 2 = 198, 33 << 2 | 33 >> 4 = 134, 7 << 3 | 7 >> 2 = 57.
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, [](int, int) { return (24u << 11) | (33u << 5) | 7u; });
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(3, 3), (198u << 16) | (134u << 8) | 57u);
}

TEST_F(DeviceTest, EachTextureFormatDecodes) {
    struct Case {
        win32::PixelFormat format;
        std::uint32_t raw;
        std::uint32_t rgb;
    } cases[] = {
        {win32::PixelFormat::A8R8G8B8, 0xFF123456, 0x123456},
        {win32::PixelFormat::X8R8G8B8, 0x00654321, 0x654321},
        {win32::PixelFormat::B8G8R8, 0x00ABCDEF, 0xABCDEF},
        {win32::PixelFormat::A1R5G5B5, 0x8000 | (31u << 10) | (16u << 5) | 1u, 0xFF8408},
        {win32::PixelFormat::A4R4G4B4, 0xF84C, 0x8844CC},
    };
    for (const Case& c : cases) {
        if (texture) texture->Release();
        texture = nullptr;
        MakeTexture(16, 16, c.format, [&](int, int) { return c.raw; });
        FillTarget(0);
        Quad(0, 0, 16, 16, 0xFFFFFFFF);
        EXPECT_EQ(Pixel(5, 5), c.rgb) << int(c.format);
    }
}

TEST_F(DeviceTest, FadedQuadOverBlackGivesTexelTimesLevelTimesAlpha) {
    const std::uint32_t texel = (20u << 11) | (50u << 5) | 10u;  // 165, 203, 82
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, [&](int, int) { return texel; });
    std::uint32_t t = win32::DecodeRaw(win32::PixelFormat::R5G6B5, texel);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    for (int level : {255, 200, 127, 64, 1, 0}) {
        FillTarget(0);
        DWORD d = DWORD(level) * 0x01010101u;
        Quad(0, 0, 16, 16, d);
        double l = level / 255.0, alpha = l * (2 - l);
        for (int shift : {0, 8, 16}) {
            double want = Channel(t, shift) * l * alpha;
            EXPECT_NEAR(Channel(Pixel(8, 8), shift), want, 1.0) << "level " << level << " shift " << shift;
        }
    }
}

TEST_F(DeviceTest, FadedQuadOverAPictureMixesByTheAlphaLevel) {
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, [](int, int) { return 0xFFFFu; });
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    FillTarget(0x00C86432);  // 200, 100, 50
    Quad(0, 0, 16, 16, 0x7F7F7F7F);
    double l = 127 / 255.0, a = l * (2 - l);
    int want[3] = {int(std::lround(50 * (1 - a) + 255 * l * a)), int(std::lround(100 * (1 - a) + 255 * l * a)),
                   int(std::lround(200 * (1 - a) + 255 * l * a))};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Channel(Pixel(1, 1), 8 * i), want[i], 1.0) << i;
}

TEST_F(DeviceTest, TexelsEqualToTheColourKeyAreNotDrawn) {
    // Left half keyed (0x1234), right half 0xFFFF.
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, [](int x, int) { return x < 8 ? 0x1234u : 0xFFFFu; });
    DDCOLORKEY key{0x1234, 0x1234};
    ASSERT_EQ(texture->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    FillTarget(0x00404040);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(3, 3), 0x404040u);
    EXPECT_EQ(Pixel(12, 3), 0xFFFFFFu);
    // The same with additive blending and scaled, through the gathering path.
    FillTarget(0x00404040);
    Blend(D3DBLEND_ONE, D3DBLEND_ONE);
    Quad(0, 0, 37, 23, 0x80808080);
    EXPECT_EQ(Pixel(5, 5), 0x404040u);
    EXPECT_EQ(Pixel(30, 5), 0xC0C0C0u);
    // With keying off, keyed texels are drawn.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(3, 3), win32::DecodeRaw(win32::PixelFormat::R5G6B5, 0x1234) & 0xFFFFFF);
}

TEST_F(DeviceTest, AdditiveBlendingAddsAndSaturates) {
    MakeTexture(16, 16, win32::PixelFormat::X8R8G8B8, [](int, int) { return 0x00FF8020u; });
    Blend(D3DBLEND_ONE, D3DBLEND_ONE);
    FillTarget(0x00102030);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(0, 0), 0xFFA050u);
    // With alpha 0.5 the texel is halved before it is added: level 127.
    FillTarget(0x00102030);
    Quad(0, 0, 16, 16, 0x7F7F7F7F);
    std::uint32_t p = Pixel(0, 0);
    EXPECT_NEAR(Channel(p, 16), 0x10 + 255 * 127 / 255.0, 1.0);
    EXPECT_NEAR(Channel(p, 8), 0x20 + 128 * 127 / 255.0, 1.0);
    EXPECT_NEAR(Channel(p, 0), 0x30 + 32 * 127 / 255.0, 1.0);
}

TEST_F(DeviceTest, FlatShadingTakesEachTrianglesFirstVertex) {
    TL q[4] = {{0, 0, 0, 1, 0xFFFF0000, 0, 0, 0},
               {0, 100, 0, 1, 0xFF00FF00, 0, 0, 0},
               {100, 0, 0, 1, 0xFF0000FF, 0, 0, 0},
               {100, 100, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0), DD_OK);
    device->EndScene();
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);  // first triangle: vertex 0
    EXPECT_EQ(Pixel(90, 90), 0x00FF00u);  // second triangle: vertex 1
}

TEST_F(DeviceTest, TextureCoordinatesArePerspectiveCorrectAndClamped) {
    // Texel column c holds the value c.
    MakeTexture(16, 16, win32::PixelFormat::X8R8G8B8, [](int x, int) { return std::uint32_t(x); });
    // Left edge w = 1, right edge w = 4: at screen fraction t, u = t/4 / ((1 - t) + t/4).
    TL q[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
               {0, 10, 0, 1, 0xFFFFFFFF, 0, 0, 1},
               {100, 0, 0, 0.25f, 0xFFFFFFFF, 0, 1, 0},
               {100, 10, 0, 0.25f, 0xFFFFFFFF, 0, 1, 1}};
    device->SetTexture(0, texture);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0);
    device->EndScene();
    for (int x : {5, 30, 50, 77, 95}) {
        double t = x / 100.0, u = t / 4 / ((1 - t) + t / 4);
        EXPECT_EQ(int(Pixel(x, 5)), int(std::floor(u * 16))) << x;
    }
    // Coordinates past 1 take the last column.
    FillTarget(0);
    Quad(0, 0, 100, 10, 0xFFFFFFFF, 2, 1);
    EXPECT_EQ(Pixel(25, 5), 8u);
    EXPECT_EQ(Pixel(75, 5), 15u);
    EXPECT_EQ(Pixel(99, 5), 15u);
}

TEST_F(DeviceTest, LitWorldQuadTakesAmbientTimesMaterialPlusEmissive) {
    // Identity transforms: clip space is the world; the quad covers the right half.
    D3DMATERIAL7 m{};
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 0.5f, 0, 1};
    m.emissive = {0, 0, 0.25f, 0};
    device->SetMaterial(&m);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFF808080);  // half white
    float quad[4][8] = {{0, 1, 0.5f, 0, 0, -1, 0, 0},
                        {0, -1, 0.5f, 0, 0, -1, 0, 1},
                        {1, 1, 0.5f, 0, 0, -1, 1, 0},
                        {1, -1, 0.5f, 0, 0, -1, 1, 1}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x112, quad, 4, 0), DD_OK);
    device->EndScene();
    // 128/255 * (1, 0.5, 0) + (0, 0, 0.25) = (128, 64, 64) after rounding.
    EXPECT_EQ(Pixel(200, 150), (128u << 16) | (64u << 8) | 64u);
    EXPECT_EQ(Pixel(100, 150), 0u);
    // Vertices behind the eye are clipped away, not wrapped around.
    FillTarget(0);
    for (auto& v : quad) v[2] = -0.5f;
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x112, quad, 4, 0);
    device->EndScene();
    EXPECT_EQ(CountNot(0), 0);
}

TEST_F(DeviceTest, ScenesAndArguments) {
    TL q[3] = {};
    EXPECT_NE(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 3, 0), DD_OK);  // outside a scene
    ASSERT_EQ(device->BeginScene(), DD_OK);
    EXPECT_NE(device->BeginScene(), DD_OK);
    EXPECT_EQ(device->EndScene(), DD_OK);
    EXPECT_NE(device->EndScene(), DD_OK);
    EXPECT_NE(device->SetTransform(D3DTRANSFORMSTATE_WORLD, nullptr), DD_OK);
    EXPECT_NE(device->SetMaterial(nullptr), DD_OK);
}

// Assertions are on in the test builds: a state the device does not render stops the
// program rather than drawing something else. A release build has none to fire.
using DeviceDeathTest = DeviceTest;
TEST_F(DeviceDeathTest, AStateItDoesNotRenderStopsTheProgram) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in a release build";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DWORD destinationColour = 9;  // a blend factor the game never sets
    EXPECT_DEATH(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, destinationColour), "does not render");
}

// Wrapped addressing and Gouraud shading, the defaults, are accepted as states; a draw whose
// pixels they would change stops the program, one they would not is drawn.
TEST_F(DeviceDeathTest, WrappedOrGouraudDrawsStopTheProgramWhereTheyWouldShow) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in a release build";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeTexture(16, 16, win32::PixelFormat::X8R8G8B8, [](int x, int) { return std::uint32_t(x); });
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP), DD_OK);
    EXPECT_EQ(Quad(0, 0, 100, 10, 0xFFFFFFFF, 1, 1), DD_OK);
    EXPECT_EQ(Pixel(99, 5), 15u);
    EXPECT_DEATH(Quad(0, 0, 100, 10, 0xFFFFFFFF, 2, 1), "does not render");
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP), DD_OK);
    EXPECT_EQ(Quad(0, 0, 100, 10, 0xFFFFFFFF, 2, 1), DD_OK);

    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD), DD_OK);
    EXPECT_EQ(Quad(0, 0, 100, 10, 0xFF808080, 1, 1), DD_OK);
    TL q[4] = {{0, 0, 0, 1, 0xFFFF0000, 0, 0, 0},
               {0, 100, 0, 1, 0xFF00FF00, 0, 0, 0},
               {100, 0, 0, 1, 0xFF0000FF, 0, 0, 0},
               {100, 100, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    device->BeginScene();
    EXPECT_DEATH(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0), "does not render");
    device->EndScene();
}

TEST_F(DeviceTest, HoldsReferencesOnTargetAndTexture) {
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, [](int, int) { return 0u; });
    target->AddRef();
    EXPECT_EQ(target->Release(), 2u);  // ours and the device's
    device->SetTexture(0, texture);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 2u);
    device->SetTexture(0, nullptr);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(ddraw::CreateDevice(texture), nullptr);  // not an X8R8G8B8 target
}

// A draw that lands wholly off the target keeps nothing, and takes no lasting reference on
// its texture either.
TEST_F(DeviceTest, ADrawOffTheTargetLeavesItsTextureAsItWas) {
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, [](int, int) { return 0x1234u; });
    EXPECT_EQ(Quad(-50, -50, -10, -10, 0xFFFFFFFF), DD_OK);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 2u);  // ours and the device's, as its stage's texture
    device->SetTexture(0, nullptr);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 1u);
}

TEST_F(DeviceTest, RepeatedDrawsGiveTheSamePixelsAndSeeTextureChanges) {
    // The glow copies: the same texture, colour and blend, drawn again and again.
    MakeTexture(32, 32, win32::PixelFormat::R5G6B5, [](int x, int y) { return std::uint32_t(x * 997 + y * 3301) & 0xFFFF; });
    Blend(D3DBLEND_ONE, D3DBLEND_ONE);
    std::vector<std::uint32_t> first;
    for (int draw = 0; draw < 3; ++draw) {
        FillTarget(0x00102030);
        Quad(3.25f, 4, 35.25f, 36, 0x7F7F7F7F, 1, 1);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) pixels.push_back(Pixel(x, y));
        if (draw == 0)
            first = pixels;
        else
            ASSERT_EQ(pixels, first) << "draw " << draw;
    }
    // A texel written after those draws shows in the next one.
    DDSURFACEDESC2 d{};
    d.dwSize = kDDSurfaceDesc2Size;
    ASSERT_EQ(texture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface), win32::PixelFormat::R5G6B5, 0, 0xFFFF);
    texture->Unlock(nullptr);
    FillTarget(0);
    Quad(3.25f, 4, 35.25f, 36, 0x7F7F7F7F, 1, 1);
    EXPECT_EQ(Pixel(4, 4), 0x7F7F7Fu);
}

TEST_F(DeviceTest, APictureInTheTopLeftSamplesAsTheWholeTextureDoes) {
    // Columns 0 to 5 of rows 0 to 4 hold a picture, the rest stay zero, as in a texture with
    // its picture at the top left; u and v run past 1, so the rest and the clamp are read
    // too. Raw zero is black.
    auto raw = [](int x, int y) { return y < 5 && x < 6 ? std::uint32_t(0x0841 * (y + 1) + x) : 0u; };
    auto expect = [&](int x, int y) {
        return win32::DecodeRaw(win32::PixelFormat::R5G6B5, raw(std::min(x, 15), std::min(y, 15))) & 0xFFFFFF;
    };
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, raw);
    // Straight: target pixel (x, y) reads texel (x, y).
    Quad(0, 0, 32, 32, 0xFFFFFFFF, 2, 2);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(x, y), expect(x, y)) << x << "," << y;
    // In perspective (top edge w = 1, bottom edge w = 4, u and v from 0 to 2), against the
    // same texture with one more texel at its bottom-right corner, which keeps every texel.
    auto perspective = [&] {
        TL q[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                   {0, 100, 0, 0.25f, 0xFFFFFFFF, 0, 0, 2},
                   {32, 0, 0, 1, 0xFFFFFFFF, 0, 2, 0},
                   {32, 100, 0, 0.25f, 0xFFFFFFFF, 0, 2, 2}};
        FillTarget(0x123456);
        device->SetTexture(0, texture);
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTL, q, 4, 0);
        device->EndScene();
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 32; ++x) pixels.push_back(Pixel(x, y));
        return pixels;
    };
    const std::vector<std::uint32_t> corner = perspective();
    texture->Release();
    MakeTexture(16, 16, win32::PixelFormat::R5G6B5, [&](int x, int y) { return x == 15 && y == 15 ? 1u : raw(x, y); });
    const std::vector<std::uint32_t> whole = perspective();
    // They differ only where the extra texel itself shows (raw 1: blue 8).
    int differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] == corner[i]) continue;
        ++differ;
        ASSERT_EQ(whole[i], 0x000008u) << i % 32 << "," << i / 32;
    }
    EXPECT_GT(differ, 0);
    EXPECT_NE(corner.front(), corner.back());
}
