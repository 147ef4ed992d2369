// The display adapter from sysfs: the DRM card the kernel booted the console on (or the
// first card), its PCI ids, its kernel driver and that module's version, with names from
// the PCI id database when one is installed.
#include "platform/ddraw/adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string root;

std::string ReadLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    if (file) std::getline(file, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

unsigned long long ReadNumber(const fs::path& path) {
    const std::string text = ReadLine(path);
    if (text.empty()) return 0;
    try {
        return std::stoull(text, nullptr, 0);
    } catch (...) {
        return 0;
    }
}

// The device folder of the adapter to report, empty when there is none.
fs::path AdapterDevice() {
    const fs::path drm = fs::path(root.empty() ? "/" : root) / "sys/class/drm";
    std::error_code error;
    std::vector<fs::path> cards;
    for (const auto& entry : fs::directory_iterator(drm, error)) {
        const std::string name = entry.path().filename().string();
        // card0, card1...; card0-HDMI-A-1 and the like are connectors.
        if (name.compare(0, 4, "card") != 0 || name.find('-') != std::string::npos) continue;
        if (fs::exists(entry.path() / "device/vendor", error)) cards.push_back(entry.path() / "device");
    }
    if (cards.empty()) return {};
    std::sort(cards.begin(), cards.end());
    for (const auto& card : cards)
        if (ReadLine(card / "boot_vga") == "1") return card;
    return cards.front();
}

// Vendor and device names from pci.ids: "vvvv  name" lines, each followed by its
// devices as "\tdddd  name".
void PciNames(unsigned vendor, unsigned device, std::string& vendorName, std::string& deviceName) {
    const std::string base = root.empty() ? "/" : root;
    for (const char* place : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
        std::ifstream file(fs::path(base) / place);
        if (!file) continue;
        char vendorKey[8], deviceKey[8];
        std::snprintf(vendorKey, sizeof vendorKey, "%04x", vendor);
        std::snprintf(deviceKey, sizeof deviceKey, "%04x", device);
        bool inVendor = false;
        for (std::string line; std::getline(file, line);) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] != '\t') {
                if (inVendor) return;
                if (line.compare(0, 4, vendorKey) == 0 && line.size() > 6) {
                    inVendor = true;
                    vendorName = line.substr(6);
                }
                continue;
            }
            if (inVendor && line.size() > 7 && line[1] != '\t' && line.compare(1, 4, deviceKey) == 0) {
                deviceName = line.substr(7);
                return;
            }
        }
        return;
    }
}

void CopyText(char (&destination)[512], const std::string& text) {
    std::snprintf(destination, sizeof destination, "%s", text.c_str());
}

}  // namespace

void ddraw::SetAdapterRoot(const std::string& folder) { root = folder; }

void ddraw::DescribeAdapter(DDDEVICEIDENTIFIER2& identifier) {
    std::memset(&identifier, 0, sizeof identifier);
    const fs::path device = AdapterDevice();
    if (device.empty()) return;

    identifier.dwVendorId = DWORD(ReadNumber(device / "vendor"));
    identifier.dwDeviceId = DWORD(ReadNumber(device / "device"));
    identifier.dwSubSysId =
        DWORD((ReadNumber(device / "subsystem_device") << 16) | (ReadNumber(device / "subsystem_vendor") & 0xFFFF));
    identifier.dwRevision = DWORD(ReadNumber(device / "revision"));

    std::string vendorName, deviceName;
    PciNames(identifier.dwVendorId, identifier.dwDeviceId, vendorName, deviceName);
    std::string description;
    if (!vendorName.empty() && !deviceName.empty()) {
        description = vendorName + " " + deviceName;
    } else {
        char ids[32];
        std::snprintf(ids, sizeof ids, "PCI %04x:%04x", unsigned(identifier.dwVendorId), unsigned(identifier.dwDeviceId));
        description = vendorName.empty() ? ids : vendorName + " " + (ids + 4);
    }
    CopyText(identifier.szDescription, description);

    std::error_code error;
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (error) return;
    const std::string driverName = driver.filename().string();
    CopyText(identifier.szDriver, driverName);

    // A module's version, where it has one, is up to four dot-separated numbers.
    const std::string version = ReadLine(fs::path(root.empty() ? "/" : root) / "sys/module" / driverName / "version");
    unsigned parts[4] = {0, 0, 0, 0};
    std::istringstream numbers(version);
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

unsigned long long ddraw::VideoMemoryBytes() {
    const fs::path device = AdapterDevice();
    if (device.empty()) return 0;
    // amdgpu and radeon report their dedicated memory; other drivers report none.
    return ReadNumber(device / "mem_info_vram_total");
}
