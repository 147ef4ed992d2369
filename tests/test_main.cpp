// Entry point of the test program: every test starts on a fresh headless host. Run as
// `sorvane_tests --hold-mutex NAME` it is instead a second process that holds a named
// mutex until its standard input closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "tests/test_host.h"

namespace {
std::unique_ptr<headless::HeadlessHost> current;

class FreshHost : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetTestHost(); }
};

// Reports the creation's last error on stdout, then waits for stdin to close.
int HoldMutex(const char* name) {
    CreateMutexA(nullptr, TRUE, name);
    std::printf("%u\n", unsigned(GetLastError()));
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
}  // namespace

headless::HeadlessHost& TestHost() { return *current; }

void ResetTestHost() {
    win32::ResetWindows();
    auto fresh = std::make_unique<headless::HeadlessHost>();
    host::Install(fresh.get());
    current = std::move(fresh);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-mutex") == 0) return HoldMutex(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    ResetTestHost();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHost);
    return RUN_ALL_TESTS();
}
