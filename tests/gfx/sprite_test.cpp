// CSprite on the software device: texture sizes, the copy into the texture, the colour
// key, the screen quad's corners and level, and the world quad through the camera.
#include "gfx/sprite.h"

#include <gtest/gtest.h>

#include "platform/ddraw/factories.h"
#include "platform/pixels/bitmap_pixels.h"
#include "gfx/scene_setup.h"
#include "tests/gfx/picture_images.h"

using namespace pictures_test;

namespace {

// Sprites are drawn into a plain 300 by 300 surface whose pixels are read straight from memory,
// with no window or context involved.
class SpriteTest : public testing::Test {
protected:
    void SetUp() override {
        target = ddraw::CreateSurface(300, 300, win32::PixelFormat::X8R8G8B8);
        device = ddraw::CreateDevice(target);
        ASSERT_NE(device, nullptr);
        SetFixedStates(device);
        Clear();
    }
    // The sprite's texture goes before the device, and the device before the surface it draws
    // into.
    void TearDown() override {
        sprite.Release();
        device->Release();
        target->Release();
    }
    void LoadPicture(const BmpLayout& layout) {
        // The file is a bare BMP and not an archive, and it loads as entry 0. The member keeps it
        // on disk after this call returns.
        file = std::make_unique<ScratchFile>(MakeBmp(layout));
        sprite.Load(device, file->Path(), 0);
    }
    // The top byte of X8R8G8B8 has no meaning, so it is masked off before comparing.
    std::uint32_t Pixel(int x, int y) {
        win32::PixelView v = ddraw::ViewOf(target);
        return win32::ReadRaw(v.pixels + y * v.pitch, v.format, x) & 0x00FFFFFF;
    }
    // Pixels no longer holding the background, a colour no 5-6-5 texel widens to.
    int Covered() {
        int n = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) n += Pixel(x, y) != kBackground;
        return n;
    }
    // The background is written straight into memory, so the coverage counts don't rely on the
    // device's own clearing.
    void Clear() {
        win32::PixelView v = ddraw::ViewOf(target);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) win32::WriteRaw(v.pixels + y * v.pitch, v.format, x, kBackground);
    }
    // Blue 1 falls between the first two 5-bit levels, which widen to 0 and about 8, so even a
    // black texel counts as covered.
    static constexpr std::uint32_t kBackground = 0x000001;
    void Draw(float x, float y, float alpha) {
        device->BeginScene();
        sprite.Draw(device, x, y, 1, 1, alpha);
        device->EndScene();
    }

    IDirectDrawSurface7* target = nullptr;
    IDirect3DDevice7* device = nullptr;
    std::unique_ptr<ScratchFile> file;
    CSprite sprite;
};

BmpLayout Plain(int w, int h, std::uint32_t rgb) {
    BmpLayout s;
    s.width = w;
    s.height = h;
    // The colour is captured by value because the function outlives this call.
    s.pixel = [rgb](int, int) { return rgb; };
    return s;
}

// A colour that 5-6-5 holds exactly, from a raw 5-6-5 value.
std::uint32_t Exact(std::uint32_t raw565) {
    return win32::DecodeRaw(win32::PixelFormat::R5G6B5, raw565) & 0xFFFFFF;
}

}  // namespace

