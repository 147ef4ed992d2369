// sorvane-sim over a data folder that is missing, damaged, oddly named or not made of files:
// the game goes on as without the file, and stderr says once what was not used and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sim/sim_run.h"

namespace fs = std::filesystem;

namespace {

struct SimRun {
    int status = -1;
    std::string trace;
    std::vector<std::string> said;  // stderr, line by line
};

// The title music starts at frame 443 and the first background piece at 751.
SimRun SimIn(const fs::path& dir, const std::string& environment = "") {
    fs::path err = dir / "stderr.txt";
    std::string command = "cd '" + dir.string() + "' && env " + environment + " '" + SORVANE_SIM +
                          "' --frames 800 --seed 12345 --click 750 --trace 2> '" + err.string() + "'";
    const CommandRun done = RunCommand(command);
    SimRun run;
    run.status = done.status;
    run.trace = done.out;
    std::ifstream in(err);
    for (std::string line; std::getline(in, line);) run.said.push_back(line);
    return run;
}

std::vector<std::string> Lines(const std::string& text, const std::string& containing) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.find(containing) != std::string::npos) out.push_back(line);
        at = end + 1;
    }
    return out;
}

class SimData : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorvane-simdata-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The default content, copied.
    fs::path Data() {
        fs::copy(fs::path(SORVANE_BINARY_DIR) / "data", dir_ / "data", fs::copy_options::recursive);
        return dir_ / "data";
    }
    fs::path dir_;
};

TEST_F(SimData, NoDataFolderIsSaidOnceAndTheGameRunsWithoutIt) {
    SimRun run = SimIn(dir_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, std::vector<std::string>{"sorvane: data/: No such file or directory in " + dir_.string() +
                                                 " (pictures, sound and music are off)"});
    EXPECT_EQ(Lines(run.trace, "\"loaded\":true").size(), 0u);
    EXPECT_EQ(Lines(run.trace, "\"sprite\"").size(), 15u);
    EXPECT_EQ(Lines(run.trace, "\"slot\":65535").size(), 1u);
    EXPECT_EQ(Lines(run.trace, "\"result\":\"E_FAIL\"").size(), 2u);
}

// The original platform's file names are case-blind: the game's "data\KBL2.mid" finds
// data/kbl2.MID, and the run is the same as with the names as written.
TEST_F(SimData, NamesMatchWhateverTheirCase) {
    fs::path data = Data();
    SimRun asWritten = SimIn(dir_);
    EXPECT_EQ(asWritten.said, std::vector<std::string>{}) << "good data is not talked about";
    fs::rename(data / "KBL2.mid", data / "kbl2.MID");
    fs::rename(data / "grp.tpx", data / "GRP.Tpx");
    fs::rename(data / "015.wav", data / "015.WAV");
    fs::rename(data / "00.mid", data / "00.MID");
    fs::rename(data, dir_ / "Data");
    SimRun renamed = SimIn(dir_);
    EXPECT_EQ(renamed.status, 0);
    EXPECT_EQ(renamed.said, std::vector<std::string>{});
    EXPECT_EQ(Lines(renamed.trace, "\"loaded\":true").size(), 15u);
    EXPECT_EQ(renamed.trace, asWritten.trace);
}

// A FIFO would block an ordinary open for ever, /dev/zero would read without end.
TEST_F(SimData, WhatIsNotARegularFileIsRefusedAtOnce) {
    fs::path data = Data();
    fs::remove(data / "grp.tpx");
    ASSERT_EQ(::mkfifo((data / "grp.tpx").c_str(), 0600), 0);
    fs::remove(data / "015.wav");
    fs::create_symlink("/dev/zero", data / "015.wav");
    fs::remove(data / "KBL2.mid");
    fs::create_directory(data / "KBL2.mid");
    SimRun run = SimIn(dir_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, (std::vector<std::string>{
                            "sorvane: data/grp.tpx: not a regular file (pictures will be empty)",
                            "sorvane: data/015.wav: not a regular file (that sound is silent)",
                            "sorvane: data/KBL2.mid: Is a directory (that piece plays nothing)",
                        }));
    EXPECT_EQ(Lines(run.trace, "\"loaded\":true").size(), 0u);
    EXPECT_EQ(Lines(run.trace, "\"slot\":65535").size(), 1u);
}

