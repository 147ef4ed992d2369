// The simulator's run of the game over the headless host.
#include "tools/sim/sim_game.h"

#include "app/app.h"
#include "gfx/scene_setup.h"
#include "platform/d3dx/d3dx.h"
#include "platform/win32/com/com.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/winmm/winmm.h"
#include "scene/scene_state.h"

namespace sim {

namespace {

// The window InitScene draws into, made and restyled as the game makes its own.
HWND MakeWindow() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = 48;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = app.instance;
    windowClass.lpszClassName = "Sorvane CLASS";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "Sorvane CLASS", "Sorvane", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                  nullptr, nullptr, app.instance, nullptr);
    SetWindowLongA(window, GWL_STYLE, LONG(WS_OVERLAPPEDWINDOW));
    MoveWindow(window, 0, 0, 300, 300, TRUE);
    return window;
}

}  // namespace

bool Game::Start() {
    frame_ = 0;
    host_.SetNow(options_.startMs);
    TakeStartupValues();
    host_.SetNow(std::uint32_t(std::uint64_t(options_.startMs) + options_.setupMs));
    crt::srand(options_.seed ? *options_.seed : timeGetTime());

    // The libraries WinMain starts before InitApp.
    D3DXInitialize();
    CoInitialize(nullptr);
    started_ = true;

    app.instance = GetModuleHandleA(nullptr);
    app.mainWindow = MakeWindow();
    bool ok = InitScene(app.mainWindow) != 0;
    // The game's text is drawn smoothed from here on, as after InitApp.
    if (ok) SystemParametersInfoA(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);

    // Each completion box stays open for the modal time; the clock stays that much later.
    host_.onBox = [this](const headless::BoxRecord&) {
        host_.Advance(options_.modalMs);
        ++boxesClosed_;
    };
    return ok;
}

void Game::Frame(std::uint32_t k) {
    frame_ = k;
    host_.SetNow(FrameClock(options_, k, boxesClosed_));
    for (std::uint32_t click : options_.clicks)
        if (click == k || (click == 0 && k == 1)) WndProc(app.mainWindow, WM_LBUTTONDOWN, 0, 0);
    SceneFrame();
}

void Game::Close() {
    if (!started_) return;
    started_ = false;
    if (app.mainWindow) DestroyWindow(app.mainWindow);
    CoUninitialize();
    D3DXUninitialize();
}

host::WindowId Game::Window() const { return win32::HostWindowOf(app.mainWindow); }

}  // namespace sim
