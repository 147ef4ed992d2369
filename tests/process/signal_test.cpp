// SIGINT, SIGTERM and SIGHUP sent to real processes in each phase of the game: the dialog,
// the title, the running scene, the close confirmation. Each ends with 0 and its teardown.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/process/child.h"
#include "tests/process/private_dir.h"
#include "tests/process/xserver.h"

namespace {

struct Case {
    const char* phase;
    int signal;
};

std::string Name(const testing::TestParamInfo<Case>& info) {
    const char* signal = info.param.signal == SIGINT ? "Int" : info.param.signal == SIGTERM ? "Term" : "Hup";
    return std::string(info.param.phase) + signal;
}

class HeadlessSignalTest : public testing::TestWithParam<Case> {};

TEST_P(HeadlessSignalTest, EndsWithZeroAfterItsTeardown) {
    const Case c = GetParam();
    proc::PrivateDir runtime;
    proc::Child game(SORVANE_HEADLESS_GAME, {c.phase}, {"XDG_RUNTIME_DIR=" + runtime.Path()}, SORVANE_BINARY_DIR);
    ASSERT_TRUE(game.WaitForLine(std::string("ready ") + c.phase, 20000)) << game.Output() << game.Errors();
    game.Signal(c.signal);
    ASSERT_EQ(game.Wait(5000), 0) << game.Output() << game.Errors();
    std::printf("%s: ended %.1f ms after the signal\n", c.phase, game.MsFromSignalToEnd());
    const std::string& out = game.Output();
    if (std::string(c.phase) == "dialog") {
        // Cancelled as its Escape key would: the window never shown, nothing set up.
        EXPECT_NE(out.find("end code=0 cancelled=1 windows=1 device=0 sound=0 music=0"), std::string::npos)
            << out;
        EXPECT_EQ(out.find("call Show"), std::string::npos) << out;
    } else {
        // Every window gone through its own teardown: the game's objects released, the
        // music stopped.
        EXPECT_NE(out.find("end code=0 cancelled=0 windows=0 device=0 sound=0 music=0"), std::string::npos)
            << out;
        EXPECT_NE(out.find("call DestroyWindow 1"), std::string::npos) << out;
        // No confirmation asked after the signal.
        EXPECT_EQ(out.find("call MessageBox"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, HeadlessSignalTest,
                         testing::Values(Case{"dialog", SIGINT}, Case{"dialog", SIGTERM}, Case{"dialog", SIGHUP},
                                         Case{"title", SIGINT}, Case{"title", SIGTERM}, Case{"title", SIGHUP},
                                         Case{"running", SIGINT}, Case{"running", SIGTERM},
                                         Case{"running", SIGHUP}, Case{"box", SIGINT}, Case{"box", SIGTERM},
                                         Case{"box", SIGHUP}),
                         Name);

}  // namespace
