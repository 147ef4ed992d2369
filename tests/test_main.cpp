// Entry point of the test program: every test starts on a fresh headless host.
#include <gtest/gtest.h>

#include <memory>

#include "tests/test_host.h"

namespace {
std::unique_ptr<headless::HeadlessHost> current;

class FreshHost : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetTestHost(); }
};
}  // namespace

headless::HeadlessHost& TestHost() { return *current; }

void ResetTestHost() {
    auto fresh = std::make_unique<headless::HeadlessHost>();
    host::Install(fresh.get());
    current = std::move(fresh);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ResetTestHost();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHost);
    return RUN_ALL_TESTS();
}
