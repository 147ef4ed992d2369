// The program itself on a virtual X server: signals and the loss of the display in the
// start-up dialog, the running game and the close confirmation, and the command line
// that Qt never sees.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/process/child.h"
#include "tests/process/private_dir.h"
#include "tests/process/x_client.h"
#include "tests/process/xserver.h"

namespace {

constexpr char kLostLine[] = "sorvane: the display connection was lost\n";

// The state of the process's main thread: R running or ready to, S asleep, as /proc says.
char MainThreadState(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// Whether the main thread comes to sleep (in an event loop) for a quarter of a second on
// end, within timeoutMs: the clock's loop never sleeps, its thread only waits its turn.
bool MainThreadComesToRest(int pid, int timeoutMs) {
    const double until = proc::NowMs() + timeoutMs;
    for (int asleep = 0; asleep < 5;) {
        if (proc::NowMs() > until) return false;
        asleep = MainThreadState(pid) == 'S' ? asleep + 1 : 0;
        usleep(50 * 1000);
    }
    return true;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "\"" : ", \"") + n + "\"";
    return all.empty() ? "none" : all;
}

// Clock: the two seconds before the dialog, when the processor's clock is measured in a
// loop that polls nothing.
enum class Phase { Clock, Dialog, Scene, Box };

class ProgramTest : public testing::Test {
protected:
    // A fresh X server each time, and the program on it.
    void Start(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {}) {
        client.reset();
        game.reset();
        x = std::make_unique<proc::XServer>();
        ASSERT_TRUE(x->Running()) << x->Failure();
        std::vector<std::string> all{"DISPLAY=" + x->Display(), "XDG_RUNTIME_DIR=" + runtime.Path(),
                                     "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "SDL_AUDIODRIVER=dummy"};
        all.insert(all.end(), env.begin(), env.end());
        game = std::make_unique<proc::Child>(SORVANE_PROGRAM, args, all, SORVANE_BINARY_DIR);
        client = std::make_unique<proc::XClient>(x->Display());
    }
    // Takes the program to the phase as a user would: OK in the dialog, then the close box.
    void GoTo(Phase phase) {
        if (phase == Phase::Clock) {
            // The lock is taken as the program starts, just before the measurement.
            const std::string lock = runtime.Path() + "/sorvane-mutex-Sorvane.lock";
            for (int i = 0; i < 1000 && access(lock.c_str(), F_OK) != 0; ++i) usleep(20000);
            ASSERT_EQ(access(lock.c_str(), F_OK), 0) << "no lock after 20 s\n" << game->Errors();
            // A quarter into the measurement.
            usleep(500 * 1000);
            ASSERT_EQ(client->WaitForWindow("Infomation", 0), 0u) << "the dialog was up already";
            return;
        }
        std::uint32_t dialog = client->WaitForWindow("Infomation", 20000);
        ASSERT_NE(dialog, 0u) << x->Display() << "\n" << game->Output() << game->Errors();
        if (phase == Phase::Dialog) return;
        client->PressReturn(dialog);
        std::uint32_t main = client->WaitForWindow("Sorvane", 20000);
        ASSERT_NE(main, 0u) << game->Errors();
        if (phase == Phase::Scene) return;
        client->AskToClose(main);
        // The confirmation has an empty title bar.
        std::uint32_t box = client->WaitForWindow("", 20000);
        ASSERT_NE(box, 0u) << game->Errors();
        EXPECT_EQ(client->Name(box), "");
    }

    std::unique_ptr<proc::XServer> x;
    proc::PrivateDir runtime;
    std::unique_ptr<proc::Child> game;
    std::unique_ptr<proc::XClient> client;
};

const char* PhaseName(Phase p) {
    return p == Phase::Clock ? "clock" : p == Phase::Dialog ? "dialog" : p == Phase::Scene ? "scene" : "box";
}

struct SignalCase {
    Phase phase;
    int signal;
};

class ProgramSignalTest : public ProgramTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(ProgramSignalTest, EndsItWithZero) {
    const SignalCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoTo(c.phase));
    game->Signal(c.signal);
    EXPECT_EQ(game->Wait(5000), 0) << game->Errors();
    std::printf("%s, signal %d: ended %.1f ms after it\n", PhaseName(c.phase), c.signal, game->MsFromSignalToEnd());
}

std::string SignalName(const testing::TestParamInfo<SignalCase>& info) {
    const char* signal = info.param.signal == SIGINT ? "Int" : info.param.signal == SIGTERM ? "Term" : "Hup";
    return std::string(PhaseName(info.param.phase)) + signal;
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, ProgramSignalTest,
                         testing::Values(SignalCase{Phase::Dialog, SIGINT}, SignalCase{Phase::Dialog, SIGTERM},
                                         SignalCase{Phase::Dialog, SIGHUP}, SignalCase{Phase::Scene, SIGINT},
                                         SignalCase{Phase::Scene, SIGTERM}, SignalCase{Phase::Scene, SIGHUP},
                                         SignalCase{Phase::Box, SIGINT}, SignalCase{Phase::Box, SIGTERM},
                                         SignalCase{Phase::Box, SIGHUP}),
                         SignalName);

// Before the dialog shows, it measures the processor clock in a busy loop of two seconds
// that polls nothing: the request still ends the program with 0, and no dialog shows first.
TEST_F(ProgramTest, ASignalWhileTheClockIsMeasuredEndsItBeforeTheDialog) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoTo(Phase::Clock));
    client->WatchMaps();
    game->Signal(SIGTERM);
    const double until = proc::NowMs() + 10000;
    // Looked at meanwhile, so that a window shown is named while it is still there.
    while (!game->Ended() && proc::NowMs() < until) {
        client->MappedSince();
        usleep(5000);
    }
    EXPECT_EQ(game->Wait(0), 0) << "the exit code (-1: still running 10 s after the signal)\n" << game->Errors();
    EXPECT_TRUE(client->MappedSince().empty())
        << "windows shown between the signal and the end: " << Joined(client->MappedSince());
    std::printf("measuring the clock: ended %.1f ms after the signal\n", game->MsFromSignalToEnd());
}

