// The program on a Wayland compositor (Weston, headless) that goes away under it: one line
// and exit code 0, as for a lost X server.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/process/child.h"
#include "tests/process/private_dir.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool WaitFor(const std::string& path, int timeoutMs) {
    double until = proc::NowMs() + timeoutMs;
    while (!Exists(path))
        if (proc::NowMs() > until) return false;
        else usleep(20000);
    return true;
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Whether the compositor's protocol log shows the start-up dialog on the screen: its title
// set, and then a buffer of that client's attached.
bool DialogShown(const std::string& log) {
    std::size_t title = log.find("set_title(\"Infomation\")");
    if (title == std::string::npos) return false;
    std::size_t client = log.rfind("client ", title);
    if (client == std::string::npos) return false;
    const std::string who = log.substr(client, log.find(' ', client + 7) - client + 1);
    for (std::size_t at = log.find(who, title); at != std::string::npos; at = log.find(who, at + 1))
        if (log.substr(at, log.find('\n', at) - at).find(".attach(wl_buffer") != std::string::npos) return true;
    return false;
}

enum class Phase { Clock, Dialog };

struct LossCase {
    const char* name;
    Phase phase;
};

class WaylandProgram : public testing::TestWithParam<LossCase> {};

// Whichever thread of Qt's sees the compositor go, the game ends on its own: the one line
// and nothing else, not even Qt's word of it.
TEST_P(WaylandProgram, LostCompositorEndsItWithOneLineAndZero) {
    proc::PrivateDir runtime;
    // The socket's name is the compositor's own in a runtime folder of the test's: tests
    // side by side don't meet.
    const std::string log = runtime.Path() + "/weston.log";
    proc::Child weston("/usr/bin/weston",
                       {"--backend=headless-backend.so", "--socket=wl-test", "--idle-time=0",
                        "--logger-scopes=log,proto", "--log=" + log},
                       {"XDG_RUNTIME_DIR=" + runtime.Path(), "DISPLAY=", "WAYLAND_DISPLAY="}, "/");
    ASSERT_TRUE(WaitFor(runtime.Path() + "/wl-test", 20000))
        << "weston made no socket within 20 s\n" << weston.Errors() << Read(log);
    proc::Child game(SORVANE_PROGRAM, {},
                     {"XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=wl-test", "QT_QPA_PLATFORM=wayland",
                      "DISPLAY=", "SDL_AUDIODRIVER=dummy"},
                     SORVANE_BINARY_DIR);
    // The lock is taken once Qt is connected, as the program starts; the dialog follows once
    // the processor's clock has been measured, for two seconds, in a loop that polls nothing.
    ASSERT_TRUE(WaitFor(runtime.Path() + "/sorvane-mutex-Sorvane.lock", 20000))
        << "the program took no lock within 20 s; exit code " << game.Wait(0) << " (-1: still running)\n"
        << game.Errors();
    if (GetParam().phase == Phase::Clock) {
        // A quarter into the measurement.
        usleep(500 * 1000);
        ASSERT_FALSE(DialogShown(Read(log))) << "the dialog was up already: the loss would not come in the clock";
    } else {
        const double until = proc::NowMs() + 20000;
        while (!DialogShown(Read(log)) && proc::NowMs() < until) usleep(20000);
        ASSERT_TRUE(DialogShown(Read(log))) << "the dialog did not show within 20 s; exit code " << game.Wait(0)
                                            << " (-1: still running)\n" << game.Errors();
    }
    weston.Signal(SIGKILL);
    EXPECT_EQ(game.Wait(10000), 0) << "the exit code (-1: still running after 10 s)\n" << game.Errors();
    EXPECT_EQ(game.Errors(), "sorvane: the display connection was lost\n");
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, WaylandProgram,
                         testing::Values(LossCase{"clock", Phase::Clock}, LossCase{"dialog", Phase::Dialog}),
                         [](const testing::TestParamInfo<LossCase>& info) { return info.param.name; });

}  // namespace
