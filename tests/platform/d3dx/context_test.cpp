// The D3DX render context: creation on a window, the objects it hands out, clear and present.
#include "platform/d3dx/context.h"

#include <gtest/gtest.h>

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/factories.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "tests/test_host.h"

namespace {

// Checks a render context against the test host, which records what a window shows, and against
// the reference counts of the objects the context hands out. The tests make a window, create a
// context on it, then read either the host's record for that window's id or the pixels of back
// buffer 0. The fixture destroys whatever window is left after the test body, while contexts and
// handed-out interfaces are released by the tests themselves. A refused creation is seen as a null
// context together with its HRESULT.
HWND MakeWindow(int x, int y, int width, int height) {
    WNDCLASSEXA windowClass = {};
    // This is the size of WNDCLASSEXA with 32-bit pointers: twelve fields of 4 bytes each.
    windowClass.cbSize = 48;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "ContextTest";
    // Repeated calls register the same name again. The result is ignored, because the next step
    // only needs the class to exist, whether from this call or an earlier one.
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "ContextTest", "context", WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    MoveWindow(window, x, y, width, height, FALSE);
    return window;
}

// The HRESULT is stored in result, when given, on success and failure alike, so a caller expecting
// null can also check why.
ID3DXContext* MakeContext(HWND window, DWORD flags = D3DX_DEFAULT, DWORD width = 300, DWORD height = 300,
                          HRESULT* result = nullptr) {
    ID3DXContext* context = nullptr;
    const HRESULT hr = D3DXCreateContextEx(D3DX_DEFAULT, flags, window, nullptr, flags == D3DX_DEFAULT ? D3DX_DEFAULT : 16,
                                           D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 1, width, height, D3DX_DEFAULT,
                                           &context);
    if (result) *result = hr;
    return context;
}

// References an object holds, seen from outside.
ULONG Count(IUnknown* object) {
    // The pair leaves the count as it was, and Release returns that count, the caller's own
    // reference included.
    object->AddRef();
    return object->Release();
}

class RenderContext : public testing::Test {
protected:
    // Runs even when a failed ASSERT has left the test body early, so the window is still given
    // up.
    void TearDown() override {
        if (window) DestroyWindow(window);
    }
    HWND window = nullptr;
};

TEST_F(RenderContext, ClientAreaBecomes300By300KeepingTheTopLeft) {
    // The start sizes lie on both sides of 300, so the resize has to work by shrinking and by
    // growing.
    for (auto [w, h] : {std::pair{640, 480}, {100, 90}, {316, 359}}) {
        window = MakeWindow(40, 30, w, h);
        const auto id = win32::HostWindowOf(window);
        ID3DXContext* context = MakeContext(window);
        ASSERT_NE(context, nullptr);
        const auto& record = TestHost().Window(id);
        EXPECT_EQ(record.clientWidth, 300);
        EXPECT_EQ(record.clientHeight, 300);
        EXPECT_EQ(record.x, 40);
        EXPECT_EQ(record.y, 30);
        EXPECT_EQ(context->Release(), 0u);
        DestroyWindow(window);
        // Cleared so that TearDown does not destroy the same window a second time.
        window = nullptr;
    }
}

TEST_F(RenderContext, EachGetterHandsOutOneReference) {
    window = MakeWindow(0, 0, 400, 400);
    ID3DXContext* context = MakeContext(window);
    ASSERT_NE(context, nullptr);
    IDirectDraw7* dd = context->GetDD();
    IDirect3D7* d3d = context->GetD3D();
    IDirect3DDevice7* device = context->GetD3DDevice();
    IDirectDrawSurface7* back = context->GetBackBuffer(0);
    ASSERT_TRUE(dd && d3d && device && back);
    EXPECT_EQ(context->GetBackBuffer(1), nullptr);
    // Two holders: the context and this test. A getter that added no reference would give 1.
    EXPECT_EQ(Count(dd), 2u);
    EXPECT_EQ(Count(d3d), 2u);
    EXPECT_EQ(Count(device), 2u);
    EXPECT_EQ(Count(back), 3u);  // the context, the device drawing into it, and us
    EXPECT_EQ(context->Release(), 0u);
    // What was handed out outlives the context.
    EXPECT_EQ(device->Release(), 0u);
    // This reaches zero only because the device went first: it holds a reference on the surface it
    // draws into, so releasing the back buffer before it would return 1.
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    EXPECT_EQ(dd->Release(), 0u);
}

TEST_F(RenderContext, ClearIsBlackAndUpdateFramePresentsTheBackBuffer) {
    window = MakeWindow(0, 0, 400, 400);
    const auto id = win32::HostWindowOf(window);
    ID3DXContext* context = MakeContext(window);
    ASSERT_NE(context, nullptr);
    IDirectDrawSurface7* back = context->GetBackBuffer(0);
    const win32::PixelView view = ddraw::ViewOf(back);
    ASSERT_EQ(view.width, 300);
    ASSERT_EQ(view.height, 300);
    ASSERT_EQ(view.format, win32::PixelFormat::X8R8G8B8);
    // White first, so that a Clear that did nothing could not pass for black. Rows are pitch bytes
    // apart, hence the offset is added to the byte pointer before the cast to 32-bit pixels.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            reinterpret_cast<std::uint32_t*>(view.pixels + y * view.pitch)[x] = 0x00FFFFFFu;
    EXPECT_EQ(context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), S_OK);
    // A lock sees the cleared pixels, and what is written through it is presented.
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDDSurfaceDesc2Size;
    ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // The top byte of an X8R8G8B8 pixel carries no colour, so it is masked off here and in the
    // checks below.
    EXPECT_EQ(static_cast<std::uint32_t*>(desc.lpSurface)[0] & 0xFFFFFF, 0u);
    // Marks row 7, column 5. Its three colour bytes all differ, so swapped channels would show as
    // well as a misplaced pixel.
    reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(desc.lpSurface) + 7 * desc.lPitch)[5] = 0x00123456u;
    ASSERT_EQ(back->Unlock(nullptr), DD_OK);

    EXPECT_EQ(context->UpdateFrame(D3DX_UPDATE_NOVSYNC), S_OK);
    const auto& record = TestHost().Window(id);
    EXPECT_EQ(record.framesPresented, 1);
    EXPECT_EQ(record.verticalBlankWaits, 0);
    ASSERT_EQ(record.frameWidth, 300);
    // The recorded frame is packed without a pitch: 90000 pixels, row after row, which puts the
    // marked pixel at 7 * 300 + 5 = 2105.
    ASSERT_EQ(record.frame.size(), 300u * 300u);
    int black = 0;
    for (auto p : record.frame) black += (p & 0xFFFFFF) == 0;
    EXPECT_EQ(black, 300 * 300 - 1);
    EXPECT_EQ(record.frame[7 * 300 + 5] & 0xFFFFFF, 0x123456u);

    // Minimised: nothing is presented, and that is no failure.
    TestHost().Minimize(id, true);
    EXPECT_EQ(context->UpdateFrame(D3DX_UPDATE_NOVSYNC), S_OK);
    // Still the one frame from the earlier update.
    EXPECT_EQ(TestHost().Window(id).framesPresented, 1);

    back->Release();
    context->Release();
}

