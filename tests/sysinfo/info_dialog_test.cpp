// The start-up information dialog over the headless host: every field's text for given
// facts, the OK button's state, CANCEL, OK and the failure path.
#include "sysinfo/info_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/d3dx/caps.h"
#include "platform/ddraw/adapter.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/version.h"
#include "platform/win32/user/window.h"
#include "sysinfo/system_info.h"
#include "tests/test_host.h"

namespace fs = std::filesystem;

namespace {

// A headless host whose clock moves a millisecond each time it is read, so that the
// clock measurement ends.
class TickingHost : public headless::HeadlessHost {
public:
    std::uint32_t NowMs() override { return now_++; }
    std::uint32_t now_ = 0;
};

// The processor's lambdas capture this object's address, so a FakeCpu must stay where it was built
// and not be copied or moved. Tests flip cpuid and counter afterwards, and the next query sees the
// change.
struct FakeCpu {
    bool cpuid = true;
    bool counter = true;
    std::uint64_t ticks = 0;
    sysinfo::Processor processor{
        [this] { return cpuid; },
        [this](std::uint32_t function) {
            sysinfo::CpuidRegisters r;
            if (function == 0) {
                // The highest function supported. With 0 here function 1 would count as absent,
                // and the vendor would read as empty.
                r.eax = 1;
                // CPUID spells the vendor across EBX, EDX, ECX in that order, hence edx before
                // ecx.
                std::memcpy(&r.ebx, "Genu", 4);
                std::memcpy(&r.edx, "ineI", 4);
                std::memcpy(&r.ecx, "ntel", 4);
            }
            // Bit 4 of EDX announces the time-stamp counter; without it the clock measures as 0
            // MHz.
            if (function == 1 && counter) r.edx = 0x10;
            return r;
        },
        // c1 - c0 = 1993 * 1000 * 2002: 1993 MHz over the 2002 ms the wait takes.
        [this] { return ticks += 1993ull * 1000 * 2002; },
    };
};

// A sysfs and PCI id database of one adapter, in a folder of its own.
class FakeMachine {
public:
    // The process id keeps test programs running side by side apart, and leftovers under the same
    // name are cleared. The folder itself is not created here, so until Adapter runs there is no
    // sysfs to find.
    FakeMachine() : root_(fs::temp_directory_path() / ("sorvane-adapter-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
    }
    ~FakeMachine() { fs::remove_all(root_); }
    // Call at most once per object: creating the driver link again throws. An empty argument
    // leaves its file out altogether.
    void Adapter(const std::string& vramBytes, const std::string& moduleVersion) {
        const fs::path device = root_ / "sys/class/drm/card0/device";
        fs::create_directories(device);
        fs::create_directories(root_ / "sys/class/drm/card0-DP-1");
        Write(device / "vendor", "0x1002");
        Write(device / "device", "0x73bf");
        Write(device / "boot_vga", "1");
        if (!vramBytes.empty()) Write(device / "mem_info_vram_total", vramBytes);
        // The link dangles, as its target is never created. Its last component, amdgpu, is the
        // driver name the dialog shows and also names the module folder below.
        fs::create_directory_symlink("../../../bus/pci/drivers/amdgpu", device / "driver");
        if (!moduleVersion.empty()) {
            fs::create_directories(root_ / "sys/module/amdgpu");
            Write(root_ / "sys/module/amdgpu/version", moduleVersion);
        }
        fs::create_directories(root_ / "usr/share/misc");
        // Other vendors surround 1002 and another device precedes 73bf, so a lookup has to match
        // both ids. The line with two tabs is a subsystem entry, whose name must not replace the
        // device's.
        Write(root_ / "usr/share/misc/pci.ids",
              "# comment\n1000  LSI Logic\n\t0001  53c810\n1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
              "\t73a5  Navi 21 [Radeon RX 6950 XT]\n\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
              "\t\t1002 0e3a  Radeon RX 6900 XT\n1003  ULSI Systems\n");
    }
    std::string Root() const { return root_.string(); }

private:
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // The newline ends up in the file and must not reach a field's text.
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text << "\n"; }
    fs::path root_;
};

class InfoDialog : public testing::Test {
protected:
    // Order matters: the host goes in before the window is created, so that clock_ records it, and
    // the processor before UseVersion, which builds a CSystemInfo that reads the vendor at once.
    void SetUp() override {
        host::Install(&clock_);
        win32::ResetWindows();
        WNDCLASSEXA wc{};
        wc.cbSize = 48;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Sorvane CLASS";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        // Created without WS_VISIBLE and at zero size, so a visible main window later on is the
        // dialog's doing.
        app.mainWindow = CreateWindowExA(0, "Sorvane CLASS", "Sorvane", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                         nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(app.mainWindow, nullptr);
        app.dialogCancelled = 0;

        sysinfo::SetProcessor(&cpu_.processor);
        UseVersion(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 1");
        facts_.devCaps = 0;
        facts_.videoMemoryBytes = 64ull << 20;
        facts_.textureFormats = {D3DX_SF_R5G6B5, D3DX_SF_A8R8G8B8, D3DX_SF_A4R4G4B4, D3DX_SF_R5G6B5};
        // Both 16-bit modes are present, so OK is enabled unless a test changes the list.
        facts_.modes = {{320, 240, 16, 60}, {640, 480, 16, 60}, {640, 480, 32, 60}};
        // Tests edit facts_ after this call and expect the next Run to show the new values.
        d3dx::SetDeviceFacts(&facts_);
        ddraw::SetAdapterRoot(machine_.Root());
    }
    // The globals point into this fixture's members, which are destroyed after TearDown, so each
    // has to be withdrawn here.
    void TearDown() override {
        d3dx::SetDeviceFacts(nullptr);
        ddraw::SetAdapterRoot("");
        sysinfo::SetProcessor(nullptr);
        win32::SetVersionRecord(nullptr);
        // Rebuilt only after the fake processor and version record are withdrawn, so that their
        // texts do not stay in the global.
        systemInfo = CSystemInfo();
        app = AppState{};
        win32::ResetWindows();
        ResetTestHost();
    }
    void UseVersion(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* service) {
        OSVERSIONINFOA record{};
        record.dwPlatformId = platform;
        record.dwMajorVersion = major;
        record.dwMinorVersion = minor;
        record.dwBuildNumber = build;
        // The field holds 128 bytes with its terminator, so service must be shorter than that.
        std::strcpy(record.szCSDVersion, service);
        win32::SetVersionRecord(&record);
        systemInfo = CSystemInfo();  // the record is gathered once, before the entry point
    }
    // Runs the dialog, pressing one button; the fields' texts by id as shown.
    std::map<int, std::string> Run(int press = IDOK) {
        // The host calls this once the dialog is up. The OK state is taken before the press,
        // because the press may end the dialog.
        clock_.onDialog = [press](host::DialogModel& model) {
            const auto& controls = model.controls;
            for (const auto& c : controls)
                if (c.id == IDOK) okEnabled = c.enabled;
            model.onCommand(press);
        };
        result_ = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(102), app.mainWindow, InfoDialogProc, 0);
        std::map<int, std::string> fields;
        // When initialisation fails no dialog is recorded, and back() on an empty list would be
        // undefined.
        if (clock_.Dialogs().empty()) return fields;
        // The host keeps the dialogs of earlier runs too, and the last is the newest. Ids below
        // 1000, such as the buttons, are left out.
        for (const auto& c : clock_.Dialogs().back().controls)
            if (c.id >= 1000) fields[c.id] = c.text;
        return fields;
    }
    const headless::WindowRecord& MainWindow() { return clock_.Window(win32::HostWindowOf(app.mainWindow)); }

    // Static, so the handler needs no capture for it. It is written only when a dialog is shown
    // and otherwise keeps the value of an earlier run.
    static inline bool okEnabled = false;
    TickingHost clock_;
    FakeCpu cpu_;
    d3dx::DeviceFacts facts_;
    FakeMachine machine_;
    INT_PTR result_ = -1;
};

TEST_F(InfoDialog, EveryFieldShowsTheGivenFacts) {
    // The sysfs figure is 256 MB while facts_ says 64 MB; the memory field shows the latter.
    machine_.Adapter("268435456", "3.54.1");
    const auto f = Run();
    EXPECT_EQ(f.at(1016), " DirectX 2");
    EXPECT_EQ(f.at(1018), " Windows XP Service Pack 1 5.1.2600");
    EXPECT_EQ(f.at(1017), " GenuineIntel 1993 MHz");
    EXPECT_EQ(f.at(1000), " Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]");
    EXPECT_EQ(f.at(1002), " amdgpu");
    // A version of three parts is filled up to four with a zero.
    EXPECT_EQ(f.at(1003), " 3.54.1.0");
    EXPECT_EQ(f.at(1004), " RGB Emulation");
    EXPECT_EQ(f.at(1005), " 64 MB");
    // The real machine's memory, asked for in the same way and cut to whole megabytes, as no fake
    // stands in for it.
    MEMORYSTATUS memory{};
    GlobalMemoryStatus(&memory);
    EXPECT_EQ(f.at(1015), " " + std::to_string(memory.dwTotalPhys >> 20) + " MB");
    EXPECT_EQ(f.at(1013), " 1024×768×32");  // the headless screen
    EXPECT_EQ(f.at(1014), " 60");
    EXPECT_EQ(f.at(1001), " OK");    // A8R8G8B8
    EXPECT_EQ(f.at(1006), " NONE");  // R8G8B8
    EXPECT_EQ(f.at(1008), " OK");    // R5G6B5, listed twice
    EXPECT_EQ(f.at(1009), " NONE");  // A1R5G5B5
    EXPECT_EQ(f.at(1010), " OK");    // A4R4G4B4
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(result_, 0);
}

TEST_F(InfoDialog, TheSystemFieldReadsThePackedBuildOffTheNtPlatform) {
    struct Case {
        DWORD platform, major, minor, build;
        const char* service;
        const char* text;
    };
    // Off the NT platform the low 16 bits are the build: 0x040A08AE gives 0x08AE, 2222, and
    // 0x06010012 gives 0x0012, 18.
    const Case cases[] = {
        {1, 4, 10, 0x040A08AE, "", " Windows 98SE 4.10.2222"},
        {2, 4, 0, 1381, "", " Windows NT4.0 4.0.1381"},
        {VER_PLATFORM_LINUX, 6, 1, 0x06010012, "Debian GNU/Linux 12 (bookworm) 6.1.18-amd64",
         " ??? Debian GNU/Linux 12 (bookworm) 6.1.18-amd64 6.1.18"},
    };
    for (const Case& c : cases) {
        UseVersion(c.platform, c.major, c.minor, c.build, c.service);
        EXPECT_EQ(Run().at(1018), c.text);
    }
}

TEST_F(InfoDialog, TheDeviceClassAndMemoryTexts) {
    struct Case {
        DWORD devCaps;
        unsigned long long videoMemory;
        const char* device;
        const char* memory;
    };
    // Sizes are cut to whole megabytes, so one byte under 1 MB shows 0 and 32.5 MB shows 32. 8 GB
    // exceeds 32 bits and is held at the largest value, 0xFFFFFFFF, which is 4095 MB. The
    // transform-and-light bit wins over rasterization and does not need it.
    const Case cases[] = {
        {0, (1ull << 20) - 1, " RGB Emulation", " 0 MB"},
        {D3DDEVCAPS_HWRASTERIZATION, (32ull << 20) + (1 << 19), " Direct3D HAL", " 32 MB"},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, " Direct3D T&L", " 0 MB"},  // "T&&L" shows one ampersand
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION, 8ull << 30, " Direct3D T&L", " 4095 MB"},
    };
    for (const Case& c : cases) {
        facts_.devCaps = c.devCaps;
        facts_.videoMemoryBytes = c.videoMemory;
        const auto f = Run();
        EXPECT_EQ(f.at(1004), c.device);
        EXPECT_EQ(f.at(1005), c.memory);
    }
}

