// File names as the game writes them (relative, with backslashes) mapped to host paths.
#pragma once

#include <string>

namespace win32 {

// "data\\grp.tpx" becomes "data/grp.tpx"; every backslash becomes a slash.
std::string HostPath(const char* path);
std::string HostPath(const char16_t* path);

}  // namespace win32
