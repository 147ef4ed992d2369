// CSystemInfo: the operating system's version and name, and the processor's vendor,
// gathered once before the entry point; and the processor clock measurement.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win32/kernel/kernel.h"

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

namespace sysinfo {

struct CpuidRegisters {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// The processor instructions the record and the measurement use: the test of EFLAGS'
// ID bit, CPUID and RDTSC. The real processor's unless a test puts its own in place.
struct Processor {
    std::function<bool()> hasCpuid;
    std::function<CpuidRegisters(std::uint32_t function)> cpuid;
    std::function<std::uint64_t()> readTimeStampCounter;
};
const Processor& RealProcessor();
void SetProcessor(const Processor* processor);  // null puts the real one back

}  // namespace sysinfo
