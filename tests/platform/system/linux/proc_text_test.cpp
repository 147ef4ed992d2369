// The kernel's memory figures as its /proc text gives them.
#include <gtest/gtest.h>

#include "platform/system/linux/proc_text.h"

namespace {

// Feeds fixed /proc text to the parsers and checks the byte counts that come out, so those results
// don't depend on the machine; only the last test reads the running system. ParseMeminfo fills the
// caller's MemoryFacts and returns whether the text was usable, while ParseVirtualSize returns the
// bytes directly. Figures given in kB are expected multiplied by 1024.
constexpr char kMeminfo[] =
    "MemTotal:       32768000 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:   20000000 kB\n"
    "Buffers:          400000 kB\n"
    "SwapCached:            0 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        2000000 kB\n"
    "HugePages_Total:       0\n";

TEST(ProcText, MeminfoGivesMemoryAndSwapInBytes) {
    sys::MemoryFacts m;
    ASSERT_TRUE(sys::proc::ParseMeminfo(kMeminfo, m));
    // The ull matters: 32768000 * 1024 is 33554432000, more than a 32-bit product can hold.
    EXPECT_EQ(m.total, 32768000ull * 1024);  // above 4 GB, whole
    EXPECT_EQ(m.available, 20000000ull * 1024);
    EXPECT_EQ(m.swapTotal, 2097148ull * 1024);
    EXPECT_EQ(m.swapFree, 2000000ull * 1024);
    EXPECT_EQ(m.addressSpace, 0u);  // not the file's to say
}

TEST(ProcText, MeminfoOfAnOldKernelCountsFreeMemoryAsAvailable) {
    sys::MemoryFacts m;
    ASSERT_TRUE(sys::proc::ParseMeminfo("MemTotal: 1024 kB\nMemFree: 256 kB\nSwapTotal: 0 kB\n", m));
    EXPECT_EQ(m.total, 1024u * 1024);
    EXPECT_EQ(m.available, 256u * 1024);

    sys::MemoryFacts none;
    // Without MemTotal the parse fails, where a missing MemAvailable only falls back to MemFree.
    EXPECT_FALSE(sys::proc::ParseMeminfo("MemFree: 256 kB\n", none));
    EXPECT_FALSE(sys::proc::ParseMeminfo("", none));
    EXPECT_FALSE(sys::proc::ParseMeminfo("MemTotal 1024 kB\n", none));  // no colon: another key
}

TEST(ProcText, StatusGivesTheVirtualSize) {
    // VmPeak stands before VmSize, so a match on "Vm" alone would give 9000 kB.
    EXPECT_EQ(sys::proc::ParseVirtualSize("Name:\tsorvane\nVmPeak:\t  9000 kB\nVmSize:\t  8192 kB\nVmRSS:\t 100 kB\n"),
              8192u * 1024);
    EXPECT_EQ(sys::proc::ParseVirtualSize("Name:\tkthreadd\nState:\tS (sleeping)\n"), 0u);  // a kernel thread has none
}

TEST(ProcText, ThisMachinesFiguresHoldTogether) {
    const sys::MemoryFacts m = sys::ReadMemory();
    EXPECT_GT(m.total, 0u);
    EXPECT_LE(m.available, m.total);
    EXPECT_LE(m.swapFree, m.swapTotal);
    EXPECT_GT(m.processVirtual, 0u);
    EXPECT_LE(m.addressSpace, std::uint64_t(1) << 47);
}

}  // namespace