TEST_F(InfoDialog, WithoutCpuidTheClockFieldHoldsTwoSpacesAndZero) {
    cpu_.counter = false;
    // The vendor is read at construction, so the global is rebuilt after each change to the fake.
    systemInfo = CSystemInfo();
    EXPECT_EQ(Run().at(1017), " GenuineIntel 0 MHz");
    cpu_.cpuid = false;
    systemInfo = CSystemInfo();
    // The empty vendor leaves the leading space and the separator side by side.
    EXPECT_EQ(Run().at(1017), "  0 MHz");
}

TEST_F(InfoDialog, NoAdapterGivesEmptyTextsAndZeros) {
    const auto f = Run();  // the fake machine has no sysfs at all
    EXPECT_EQ(f.at(1000), " ");
    EXPECT_EQ(f.at(1002), " ");
    EXPECT_EQ(f.at(1003), " 0.0.0.0");
}

TEST_F(InfoDialog, OkNeedsA320Or640ModeAt16Bits) {
    struct Case {
        std::vector<D3DX_VIDMODEDESC> modes;
        bool ok;
    };
    // Either size at 16 bits is enough. Neither size at 32 bits nor larger sizes at 16 bits count,
    // and an empty list disables OK.
    const Case cases[] = {
        {{{320, 240, 16, 60}}, true},
        {{{640, 480, 16, 75}, {640, 480, 16, 60}}, true},
        {{{320, 240, 32, 60}, {640, 480, 32, 60}, {800, 600, 16, 60}, {1024, 768, 16, 60}}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        facts_.modes = c.modes;
        // CANCEL ends the dialog in every case, while a disabled OK would not.
        Run(IDCANCEL);
        EXPECT_EQ(okEnabled, c.ok) << c.modes.size();
    }
}

TEST_F(InfoDialog, OkEndsWithoutCancelOrQuit) {
    Run(IDOK);
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(app.dialogCancelled, 0);
    EXPECT_FALSE(win32::QuitPending());
    // After a completed initialisation the main window is shown, at zero size.
    EXPECT_TRUE(MainWindow().visible);
    EXPECT_EQ(MainWindow().outerWidth, 0);
    EXPECT_EQ(MainWindow().outerHeight, 0);
    EXPECT_EQ(MainWindow().style, host::WindowStyle::Popup);
    // Hidden and shown again at the end of the initialisation, before the dialog is run.
    const std::string id = std::to_string(win32::HostWindowOf(app.mainWindow));
    std::vector<std::string> shows;
    // Finding the prefix at position 0 is a starts-with test; the calls keep their order.
    for (const std::string& call : clock_.Calls())
        if (call.rfind("Show " + id, 0) == 0 || call.rfind("RunDialog", 0) == 0) shows.push_back(call);
    // Only the last three calls matter, as the window may have been shown or hidden earlier. Fewer
    // than three would wrap the unsigned subtractions below.
    ASSERT_GE(shows.size(), 3u);
    EXPECT_EQ(shows[shows.size() - 3], "Show " + id + " 0");
    EXPECT_EQ(shows[shows.size() - 2], "Show " + id + " 1");
    EXPECT_EQ(shows.back().rfind("RunDialog " + id, 0), 0u);
}

TEST_F(InfoDialog, CancelSetsTheFlagAndLeavesAQuitRequest) {
    facts_.modes.clear();  // OK disabled: only CANCEL can end it
    Run(IDOK);
    EXPECT_EQ(result_, -1);  // OK did nothing; the script gave up
    Run(IDCANCEL);
    // The result is 0 after OK as well, so only the flag and the quit request tell a cancel apart.
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(app.dialogCancelled, 1);
    int code = -1;
    EXPECT_TRUE(win32::QuitPending(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(InfoDialog, AFailingContextSaysSoAndQuits) {
    clock_.SetScreen({300, 200, 32, 1, 60});  // too small for the 320 by 240 context
    const auto f = Run();
    EXPECT_TRUE(f.empty());  // never shown
    EXPECT_EQ(result_, 0);
    ASSERT_EQ(clock_.Boxes().size(), 1u);
    EXPECT_EQ(clock_.Boxes()[0].text, "Direct3Dを初期化できませんでした");
    EXPECT_EQ(clock_.Boxes()[0].caption, "エラー");
    EXPECT_EQ(clock_.Boxes()[0].icon, host::BoxIcon::Error);
    EXPECT_EQ(clock_.Boxes()[0].buttons, host::BoxButtons::Ok);
    // A failure leaves a quit request like CANCEL does, but not the flag.
    EXPECT_EQ(app.dialogCancelled, 0);
    int code = -1;
    EXPECT_TRUE(win32::QuitPending(&code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(MainWindow().visible);
}

TEST(InfoDialogText, DirectXGenerations) {
    // The low byte is the minor version, shown only when not zero: 0x601 gives 6.1 and 0x600 gives
    // 6. Codes 0x400 and 0x900 have no name of their own and share one text.
    const std::pair<DWORD, const char*> cases[] = {
        {0, " No DirectX"},       {0x100, " DirectX 1"},   {0x200, " DirectX 2"},   {0x300, " DirectX 3"},
        {0x400, " DirectX Unkown"}, {0x500, " DirectX 5"}, {0x600, " DirectX 6"},   {0x601, " DirectX 6.1"},
        {0x700, " DirectX 7"},    {0x800, " DirectX 8"},   {0x801, " DirectX 8.1"}, {0x900, " DirectX Unkown"},
    };
    for (auto [code, text] : cases) EXPECT_STREQ(DirectXVersionText(code), text) << code;
}

}  // namespace
