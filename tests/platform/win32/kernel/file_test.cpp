// Kernel files and memory blocks: backslash paths, reads at the end, pointer moves.
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/gfx/picture_images.h"

using namespace pictures_test;

namespace {

// Opens for reading only and never creates a file. Failure is INVALID_HANDLE_VALUE, not null, so
// callers have to compare with that.
HANDLE Open(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TEST(File, ReadsAndMovesLikeTheKernel) {
    ScratchFile file(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    HANDLE h = Open(file.Path());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::uint8_t buffer[16] = {};
    // The odd starting value shows that ReadFile sets the count itself, also when it reads 0
    // bytes.
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(h, buffer, 4, &got, nullptr));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buffer[3], 4);
    // Four bytes read plus three skipped gives 7, so the next byte holds 8. Three bytes are left,
    // which puts the pointer at 10 before the next move.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 7u);
    EXPECT_TRUE(ReadFile(h, buffer, 16, &got, nullptr));
    EXPECT_EQ(got, 3u);  // up to the end
    EXPECT_EQ(buffer[0], 8);
    // Past the end is allowed and reads nothing; before the start is not.
    EXPECT_EQ(SetFilePointer(h, 1000, nullptr, FILE_CURRENT), 1010u);
    EXPECT_TRUE(ReadFile(h, buffer, 4, &got, nullptr));
    EXPECT_EQ(got, 0u);
    // 1010 - 2000 would be before the start.
    EXPECT_EQ(SetFilePointer(h, -2000, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // Two moves of 0x7FFFFFFF reach 0xFFFFFFFE, one below the value that signals failure. Two more
    // would make 0x100000000, which the 32-bit result can't carry without a high part.
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);  // needs a high part
    // Counted from the end, so the far position before it doesn't matter: 10 - 3 = 7.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    EXPECT_TRUE(CloseHandle(h));
    // A closed handle has to be recognised as such, both by a second close and by a read.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_FALSE(ReadFile(h, buffer, 4, &got, nullptr));
}

TEST(File, BackslashPathsAndMissingFiles) {
    // An empty TMPDIR is treated like an unset one. The process id keeps runs at the same time out
    // of each other's folder.
    std::string dir = std::string(std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/file_test_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    std::string forward = dir + "/data.bin";
    { std::ofstream(forward) << "xy"; }
    // Only the last separator is a backslash, so both kinds have to work in one path.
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

// Names are matched whatever their case, part by part, when they don't exist as written;
// a name two entries match is not guessed.
TEST(File, NamesMatchWhateverTheirCaseUnlessTwoEntriesDo) {
    // The file system has to tell case apart; otherwise Two.bin and TWO.bin below would be one
    // file and nothing would be ambiguous.
    std::string dir = std::string(std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/file_case_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    ::mkdir((dir + "/Data").c_str(), 0700);
    { std::ofstream(dir + "/Data/KBL2.mid") << "one"; }
    { std::ofstream(dir + "/Data/Two.bin") << "a"; }
    { std::ofstream(dir + "/Data/TWO.bin") << "b"; }
    // Both the folder and the file name differ in case from what is on disk, so each part has to
    // be looked up.
    HANDLE h = Open((dir + "\\data\\kbl2.MID").c_str());
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Neither entry is spelled this way and both match without case, so the result is the same as
    // for a missing file.
    EXPECT_EQ(Open((dir + "\\data\\two.bin").c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    h = Open((dir + "/Data/TWO.bin").c_str());
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "as written wins";
    CloseHandle(h);
    std::filesystem::remove_all(dir);
}

TEST(File, GlobalBlocks) {
    auto* zeroed = static_cast<std::uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 64));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0);
    // GlobalFree gives null on success and the pointer itself on failure, the opposite of the
    // usual truth value.
    EXPECT_EQ(GlobalFree(zeroed), nullptr);
    // The size is 2 to the power of 32, one more than 32 bits can count, and has to be refused.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(4) << 30), nullptr);
    int local = 0;
    EXPECT_EQ(GlobalFree(&local), &local);  // not one of ours
    // Large blocks are handed out again once freed: still zero when asked for, and two
    // live ones never share bytes.
    for (SIZE_T bytes : {SIZE_T(300000), SIZE_T(65536), SIZE_T(1) << 20}) {
        auto* a = static_cast<std::uint8_t*>(GlobalAlloc(GMEM_FIXED, bytes));
        auto* b = static_cast<std::uint8_t*>(GlobalAlloc(GMEM_FIXED, bytes));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Filling both blocks does two jobs: an overlap would change the last byte of a, and a
        // block that is handed out again is full of old data that zeroing has to clear.
        std::memset(a, 0x5A, bytes);
        std::memset(b, 0xA5, bytes);
        EXPECT_EQ(a[bytes - 1], 0x5A) << bytes;
        EXPECT_EQ(GlobalFree(a), nullptr);
        EXPECT_EQ(GlobalFree(b), nullptr);
        auto* z = static_cast<std::uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes));
        ASSERT_NE(z, nullptr);
        // Checking one byte in 4093 keeps the loop short, and a step just under 4096 moves the
        // sample within the page each time. The last byte is checked separately, as the step may
        // miss it.
        for (SIZE_T i = 0; i < bytes; i += 4093) ASSERT_EQ(z[i], 0) << bytes << " bytes, byte " << i;
        EXPECT_EQ(z[bytes - 1], 0) << bytes;
        EXPECT_EQ(GlobalFree(z), nullptr);
    }
}