// Each side is rounded up on its own to the next power of two, but not below 16: 17 by 16 becomes
// 32 by 16, and 1 becomes 16.
TEST_F(SpriteTest, TextureSidesArePowersOfTwoFrom16) {
    struct Case {
        int w, h;
        DWORD tw, th;
    } cases[] = {{300, 300, 512, 512}, {17, 16, 32, 16}, {16, 1, 16, 16}, {1, 17, 16, 32}};
    for (const Case& c : cases) {
        LoadPicture(Plain(c.w, c.h, 0xFFFFFF));
        ASSERT_NE(sprite.surface, nullptr);
        EXPECT_EQ(sprite.pictureWidth, DWORD(c.w));
        EXPECT_EQ(sprite.pictureHeight, DWORD(c.h));
        EXPECT_EQ(sprite.textureWidth, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(sprite.textureHeight, c.th) << c.w << "x" << c.h;
        win32::PixelView v = ddraw::ViewOf(sprite.surface);
        EXPECT_EQ(v.format, win32::PixelFormat::R5G6B5);
        EXPECT_EQ(v.width, int(c.tw));
    }
    // 300/512 is 75/128, which a float holds exactly, so comparing for equality is sound.
    EXPECT_EQ(float(300) / float(512), 0.5859375f);  // uMax and vMax of the 300 by 300 picture
}

TEST_F(SpriteTest, PictureFillsTheTopLeftOfABlackTexture) {
    BmpLayout s;
    s.width = 20;
    s.height = 3;
    // 2049 is one step of red plus one of blue, so neighbouring columns differ. The largest value
    // is 19 * 2049 + 2 * 77 = 39085, below 65536, so nothing wraps.
    s.pixel = [](int x, int y) { return Exact(std::uint32_t(x * 2049 + y * 77) & 0xFFFF); };
    LoadPicture(s);
    win32::PixelView v = ddraw::ViewOf(sprite.surface);
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            std::uint32_t raw = win32::ReadRaw(v.pixels + y * v.pitch, v.format, x);
            // The 20 by 3 picture lies in a 32 by 16 texture, and the rest must be black and not
            // left-over memory.
            std::uint32_t want = (x < 20 && y < 3) ? (std::uint32_t(x * 2049 + y * 77) & 0xFFFF) : 0u;
            ASSERT_EQ(raw, want) << x << "," << y;
        }
}

TEST_F(SpriteTest, AFramePictureAtTheOriginCoversExactlyTheFrame) {
    BmpLayout s;
    s.width = 300;
    s.height = 300;
    // The low byte follows x and the high byte y, so a shift by one pixel either way shows as a
    // wrong colour. The colours are exact in 5-6-5, so the texture's format loses nothing.
    s.pixel = [](int x, int y) { return Exact(std::uint32_t(((x & 255) | ((y & 255) << 8)) ^ 0x0821u)); };
    LoadPicture(s);
    Draw(0, 0, 1.0f);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(Pixel(x, y), s.pixel(x, y)) << x << "," << y;
}

TEST_F(SpriteTest, ScreenQuadCornersAndLevel) {
    LoadPicture(Plain(100, 50, 0xFFFFFF));
    // 100 by 50 from (15, 32) covers columns 15 to 114 and rows 32 to 81. The count and the points
    // on both sides of the corners together pin the rectangle down.
    Draw(15, 32, 1.0f);
    EXPECT_EQ(Covered(), 100 * 50);
    EXPECT_EQ(Pixel(15, 32), 0xFFFFFFu);
    EXPECT_EQ(Pixel(114, 81), 0xFFFFFFu);
    EXPECT_EQ(Pixel(14, 32), kBackground);
    EXPECT_EQ(Pixel(115, 81), kBackground);
    EXPECT_EQ(Pixel(114, 82), kBackground);
    // 0.999 of 255 truncates to level 254: white times 254/255.
    Draw(15, 32, 0.999f);
    // 0.999 * 255 is 254.745, which truncates to 254, or 0xFE in each channel.
    EXPECT_EQ(Pixel(50, 50), 0xFEFEFEu);
}

