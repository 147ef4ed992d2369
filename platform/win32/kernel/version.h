// Where GetVersionExA's facts come from: the kernel's release and the distribution's
// os-release file, read from the real system or given by a test.
#pragma once

#include <string>

#include "platform/win32/kernel/kernel.h"

namespace win32 {

struct VersionFacts {
    std::string kernelRelease;  // as the kernel reports it, e.g. "6.1.0-18-amd64"
    std::string osRelease;      // the distribution's os-release text (UTF-8)
};

// The facts of the machine the process runs on.
VersionFacts ReadVersionFacts();

// The version record for these facts: platform VER_PLATFORM_LINUX, the kernel's major and
// minor version, its version packed into the build number (major in bits 24 to 31, minor
// in bits 16 to 23, patch in bits 0 to 15), and as service text the distribution's name
// and the kernel release, in code page 932. The size field is left as the caller set it.
void DescribeVersion(const VersionFacts& facts, OSVERSIONINFOA& info);

// Makes GetVersionExA answer with this record (its size field excepted) instead of the
// machine's facts; null goes back to the machine.
void SetVersionRecord(const OSVERSIONINFOA* record);

}  // namespace win32