TEST_F(SimData, DamagedFilesAreEachSaidOnceWithTheReason) {
    fs::path data = Data();
    {
        // Entry 4's zlib header zeroed: the walk still finds the entries after it.
        std::fstream archive(data / "grp.tpx", std::ios::in | std::ios::out | std::ios::binary);
        std::uint32_t offset = 0;
        for (int entry = 0; entry < 4; ++entry) {
            std::uint32_t packed = 0;
            archive.seekg(offset);
            archive.read(reinterpret_cast<char*>(&packed), 4);
            offset += 8 + packed;
        }
        archive.seekp(offset + 8);
        archive.write("\0\0", 2);
    }
    {
        // The effect's format tag made 2 (ADPCM); RIFF, fmt and data stay in place.
        std::fstream wave(data / "015.wav", std::ios::in | std::ios::out | std::ios::binary);
        wave.seekp(20);
        wave.write("\2\0", 2);
    }
    std::ofstream(data / "KBL2.mid") << "MThd but not really";
    fs::remove(data / "00.mid");
    SimRun run = SimIn(dir_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, (std::vector<std::string>{
                            "sorvane: data/grp.tpx: damaged archive: entry 4: its stream is damaged (zlib: unknown "
                            "compression method) (that picture will be empty)",
                            "sorvane: data/015.wav: not a PCM wave file (that sound is silent)",
                            "sorvane: data/KBL2.mid: not a Standard MIDI File (that piece plays nothing)",
                            "sorvane: data/00.mid: No such file or directory (that piece plays nothing)",
                        }));
    std::vector<std::string> missing = Lines(run.trace, "\"loaded\":false");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("\"entry\":4,"), std::string::npos) << missing[0];
}

// An archive cut between two entries is whole as far as it goes: what is said is that the
// game asked for more than it holds.
TEST_F(SimData, AnArchiveWithTooFewEntriesIsSaidOnce) {
    fs::path data = Data();
    std::uint32_t offset = 0;
    {
        std::ifstream archive(data / "grp.tpx", std::ios::binary);
        for (int entry = 0; entry < 10; ++entry) {
            std::uint32_t packed = 0;
            archive.seekg(offset);
            archive.read(reinterpret_cast<char*>(&packed), 4);
            offset += 8 + packed;
        }
    }
    fs::resize_file(data / "grp.tpx", offset);
    SimRun run = SimIn(dir_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, std::vector<std::string>{"sorvane: data/grp.tpx: damaged archive: it ends before an entry the "
                                                 "game asks for (pictures past its end will be empty)"});
    std::vector<std::string> missing = Lines(run.trace, "\"loaded\":false");
    EXPECT_EQ(missing.size(), 5u);
    for (const std::string& line : missing) EXPECT_NE(line.find("\"entry\":1"), std::string::npos) << line;
}

// Where entry e of the archive starts.
std::uint32_t EntryOffset(const fs::path& archive, int e) {
    std::ifstream in(archive, std::ios::binary);
    std::uint32_t offset = 0;
    for (int entry = 0; entry < e; ++entry) {
        std::uint32_t packed = 0;
        in.seekg(offset);
        in.read(reinterpret_cast<char*>(&packed), 4);
        offset += 8 + packed;
    }
    return offset;
}

// The stream yields its full size and only its check value is wrong: the reader still
// gives no picture, as zlib refuses the stream at its end.
TEST_F(SimData, AStreamThatFailsItsCheckIsSaid) {
    fs::path data = Data();
    const std::uint32_t last = EntryOffset(data / "grp.tpx", 1) - 1;  // entry 0's last byte
    {
        std::fstream archive(data / "grp.tpx", std::ios::in | std::ios::out | std::ios::binary);
        archive.seekg(last);
        char byte = 0;
        archive.read(&byte, 1);
        byte = char(byte ^ 0xFF);
        archive.seekp(last);
        archive.write(&byte, 1);
    }
    SimRun run = SimIn(dir_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, std::vector<std::string>{"sorvane: data/grp.tpx: damaged archive: entry 0: its stream is "
                                                 "damaged (zlib: incorrect data check) (that picture will be empty)"});
    std::vector<std::string> missing = Lines(run.trace, "\"loaded\":false");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("\"entry\":0,"), std::string::npos) << missing[0];
}

