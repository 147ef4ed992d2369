// CSystemInfo, the processor tests under it and the clock measurement.
#include "sysinfo/system_info.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include <cstring>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"


namespace {

// Five 4-byte numbers and 128 characters of service pack text: 20 + 128 = 148.
constexpr DWORD kVersionRecordSize = 148;
constexpr std::uint32_t kIdFlag = 1u << 21;
constexpr std::uint32_t kTimeStampCounterBit = 0x10;

#if defined(__x86_64__)
// A processor with CPUID lets a program change the ID bit. The bit is flipped and read back, then
// the old flags are restored; a difference between the readings means CPUID exists.
bool RealHasCpuid() {
    const unsigned long long before = __builtin_ia32_readeflags_u64();
    __builtin_ia32_writeeflags_u64(before ^ kIdFlag);
    const unsigned long long after = __builtin_ia32_readeflags_u64();
    __builtin_ia32_writeeflags_u64(before);
    return ((before ^ after) & kIdFlag) != 0;
}
#elif defined(__i386__)
// The same test on the 32-bit flags register.
bool RealHasCpuid() {
    const unsigned int before = __builtin_ia32_readeflags_u32();
    __builtin_ia32_writeeflags_u32(before ^ kIdFlag);
    const unsigned int after = __builtin_ia32_readeflags_u32();
    __builtin_ia32_writeeflags_u32(before);
    return ((before ^ after) & kIdFlag) != 0;
}
#else
bool RealHasCpuid() { return false; }  // no x86 processor: no CPUID, no time-stamp counter
#endif

sysinfo::CpuidRegisters RealCpuid(std::uint32_t function) {
    sysinfo::CpuidRegisters r;
#if defined(__i386__) || defined(__x86_64__)
    __cpuid(function, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)function;
#endif
    return r;
}

std::uint64_t RealTimeStampCounter() {
#if defined(__i386__) || defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

// Borrowed, not owned: a processor put here must outlive its use. Null selects the real one.
const sysinfo::Processor* current = nullptr;

const sysinfo::Processor& Cpu() { return current ? *current : sysinfo::RealProcessor(); }

}  // namespace

const sysinfo::Processor& sysinfo::RealProcessor() {
    // Built on first use, so it is ready even when a CSystemInfo is constructed before the entry
    // point.
    static const Processor real{RealHasCpuid, RealCpuid, RealTimeStampCounter};
    return real;
}

// Takes effect from the next query. A CSystemInfo already built keeps its vendor text until
// ReadCpuInfo runs again.
void sysinfo::SetProcessor(const Processor* processor) { current = processor; }

CSystemInfo::CSystemInfo() {
    std::memset(&osVersionInfo, 0, sizeof osVersionInfo);
    // The size must be in place before the call, which uses it to recognise the record, and after
    // the clearing, which would wipe it.
    osVersionInfo.dwOSVersionInfoSize = kVersionRecordSize;
    GetVersionExA(&osVersionInfo);
    buildNumber = osVersionInfo.dwBuildNumber;
    std::memset(osName, 0, sizeof osName);

    const DWORD major = osVersionInfo.dwMajorVersion;
    const DWORD minor = osVersionInfo.dwMinorVersion;
    // The low word alone is the build here; buildNumber keeps the whole value for the dialog to
    // unpack.
    const DWORD build = osVersionInfo.dwBuildNumber & 0xFFFF;
    switch (osVersionInfo.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        lstrcpyA(osName, "Windows 3.1(Win32s)");
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        // Order matters: 4.90.3000 is caught first, minor 0 next, then 4.10.2222 as 98SE, which
        // leaves 4.10.1998 as plain 98.
        if (minor >= 90 && build >= 3000) lstrcpyA(osName, "Windows Me");
        else if (minor == 0) lstrcpyA(osName, "Windows 95");
        else if (build >= 2222 && minor < 90) lstrcpyA(osName, "Windows 98SE");
        else lstrcpyA(osName, "Windows 98");
        break;
    case VER_PLATFORM_WIN32_NT:
        if (major < 5) wsprintfA(osName, "Windows NT%d.%d", major, minor);
        else if (minor >= 1) lstrcpyA(osName, "Windows XP");
        else lstrcpyA(osName, "Windows 2000");
        break;
    default:
        lstrcpyA(osName, "???");
        break;
    }
    // The space is added only when there is service pack text to follow it.
    if (osVersionInfo.szCSDVersion[0] != 0) {
        lstrcatA(osName, " ");
        lstrcatA(osName, osVersionInfo.szCSDVersion);
    }
    ReadCpuInfo();
}

// Without CPUID it returns before touching cpuVendor.
int CSystemInfo::ReadCpuInfo() {
    if (!HasCpuid()) return 0;
    const sysinfo::CpuidRegisters r = Cpu().cpuid(0);
    char group[8];
    cpuVendor[0] = 0;
    // The vendor text lies in EBX, EDX, ECX in that order, lowest byte first: 0x64636261 gives
    // "abcd". Three groups of four and the terminator fill the 13 bytes exactly.
    for (std::uint32_t value : {r.ebx, r.edx, r.ecx}) {
        wsprintfA(group, "%c%c%c%c", int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF),
                  int(value >> 24));
        lstrcatA(cpuVendor, group);
    }
    // EAX is the highest function supported; at 0 there is no function 1, and the vendor text is
    // withdrawn.
    if (r.eax == 0) {
        cpuVendor[0] = 0;
        return 0;
    }
    return 1;
}

bool HasCpuid() { return Cpu().hasCpuid(); }

bool HasTimeStampCounter() {
    // CPUID itself is an invalid instruction on a processor without it, so this test comes first.
    if (!HasCpuid()) return false;
    return (Cpu().cpuid(1).edx & kTimeStampCounterBit) != 0;
}

DWORD MeasureCpuMhz() {
    if (!HasTimeStampCounter()) return 0;
    const DWORD t0 = GetTickCount();
    const std::uint64_t c0 = Cpu().readTimeStampCounter();
    // Unsigned subtraction keeps the wait right when the tick count wraps. Leaving only above 2000
    // also keeps the divisor below from being zero.
    while (DWORD(GetTickCount() - t0) <= 2000) {
    }
    const DWORD elapsed = GetTickCount() - t0;
    const std::uint64_t c1 = Cpu().readTimeStampCounter();
    // Cycles per millisecond, then per microsecond, which is MHz: 1200600000 cycles in 2001 ms
    // give 600000, then 600. Fractions are dropped.
    return DWORD(((c1 - c0) / elapsed) / 1000);
}
