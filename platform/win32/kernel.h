// Kernel, winmm and C-library operations: clock, random generator, strings, named
// mutex, errors, modules, debug output, version and memory status.
#pragma once

#include "platform/win32/base.h"

// Clock: milliseconds of the host's monotonic clock, unsigned 32-bit, wrapping.
DWORD timeGetTime();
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
// The conversions the game uses: %s %d %u %c %x and %%; at most 1024 bytes written, as
// on the original platform.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// One line on stderr when SORVANE_DEBUG is set; nothing otherwise.
void OutputDebugStringA(LPCSTR text);
