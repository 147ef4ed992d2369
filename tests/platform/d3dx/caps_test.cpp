// The software device's caps, texture formats and full-screen modes, and the display
// adapter as sysfs describes it.
#include "platform/d3dx/caps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ddraw/adapter.h"
#include "tests/test_host.h"

namespace fs = std::filesystem;

namespace {

// Lists the modes as width x height x bits @ rate. It uses the API's contract: ask for the count,
// then fetch each index below it.
std::vector<std::string> Listed(DWORD flags) {
    std::vector<std::string> modes;
    const DWORD n = D3DXGetMaxNumVideoModes(D3DX_DEFAULT, flags);
    for (DWORD i = 0; i < n; ++i) {
        D3DX_VIDMODEDESC m{};
        EXPECT_EQ(D3DXGetVideoMode(D3DX_DEFAULT, flags, i, &m), S_OK);
        modes.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bpp) + "@" +
                        std::to_string(m.refreshRate));
    }
    // The index equal to the count is the first invalid one, and each call of this helper checks
    // that it is refused.
    D3DX_VIDMODEDESC beyond{};
    EXPECT_EQ(D3DXGetVideoMode(D3DX_DEFAULT, flags, n, &beyond), D3DXERR_INVALIDPARAMETER);
    return modes;
}

TEST(Caps, FullScreenModesAreTheScaledOnesThatFitAndTheDesktop) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Listed(D3DX_GVM_REFRESHRATE), (V{"320x240x16@60", "320x240x32@60", "640x480x16@60", "640x480x32@60",
                                                "800x600x16@60", "800x600x32@60", "1024x768x16@60", "1024x768x32@60"}));
    // Modes larger than the screen drop out and the rate follows the screen's 75 Hz. The 24-bit
    // desktop adds no mode of its own depth.
    TestHost().SetScreen({640, 480, 24, 1, 75});
    EXPECT_EQ(Listed(D3DX_GVM_REFRESHRATE), (V{"320x240x16@75", "320x240x32@75", "640x480x16@75", "640x480x32@75"}));
    // Without the refresh rate flag the same modes come back with a rate of 0.
    EXPECT_EQ(Listed(0), (V{"320x240x16@0", "320x240x32@0", "640x480x16@0", "640x480x32@0"}));
    // 700 by 500 is none of the fixed sizes, so the desktop's own mode is added at the end.
    TestHost().SetScreen({700, 500, 32, 1, 60});
    EXPECT_EQ(Listed(0).back(), "700x500x32@0");
    // A screen without a size offers no modes, and the helper then finds even index 0 refused.
    TestHost().SetScreen({0, 0, 0, 1, 0});
    EXPECT_TRUE(Listed(D3DX_GVM_REFRESHRATE).empty());
    EXPECT_EQ(D3DXGetMaxNumVideoModes(1, 0), 0u);  // there is one device
}

TEST(Caps, TextureFormatsAreThoseTheDeviceMakesSurfacesOf) {
    const DWORD n = D3DXGetMaxSurfaceFormats(D3DX_DEFAULT, nullptr, D3DX_SC_COLORTEXTURE);
    std::vector<DWORD> formats;
    for (DWORD i = 0; i < n; ++i) {
        D3DX_SURFACEFORMAT f = D3DX_SF_UNKNOWN;
        EXPECT_EQ(D3DXGetSurfaceFormat(D3DX_DEFAULT, nullptr, D3DX_SC_COLORTEXTURE, i, &f), S_OK);
        formats.push_back(f);
    }
    // The comparison fixes the order too, because callers reach the formats by index.
    EXPECT_EQ(formats, (std::vector<DWORD>{D3DX_SF_R8G8B8, D3DX_SF_A8R8G8B8, D3DX_SF_X8R8G8B8, D3DX_SF_R5G6B5,
                                           D3DX_SF_A1R5G5B5, D3DX_SF_A4R4G4B4}));
    // f starts as a valid format, so reading D3DX_SF_UNKNOWN afterwards proves that the failing
    // call wrote it.
    D3DX_SURFACEFORMAT f = D3DX_SF_R5G6B5;
    EXPECT_EQ(D3DXGetSurfaceFormat(D3DX_DEFAULT, nullptr, D3DX_SC_COLORTEXTURE, n, &f), D3DXERR_INVALIDPARAMETER);
    EXPECT_EQ(f, D3DX_SF_UNKNOWN);
    EXPECT_EQ(D3DXGetMaxSurfaceFormats(D3DX_DEFAULT, nullptr, 1), 0u);  // no other surface class is offered
}

// A machine's /sys and PCI id database in a folder of its own.
class Adapter : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Ids are reused, so a
        // folder left by an earlier run is removed first.
        root_ = fs::temp_directory_path() / ("sorvane-caps-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        ddraw::SetAdapterRoot(root_.string());
    }
    void TearDown() override {
        ddraw::SetAdapterRoot("");
        fs::remove_all(root_);
    }
    // Lays out one card as sysfs does, a small text file for each attribute, and returns its
    // device folder so that a test can add more.
    fs::path Card(const std::string& name, const std::string& vendor, const std::string& device,
                  const std::string& driver) {
        const fs::path d = root_ / "sys/class/drm" / name / "device";
        fs::create_directories(d);
        Write(d / "vendor", vendor);
        Write(d / "device", device);
        Write(d / "subsystem_vendor", "0x1458");
        Write(d / "subsystem_device", "0x2318");
        Write(d / "revision", "0xa1");
        // The target of this link is never created, so the driver's name has to come from the last
        // part of the link's own text. An empty name makes no link.
        if (!driver.empty()) fs::create_directory_symlink("../../../bus/pci/drivers/" + driver, d / "driver");
        return d;
    }
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // The line break imitates sysfs, so whatever reads these files has to cope with it.
        std::ofstream(path) << text << "\n";
    }
    fs::path root_;
};

