// The program itself on a virtual X server: signals and the loss of the display in the
// start-up dialog, the running game and the close confirmation, and the command line
// that Qt never sees.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

#include "tests/process/child.h"
#include "tests/process/private_dir.h"
#include "tests/process/x_client.h"
#include "tests/process/xserver.h"

namespace {

constexpr char kLostLine[] = "sorvane: the display connection was lost\n";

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
            ASSERT_EQ(access(lock.c_str(), F_OK), 0) << game->Errors();
            usleep(500 * 1000);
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
// that polls nothing: the request still ends the program with 0, long before the loop would.
TEST_F(ProgramTest, ASignalWhileTheClockIsMeasuredEndsItBeforeTheDialog) {
    ASSERT_NO_FATAL_FAILURE(Start());
    usleep(300 * 1000);
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(1500), 0) << game->Errors();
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
    EXPECT_EQ(game->Wait(5000), 0);
}

TEST_F(ProgramTest, QtEnvironmentStillApplies) {
    ASSERT_NO_FATAL_FAILURE(Start({}, {"QT_QPA_PLATFORM=offscreen"}));
    // The dialog is up on the offscreen platform instead: the lock is taken, nothing is on X.
    EXPECT_EQ(client->WaitForWindow("Infomation", 3000), 0u);
    EXPECT_EQ(access((runtime.Path() + "/sorvane-mutex-Sorvane.lock").c_str(), F_OK), 0);
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(5000), 0) << game->Errors();
}

}  // namespace
