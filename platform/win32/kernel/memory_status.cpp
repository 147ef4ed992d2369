// GlobalMemoryStatus from the system's memory facts. The counts are 64-bit, so totals above
// 4 GB are reported whole.
#include "platform/system/system.h"
#include "platform/win32/kernel/kernel.h"

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status) return;
    sys::MemoryFacts memory = sys::ReadMemory();
    if (memory.available > memory.total) memory.available = memory.total;

    status->dwMemoryLoad = memory.total ? DWORD((memory.total - memory.available) * 100 / memory.total) : 0;
    status->dwTotalPhys = memory.total;
    status->dwAvailPhys = memory.available;
    // The commit limit: memory and swap together.
    status->dwTotalPageFile = memory.total + memory.swapTotal;
    status->dwAvailPageFile = memory.available + memory.swapFree;

    const std::uint64_t space = memory.addressSpace, used = memory.processVirtual;
    status->dwTotalVirtual = space;
    status->dwAvailVirtual = used < space ? space - used : 0;
}
