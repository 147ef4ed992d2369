// Basic Win32 and COM types shared by every part of the substitute layer and by the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using SIZE_T = std::size_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR
using CHAR = char;
using WCHAR = char16_t;          // UTF-16, as on the original platform
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using HANDLE = void*;

// Both members share the same eight bytes. With LowPart first this matches a little-endian host:
// QuadPart 0x100000002 reads as LowPart 2, HighPart 1.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Handles are opaque pointers; each family derives its records from these.
struct HWND__ {
    // The virtual destructor lets a derived record be deleted through its handle and makes
    // dynamic_cast from the handle possible.
    virtual ~HWND__() = default;
};
struct HINSTANCE__ {};
struct HMENU__ {};
struct HICON__ {};
struct HDC__;
struct HGDIOBJ__ {
    virtual ~HGDIOBJ__() = default;
};
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HMENU = HMENU__*;
using HICON = HICON__*;
using HCURSOR = HICON__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBRUSH = HGDIOBJ__*;
using HBITMAP = HGDIOBJ__*;
using HFONT = HGDIOBJ__*;

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
// Red is the first byte here, whereas the 0x00RRGGBB palette entries DecodeRaw takes hold blue
// lowest, so entries need converting, not copying.
struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// Each channel keeps its low 8 bits, so 256 becomes 0. Red ends up lowest: RGB(255, 128, 0) is
// 0x000080FF, the reverse of the 0xAARRGGBB order in the pixel code.
constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(BYTE(r)) | (COLORREF(BYTE(g)) << 8) | (COLORREF(BYTE(b)) << 16);
}
constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xFFFF); }

// Result codes.
constexpr HRESULT S_OK = 0;
// A success code: SUCCEEDED accepts it, but a comparison with S_OK does not. CoInitialize returns
// it when COM is already running.
constexpr HRESULT S_FALSE = 1;
// The top bit makes the signed 32-bit value negative, which is what FAILED tests.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// COM identities.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
    // Comparing raw bytes works because the fields fill 16 bytes with no padding between them.
    friend bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Every interface the layer hands out derives from this; one reference per pointer held.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so code holding an interface pointer can't delete it and has to call Release.
    virtual ~IUnknown() = default;
};
