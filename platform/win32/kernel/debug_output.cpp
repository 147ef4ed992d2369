// OutputDebugStringA: there is no debugger channel here, so with SORVANE_DEBUG set each
// text becomes one line on the standard error stream; otherwise it goes nowhere.
#include <cstdio>
#include <string>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/report.h"

void OutputDebugStringA(LPCSTR text) {
    if (!win32::DebugOutputWanted()) return;
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
