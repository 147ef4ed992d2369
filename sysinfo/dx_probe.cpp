// ProbeDirectXVersion: a ladder of tests from the oldest generation to the newest, each
// for a library, an entry point, a COM class or an interface that generation brought.
// The first test that fails gives the answer.
#include "sysinfo/dx_probe.h"

#include <cstring>

#include "platform/ddraw/legacy.h"
#include "platform/dmusic/dmusic.h"
#include "platform/win32/com/com.h"
#include "platform/win32/kernel/kernel.h"

namespace {


// What the walk holds at a given moment; Fail gives back everything, says why and
// yields the code.
struct Held {
    HMODULE ddraw = nullptr;
    HMODULE d3d8 = nullptr;
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* surface = nullptr;

    // The surface goes before the DirectDraw object that made it. Clearing both pointers lets Fail
    // call this again later in the walk without a second release.
    void ReleaseObjects() {
        if (surface) surface->Release();
        surface = nullptr;
        if (directDraw) directDraw->Release();
        directDraw = nullptr;
    }
    // Works from any rung, since whatever has not been acquired yet is null. Objects go before
    // libraries because their Release code lives in DDRAW.DLL and must still be mapped.
    DWORD Fail(DWORD code, LPCSTR text) {
        ReleaseObjects();
        if (d3d8) FreeLibrary(d3d8);
        if (ddraw) FreeLibrary(ddraw);
        OutputDebugStringA(text);
        return code;
    }
};

}  // namespace

// A failed generation test returns the last generation already proven: without IDirectDrawSurface3
// the answer is 0x300, with it but without IDirectDrawSurface4 it is 0x500. Failing to set up the
// cooperative level or the surface returns 0, whatever passed before.
DWORD ProbeDirectXVersion() {
    Held held;

    held.ddraw = LoadLibraryA("DDRAW.DLL");
    if (!held.ddraw) return held.Fail(0, "Couldn't LoadLibrary DDraw\r\n");

    auto directDrawCreate = reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(held.ddraw, "DirectDrawCreate"));
    if (!directDrawCreate) return held.Fail(0, "Couldn't GetProcAddress DirectDrawCreate\r\n");

    // Success with a null object counts as failure too. The pointer is cleared so that Fail does
    // not release something a failed call left there.
    if (FAILED(directDrawCreate(nullptr, &held.directDraw, nullptr)) || !held.directDraw) {
        held.directDraw = nullptr;
        return held.Fail(0, "Couldn't create DDraw\r\n");
    }

    // Shared by the interface queries below. Only their success matters, so each reference is
    // given back at once.
    IUnknown* answer = nullptr;
    if (FAILED(held.directDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&answer))))
        return held.Fail(0x100, "Couldn't QI DDraw2\r\n");
    answer->Release();

    HMODULE dinput = LoadLibraryA("DINPUT.DLL");
    if (!dinput) return held.Fail(0x200, "Couldn't LoadLibrary DInput\r\n");
    FARPROC directInputCreate = GetProcAddress(dinput, "DirectInputCreateA");
    // Freed before the test, so neither outcome leaves it loaded. The address is only compared
    // with null and never called.
    FreeLibrary(dinput);
    if (!directInputCreate) return held.Fail(0x200, "Couldn't GetProcAddress DInputCreate\r\n");

    // DirectDraw wants a cooperative level before it creates a surface; the normal level needs no
    // window.
    if (FAILED(held.directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL)))
        return held.Fail(0, "Couldn't Set coop level\r\n");

    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = kDDSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(held.directDraw->CreateSurface(&desc, &held.surface, nullptr)) || !held.surface) {
        held.surface = nullptr;
        return held.Fail(0, "Couldn't CreateSurface\r\n");
    }

    if (FAILED(held.surface->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&answer))))
        return held.Fail(0x300, "Couldn't QI DDS3\r\n");
    answer->Release();

    if (FAILED(held.surface->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&answer))))
        return held.Fail(0x500, "Couldn't QI DDS4\r\n");
    answer->Release();
    // The remaining tests do not use these objects. DDRAW.DLL itself stays loaded for the
    // DirectDrawCreateEx lookup.
    held.ReleaseObjects();

    CoInitialize(nullptr);
    IUnknown* music = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                                             reinterpret_cast<void**>(&music));
    // The object must go before CoUninitialize, which may unload its server. Afterwards the
    // pointer is only tested for null.
    if (SUCCEEDED(created) && music) music->Release();
    CoUninitialize();
    if (FAILED(created) || !music) return held.Fail(0x600, "Couldn't create CLSID_DirectMusic\r\n");

    auto directDrawCreateEx =
        reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(held.ddraw, "DirectDrawCreateEx"));
    if (!directDrawCreateEx) return held.Fail(0x601, "Couldn't GetProcAddress DirectDrawCreateEx\r\n");
    IUnknown* directDraw7 = nullptr;
    if (FAILED(directDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw7), IID_IDirectDraw7, nullptr)) ||
        !directDraw7)
        return held.Fail(0x601, "Couldn't DirectDrawCreateEx\r\n");
    directDraw7->Release();

    // Kept in the record so that a failure on the next rung frees it.
    held.d3d8 = LoadLibraryA("D3D8.DLL");
    if (!held.d3d8) return held.Fail(0x700, "Couldn't LoadLibrary D3D8.DLL\r\n");

    HMODULE dpnhpast = LoadLibraryA("dpnhpast.dll");
    if (!dpnhpast) return held.Fail(0x800, "Couldn't LoadLibrary dpnhpast.dll\r\n");

    // Success does not pass through Fail, so the libraries are freed by hand; the objects were
    // released earlier.
    FreeLibrary(held.ddraw);
    FreeLibrary(held.d3d8);
    FreeLibrary(dpnhpast);
    return 0x801;
}
