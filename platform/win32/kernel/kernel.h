// Kernel32: files and memory blocks, the named mutex, errors, modules, strings, the tick
// count, the system's version and memory status, debug output; and the game's own C
// run-time pieces. File paths are written with backslashes and mapped to the host.
#pragma once

#include "platform/win32/base.h"

// The tick count: milliseconds of the host's monotonic clock, unsigned 32-bit, wrapping.
DWORD GetTickCount();

// The game's own C run-time pieces. They live in their own namespace because the C
// library's rand is shared with every other library in the process (FluidSynth draws
// from it), and the game's sequence must be its own.
namespace crt {
// The process-wide generator: x starts at 1; rand() steps x = x * 214013 + 2531011 and
// returns (x >> 16) & 0x7FFF.
void srand(unsigned int seed);
int rand();
// Wide (UTF-16) formatting with %d (flags 0 and width), %s (a wide string) and %%.
int swprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);
}  // namespace crt

// Errors.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
DWORD GetLastError();
void SetLastError(DWORD error);

// Named mutex: an advisory lock per user session, released by the kernel at exit.
struct SECURITY_ATTRIBUTES;
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Modules.
HMODULE GetModuleHandleA(LPCSTR name);

// Strings (bytes, not characters).
int lstrlenA(LPCSTR text);
LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
LPSTR lstrcatA(LPSTR destination, LPCSTR source);

// One line on stderr when SORVANE_DEBUG is set; nothing otherwise.
void OutputDebugStringA(LPCSTR text);

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t(0));

// Opens an existing file for reading only (GENERIC_READ, OPEN_EXISTING); anything else
// is refused with INVALID_HANDLE_VALUE and ERROR_INVALID_PARAMETER. A missing file gives
// INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND; a folder, FIFO or device is refused at
// once with ERROR_ACCESS_DENIED. Names match whatever their letter case. What can't be
// opened is said once on stderr, and so is a ".tpx" archive that gave no picture.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD attributes, HANDLE templateFile);
// Reads up to count bytes at the file pointer; *read is what was read (0 at the end).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped);
// Moves the pointer by a signed distance (high part null) or a 64-bit one. A move before
// the start, or past 4 GiB without a high part, fails with INVALID_SET_FILE_POINTER;
// a move past the end succeeds. Returns the low 32 bits of the new position.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// Closes a handle this layer handed out; FALSE with ERROR_INVALID_HANDLE otherwise.
BOOL CloseHandle(HANDLE handle);

using HGLOBAL = void*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
// A fixed block (its handle is its address); null when it can't be had. Blocks larger
// than 1 GiB are refused: nothing in the program needs one, and on a host that
// over-commits memory a huge block would only fail later, when it is touched.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success, the block when it was not one of ours.
HGLOBAL GlobalFree(HGLOBAL block);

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
