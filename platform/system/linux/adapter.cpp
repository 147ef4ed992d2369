// The display adapter from sysfs: the DRM card the kernel booted the console on (or the
// first card), its PCI ids, its kernel driver and that module's version, with names from
// the PCI id database when one is installed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/system/system.h"

namespace fs = std::filesystem;

namespace {

std::string root;

fs::path Root() { return fs::path(root.empty() ? "/" : root); }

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
    const fs::path drm = Root() / "sys/class/drm";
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
    for (const char* place : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
        std::ifstream file(Root() / place);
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

}  // namespace

void sys::SetAdapterRoot(const std::string& folder) { root = folder; }

std::optional<sys::AdapterFacts> sys::ReadAdapter(bool withNames) {
    const fs::path device = AdapterDevice();
    if (device.empty()) return std::nullopt;
    AdapterFacts facts;
    facts.vendorId = unsigned(ReadNumber(device / "vendor"));
    facts.deviceId = unsigned(ReadNumber(device / "device"));
    facts.subsystemVendor = unsigned(ReadNumber(device / "subsystem_vendor"));
    facts.subsystemDevice = unsigned(ReadNumber(device / "subsystem_device"));
    facts.revision = unsigned(ReadNumber(device / "revision"));
    if (withNames) PciNames(facts.vendorId, facts.deviceId, facts.vendorName, facts.deviceName);
    std::error_code error;
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (error) return facts;
    facts.driver = driver.filename().string();
    facts.driverVersion = ReadLine(Root() / "sys/module" / facts.driver / "version");
    return facts;
}

std::uint64_t sys::AdapterVideoMemory() {
    const fs::path device = AdapterDevice();
    if (device.empty()) return 0;
    // amdgpu and radeon report their dedicated memory; other drivers report none.
    return ReadNumber(device / "mem_info_vram_total");
}
