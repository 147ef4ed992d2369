// The display adapter for the DirectDraw device identifier, from the system's adapter facts:
// its PCI ids, a description from the PCI id database's names, its driver and version.
#include "platform/ddraw/adapter.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/system/system.h"

namespace {

void CopyText(char (&destination)[512], const std::string& text) {
    std::snprintf(destination, sizeof destination, "%s", text.c_str());
}

}  // namespace

void ddraw::SetAdapterRoot(const std::string& folder) { sys::SetAdapterRoot(folder); }

void ddraw::DescribeAdapter(DDDEVICEIDENTIFIER2& identifier) {
    std::memset(&identifier, 0, sizeof identifier);
    const std::optional<sys::AdapterFacts> adapter = sys::ReadAdapter(true);
    if (!adapter) return;

    identifier.dwVendorId = DWORD(adapter->vendorId);
    identifier.dwDeviceId = DWORD(adapter->deviceId);
    identifier.dwSubSysId =
        DWORD((std::uint64_t(adapter->subsystemDevice) << 16) | (adapter->subsystemVendor & 0xFFFF));
    identifier.dwRevision = DWORD(adapter->revision);

    std::string description;
    if (!adapter->vendorName.empty() && !adapter->deviceName.empty()) {
        description = adapter->vendorName + " " + adapter->deviceName;
    } else {
        char ids[32];
        std::snprintf(ids, sizeof ids, "PCI %04x:%04x", unsigned(identifier.dwVendorId), unsigned(identifier.dwDeviceId));
        description = adapter->vendorName.empty() ? ids : adapter->vendorName + " " + (ids + 4);
    }
    CopyText(identifier.szDescription, description);
    CopyText(identifier.szDriver, adapter->driver);

    // A module's version, where it has one, is up to four dot-separated numbers.
    unsigned parts[4] = {0, 0, 0, 0};
    std::istringstream numbers(adapter->driverVersion);
    for (unsigned& part : parts) {
        std::string piece;
        if (!std::getline(numbers, piece, '.')) break;
        try {
            part = unsigned(std::stoul(piece)) & 0xFFFF;
        } catch (...) {
            break;
        }
    }
    identifier.liDriverVersion.u.HighPart = LONG((parts[0] << 16) | parts[1]);
    identifier.liDriverVersion.u.LowPart = DWORD((parts[2] << 16) | parts[3]);
}

unsigned long long ddraw::VideoMemoryBytes() { return sys::AdapterVideoMemory(); }
