// The small kernel operations: tick count, generator, last error, module handle, strings.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/host/host.h"
#include "platform/win32/kernel/kernel.h"

namespace {
// Unsigned, so the multiplication in rand wraps modulo 2^32. From state 1 the next state is
// 2745024, and rand returns 2745024 >> 16 = 41.
std::uint32_t randomState = 1;
// One value per thread, so a failure on one thread does not overwrite another's.
thread_local DWORD lastError = 0;
HINSTANCE__ processModule;
}  // namespace

DWORD GetTickCount() { return host::Current().NowMs(); }

void crt::srand(unsigned int seed) { randomState = seed; }

int crt::rand() {
    randomState = randomState * 214013u + 2531011u;
    return int((randomState >> 16) & 0x7FFF);
}

// n counts the characters the whole text needs, even those that don't fit. With count 4, "%d" of
// 1234 stores "123" and a terminator, and returns -1 because n is 4.
int crt::swprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...) {
    if (!buffer || count == 0) return -1;
    std::va_list args;
    va_start(args, format);
    std::size_t n = 0;
    auto put = [&](WCHAR c) {
        // The last element is kept back for the terminator.
        if (n + 1 < count) buffer[n] = c;
        ++n;
    };
    for (const WCHAR* f = format; *f; ++f) {
        if (*f != u'%') {
            put(*f);
            continue;
        }
        ++f;
        bool zero = false;
        int width = 0;
        if (*f == u'0') {
            zero = true;
            ++f;
        }
        while (*f >= u'0' && *f <= u'9') width = width * 10 + (*f++ - u'0');
        if (*f == u'd') {
            // Widened first, so that negating the smallest int does not overflow.
            long long v = va_arg(args, int);
            char digits[24];
            int len = std::snprintf(digits, sizeof digits, "%lld", v < 0 ? -v : v);
            if (v < 0) put(u'-');
            // The sign takes up width: "%03d" of -5 has len 1 plus 1, so one zero is added and the
            // result is "-05".
            for (int pad = len + (v < 0); pad < width; ++pad) put(zero ? u'0' : u' ');
            for (int i = 0; i < len; ++i) put(WCHAR(digits[i]));
        } else if (*f == u's') {
            // A null string adds nothing.
            for (const WCHAR* s = va_arg(args, const WCHAR*); s && *s; ++s) put(*s);
        } else if (*f == u'%') {
            put(u'%');
        } else {
            break;  // a conversion the game never uses
        }
    }
    va_end(args);
    buffer[n < count ? n : count - 1] = 0;
    return n < count ? int(n) : -1;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

HMODULE GetModuleHandleA(LPCSTR name) { return name ? nullptr : &processModule; }

int lstrlenA(LPCSTR text) { return text ? int(std::strlen(text)) : 0; }

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) { return std::strcpy(destination, source); }

LPSTR lstrcatA(LPSTR destination, LPCSTR source) { return std::strcat(destination, source); }
