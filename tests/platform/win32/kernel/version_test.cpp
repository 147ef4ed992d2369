// GetVersionExA from the kernel's release and the distribution's name; GlobalMemoryStatus
// from the kernel.
#include "platform/win32/kernel/version.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <fstream>

#include <string>

namespace {

// The tests feed literal release and os-release strings to win32::DescribeVersion through Describe
// and check the record field by field. Others then call GetVersionExA and GlobalMemoryStatus and
// compare the answers with uname and /proc/meminfo. One test swaps in a record of its own through
// process-wide state, so it has to take that record out again before a later test asks about the
// real machine.
const char kDebian[] = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n";

OSVERSIONINFOA Describe(const std::string& release, const std::string& osRelease) {
    OSVERSIONINFOA info{};
    // 148 is five 4-byte fields plus the 128-byte text. GetVersionExA refuses a record whose size
    // is left at zero.
    info.dwOSVersionInfoSize = 148;
    win32::DescribeVersion({release, osRelease}, info);
    return info;
}

TEST(Version, PacksTheKernelVersionIntoTheBuildNumber) {
    const OSVERSIONINFOA info = Describe("6.1.0-18-amd64", kDebian);
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 0x06010000u);
    EXPECT_STREQ(info.szCSDVersion, "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64");

    // Major goes in the top byte, minor in the next, patch in the low 16 bits: 5, 15 and 146 are
    // 0x05, 0x0F and 0x0092. Text after the digits is ignored and a missing patch counts as 0.
    EXPECT_EQ(Describe("5.15.146+rt", "").dwBuildNumber, 0x050F0092u);
    EXPECT_EQ(Describe("4.4", "").dwBuildNumber, 0x04040000u);
    EXPECT_EQ(Describe("3.10.99999", "").dwBuildNumber & 0xFFFF, 0xFFFFu);  // the patch is clipped
}

TEST(Version, NamesTheDistributionAsTheFileSays) {
    EXPECT_STREQ(Describe("6.6.1", "NAME=Arch\n").szCSDVersion, "Arch 6.6.1");
    // PRETTY_NAME wins although NAME comes first in the file, and a backslash-escaped quote inside
    // the value is unescaped.
    EXPECT_STREQ(Describe("6.6.1", "NAME='Void'\nPRETTY_NAME=\"Void \\\"Linux\\\"\"\n").szCSDVersion,
                 "Void \"Linux\" 6.6.1");
    EXPECT_STREQ(Describe("6.6.1", "").szCSDVersion, "Linux 6.6.1");
    // The ANSI record is code page 932: "日本" is 0x93 0xFA 0x96 0x7B; what it can't hold is '?'.
    EXPECT_STREQ(Describe("1.0", "NAME=\"\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9\"\n").szCSDVersion,
                 "\x93\xFA\x96\x7B ? 1.0");
    const std::string longName(300, 'n');
    const OSVERSIONINFOA info = Describe("6.1", "NAME=" + longName + "\n");
    // The text holds 127 bytes and a terminator, so a name this long pushes the release out
    // entirely.
    EXPECT_EQ(std::string(info.szCSDVersion), longName.substr(0, 127));
    // "日" is two bytes in code page 932: the cut never splits one.
    std::string japanese = "NAME=";
    for (int i = 0; i < 100; ++i) japanese += "\xE6\x97\xA5";
    // 63 characters fill 126 bytes. A 64th would need 128, one more than the 127 available.
    EXPECT_EQ(std::strlen(Describe("6.1", japanese).szCSDVersion), 126u);
}

TEST(Version, GetVersionExADescribesThisMachine) {
    OSVERSIONINFOA info{};
    EXPECT_FALSE(GetVersionExA(&info));  // the size field must be set
    info.dwOSVersionInfoSize = 148;
    ASSERT_TRUE(GetVersionExA(&info));
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_EQ(info.dwBuildNumber >> 24, info.dwMajorVersion);
    EXPECT_NE(std::string(info.szCSDVersion).find(names.release), std::string::npos);
}

TEST(Version, AnInjectedRecordIsAnsweredAsItIs) {
    OSVERSIONINFOA record{};
    record.dwPlatformId = VER_PLATFORM_WIN32_NT;
    record.dwMajorVersion = 5;
    std::strcpy(record.szCSDVersion, "Service Pack 1");
    win32::SetVersionRecord(&record);
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = 148;
    EXPECT_TRUE(GetVersionExA(&info));
    // Taken out before the checks, so that the injected record can't reach the tests that follow.
    win32::SetVersionRecord(nullptr);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_STREQ(info.szCSDVersion, "Service Pack 1");
    // The injected record's own size is 0, so the size here is the caller's, not a copy from the
    // record.
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
}

TEST(MemoryStatus, ReportsTheKernelsCountsWhole) {
    MEMORYSTATUS status{};
    status.dwLength = 32;
    GlobalMemoryStatus(&status);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GT(status.dwTotalVirtual, status.dwAvailVirtual);
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0;
    // The first line reads "MemTotal:", a count and a unit. Extraction stops at blanks, so the
    // colon stays in the key.
    meminfo >> key >> kib;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(status.dwTotalPhys, kib * 1024);  // no 4 GB cap
}

}  // namespace