TEST_F(Adapter, NamesTheBootCardFromThePciDatabase) {
    // This card comes first by name but has no boot_vga file, so choosing the first card found
    // would fail the test.
    Card("card0", "0x1af4", "0x1050", "virtio-pci");
    const fs::path boot = Card("card1", "0x10de", "0x2684", "nvidia");
    Write(boot / "boot_vga", "1");
    Write(root_ / "sys/module/nvidia/version", "550.54.14");
    // In this database a vendor's line starts at the margin, its devices follow behind a tab, and
    // ids have no 0x.
    Write(root_ / "usr/share/misc/pci.ids", "10de  NVIDIA Corporation\n\t2684  AD102 [GeForce RTX 4090]\n");
    DDDEVICEIDENTIFIER2 id;
    ddraw::DescribeAdapter(id);
    EXPECT_STREQ(id.szDescription, "NVIDIA Corporation AD102 [GeForce RTX 4090]");
    EXPECT_STREQ(id.szDriver, "nvidia");
    // The version is packed as four 16-bit parts, highest first. 550.54.14 gives 550 and 54 in the
    // high half, then 14 and a missing fourth part, taken as 0, in the low half.
    EXPECT_EQ(DWORD(id.liDriverVersion.u.HighPart), (550u << 16) | 54u);
    EXPECT_EQ(id.liDriverVersion.u.LowPart, 14u << 16);
    EXPECT_EQ(id.dwVendorId, 0x10DEu);
    EXPECT_EQ(id.dwDeviceId, 0x2684u);
    // The subsystem's device id 0x2318 takes the upper 16 bits and its vendor id 0x1458 the lower.
    EXPECT_EQ(id.dwSubSysId, 0x23181458u);
    EXPECT_EQ(id.dwRevision, 0xA1u);
    EXPECT_EQ(ddraw::VideoMemoryBytes(), 0u);  // this driver reports none to sysfs
}

TEST_F(Adapter, WithoutTheDatabaseTheIdsNameIt) {
    const fs::path d = Card("card0", "0x1002", "0x73bf", "amdgpu");
    Write(d / "mem_info_vram_total", "17163091968");
    // Taking this folder for a card could put its zero ids in the description.
    Card("card0-DP-1", "0x0", "0x0", "");  // a connector, not a card
    DDDEVICEIDENTIFIER2 id;
    ddraw::DescribeAdapter(id);
    EXPECT_STREQ(id.szDescription, "PCI 1002:73bf");
    EXPECT_STREQ(id.szDriver, "amdgpu");
    EXPECT_EQ(id.liDriverVersion.QuadPart, 0);  // in-tree drivers carry no version
    EXPECT_EQ(ddraw::VideoMemoryBytes(), 17163091968ull);
    D3DDEVICEDESC7 device{};
    // All bits start set, so the 0 below proves that the call cleared them.
    device.dwDevCaps = ~0u;
    DDCAPS hal{}, hel{};
    EXPECT_EQ(D3DXGetDeviceCaps(D3DX_DEFAULT, nullptr, &device, &hal, &hel), S_OK);
    EXPECT_EQ(device.dwDevCaps, 0u);  // no hardware rasterisation, no hardware transform and lighting
    // 17163091968 is more than the 4294967295 a DWORD can hold, so the count stops at the largest
    // value. Cutting it to 32 bits would report a much smaller number.
    EXPECT_EQ(hal.dwVidMemTotal, 0xFFFFFFFFu);  // 16 GB does not fit the 32-bit count
    EXPECT_EQ(hel.dwVidMemTotal, 0u);
}

TEST_F(Adapter, NoAdapterGivesEmptyTextsAndZeros) {
    DDDEVICEIDENTIFIER2 id;
    // Filled with 0x55, so the empty texts and zeros below must have been written by the call and
    // not merely left there.
    std::memset(&id, 0x55, sizeof id);
    ddraw::DescribeAdapter(id);
    EXPECT_STREQ(id.szDescription, "");
    EXPECT_STREQ(id.szDriver, "");
    EXPECT_EQ(id.liDriverVersion.QuadPart, 0);
    EXPECT_EQ(id.dwVendorId, 0u);
    EXPECT_EQ(ddraw::VideoMemoryBytes(), 0u);
    DDCAPS hal{};
    // Any of the three results may be null when the caller doesn't want it; here only the hardware
    // caps are asked for.
    EXPECT_EQ(D3DXGetDeviceCaps(D3DX_DEFAULT, nullptr, nullptr, &hal, nullptr), S_OK);
    EXPECT_EQ(hal.dwVidMemTotal, 0u);
}

}  // namespace