TEST_F(SpriteTest, ColourKeyIsTheTopLeftTexel) {
    const std::uint32_t key = 0x1234;  // r 2, g 17, b 20
    BmpLayout s;
    s.width = 32;
    s.height = 32;
    // The left half holds the key colour, top left texel included, and the right half is white.
    // One draw shows both what is skipped and what is kept.
    s.pixel = [&](int x, int) { return x < 16 ? Exact(key) : 0xFFFFFFu; };
    LoadPicture(s);
    sprite.ApplyColorKey();
    DDSURFACEDESC2 d{};
    // DirectDraw requires the structure's size to be set before the call.
    d.dwSize = kDDSurfaceDesc2Size;
    // The surface is locked only to have its description filled in, so it can be unlocked at once.
    ASSERT_EQ(sprite.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    sprite.surface->Unlock(nullptr);
    // Equal low and high values make the key a single colour and not a range.
    EXPECT_EQ(d.ddckCKSrcBlt.dwColorSpaceLowValue, key);
    EXPECT_EQ(d.ddckCKSrcBlt.dwColorSpaceHighValue, key);
    Draw(0, 0, 1.0f);
    EXPECT_EQ(Pixel(5, 5), kBackground);
    EXPECT_EQ(Pixel(20, 5), 0xFFFFFFu);
}

TEST_F(SpriteTest, ALoadReleasesThePreviousTextureFirst) {
    LoadPicture(Plain(20, 20, 0xFFFFFF));
    IDirectDrawSurface7* first = sprite.surface;
    // Our reference keeps the old surface alive, so the new one can't land at the same address and
    // the two pointers can be compared.
    first->AddRef();
    LoadPicture(Plain(40, 40, 0xFFFFFF));
    EXPECT_NE(sprite.surface, first);
    EXPECT_EQ(first->Release(), 0u);  // only our reference was left
    // A picture that can't be read leaves no texture and the sizes as they were.
    sprite.Load(device, "/nonexistent/grp.tpx", 0);
    // A failed load still drops the old texture, but the sizes stay those of the 40 by 40 picture
    // in its 64 by 64 texture. The sizes alone therefore don't tell whether a picture is loaded.
    EXPECT_EQ(sprite.surface, nullptr);
    EXPECT_EQ(sprite.pictureWidth, 40u);
    EXPECT_EQ(sprite.textureWidth, 64u);
    // Drawn without a texture, the quad shows its level.
    Draw(0, 0, 0.5f);
    // 0.5 * 255 is 127.5, which truncates to 127, or 0x7F.
    EXPECT_EQ(Pixel(10, 10), 0x7F7F7Fu);
    sprite.ApplyColorKey();  // nothing to key: no effect, no failure
}

TEST_F(SpriteTest, WorldQuadThroughTheCameraCoversTheFrameScaledAboutTheCentre) {
    // The screen quad needs no camera, but DrawInWorld goes through the view and projection set
    // here.
    SetCamera(device);
    D3DMATERIAL7 m{};
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    device->SetMaterial(&m);
    BmpLayout s;
    s.width = 300;
    s.height = 300;
    s.pixel = [](int x, int y) { return Exact(std::uint32_t(((x & 255) | ((y & 255) << 8)) ^ 0x0821u)); };
    LoadPicture(s);
    device->BeginScene();
    sprite.DrawInWorld(device, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    device->EndScene();
    EXPECT_EQ(Covered(), 300 * 300);
    // Window pixel p shows picture position 150 + (p - 150) / 1.000918.
    struct Case {
        // The texel is the result with its fraction dropped. Window pixel 298 gives 150 + 148 /
        // 1.000918 = 297.86, so texel 297; pixel 1 gives 1.14, so texel 1. The enlargement skips a
        // texel only near the far edge.
        int window, texel;
    } cases[] = {{0, 0}, {1, 1}, {100, 100}, {298, 297}, {299, 298}};
    for (const Case& cx : cases)
        for (const Case& cy : cases)
            EXPECT_EQ(Pixel(cx.window, cy.window), s.pixel(cx.texel, cy.texel))
                << "window " << cx.window << "," << cy.window;
    // A red material tints it: white texels show red.
    LoadPicture(Plain(300, 300, 0xFFFFFF));
    // Only the ambient colour changes. The diffuse colour stays white, so a pure red pixel also
    // shows that no diffuse light is added.
    m.ambient = {1, 0, 0, 1};
    device->SetMaterial(&m);
    device->BeginScene();
    sprite.DrawInWorld(device, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    device->EndScene();
    EXPECT_EQ(Pixel(150, 150), 0xFF0000u);
}
