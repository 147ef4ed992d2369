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
void GlobalMemoryStatus(MEMORYSTATUS* status);

using FARPROC = void (*)();
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
