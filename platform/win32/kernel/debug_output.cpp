// OutputDebugStringA: there is no debugger channel here, so each text becomes one line
// on the standard error stream.
#include <cstdio>
#include <string>

#include "platform/win32/kernel/kernel.h"

void OutputDebugStringA(LPCSTR text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
