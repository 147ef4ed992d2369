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

TEST(WaylandProgram, LostCompositorEndsItWithOneLineAndZero) {
    proc::PrivateDir runtime;
    proc::Child weston("/usr/bin/weston", {"--backend=headless-backend.so", "--socket=wl-test", "--idle-time=0"},
                       {"XDG_RUNTIME_DIR=" + runtime.Path(), "DISPLAY=", "WAYLAND_DISPLAY="}, "/");
    ASSERT_TRUE(WaitFor(runtime.Path() + "/wl-test", 20000)) << weston.Errors();
    proc::Child game(SORVANE_PROGRAM, {},
                     {"XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=wl-test", "QT_QPA_PLATFORM=wayland",
                      "DISPLAY=", "SDL_AUDIODRIVER=dummy"},
                     SORVANE_BINARY_DIR);
    // The lock is taken as the program starts; the dialog follows once the processor's
    // clock has been measured, for two seconds.
    ASSERT_TRUE(WaitFor(runtime.Path() + "/sorvane-mutex-Sorvane.lock", 20000)) << game.Errors();
    usleep(2500000);
    weston.Signal(SIGKILL);
    EXPECT_EQ(game.Wait(10000), 0) << game.Errors();
    const std::string& errors = game.Errors();
    const std::string line = "sorvane: the display connection was lost\n";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_EQ(errors.find(line), errors.rfind(line)) << errors;
    EXPECT_EQ(errors.find("Wayland connection broke"), std::string::npos) << errors;
}

}  // namespace
