// A virtual X server (Xvfb) of the tests' own, on the display CTest allots or the first free
// one of a range.
#pragma once

#include <string>

namespace proc {

class XServer {
public:
    // depth: of the screen, 1024 by 768 unless size says otherwise ("2048x1536"). Under CTest
    // the display is the one of the x_display resource it handed the test
    // (CTEST_RESOURCE_GROUP_0_X_DISPLAY); otherwise, or when that one is taken all the same,
    // displays are tried from SORVANE_TEST_DISPLAYS ("FIRST-LAST"), 90-119 when it is not set,
    // for up to a minute while all are taken.
    explicit XServer(int depth = 24, const std::string& size = "1024x768");
    ~XServer();  // ends the server if it still runs
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return pid_ > 0; }
    // ":N"; empty when no server could be started.
    const std::string& Display() const { return display_; }
    // When no server could be started: each display tried and what stood in its way, with
    // what Xvfb said.
    const std::string& Failure() const { return failure_; }
    // Ends the server; its clients lose their connection at once.
    void Kill();

private:
    // Empty when the server runs on display n; else why not.
    std::string TryDisplay(int n, int depth, const std::string& size);

    int pid_ = -1;
    int claim_ = -1;  // the lock that keeps other tests off the display
    std::string display_;
    std::string failure_;
};

}  // namespace proc
