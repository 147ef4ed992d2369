// The display adapter as the kernel reports it, for the DirectDraw device identifier.
#pragma once

#include <string>

#include "platform/ddraw/ddraw.h"

namespace ddraw {

// Fills the adapter's name, driver and driver version as the kernel reports them; empty
// texts and zero numbers where the machine has no adapter to report (a virtual machine, Xvfb).
void DescribeAdapter(DDDEVICEIDENTIFIER2& identifier);

// Video memory in bytes where the kernel reports it, else 0.
unsigned long long VideoMemoryBytes();

// Where the kernel's files are looked for: "" for the machine itself, else a folder that
// stands for the root (holding sys/class/drm/... and usr/share/misc/pci.ids), for tests.
void SetAdapterRoot(const std::string& root);

}  // namespace ddraw
