// The D3DX render context: a back buffer the software device draws into, cleared on
// demand and copied to the window's client area by the host.
#include "platform/d3dx/context.h"

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/factories.h"
#include "platform/host/host.h"
#include "platform/win32/com/object.h"
#include "platform/win32/user/window.h"

namespace {

HRESULT creationResult = S_OK;

constexpr std::uint32_t kClearColor = 0x00000000;  // black
constexpr float kClearDepth = 1.0f;

class Context final : public win32::ComObject<ID3DXContext> {
public:
    explicit Context(host::WindowId window) : window_(window) {}

    bool Make(int width, int height) {
        back_ = ddraw::CreateSurface(width, height, win32::PixelFormat::X8R8G8B8);
        if (!back_) return false;
        directDraw_ = ddraw::CreateDirectDraw(window_);
        direct3D_ = ddraw::CreateDirect3D();
        device_ = ddraw::CreateDevice(back_);
        return directDraw_ && direct3D_ && device_;
    }

    IDirectDraw7* GetDD() override { return Hand(directDraw_); }
    IDirect3D7* GetD3D() override { return Hand(direct3D_); }
    IDirect3DDevice7* GetD3DDevice() override { return Hand(device_); }
    IDirectDrawSurface7* GetBackBuffer(DWORD which) override { return which == 0 ? Hand(back_) : nullptr; }

    HRESULT Clear(DWORD flags) override {
        if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) return D3DXERR_INVALIDPARAMETER;
        // Through the device, in order with its drawing: a clear that the frame's first draw
        // covers costs nothing.
        if (flags & D3DCLEAR_TARGET) ddraw::ClearTarget(device_, kClearColor);
        // Depth testing is never enabled on this device, so the depth buffer is its clear
        // value alone.
        if (flags & D3DCLEAR_ZBUFFER) depth_ = kClearDepth;
        return S_OK;
    }

    HRESULT UpdateFrame(DWORD flags) override {
        if (flags & ~D3DX_UPDATE_NOVSYNC) return D3DXERR_INVALIDPARAMETER;
        if (window_ == host::kNoWindow) return S_OK;
        host::Host& system = host::Current();
        int width = 0, height = 0;
        system.GetClientSize(window_, width, height);
        if (width > 0 && height > 0) {
            const win32::PixelView view = ddraw::ViewOf(back_);
            host::Frame frame;
            frame.pixels = reinterpret_cast<const std::uint32_t*>(view.pixels);
            frame.width = view.width;
            frame.height = view.height;
            frame.pitchPixels = view.pitch / 4;
            frame.version = ddraw::VersionOf(back_);
            system.Present(window_, frame);
        }
        if (!(flags & D3DX_UPDATE_NOVSYNC)) system.WaitForVerticalBlank(window_);
        win32::FrameShown();
        return S_OK;
    }

private:
    ~Context() override {
        // The device holds the back buffer; it goes first.
        if (device_) device_->Release();
        if (back_) back_->Release();
        if (direct3D_) direct3D_->Release();
        if (directDraw_) directDraw_->Release();
    }

    template <class T>
    static T* Hand(T* object) {
        if (object) object->AddRef();
        return object;
    }

    host::WindowId window_;
    IDirectDrawSurface7* back_ = nullptr;
    IDirectDraw7* directDraw_ = nullptr;
    IDirect3D7* direct3D_ = nullptr;
    IDirect3DDevice7* device_ = nullptr;
    float depth_ = kClearDepth;
};

// The modes the software device can show full-screen (the mode list's own, before any
// facts a test injects into it): the classic sizes that fit the screen and the screen's own
// size, at 16 or 32 bits.
bool IsFullScreenMode(int width, int height, DWORD bits, const host::ScreenInfo& screen) {
    if (bits != D3DX_DEFAULT && bits != 16 && bits != 32) return false;
    if (width == screen.width && height == screen.height) return true;
    if (width > screen.width || height > screen.height) return false;
    return (width == 320 && height == 240) || (width == 640 && height == 480) || (width == 800 && height == 600);
}

bool DefaultOr(DWORD value, DWORD allowed) { return value == D3DX_DEFAULT || value == allowed; }

}  // namespace

void d3dx::SetContextCreationResult(HRESULT result) { creationResult = result; }

HRESULT D3DXCreateContextEx(DWORD deviceIndex, DWORD flags, HWND window, HWND focusWindow, DWORD colorBits,
                            DWORD alphaBits, DWORD depthBits, DWORD stencilBits, DWORD backBuffers,
                            DWORD width, DWORD height, DWORD refreshRate, ID3DXContext** context) {
    (void)focusWindow;
    (void)alphaBits;
    (void)depthBits;
    (void)stencilBits;
    (void)refreshRate;
    if (!context) return D3DXERR_INVALIDPARAMETER;
    *context = nullptr;
    if (FAILED(creationResult)) return creationResult;

    const bool fullScreen = flags == D3DX_CONTEXT_FULLSCREEN;
    if (!DefaultOr(deviceIndex, 0) || !(fullScreen || flags == D3DX_DEFAULT) || !DefaultOr(backBuffers, 1))
        return D3DXERR_INVALIDPARAMETER;
    const host::WindowId hostWindow = win32::HostWindowOf(window);
    host::Host& system = host::Current();

    int backWidth = int(width), backHeight = int(height);
    if (fullScreen) {
        // The display mode is never changed: a full-screen context renders at one of the
        // modes the mode list offers and, when presented, the host scales it to the window.
        const host::ScreenInfo screen = system.Screen();
        if (width == D3DX_DEFAULT || height == D3DX_DEFAULT) {
            backWidth = screen.width;
            backHeight = screen.height;
        }
        if (!IsFullScreenMode(backWidth, backHeight, colorBits, screen)) return D3DXERR_INVALIDPARAMETER;
    } else {
        if (hostWindow == host::kNoWindow) return D3DXERR_INVALIDPARAMETER;
        if (width == D3DX_DEFAULT || height == D3DX_DEFAULT) system.GetClientSize(hostWindow, backWidth, backHeight);
    }
    if (backWidth <= 0 || backHeight <= 0 || backWidth > 4096 || backHeight > 4096) return D3DXERR_INVALIDPARAMETER;

    auto* made = new Context(hostWindow);
    if (!made->Make(backWidth, backHeight)) {
        made->Release();
        return D3DXERR_NODIRECT3DAVAILABLE;
    }
    // A windowed context shows its back buffer one to one: the client area takes its size.
    if (!fullScreen) system.SetClientSize(hostWindow, backWidth, backHeight);
    *context = made;
    return S_OK;
}
