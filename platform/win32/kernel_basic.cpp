// The small kernel operations: clock, generator, last error, module handle, strings.
#include <cstring>

#include "platform/host/host.h"
#include "platform/win32/kernel.h"

namespace {
// Holds the state behind the small calls: one generator state shared by the whole process, and a
// last error kept per thread. Starting at 1 makes an unseeded rand() run as after srand(1).
std::uint32_t randomState = 1;
thread_local DWORD lastError = 0;
HINSTANCE__ processModule;
}  // namespace

DWORD timeGetTime() { return host::Current().NowMs(); }
DWORD GetTickCount() { return host::Current().NowMs(); }

void srand(unsigned int seed) { randomState = seed; }

int rand() {
    // Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, whose bits 16
    // to 30 give 41.
    randomState = randomState * 214013u + 2531011u;
    return int((randomState >> 16) & 0x7FFF);
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

HMODULE GetModuleHandleA(LPCSTR name) { return name ? nullptr : &processModule; }

int lstrlenA(LPCSTR text) { return text ? int(std::strlen(text)) : 0; }

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) { return std::strcpy(destination, source); }

LPSTR lstrcatA(LPSTR destination, LPCSTR source) { return std::strcat(destination, source); }
