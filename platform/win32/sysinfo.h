// Operating-system version, memory status, modules and debug output.
#pragma once

#include "platform/win32/base.h"

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;  // 148 on the original platform
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
// Platform ids: the original platform's three, and this system's own, which none of the
// original's names fits.
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_LINUX = 0x100;
// Describes the running system (platform VER_PLATFORM_LINUX, the kernel's version, the
// distribution's name); FALSE unless the size field is 148.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// Counts are 64-bit on this platform, so totals above 4 GB are shown as they are.
struct MEMORYSTATUS {
    DWORD dwLength;  // 32 on the original platform
    DWORD dwMemoryLoad;
    std::uint64_t dwTotalPhys;
    std::uint64_t dwAvailPhys;
    std::uint64_t dwTotalPageFile;
    std::uint64_t dwAvailPageFile;
    std::uint64_t dwTotalVirtual;
    std::uint64_t dwAvailVirtual;
};
// Physical memory and swap from the kernel, the address space of this process.
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Modules from the table of what the substitute provides (platform/win32/module.h).
using FARPROC = void (*)();
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
