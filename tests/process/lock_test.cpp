// The single-instance lock against what may be found at its place, on real processes: a
// stale link or empty directory is replaced and the game starts, holding the lock; what
// can't be replaced makes the start end at once with 0 and one line saying why; two starts
// racing to replace a stale entry leave one game.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/process/child.h"
#include "tests/process/private_dir.h"

namespace {

// Places an obstacle at the lock path, starts the headless game as a real process and checks
// whether it comes up or gives way. Each Obstacle pairs a function that builds the obstacle with
// the outcome expected, and one parameterized test runs them all. The game finds the lock folder
// through XDG_RUNTIME_DIR, which Start points at the runtime folder. The second folder, elsewhere,
// holds what the links point to and must come through unchanged.
constexpr char kLockName[] = "/sorvane-mutex-Sorvane.lock";

struct Obstacle {
    const char* name;
    // Puts the obstacle at the lock path in dir; other is a folder outside it.
    std::function<void(const std::string& dir, const std::string& other)> make;
    bool starts;
};

// Returns nothing because the ASSERT macros can only be used in a void function.
void WriteFile(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
}

// A file that can't be opened reads as empty, so a deleted "precious" fails the final comparison
// too.
std::string ReadFile(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    char buffer[256];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
    if (fd >= 0) close(fd);
    return text;
}

class LockObstacleTest : public testing::TestWithParam<Obstacle> {
protected:
    // The vector owns the children through pointers, so the address returned stays good when
    // another child is added. The test keeps using the first after starting the second.
    proc::Child* Start(std::vector<std::unique_ptr<proc::Child>>& children) {
        children.push_back(std::make_unique<proc::Child>(SORVANE_HEADLESS_GAME, std::vector<std::string>{"dialog"},
                                                         std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime.Path()},
                                                         SORVANE_BINARY_DIR));
        return children.back().get();
    }
    proc::PrivateDir runtime, elsewhere;
};

TEST_P(LockObstacleTest, IsReplacedOrEndsTheStart) {
    const Obstacle& o = GetParam();
    const std::string lock = runtime.Path() + kLockName;
    WriteFile(elsewhere.Path() + "/precious", "keep me");
    o.make(runtime.Path(), elsewhere.Path());
    std::vector<std::unique_ptr<proc::Child>> children;

    proc::Child* first = Start(children);
    if (o.starts) {
        ASSERT_TRUE(first->WaitForLine("ready dialog", 20000)) << first->Output() << first->Errors();
        struct stat st;
        ASSERT_EQ(lstat(lock.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The lock holds: a second start ends at once, silently, as it always did.
        proc::Child* second = Start(children);
        EXPECT_EQ(second->Wait(10000), 0) << "the exit code (-1: still running after 10 s)\n" << second->Errors();
        EXPECT_EQ(second->Output().find("ready"), std::string::npos) << second->Output();
        EXPECT_EQ(second->Errors(), "");
        first->Signal(SIGTERM);
        EXPECT_EQ(first->Wait(5000), 0) << "the exit code (-1: still running after 5 s)\n" << first->Errors();
    } else {
        EXPECT_EQ(first->Wait(10000), 0) << "the exit code (-1: still running after 10 s)\n" << first->Errors();
        EXPECT_EQ(first->Output().find("ready"), std::string::npos) << first->Output();
        const std::string& errors = first->Errors();
        EXPECT_EQ(errors.rfind("sorvane: cannot take the single-instance lock " + lock + ": ", 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        std::printf("%s", errors.c_str());
    }
    // Nothing was followed or truncated.
    EXPECT_EQ(ReadFile(elsewhere.Path() + "/precious"), "keep me");
    struct stat st;
    EXPECT_NE(lstat((elsewhere.Path() + "/dangling").c_str(), &st), 0);
}

// GoogleTest accepts only letters, digits and underscores here and needs each name to be unique,
// which the names in the table must respect.
std::string Name(const testing::TestParamInfo<Obstacle>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    AtTheLockPath, LockObstacleTest,
    testing::Values(
        Obstacle{"LinkToAFile",
                 [](const std::string& dir, const std::string& other) {
                     ASSERT_EQ(symlink((other + "/precious").c_str(), (dir + kLockName).c_str()), 0);
                 },
                 true},
        Obstacle{"DanglingLink",
                 [](const std::string& dir, const std::string& other) {
                     ASSERT_EQ(symlink((other + "/dangling").c_str(), (dir + kLockName).c_str()), 0);
                 },
                 true},
        Obstacle{"EmptyDirectory",
                 [](const std::string& dir, const std::string&) {
                     ASSERT_EQ(mkdir((dir + kLockName).c_str(), 0700), 0);
                 },
                 true},
        Obstacle{"DirectoryWithFiles",
                 [](const std::string& dir, const std::string&) {
                     ASSERT_EQ(mkdir((dir + kLockName).c_str(), 0700), 0);
                     // A directory with something in it can't be removed by rmdir, which sets this
                     // case apart from the empty one.
                     WriteFile(dir + kLockName + "/inside", "mine");
                 },
                 false},
        Obstacle{"LinkInAFolderOthersMayWrite",
                 [](const std::string& dir, const std::string& other) {
                     // The same link as in DanglingLink, which starts; the folder's mode set next
                     // is the only difference and turns the outcome round.
                     ASSERT_EQ(symlink((other + "/dangling").c_str(), (dir + kLockName).c_str()), 0);
                     ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
                 },
                 false}),
    Name);

// The first child of process pid, 0 when it has none.
int ChildOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int child = 0;
    in >> child;
    return child;
}

bool FileHas(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

// A start that found a FIFO in the lock's place is held up by a tracer for three seconds
// as it takes the FIFO away; another start comes meanwhile and finds the FIFO too. The
// one that clears it last must not take away the lock file the other has made since.
TEST(LockRaceTest, TwoStartsClearingAStaleEntryLeaveOneGame) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    if (std::system("/usr/bin/strace -o /dev/null /bin/true 2>/dev/null") != 0)
        GTEST_SKIP() << "strace may not trace here";
    proc::PrivateDir runtime, logs;
    const std::string lock = runtime.Path() + kLockName, log = logs.Path() + "/held";
    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.Path()};
    proc::Child held("/usr/bin/strace",
                     {"-f", "--seccomp-bpf", "-o", log, "-e", "trace=unlink,unlinkat", "-e",
                      "inject=unlink,unlinkat:delay_enter=3000000", SORVANE_HEADLESS_GAME, "dialog"},
                     env, SORVANE_BINARY_DIR);
    // The tracer writes the call out as it begins, before holding it up.
    for (int i = 0; i < 2000 && !FileHas(log, lock); ++i) usleep(10 * 1000);
    ASSERT_TRUE(FileHas(log, lock)) << held.Errors();
    proc::Child other(SORVANE_HEADLESS_GAME, {"dialog"}, env, SORVANE_BINARY_DIR);

    // One reaches the dialog; the other finds it running and ends at once, silently.
    bool otherRuns = other.WaitForLine("ready dialog", 20000);
    bool heldRuns = held.WaitForLine("ready dialog", 20000);
    EXPECT_NE(otherRuns, heldRuns) << "held: " << held.Output() << "\nother: " << other.Output();
    struct stat st;
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    int game = ChildOf(held.Pid());
    if (heldRuns && game > 0) kill(game, SIGTERM);
    if (otherRuns) other.Signal(SIGTERM);
    EXPECT_EQ(other.Wait(10000), 0) << other.Errors();
    EXPECT_EQ(held.Wait(10000), 0) << held.Errors();
    EXPECT_EQ(other.Errors(), "");
}

}  // namespace
