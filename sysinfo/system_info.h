// CSystemInfo: the operating system's version and name, and the processor's vendor,
// gathered once before the entry point; and the processor clock measurement.
#pragma once

#include "platform/win32/sysinfo.h"

class CSystemInfo {
public:
    CSystemInfo();  // fills every field

    // 1 when the processor reports CPUID function 1, 0 otherwise.
    int ReadCpuInfo();

    OSVERSIONINFOA osVersionInfo{};
    DWORD buildNumber = 0;
    char osName[256] = {};
    char cpuVendor[13] = {};
};

bool HasCpuid();
bool HasTimeStampCounter();
// Processor clock in whole MHz, measured by a busy-wait of just over two seconds; 0
// without a time-stamp counter.
DWORD MeasureCpuMhz();

extern CSystemInfo systemInfo;
