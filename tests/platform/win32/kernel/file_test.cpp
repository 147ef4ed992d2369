// Kernel files and memory blocks: backslash paths, reads at the end, pointer moves.
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/win32/kernel/kernel.h"
#include "tests/gfx/picture_images.h"

using namespace pictures_test;

namespace {

HANDLE Open(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TEST(File, ReadsAndMovesLikeTheKernel) {
    ScratchFile file(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    HANDLE h = Open(file.Path());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::uint8_t buffer[16] = {};
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(h, buffer, 4, &got, nullptr));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 7u);
    EXPECT_TRUE(ReadFile(h, buffer, 16, &got, nullptr));
    EXPECT_EQ(got, 3u);  // up to the end
    EXPECT_EQ(buffer[0], 8);
    // Past the end is allowed and reads nothing; before the start is not.
    EXPECT_EQ(SetFilePointer(h, 1000, nullptr, FILE_CURRENT), 1010u);
    EXPECT_TRUE(ReadFile(h, buffer, 4, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(SetFilePointer(h, -2000, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);  // needs a high part
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_FALSE(ReadFile(h, buffer, 4, &got, nullptr));
}

TEST(File, BackslashPathsAndMissingFiles) {
    std::string dir = std::string(std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/file_test_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    std::string forward = dir + "/data.bin";
    { std::ofstream(forward) << "xy"; }
    std::string backslashed = dir + "\\data.bin";
    HANDLE h = Open(backslashed.c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ::unlink(forward.c_str());
    EXPECT_EQ(Open(backslashed.c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open(dir.c_str()), INVALID_HANDLE_VALUE);  // a folder is not a file
    ::rmdir(dir.c_str());
    EXPECT_EQ(CreateFileA("x", 0x40000000, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST(File, GlobalBlocks) {
    auto* zeroed = static_cast<std::uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 64));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0);
    EXPECT_EQ(GlobalFree(zeroed), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(4) << 30), nullptr);
    int local = 0;
    EXPECT_EQ(GlobalFree(&local), &local);  // not one of ours
}
