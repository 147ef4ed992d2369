// The tests' own X servers: a display CTest allots that a server from elsewhere already holds
// is said, with Xvfb's words, and another display of the range is used.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/process/child.h"
#include "tests/process/x_client.h"
#include "tests/process/xserver.h"

namespace {

// The variables CTest hands a test with a display, set for the test's own XServer.
class Allotted {
public:
    explicit Allotted(const std::string& display) {
        for (const char* name : {"CTEST_RESOURCE_GROUP_COUNT", "CTEST_RESOURCE_GROUP_0_X_DISPLAY"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
        setenv("CTEST_RESOURCE_GROUP_COUNT", "1", 1);
        setenv("CTEST_RESOURCE_GROUP_0_X_DISPLAY", ("id:" + display.substr(1) + ",slots:1").c_str(), 1);
    }
    ~Allotted() {
        unsetenv("CTEST_RESOURCE_GROUP_COUNT");
        unsetenv("CTEST_RESOURCE_GROUP_0_X_DISPLAY");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(XServerTest, AnAllottedDisplayHeldFromElsewhereIsSaidAndAnotherTaken) {
    // A display free a moment ago, then taken by an Xvfb that is none of the tests'.
    std::string display;
    {
        proc::XServer probe;
        ASSERT_TRUE(probe.Running()) << probe.Failure();
        display = probe.Display();
    }
    // Without -noreset it would reset, refusing connections a while, as each client leaves.
    proc::Child stray("/usr/bin/Xvfb", {display, "-nolisten", "tcp", "-noreset"}, {}, "/");
    const double until = proc::NowMs() + 20000;
    while (!proc::XClient(display).Connected() && !stray.Ended() && proc::NowMs() < until) usleep(20000);
    ASSERT_TRUE(proc::XClient(display).Connected()) << "the stray Xvfb served no connection on " << display
                                                    << " within 20 s; its exit code " << stray.Wait(0)
                                                    << " (-1: still running)\n" << stray.Errors();

    Allotted allotted(display);
    testing::internal::CaptureStderr();
    proc::XServer x;
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(x.Running()) << x.Failure();
    EXPECT_NE(x.Display(), display);
    EXPECT_EQ(said.rfind("display " + display + ", allotted by CTest, Xvfb ended before it was ready (Xvfb said: ", 0), 0u)
        << said;
    EXPECT_NE(said.find("server already running"), std::string::npos) << said;
    // Terminated, it takes its lock file and socket away; killed, it would leave them.
    stray.Signal(SIGTERM);
    EXPECT_EQ(stray.Wait(10000), 0) << "the stray Xvfb's exit code (-1: still running after 10 s)\n" << stray.Errors();
}

}  // namespace
