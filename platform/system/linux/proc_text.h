// What the kernel's text files under /proc say, parsed from their text.
#pragma once

#include <string_view>

#include "platform/system/system.h"

namespace sys::proc {

// Physical memory and swap from the text of /proc/meminfo: false when it names no total.
// Without a MemAvailable line (kernels before 3.14) the free memory counts as available.
bool ParseMeminfo(std::string_view text, MemoryFacts& memory);

// The process's virtual size (VmSize) from the text of /proc/<pid>/status, 0 when absent.
std::uint64_t ParseVirtualSize(std::string_view text);

}  // namespace sys::proc
