// InfoDialogProc: the start-up information dialog. Everything is found out while it
// initialises, before it is shown; then it waits for OK or CANCEL.
#include "sysinfo/info_dialog.h"

#include <cstring>

#include "app/app.h"
#include "platform/d3dx/d3dx.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/gdi/gdi.h"
#include "sysinfo/dx_probe.h"
#include "sysinfo/system_info.h"

namespace {

// Control numbers of the dialog; they must agree with its template, or the texts land in the wrong
// field or nowhere.
constexpr int kDirectXField = 1016;
constexpr int kOsField = 1018;
constexpr int kCpuField = 1017;
constexpr int kAdapterField = 1000;
constexpr int kDriverFileField = 1002;
constexpr int kDriverVersionField = 1003;
constexpr int kDeviceField = 1004;
constexpr int kVideoMemoryField = 1005;
constexpr int kSystemMemoryField = 1015;
constexpr int kDisplayModeField = 1013;
constexpr int kMonitorField = 1014;

// Pairs a texture format with the control that reports whether the device offers it.
struct TextureRow {
    DWORD code;
    int field;
};
constexpr TextureRow kTextureFormats[] = {
    {D3DX_SF_A8R8G8B8, 1001}, {D3DX_SF_R8G8B8, 1006}, {D3DX_SF_R5G6B5, 1008},
    {D3DX_SF_A1R5G5B5, 1009}, {D3DX_SF_A4R4G4B4, 1010},
};
constexpr int kTextureRows = int(sizeof kTextureFormats / sizeof kTextureFormats[0]);

// "Direct3Dを初期化できませんでした" and "エラー"
constexpr char kNoDirect3D[] =
    "Direct3D\x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
constexpr char kErrorCaption[] = "\x83\x47\x83\x89\x81\x5b";

// Fills the fields in an order that matters: the DirectX probe runs before the full-screen context
// exists, and the context is released before the desktop's display mode is read.
BOOL Initialise(HWND dialog) {
    bool hardwareTransform = false, hardwareRaster = false, has320 = false, has640 = false;
    // Runs parallel to kTextureFormats: entry n answers for row n.
    bool formatFound[kTextureRows] = {};
    char text[1024];

    SetDlgItemTextA(dialog, kDirectXField, DirectXVersionText(ProbeDirectXVersion()));

    ID3DXContext* context = nullptr;
    // A 320 by 240, 16-bit full-screen context with one back buffer. It proves that Direct3D
    // starts and supplies the DirectDraw object for the queries below.
    if (FAILED(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_FULLSCREEN, app.mainWindow, nullptr, 16, D3DX_DEFAULT,
                                   D3DX_DEFAULT, D3DX_DEFAULT, 1, 320, 240, D3DX_DEFAULT, &context)) ||
        !context) {
        MessageBoxA(dialog, kNoDirect3D, kErrorCaption, MB_OK | MB_ICONERROR);
        // Nothing has been acquired yet, so there is nothing to release. The dialog ends before it
        // is shown, and the posted quit ends the next message loop.
        EndDialog(dialog, 0);
        PostQuitMessage(0);
        return TRUE;
    }
    // This reference is held separately from the context and has its own release below.
    IDirectDraw7* directDraw = context->GetDD();

