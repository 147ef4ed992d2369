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
