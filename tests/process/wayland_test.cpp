// The program on a Wayland compositor (Weston, headless) that goes away under it: one line
// and exit code 0, as for a lost X server.
#include <gtest/gtest.h>

#include <csignal>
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

struct LossCase {
    const char* phase;
    int msAfterTheLock;  // when the compositor goes
};

class WaylandProgram : public testing::TestWithParam<LossCase> {};

// Whichever thread of Qt's sees the compositor go, the game ends on its own: the one line
// and nothing else, not even Qt's word of it.
TEST_P(WaylandProgram, LostCompositorEndsItWithOneLineAndZero) {
    proc::PrivateDir runtime;
    proc::Child weston("/usr/bin/weston", {"--backend=headless-backend.so", "--socket=wl-test", "--idle-time=0"},
                       {"XDG_RUNTIME_DIR=" + runtime.Path(), "DISPLAY=", "WAYLAND_DISPLAY="}, "/");
    ASSERT_TRUE(WaitFor(runtime.Path() + "/wl-test", 20000)) << weston.Errors();
    proc::Child game(SORVANE_PROGRAM, {},
                     {"XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=wl-test", "QT_QPA_PLATFORM=wayland",
                      "DISPLAY=", "SDL_AUDIODRIVER=dummy"},
                     SORVANE_BINARY_DIR);
    // The lock is taken as the program starts; the dialog follows once the processor's
    // clock has been measured, for two seconds, in a loop that polls nothing.
    ASSERT_TRUE(WaitFor(runtime.Path() + "/sorvane-mutex-Sorvane.lock", 20000)) << game.Errors();
    usleep(useconds_t(GetParam().msAfterTheLock) * 1000);
    weston.Signal(SIGKILL);
    EXPECT_EQ(game.Wait(10000), 0) << game.Errors();
    EXPECT_EQ(game.Errors(), "sorvane: the display connection was lost\n");
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, WaylandProgram,
                         testing::Values(LossCase{"clock", 500}, LossCase{"dialog", 2500}),
                         [](const testing::TestParamInfo<LossCase>& info) { return info.param.phase; });

}  // namespace