    const OSVERSIONINFOA& version = systemInfo.osVersionInfo;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        wsprintfA(text, " %s %d.%d.%d", systemInfo.osName, version.dwMajorVersion, version.dwMinorVersion,
                  systemInfo.buildNumber);
    } else {
        // Outside the NT line the build number also carries the version in its high bytes:
        // 0x040A08AE reads as 4.10.2222.
        wsprintfA(text, " %s %d.%d.%d", systemInfo.osName, systemInfo.buildNumber >> 24,
                  (systemInfo.buildNumber >> 16) & 0xFF, systemInfo.buildNumber & 0xFFFF);
    }
    SetDlgItemTextA(dialog, kOsField, text);

    // The measurement holds the dialog back for just over two seconds, or gives 0 at once without
    // a time-stamp counter.
    wsprintfA(text, " %s %d MHz", systemInfo.cpuVendor, MeasureCpuMhz());
    SetDlgItemTextA(dialog, kCpuField, text);

    DWORD refreshRate = 0;
    DDDEVICEIDENTIFIER2 identifier;
    std::memset(&identifier, 0, sizeof identifier);
    if (directDraw) {
        directDraw->GetMonitorFrequency(&refreshRate);
        directDraw->GetDeviceIdentifier(&identifier, DDGDI_GETHOSTIDENTIFIER);
    }

    // Zeroed first, so that capabilities nobody reports count as missing.
    D3DDEVICEDESC7 device{};
    DDCAPS halCaps{}, helCaps{};
    D3DXGetDeviceCaps(D3DX_DEFAULT, nullptr, &device, &halCaps, &helCaps);
    if (device.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) hardwareRaster = true;
    if (device.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) hardwareTransform = true;

    const DWORD formats = D3DXGetMaxSurfaceFormats(D3DX_DEFAULT, nullptr, D3DX_SC_COLORTEXTURE);
    for (DWORD i = 0; i < formats; ++i) {
        D3DX_SURFACEFORMAT format = D3DX_SF_UNKNOWN;
        D3DXGetSurfaceFormat(D3DX_DEFAULT, nullptr, D3DX_SC_COLORTEXTURE, i, &format);
        // Formats without a row are passed over, and a format listed twice just sets its flag
        // again.
        for (int row = 0; row < kTextureRows; ++row)
            if (kTextureFormats[row].code == DWORD(format)) formatFound[row] = true;
    }

    // Both references go here, because the full-screen mode must end before GetDeviceCaps reads
    // the screen's size and depth further down.
    if (directDraw) directDraw->Release();
    context->Release();

    // Only the position is kept: the window is brought to the top and its size set to 0 by 0.
    SetWindowPos(app.mainWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE);

    const DWORD modes = D3DXGetMaxNumVideoModes(D3DX_DEFAULT, D3DX_GVM_REFRESHRATE);
    for (DWORD i = 0; i < modes; ++i) {
        D3DX_VIDMODEDESC mode{};
        D3DXGetVideoMode(D3DX_DEFAULT, D3DX_GVM_REFRESHRATE, i, &mode);
        // Only exact 16-bit modes count. The same size may come up once per refresh rate, which
        // the flags absorb.
        if (mode.width == 320 && mode.height == 240 && mode.bpp == 16) has320 = true;
        if (mode.width == 640 && mode.height == 480 && mode.bpp == 16) has640 = true;
    }

    wsprintfA(text, " %s", identifier.szDescription);
    SetDlgItemTextA(dialog, kAdapterField, text);
    wsprintfA(text, " %s", identifier.szDriver);
    SetDlgItemTextA(dialog, kDriverFileField, text);
    const DWORD high = DWORD(identifier.liDriverVersion.u.HighPart);
    const DWORD low = identifier.liDriverVersion.u.LowPart;
    // Each half holds two 16-bit parts: a high half of 0x0004000E starts the version with 4.14.
    wsprintfA(text, " %d.%d.%d.%d", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
    SetDlgItemTextA(dialog, kDriverVersionField, text);

    // Hardware transform outranks plain hardware rasterisation, so it is tested first. The doubled
    // ampersand shows as one, since a single one would mark a shortcut letter.
    if (hardwareTransform) SetDlgItemTextA(dialog, kDeviceField, " Direct3D T&&L");
    else if (hardwareRaster) SetDlgItemTextA(dialog, kDeviceField, " Direct3D HAL");
    else SetDlgItemTextA(dialog, kDeviceField, " RGB Emulation");

    wsprintfA(text, " %d MB", halCaps.dwVidMemTotal >> 20);
    SetDlgItemTextA(dialog, kVideoMemoryField, text);

    MEMORYSTATUS memory;
    std::memset(&memory, 0, sizeof memory);
    memory.dwLength = 32;
    GlobalMemoryStatus(&memory);
    // The shift rounds down: 536330240 bytes show as 511 MB. The cast keeps the argument at the 32
    // bits that %d reads, even where the field is wider.
    wsprintfA(text, " %d MB", DWORD(memory.dwTotalPhys >> 20));
    SetDlgItemTextA(dialog, kSystemMemoryField, text);

    HDC screen = GetDC(nullptr);
    // The multiplication sign is code page 932's 0x81 0x7E.
    wsprintfA(text, " %d\x81\x7E%d\x81\x7E%d", GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES),
              GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES));
    SetDlgItemTextA(dialog, kDisplayModeField, text);
    ReleaseDC(nullptr, screen);

    wsprintfA(text, " %d", refreshRate);
    SetDlgItemTextA(dialog, kMonitorField, text);

    for (int row = 0; row < kTextureRows; ++row)
        SetDlgItemTextA(dialog, kTextureFormats[row].field, formatFound[row] ? " OK" : " NONE");

    ShowWindow(app.mainWindow, SW_HIDE);
    ShowWindow(app.mainWindow, SW_SHOW);

    // Either mode is enough to go on. With neither, OK is greyed and CANCEL is the way out.
    if (!has320 && !has640) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    return FALSE;
}

}  // namespace

// The cases must keep step with the codes ProbeDirectXVersion returns. The results are string
// literals, so the caller frees nothing.
const char* DirectXVersionText(DWORD code) {
    switch (code) {
    case 0: return " No DirectX";
    case 0x100: return " DirectX 1";
    case 0x200: return " DirectX 2";
    case 0x300: return " DirectX 3";
    case 0x500: return " DirectX 5";
    case 0x600: return " DirectX 6";
    case 0x601: return " DirectX 6.1";
    case 0x700: return " DirectX 7";
    case 0x800: return " DirectX 8";
    case 0x801: return " DirectX 8.1";
    default: return " DirectX Unkown";
    }
}

INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        return Initialise(dialog);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 0);
            return TRUE;
        case IDCANCEL:
            // Both buttons end the dialog with result 0, so this flag is what tells them apart.
            // CANCEL also posts a quit, which OK does not.
            app.dialogCancelled = 1;
            EndDialog(dialog, 0);
            PostQuitMessage(0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
