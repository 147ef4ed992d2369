// The content generator: the same bytes on every run, and a clear failure where it cannot write.
#include "tests/content/content_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Runs the content program through the shell and judges it by exit status and output bytes: two
// runs into fresh folders must match each other and the build's data folder, and a run into an
// impossible path must fail.
const char* const kFiles[] = {"grp.tpx", "015.wav", "KBL2.mid", "00.mid", "01.mid", "02.mid", "03.mid"};

// Zero means success; the caller quotes the paths within args for the shell.
int Generate(const std::string& args) {
    std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + SORVANE_CONTENT_PROGRAM + "' " + args + " 2>/dev/null";
    return std::system(command.c_str());
}

std::filesystem::path Scratch(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("sorvane-content-" + std::to_string(getpid()) + "-" + name);
    // Clears leftovers and does not create the folder, so the program has to make it.
    std::filesystem::remove_all(dir);
    return dir;
}

TEST(ContentGenerator, WritesTheSameBytesEveryTime) {
    const auto first = Scratch("a"), second = Scratch("b");
    ASSERT_EQ(Generate("'" + first.string() + "'"), 0);
    ASSERT_EQ(Generate("'" + second.string() + "'"), 0);
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const auto a = ReadBytes((first / name).string());
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, ReadBytes((second / name).string()));
        EXPECT_EQ(a, ReadBytes(DataDir() + "/" + name)) << "the build's data/ came from the same code";
    }
    std::filesystem::remove_all(first);
    std::filesystem::remove_all(second);
}

TEST(ContentGenerator, FailsWhenTheFolderCannotBeMade) {
    const auto blocker = Scratch("file");
    { std::ofstream(blocker.string()) << "not a folder"; }
    // A regular file stands where the parent folder would have to be.
    EXPECT_NE(Generate("'" + (blocker / "data").string() + "'"), 0);
    std::filesystem::remove(blocker);
}

}  // namespace