// An archive cut inside an entry loses that entry and all after it, and is said once: the
// reads past its end that follow are the same cause.
TEST_F(SimData, AnArchiveCutShortIsSaidOnceWithWhatIsLost) {
    const struct {
        int entry;        // the entry the cut falls in
        std::uint32_t into;  // bytes of it kept
        const char* said;
    } cuts[] = {
        {0, 0, "the file is empty (pictures will be empty)"},
        {0, 100, "entry 0: it is cut off by the end of the file (pictures will be empty)"},
        {0, 5, "entry 0: its header is cut off by the end of the file (pictures will be empty)"},
        {3, 100, "entry 3: it is cut off by the end of the file (pictures from entry 3 on will be empty)"},
    };
    fs::path data = Data();
    const fs::path whole = dir_ / "whole.tpx";
    fs::copy_file(data / "grp.tpx", whole);
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.said);
        fs::copy_file(whole, data / "grp.tpx", fs::copy_options::overwrite_existing);
        fs::resize_file(data / "grp.tpx", EntryOffset(whole, cut.entry) + cut.into);
        SimRun run = SimIn(dir_);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.said, std::vector<std::string>{std::string("sorvane: data/grp.tpx: damaged archive: ") + cut.said});
        EXPECT_EQ(Lines(run.trace, "\"loaded\":false").size(), 15u - cut.entry);
    }
}

// Whatever stands where the data folder should be, the files in it are one cause.
TEST_F(SimData, ADataFolderThatIsNotAFolderIsSaidOnce) {
    const std::string said = "sorvane: data/: Not a directory in " + dir_.string() +
                             " (pictures, sound and music are off)";
    std::ofstream(dir_ / "data") << "not a folder";
    SimRun file = SimIn(dir_);
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.said, std::vector<std::string>{said});
    fs::remove(dir_ / "data");
    fs::create_symlink("/dev/null", dir_ / "data");
    SimRun device = SimIn(dir_);
    EXPECT_EQ(device.status, 0);
    EXPECT_EQ(device.said, std::vector<std::string>{said});
    EXPECT_EQ(Lines(device.trace, "\"loaded\":true").size(), 0u);
}

// Two names that differ from the one asked for only in case: neither is taken, and the
// line says why the file was not found.
TEST_F(SimData, NamesThatMatchSeveralFilesAreSaidWithTheirCandidates) {
    fs::path data = Data();
    fs::copy_file(data / "grp.tpx", data / "GRP.TPX");
    fs::rename(data / "grp.tpx", data / "Grp.tpx");
    SimRun run = SimIn(dir_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, std::vector<std::string>{"sorvane: data/grp.tpx: not there as written, and GRP.TPX and "
                                                 "Grp.tpx both match it whatever the case (pictures will be empty)"});
    EXPECT_EQ(Lines(run.trace, "\"loaded\":true").size(), 0u);
}

// The soundfont is looked for only when a piece loads; a named one that is not there
// turns the music off and says so.
TEST_F(SimData, AMissingSoundFontIsSaidOnce) {
    Data();
    SimRun run = SimIn(dir_, "SORVANE_SOUNDFONT=/nonexistent/gm.sf2");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, std::vector<std::string>{
                            "sorvane: /nonexistent/gm.sf2 (SORVANE_SOUNDFONT): No such file or directory; music is off"});
    const char* installed = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!fs::exists(installed)) return;
    SimRun fine = SimIn(dir_, std::string("SORVANE_SOUNDFONT=") + installed);
    EXPECT_EQ(fine.said, std::vector<std::string>{});
}

}  // namespace
