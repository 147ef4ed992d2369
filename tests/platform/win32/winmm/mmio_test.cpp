// The RIFF reader: finding chunks, staying inside files and parents, reading and ascending.
#include "platform/win32/winmm/winmm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/kernel/report.h"

#include "tests/audio/audio_files.h"

using namespace audiotest;

namespace {

// Bytes this process has read through system calls so far.
long long BytesRead() {
    // The file holds pairs of a name with its colon and a number, so the loop reads two items at a
    // time. The result is -1 when no rchar entry is found.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

class MmioTest : public testing::Test {
protected:
    HMMIO Open(const Bytes& bytes) { return mmioOpenA(dir.Write("f.riff", bytes).c_str(), nullptr, MMIO_ALLOCBUF); }
    ScratchDir dir;
};

// RIFF "TEST" { "odd " (3 bytes, padded), "two " (2 bytes) }, then "tail" outside the form.
Bytes Sample() {
    // The offsets the tests rely on: the RIFF header is at 0, the form type at 8, "odd " at 12
    // with its data at 20 and a pad byte at 23, "two " at 24 with its data at 32, and "tail" at 34
    // with its data at 42. The file is 44 bytes long.
    Bytes form;
    PutTag(form, "TEST");
    PutChunk(form, "odd ", {1, 2, 3});
    PutChunk(form, "two ", {4, 5});
    Bytes file;
    PutChunk(file, "RIFF", form);
    PutChunk(file, "tail", {6, 7});
    return file;
}

TEST_F(MmioTest, DescendsIntoTheFormAndFindsChunksPastPadding) {
    HMMIO f = Open(Sample());
    ASSERT_NE(f, nullptr);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, mmioFOURCC('R', 'I', 'F', 'F'));
    // The form's size counts its four type letters and both chunks with headers and padding: 4 +
    // 12 + 10 = 26. Its data therefore starts at the type, offset 8.
    EXPECT_EQ(riff.cksize, 4u + 12 + 10);
    EXPECT_EQ(riff.dwDataOffset, 8u);

    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('t', 'w', 'o', ' ');
    ASSERT_EQ(mmioDescend(f, &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(chunk.cksize, 2u);
    EXPECT_EQ(chunk.dwDataOffset, 12u + 12 + 8);
    char b[4] = {};
    // From offset 32 this takes the chunk's two bytes and the first two letters of "tail", leaving
    // the position at 36.
    EXPECT_EQ(mmioRead(f, b, 4), 4) << "a read is not held to the chunk";
    EXPECT_EQ(b[0], 4);
    // Ascending has to go back to the chunk's end at 34; a search going on from 36 would start in
    // the middle of the next header.
    EXPECT_EQ(mmioAscend(f, &chunk, 0), MMSYSERR_NOERROR);

    chunk.ckid = mmioFOURCC('t', 'a', 'i', 'l');
    // The form ends at 8 + 26 = 34, just where "tail" begins, so the search must stop there though
    // the file goes on.
    EXPECT_EQ(mmioDescend(f, &chunk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND) << "outside the parent";
    EXPECT_EQ(mmioAscend(f, &riff, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioDescend(f, &chunk, nullptr, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioRead(f, b, 4), 2) << "short at the end of the file";
    EXPECT_EQ(mmioRead(f, b, 4), 0);
    EXPECT_EQ(mmioClose(f, 0), MMSYSERR_NOERROR);
}

TEST_F(MmioTest, ChunksPassingTheirFileOrParentAreNotFound) {
    Bytes file = Sample();
    // Offset 4 is the size of the form and 16 that of "odd ". The second case gives the form 37
    // bytes, ending at 8 + 37 = 45 in a file of 44. A size of 30 takes "odd " from 20 to 50, past
    // the form's end at 34. The huge size added to 20 would wrap to 4 in 32 bits and seem to fit.
    struct Case {
        const char* name;
        std::size_t at;  // offset of a size field to overwrite
        std::uint32_t size;
        const char* find;  // chunk to look for in the form, or null for the form itself
    } cases[] = {
        {"form past the file", 4, 1000, nullptr},
        {"form at the file's last byte plus one", 4, std::uint32_t(file.size() - 8 + 1), nullptr},
        {"chunk past the form", 16, 30, "odd "},
        {"skipped chunk past the form", 16, 30, "two "},
        {"huge chunk", 16, 0xFFFFFFF0u, "two "},
    };
    for (const Case& c : cases) {
        Bytes bad = file;
        // RIFF sizes are stored low byte first, so 30 becomes 1E 00 00 00.
        for (int i = 0; i < 4; ++i) bad[c.at + std::size_t(i)] = std::uint8_t(c.size >> (8 * i));
        HMMIO f = Open(bad);
        ASSERT_NE(f, nullptr);
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
        MMRESULT r = mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF);
        // With a chunk to find, the form itself is intact and must be entered first; otherwise the
        // result of looking for the form is the one judged.
        if (c.find) {
            ASSERT_EQ(r, MMSYSERR_NOERROR) << c.name;
            MMCKINFO chunk{};
            chunk.ckid = mmioFOURCC(c.find[0], c.find[1], c.find[2], c.find[3]);
            r = mmioDescend(f, &chunk, &riff, MMIO_FINDCHUNK);
        }
        EXPECT_EQ(r, MMIOERR_CHUNKNOTFOUND) << c.name;
        mmioClose(f, 0);
    }
}

TEST_F(MmioTest, OpenFailsForMissingFilesAndUnsupportedModes) {
    EXPECT_EQ(mmioOpenA("no such file", nullptr, MMIO_ALLOCBUF), nullptr);
    dir.Write("data/x.riff", Sample());
    HMMIO f = mmioOpenA("data\\x.riff", nullptr, MMIO_READ);
    EXPECT_NE(f, nullptr) << "backslashes are folder separators";
    mmioClose(f, 0);
    EXPECT_EQ(mmioOpenA("data\\x.riff", nullptr, 0x1 /* MMIO_WRITE */), nullptr);
}

// A file far larger than any sound is refused from its size, before a byte is read: here
// 4 GiB of holes that would take seconds and gigabytes to read.
TEST_F(MmioTest, FilesLargerThan64MiBAreRefusedUnread) {
    std::string path = dir.Write("data/huge.wav", Sample());
    // The cast comes before the shift because 4 << 30 does not fit in an int.
    ASSERT_EQ(::truncate(path.c_str(), off_t(4) << 30), 0);
    // The list of reports is compared as a whole below, so lines left by earlier tests have to go.
    win32::ForgetReportsForTesting();
    long long before = BytesRead();
    EXPECT_EQ(mmioOpenA("data\\huge.wav", nullptr, MMIO_ALLOCBUF), nullptr);
    // Not compared with zero, since BytesRead's own reading of /proc/self/io counts as well.
    EXPECT_LT(BytesRead() - before, 1 << 20);
    EXPECT_EQ(win32::ReportedLines(),
              std::vector<std::string>{"data/huge.wav: larger than 64 MiB (that sound is silent)"});
    ASSERT_EQ(::truncate(path.c_str(), off_t(64) << 20), 0);
    HMMIO f = mmioOpenA("data\\huge.wav", nullptr, MMIO_ALLOCBUF);
    EXPECT_NE(f, nullptr) << "64 MiB itself is taken";
    mmioClose(f, 0);
}

}  // namespace
