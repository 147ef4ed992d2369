// Memory from the kernel: physical memory and swap from /proc/meminfo (the sysinfo call
// when that cannot be read), the address space from this process's limits and status.
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/system/linux/proc_text.h"

namespace {

// User address space of a 64-bit process on this kernel: 47 bits.
constexpr std::uint64_t kAddressSpace = std::uint64_t(1) << 47;

bool ReadText(const char* path, std::string& text) {
    std::ifstream file(path);
    if (!file) return false;
    std::stringstream contents;
    // Files under /proc report a size of zero, so the text is streamed to its end rather than
    // sized beforehand.
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

void ReadSysinfo(sys::MemoryFacts& memory) {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return;
    // The counts are in units of mem_unit bytes; a zero unit is taken as one byte so that the
    // products don't all become zero.
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    memory.total = std::uint64_t(info.totalram) * unit;
    memory.available = std::uint64_t(info.freeram + info.bufferram) * unit;
    memory.swapTotal = std::uint64_t(info.totalswap) * unit;
    memory.swapFree = std::uint64_t(info.freeswap) * unit;
}

}  // namespace

bool sys::proc::ParseMeminfo(std::string_view text, MemoryFacts& memory) {
    std::istringstream lines{std::string(text)};
    bool haveTotal = false, haveAvailable = false;
    std::uint64_t free = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kib = 0;
        // A line such as "MemTotal: 16384 kB" gives the key with its colon and 16384, stored as
        // 16777216 bytes; the unit is left unread. A line without a number counts as 0.
        fields >> key >> kib;
        const std::uint64_t bytes = kib * 1024;
        if (key == "MemTotal:") memory.total = bytes, haveTotal = true;
        else if (key == "MemAvailable:") memory.available = bytes, haveAvailable = true;
        else if (key == "MemFree:") free = bytes;
        else if (key == "SwapTotal:") memory.swapTotal = bytes;
        else if (key == "SwapFree:") memory.swapFree = bytes;
    }
    // Decided only after the loop, so the order of the lines does not matter.
    if (!haveAvailable) memory.available = free;
    return haveTotal;
}

std::uint64_t sys::proc::ParseVirtualSize(std::string_view text) {
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        // A line shorter than seven characters simply compares unequal.
        if (line.compare(0, 7, "VmSize:") != 0) continue;
        std::istringstream fields(line.substr(7));
        std::uint64_t kib = 0;
        fields >> kib;
        return kib * 1024;
    }
    return 0;
}

sys::MemoryFacts sys::ReadMemory() {
    MemoryFacts memory;
    std::string text;
    // Text without a total also leads to sysinfo, which overwrites all four figures if it
    // succeeds; otherwise they keep what was parsed, or their zeros.
    if (!ReadText("/proc/meminfo", text) || !proc::ParseMeminfo(text, memory)) ReadSysinfo(memory);
    memory.addressSpace = kAddressSpace;
    rlimit limit{};
    // The soft limit can only narrow the address space: a limit of 4 GiB is reported as such,
    // while an unlimited one, or one at or above 47 bits, leaves the constant.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kAddressSpace)
        memory.addressSpace = limit.rlim_cur;
    memory.processVirtual = ReadText("/proc/self/status", text) ? proc::ParseVirtualSize(text) : 0;
    return memory;
}
