// The frame pacer against the virtual clock.
#include <gtest/gtest.h>

#include "app/app.h"
#include "tests/test_host.h"

namespace {

class FramePacer : public testing::Test {
protected:
    void SetUp() override { app = AppState{}; }
    void TearDown() override { app = AppState{}; }
};

TEST_F(FramePacer, FirstCallStartsTheIntervalAndTheNextCountsFromTheGrant) {
    TestHost().SetNow(5000);
    EXPECT_FALSE(IsFrameDue());  // always false: the first frame comes 16 ms after the start
    TestHost().Advance(15);
    EXPECT_FALSE(IsFrameDue());
    TestHost().Advance(1);
    EXPECT_TRUE(IsFrameDue());    // 16 ms, not 16.67
    EXPECT_FALSE(IsFrameDue());   // one frame per grant
    TestHost().Advance(100);      // late: no catching up
    EXPECT_TRUE(IsFrameDue());
    EXPECT_FALSE(IsFrameDue());
    TestHost().Advance(15);
    EXPECT_FALSE(IsFrameDue());  // counted from the late grant at 5116
    TestHost().Advance(1);
    EXPECT_TRUE(IsFrameDue());
    EXPECT_EQ(app.lastFrameMs, 5132u);
}

TEST_F(FramePacer, SurvivesTheClockWrapping) {
    TestHost().SetNow(0xFFFFFFF8u);
    EXPECT_FALSE(IsFrameDue());
    TestHost().Advance(15);  // now 7, past 2^32
    EXPECT_FALSE(IsFrameDue());
    TestHost().Advance(1);
    EXPECT_TRUE(IsFrameDue());
    EXPECT_EQ(app.lastFrameMs, 8u);
}

}  // namespace
