// CSystemInfo's naming table, service-text join and vendor rules over injected version
// records and processors; the clock measurement over a clock that moves.
#include "sysinfo/system_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/win32/kernel/version.h"
#include "tests/test_host.h"

namespace {

// CPUID function 0 registers spelling a vendor, highest function as given.
sysinfo::CpuidRegisters Vendor(const char (&name)[13], std::uint32_t highest) {
    sysinfo::CpuidRegisters r;
    r.eax = highest;
    std::memcpy(&r.ebx, name, 4);
    std::memcpy(&r.edx, name + 4, 4);
    std::memcpy(&r.ecx, name + 8, 4);
    return r;
}

struct FakeProcessor {
    bool cpuid = true;
    sysinfo::CpuidRegisters function0 = Vendor("GenuineIntel", 2);
    std::uint32_t function1Edx = 0x10;
    std::uint64_t ticks = 0;
    std::uint64_t ticksPerRead = 0;
    sysinfo::Processor processor{
        [this] { return cpuid; },
        [this](std::uint32_t function) {
            sysinfo::CpuidRegisters r;
            if (function == 0) r = function0;
            if (function == 1) r.edx = function1Edx;
            return r;
        },
        [this] { return ticks += ticksPerRead; },
    };
};

class SystemInfoTest : public testing::Test {
protected:
    void SetUp() override { sysinfo::SetProcessor(&cpu.processor); }
    void TearDown() override {
        sysinfo::SetProcessor(nullptr);
        win32::SetVersionRecord(nullptr);
    }
    void UseVersion(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* service = "") {
        OSVERSIONINFOA record{};
        record.dwPlatformId = platform;
        record.dwMajorVersion = major;
        record.dwMinorVersion = minor;
        record.dwBuildNumber = build;
        std::strcpy(record.szCSDVersion, service);
        win32::SetVersionRecord(&record);
    }
    FakeProcessor cpu;
};

TEST_F(SystemInfoTest, NamesTheSystemByPlatformVersionAndBuild) {
    struct Case {
        DWORD platform, major, minor, build;
        const char* name;
    };
    const Case cases[] = {
        {0, 3, 10, 0, "Windows 3.1(Win32s)"},
        {1, 4, 0, 950, "Windows 95"},
        {1, 4, 10, 1998, "Windows 98"},
        {1, 4, 10, 2222, "Windows 98SE"},
        {1, 4, 10, 0x040A08AE, "Windows 98SE"},  // only the low 16 bits are the build
        {1, 4, 90, 3000, "Windows Me"},
        {1, 4, 90, 2500, "Windows 98"},
        {2, 4, 0, 1381, "Windows NT4.0"},
        {2, 3, 51, 1057, "Windows NT3.51"},
        {2, 5, 0, 2195, "Windows 2000"},
        {2, 5, 1, 2600, "Windows XP"},
        {2, 6, 0, 6000, "Windows 2000"},
        {2, 10, 0, 19045, "Windows 2000"},
        {3, 4, 0, 0, "???"},
        {VER_PLATFORM_LINUX, 6, 1, 0x06010000, "???"},
    };
    for (const Case& c : cases) {
        UseVersion(c.platform, c.major, c.minor, c.build);
        CSystemInfo info;
        EXPECT_STREQ(info.osName, c.name) << c.platform << " " << c.major << "." << c.minor << " " << c.build;
        EXPECT_EQ(info.buildNumber, c.build);
        EXPECT_EQ(info.osVersionInfo.dwOSVersionInfoSize, 148u);
    }
}

TEST_F(SystemInfoTest, JoinsTheServiceTextWithOneSpace) {
    UseVersion(2, 5, 1, 2600, "Service Pack 1");
    EXPECT_STREQ(CSystemInfo().osName, "Windows XP Service Pack 1");
    UseVersion(1, 4, 10, 2222, " A");
    EXPECT_STREQ(CSystemInfo().osName, "Windows 98SE  A");
    UseVersion(VER_PLATFORM_LINUX, 6, 1, 0x06010000, "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64");
    EXPECT_STREQ(CSystemInfo().osName, "??? Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64");
}

TEST_F(SystemInfoTest, ReadsTheVendorFromCpuidFunctionZero) {
    CSystemInfo info;
    EXPECT_STREQ(info.cpuVendor, "GenuineIntel");
    EXPECT_EQ(info.ReadCpuInfo(), 1);

    cpu.function0 = Vendor("AuthenticAMD", 0);  // CPUID exists but reports no function 1
    EXPECT_EQ(info.ReadCpuInfo(), 0);
    EXPECT_STREQ(info.cpuVendor, "");

    cpu.cpuid = false;
    CSystemInfo without;
    EXPECT_STREQ(without.cpuVendor, "");
    EXPECT_FALSE(HasCpuid());
    EXPECT_FALSE(HasTimeStampCounter());
}

TEST_F(SystemInfoTest, TheTimeStampCounterIsBitFourOfFunctionOne) {
    EXPECT_TRUE(HasTimeStampCounter());
    cpu.function1Edx = ~0x10u;
    EXPECT_FALSE(HasTimeStampCounter());
    EXPECT_EQ(MeasureCpuMhz(), 0u);  // returns at once, the clock never read
}

// A headless host whose clock moves one millisecond each time it is read.
class TickingHost : public headless::HeadlessHost {
public:
    std::uint32_t NowMs() override { return now_++; }
    std::uint32_t now_ = 0xFFFFF000;  // wraps during the wait
};

TEST_F(SystemInfoTest, MeasuresCounterTicksPerMicrosecondOverJustOverTwoSeconds) {
    TickingHost clock;
    host::Install(&clock);
    // Reads: t0, then polls up to the first that is 2001 ms on, then the final tick count,
    // 2002 ms after t0. The counter moves only between its own two reads.
    cpu.ticksPerRead = 2'400'000ull * 2002;  // 2.4 GHz: beyond 32 bits, divided whole
    const DWORD mhz = MeasureCpuMhz();
    ResetTestHost();
    EXPECT_EQ(mhz, 2400u);
}

TEST(SystemInfoRealProcessor, MeasuresThisProcessor) {
    class WallClock : public headless::HeadlessHost {
        std::uint32_t NowMs() override {
            using namespace std::chrono;
            return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        }
    } clock;
    host::Install(&clock);
    const DWORD mhz = MeasureCpuMhz();
    ResetTestHost();
    if (!HasTimeStampCounter()) {
        EXPECT_EQ(mhz, 0u);
        GTEST_SKIP() << "no time-stamp counter";
    }
    std::printf("this processor: %s, %u MHz\n", systemInfo.cpuVendor, unsigned(mhz));
    EXPECT_GT(mhz, 100u);
    EXPECT_GT(std::strlen(systemInfo.cpuVendor), 0u);
}

}  // namespace
