// The programs' standard streams as they may be given: stderr a pipe nobody reads any more,
// or stdout and stderr not open at all. Reports then go nowhere, and the game plays on.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tests/process/child.h"
#include "tests/process/private_dir.h"
#include "tests/process/x_client.h"
#include "tests/process/xserver.h"

namespace {

using proc::Stream;
using proc::Streams;

std::string ProcFile(int pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What descriptor fd of process pid is: a path, or "pipe:[inode]" and the like.
std::string Descriptor(int pid, int fd) {
    char target[256];
    std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n < 0 ? "(closed)" : std::string(target, std::size_t(n));
}

// Seconds of processor time the process's main thread has had: the one whose event loop a
// descriptor in the wrong place keeps awake (the music's levels may be measured meanwhile on
// a thread of their own).
double CpuSeconds(int pid) {
    std::string stat = ProcFile(pid, "task/" + std::to_string(pid) + "/stat");
    std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

bool IgnoresSigpipe(int pid) {
    std::string status = ProcFile(pid, "status");
    std::size_t at = status.find("SigIgn:\t");
    if (at == std::string::npos) return false;
    unsigned long long mask = std::stoull(status.substr(at + 8, 16), nullptr, 16);
    return (mask >> (SIGPIPE - 1)) & 1;
}

// The program on a fresh X server, in a working folder without data/ so that it reports
// the missing files after OK.
class ProgramStreamsTest : public testing::Test {
protected:
    void Start(Streams streams) {
        x = std::make_unique<proc::XServer>();
        ASSERT_TRUE(x->Running()) << x->Failure();
        game = std::make_unique<proc::Child>(SORVANE_PROGRAM, std::vector<std::string>{},
                                             std::vector<std::string>{"DISPLAY=" + x->Display(),
                                                                      "XDG_RUNTIME_DIR=" + runtime.Path(),
                                                                      "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                                                                      "SDL_AUDIODRIVER=dummy"},
                                             empty.Path(), streams);
        client = std::make_unique<proc::XClient>(x->Display());
    }
    // OK in the dialog, then the close box: the game is set up and waits in the confirmation.
    void GoToTheBox() {
        std::uint32_t dialog = client->WaitForWindow("Infomation", 20000);
        ASSERT_NE(dialog, 0u) << game->Errors();
        client->PressReturn(dialog);
        std::uint32_t main = client->WaitForWindow("Sorvane", 20000);
        ASSERT_NE(main, 0u) << "ended with " << game->Wait(0) << "\n" << game->Errors();
        client->AskToClose(main);
        ASSERT_NE(client->WaitForWindow("", 20000), 0u) << "ended with " << game->Wait(0) << "\n" << game->Errors();
    }

    proc::PrivateDir runtime, empty;
    std::unique_ptr<proc::XServer> x;
    std::unique_ptr<proc::Child> game;
    std::unique_ptr<proc::XClient> client;
};

TEST_F(ProgramStreamsTest, WithoutADisplayAndTheReaderOfStderrGoneEndsWithZero) {
    proc::Child program(SORVANE_PROGRAM, {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, empty.Path(),
                        {Stream::Read, Stream::ReaderGone});
    EXPECT_EQ(program.Wait(20000), 0) << "the exit code (-1: still running after 20 s)\n" << program.Errors();
}

TEST_F(ProgramStreamsTest, AReportToAReaderGoneLetsItPlayOn) {
    ASSERT_NO_FATAL_FAILURE(Start({Stream::Read, Stream::ReaderGone}));
    ASSERT_NO_FATAL_FAILURE(GoToTheBox());
    // Every library is loaded and running by now; none has made SIGPIPE end it again.
    EXPECT_TRUE(IgnoresSigpipe(game->Pid()));
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(5000), 0) << "the exit code (-1: still running after 5 s)\n" << game->Errors();
}

TEST_F(ProgramStreamsTest, WithOutputAndErrorsClosedReportsGoToDevNullAndTheBoxWaitsQuietly) {
    ASSERT_NO_FATAL_FAILURE(Start({Stream::Closed, Stream::Closed}));
    ASSERT_NO_FATAL_FAILURE(GoToTheBox());
    EXPECT_EQ(Descriptor(game->Pid(), 1), "/dev/null");
    EXPECT_EQ(Descriptor(game->Pid(), 2), "/dev/null");
    // A descriptor of its own in their place would have kept its event loop awake: a bound
    // against a whole core, not a measure of speed.
    double before = CpuSeconds(game->Pid());
    usleep(2000 * 1000);
    double used = CpuSeconds(game->Pid()) - before;
    std::printf("processor time of the main thread in the box over 2 s: %.2f s\n", used);
    EXPECT_LT(used, 0.5);
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(5000), 0) << "the exit code (-1: still running after 5 s)\n" << game->Errors();
}

TEST(HeadlessStreamsTest, AReportToAReaderGoneLetsItPlayOn) {
    proc::PrivateDir runtime, empty;
    proc::Child game(SORVANE_HEADLESS_GAME, {"box"}, {"XDG_RUNTIME_DIR=" + runtime.Path()}, empty.Path(),
                     {Stream::Read, Stream::ReaderGone});
    ASSERT_TRUE(game.WaitForLine("ready box", 20000)) << "ended with " << game.Wait(0) << "\n" << game.Output();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(5000), 0) << game.Output();
}

TEST(SimStreamsTest, AReportToAReaderGoneLetsItRunToTheEnd) {
    proc::PrivateDir empty;
    proc::Child sim(SORVANE_SIM, {"--frames", "100"}, {}, empty.Path(), {Stream::Read, Stream::ReaderGone});
    EXPECT_EQ(sim.Wait(20000), 0) << "the exit code (-1: still running after 20 s)\n" << sim.Errors();
}

TEST(SimStreamsTest, ATraceReaderGoneEndsTheRunQuietly) {
    proc::Child sim(SORVANE_SIM, {"--frames", "1000", "--trace"}, {}, SORVANE_BINARY_DIR,
                    {Stream::ReaderGone, Stream::Read});
    EXPECT_EQ(sim.Wait(20000), 1) << "the exit code (-1: still running after 20 s)\n" << sim.Errors();
    EXPECT_EQ(sim.Errors(), "");
}

}  // namespace