TEST_F(RenderContext, FullScreenLeavesTheWindowAndDisplayAlone) {
    window = MakeWindow(10, 20, 200, 150);
    const auto id = win32::HostWindowOf(window);
    // A copy, where the other tests keep a reference: the values from before creation must survive
    // any change to the host's record.
    const auto before = TestHost().Window(id);
    HRESULT hr = E_FAIL;
    ID3DXContext* context = MakeContext(window, D3DX_CONTEXT_FULLSCREEN, 320, 240, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(TestHost().Window(id).clientWidth, before.clientWidth);
    EXPECT_EQ(TestHost().Window(id).clientHeight, before.clientHeight);
    IDirectDrawSurface7* back = context->GetBackBuffer(0);
    // The size is the requested one, not that of the 200 by 150 window.
    EXPECT_EQ(ddraw::ViewOf(back).width, 320);
    EXPECT_EQ(ddraw::ViewOf(back).height, 240);
    IDirectDraw7* dd = context->GetDD();
    ASSERT_NE(dd, nullptr);
    dd->Release();
    back->Release();
    EXPECT_EQ(context->Release(), 0u);

    // Only the modes the device can show on this screen.
    EXPECT_EQ(MakeContext(window, D3DX_CONTEXT_FULLSCREEN, 333, 222, &hr), nullptr);
    EXPECT_EQ(hr, D3DXERR_INVALIDPARAMETER);
    // On a 300 by 200 screen the 320 by 240 granted above is refused, while the screen's own size
    // is granted.
    TestHost().SetScreen({300, 200, 32, 1, 60});
    EXPECT_EQ(MakeContext(window, D3DX_CONTEXT_FULLSCREEN, 320, 240, &hr), nullptr);
    EXPECT_EQ(hr, D3DXERR_INVALIDPARAMETER);
    context = MakeContext(window, D3DX_CONTEXT_FULLSCREEN, 300, 200, &hr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->Release(), 0u);
}

TEST_F(RenderContext, CreationFailsWhenToldOrAskedWhatItCannotDo) {
    window = MakeWindow(0, 0, 400, 400);
    HRESULT hr = S_OK;
    d3dx::SetContextCreationResult(D3DXERR_NODIRECT3DAVAILABLE);
    EXPECT_EQ(MakeContext(window, D3DX_DEFAULT, 300, 300, &hr), nullptr);
    EXPECT_EQ(hr, D3DXERR_NODIRECT3DAVAILABLE);
    // Put back before the cases below, so that their failures come from the arguments and not from
    // the forced result. The checks above are EXPECTs, so this line is reached even if they fail.
    d3dx::SetContextCreationResult(S_OK);

    EXPECT_EQ(MakeContext(nullptr, D3DX_DEFAULT, 300, 300, &hr), nullptr);  // no window to render into
    EXPECT_NE(hr, S_OK);
    // A width of 0 is an error, not another way to ask for the default.
    EXPECT_EQ(MakeContext(window, D3DX_DEFAULT, 0, 300, &hr), nullptr);
    EXPECT_NE(hr, S_OK);
}

}  // namespace