class ProgramLostDisplayTest : public ProgramTest, public testing::WithParamInterface<Phase> {};

TEST_P(ProgramLostDisplayTest, EndsItWithOneLineAndZero) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoTo(GetParam()));
    client.reset();
    x->Kill();
    EXPECT_EQ(game->Wait(10000), 0) << game->Errors();
    const std::string& errors = game->Errors();
    EXPECT_NE(errors.find(kLostLine), std::string::npos) << errors;
    EXPECT_EQ(errors.find(kLostLine), errors.rfind(kLostLine)) << errors;
    EXPECT_EQ(errors.find("X11"), std::string::npos) << errors;
    EXPECT_EQ(errors, kLostLine);
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, ProgramLostDisplayTest,
                         testing::Values(Phase::Clock, Phase::Dialog, Phase::Scene, Phase::Box),
                         [](const testing::TestParamInfo<Phase>& info) { return PhaseName(info.param); });

TEST_F(ProgramTest, QtOptionsOnTheCommandLineChangeNothing) {
    // Qt would have taken these for its own and left the X server alone.
    ASSERT_NO_FATAL_FAILURE(Start({"-platform", "offscreen", "-reverse"}));
    EXPECT_NE(client->WaitForWindow("Infomation", 20000), 0u) << game->Errors();
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(5000), 0) << "the exit code (-1: still running after 5 s)\n" << game->Errors();
}

TEST_F(ProgramTest, QtEnvironmentStillApplies) {
    ASSERT_NO_FATAL_FAILURE(Start({}, {"QT_QPA_PLATFORM=offscreen"}));
    client->WatchMaps();
    // The dialog is up on the offscreen platform instead: the lock is taken, the clock
    // measured, the program waits in the dialog's loop, and nothing is on X.
    ASSERT_NO_FATAL_FAILURE(GoTo(Phase::Clock));
    ASSERT_TRUE(MainThreadComesToRest(game->Pid(), 20000))
        << "its main thread never slept for long within 20 s of the lock: it did not reach the dialog; exit code "
        << game->Wait(0) << " (-1: still running)\n" << game->Errors();
    EXPECT_EQ(client->TopLevelCount(), 0u) << "the program made windows on X, shown: " << Joined(client->MappedSince());
    EXPECT_TRUE(client->MappedSince().empty()) << "windows shown on X: " << Joined(client->MappedSince());
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(5000), 0) << "the exit code (-1: still running 5 s after the signal)\n" << game->Errors();
}

}  // namespace
