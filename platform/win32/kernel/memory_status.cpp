// GlobalMemoryStatus from the kernel: physical memory and swap from /proc/meminfo (the
// sysinfo call when that cannot be read), the address space from this process's limits.
// The counts are 64-bit, so totals above 4 GB are reported whole.
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/kernel/kernel.h"

namespace {

// User address space of a 64-bit process on this kernel: 47 bits.
constexpr std::uint64_t kAddressSpace = std::uint64_t(1) << 47;

// All in bytes. The zeros remain for whatever neither source supplies.
struct KernelMemory {
    std::uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
};

// Succeeds only if a MemTotal line was found; otherwise the caller turns to ReadSysinfo.
bool ReadMeminfo(KernelMemory& memory) {
    std::ifstream file("/proc/meminfo");
    if (!file) return false;
    bool haveTotal = false, haveAvailable = false;
    std::uint64_t free = 0;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kib = 0;
        // The key keeps its colon, and the unit after the number is left unread. The counts are in
        // KiB, so 2048 becomes 2097152 bytes.
        fields >> key >> kib;
        const std::uint64_t bytes = kib * 1024;
        if (key == "MemTotal:") memory.total = bytes, haveTotal = true;
        else if (key == "MemAvailable:") memory.available = bytes, haveAvailable = true;
        else if (key == "MemFree:") free = bytes;
        else if (key == "SwapTotal:") memory.swapTotal = bytes;
        else if (key == "SwapFree:") memory.swapFree = bytes;
    }
    // Without a MemAvailable line, free memory stands in for it. This waits until after the loop
    // so that the order of the lines doesn't matter.
    if (!haveAvailable) memory.available = free;
    return haveTotal;
}

// Leaves memory untouched if the call fails.
void ReadSysinfo(KernelMemory& memory) {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return;
    // The counts are multiples of mem_unit; a unit of 0 is taken as single bytes.
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    memory.total = std::uint64_t(info.totalram) * unit;
    memory.available = std::uint64_t(info.freeram + info.bufferram) * unit;
    memory.swapTotal = std::uint64_t(info.totalswap) * unit;
    memory.swapFree = std::uint64_t(info.freeswap) * unit;
}

// The address space this process has mapped now, or 0 when no VmSize line can be read.
std::uint64_t ProcessVirtualBytes() {
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, 7, "VmSize:") != 0) continue;
        std::istringstream fields(line.substr(7));
        std::uint64_t kib = 0;
        fields >> kib;
        return kib * 1024;
    }
    return 0;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status) return;
    KernelMemory memory;
    if (!ReadMeminfo(memory)) ReadSysinfo(memory);
    // Keeps the unsigned subtraction below from wrapping.
    if (memory.available > memory.total) memory.available = memory.total;

    // The share in use, rounded down: 16 GiB with 4 GiB available gives 75. A total of 0 gives 0
    // instead of a division by zero.
    status->dwMemoryLoad = memory.total ? DWORD((memory.total - memory.available) * 100 / memory.total) : 0;
    status->dwTotalPhys = memory.total;
    status->dwAvailPhys = memory.available;
    // The commit limit: memory and swap together.
    status->dwTotalPageFile = memory.total + memory.swapTotal;
    status->dwAvailPageFile = memory.available + memory.swapFree;

    std::uint64_t space = kAddressSpace;
    rlimit limit{};
    // A limit on the process counts only when it is tighter than the 47 bits.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < space)
        space = limit.rlim_cur;
    const std::uint64_t used = ProcessVirtualBytes();
    status->dwTotalVirtual = space;
    // A limit can be set below what is already mapped; then nothing is available, where a plain
    // subtraction would wrap to a huge number.
    status->dwAvailVirtual = used < space ? space - used : 0;
}
