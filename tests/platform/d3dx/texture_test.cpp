// D3DXCreateTexture: power-of-two sides and the granted format.
#include <gtest/gtest.h>

#include "platform/d3dx/d3dx.h"
#include "platform/d3dx/library.h"
#include "platform/ddraw/factories.h"

namespace {

// Checks what D3DXCreateTexture grants for a requested size and format, and how the library counts
// its starts and stops. The fixture supplies the device that texture creation needs, made on a 300
// by 300 target, and releases it before that target. A case passes its wishes in through pointers,
// reads the granted values back from the same variables and compares them with the surface itself.
class TextureTest : public testing::Test {
protected:
    void SetUp() override {
        target = ddraw::CreateSurface(300, 300, win32::PixelFormat::X8R8G8B8);
        device = ddraw::CreateDevice(target);
    }
    void TearDown() override {
        device->Release();
        target->Release();
    }
    IDirectDrawSurface7* target;
    IDirect3DDevice7* device;
};

}  // namespace

TEST_F(TextureTest, GrantsPowerOfTwoSidesAndTheNearestFormat) {
    // Sides go up to the next power of two: 300 by 17 becomes 512 by 32, 3 becomes 4, and 1 stays.
    // The cap is 4096, so 9000 comes down. R5G5B5 is granted as A1R5G5B5 and PALETTE8 as R5G6B5.
    struct Case {
        DWORD w, h;
        D3DX_SURFACEFORMAT asked;
        DWORD tw, th;
        D3DX_SURFACEFORMAT granted;
        win32::PixelFormat pixels;
    } cases[] = {
        {512, 512, D3DX_SF_R5G6B5, 512, 512, D3DX_SF_R5G6B5, win32::PixelFormat::R5G6B5},
        {300, 17, D3DX_SF_R5G6B5, 512, 32, D3DX_SF_R5G6B5, win32::PixelFormat::R5G6B5},
        {1, 3, D3DX_SF_A8R8G8B8, 1, 4, D3DX_SF_A8R8G8B8, win32::PixelFormat::A8R8G8B8},
        {16, 16, D3DX_SF_R8G8B8, 16, 16, D3DX_SF_R8G8B8, win32::PixelFormat::B8G8R8},
        {16, 16, D3DX_SF_A1R5G5B5, 16, 16, D3DX_SF_A1R5G5B5, win32::PixelFormat::A1R5G5B5},
        {16, 16, D3DX_SF_A4R4G4B4, 16, 16, D3DX_SF_A4R4G4B4, win32::PixelFormat::A4R4G4B4},
        {16, 16, D3DX_SF_R5G5B5, 16, 16, D3DX_SF_A1R5G5B5, win32::PixelFormat::A1R5G5B5},
        {16, 16, D3DX_SF_PALETTE8, 16, 16, D3DX_SF_R5G6B5, win32::PixelFormat::R5G6B5},
        {9000, 16, D3DX_SF_R5G6B5, 4096, 16, D3DX_SF_R5G6B5, win32::PixelFormat::R5G6B5},
    };
    for (const Case& c : cases) {
        DWORD w = c.w, h = c.h;
        D3DX_SURFACEFORMAT f = c.asked;
        IDirectDrawSurface7* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device, nullptr, &w, &h, &f, nullptr, &texture, nullptr), S_OK);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(w, c.tw);
        EXPECT_EQ(h, c.th);
        EXPECT_EQ(f, c.granted);
        win32::PixelView v = ddraw::ViewOf(texture);
        EXPECT_EQ(v.format, c.pixels);
        EXPECT_EQ(DWORD(v.width), c.tw);
        // Zero shows that creation left no other reference on the texture, in the device or
        // elsewhere.
        EXPECT_EQ(texture->Release(), 0u);
    }
    // A non-null marker that is never dereferenced: finding null afterwards proves that the
    // failing call wrote the pointer.
    IDirectDrawSurface7* texture = reinterpret_cast<IDirectDrawSurface7*>(1);
    DWORD w = 16, h = 16;
    EXPECT_NE(D3DXCreateTexture(nullptr, nullptr, &w, &h, nullptr, nullptr, &texture, nullptr), S_OK);
    EXPECT_EQ(texture, nullptr);
}

TEST(D3DXLibrary, CountsStartsAndStops) {
    // Starts made elsewhere in the process may already be counted, so the checks are relative to
    // this value.
    unsigned before = d3dx::StartCount();
    EXPECT_EQ(D3DXInitialize(), S_OK);
    EXPECT_EQ(D3DXInitialize(), S_OK);
    EXPECT_EQ(d3dx::StartCount(), before + 2);
    EXPECT_EQ(D3DXUninitialize(), S_OK);
    EXPECT_EQ(D3DXUninitialize(), S_OK);
    EXPECT_EQ(d3dx::StartCount(), before);
    // Only from zero is one more stop unmatched. With an earlier start outstanding it would undo
    // that one instead.
    if (before == 0) {
        EXPECT_NE(D3DXUninitialize(), S_OK);
    }
}
