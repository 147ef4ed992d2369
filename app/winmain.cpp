// The entry point and the start-up of the main window around the information dialog.
#include "app/app.h"
#include "gfx/scene_setup.h"
#include "platform/d3dx/d3dx.h"
#include "platform/win32/com/com.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/winmm/winmm.h"
#include "platform/win32/gdi/gdi.h"
#include "scene/scene_state.h"
#include "sysinfo/info_dialog.h"

namespace {
const char kTitle[] = "Sorvane";
const char kClassName[] = "Sorvane CLASS";
constexpr int kInfoDialog = 102;
}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The handle stays open for the life of the process: it is what keeps the name taken.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kTitle);
    DWORD error = GetLastError();
    ReleaseMutex(mutex);
    if (error == ERROR_ALREADY_EXISTS) return 0;

    D3DXInitialize();
    CoInitialize(nullptr);
    if (!InitApp(instance)) {
        ReleaseAll();
        CoUninitialize();
        D3DXUninitialize();
        return 0;
    }
    int exitCode = MessageLoop();
    // The game's objects went with the window; only the libraries are left to stop.
    CoUninitialize();
    D3DXUninitialize();
    return exitCode;
}

bool InitApp(HINSTANCE instance) {
    app.instance = instance;

    WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "IDI_ICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kClassName;
    wc.hIconSm = nullptr;
    if (!RegisterClassExA(&wc)) return false;

    app.mainWindow = CreateWindowExA(0, kClassName, kTitle, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr,
                                     nullptr, instance, nullptr);
    if (!app.mainWindow) return false;
    UpdateWindow(app.mainWindow);
    ShowWindow(app.mainWindow, SW_HIDE);

    // The still hidden, empty popup owns the dialog.
    DialogBoxParamA(instance, MAKEINTRESOURCEA(kInfoDialog), app.mainWindow, InfoDialogProc, 0);
    if (app.dialogCancelled) return false;

    SetWindowLongA(app.mainWindow, GWL_STYLE, LONG(WS_OVERLAPPEDWINDOW));
    SetMenu(app.mainWindow, LoadMenuA(instance, "IDR_MENU"));

    // Both coordinates come from the screen's width; its height is never read.
    HDC screenDc = GetDC(nullptr);
    int screenWidth = GetDeviceCaps(screenDc, HORZRES);
    ReleaseDC(nullptr, screenDc);
    MoveWindow(app.mainWindow, screenWidth / 2 - 150, screenWidth / 2 - 300, 300, 300, TRUE);

    crt::srand(timeGetTime());

    if (!InitScene(app.mainWindow)) return false;

    SystemParametersInfoA(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
    return true;
}
