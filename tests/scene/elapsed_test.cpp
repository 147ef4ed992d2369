// The elapsed-seconds test of the scene's timers.
#include <gtest/gtest.h>

#include "scene/scene_state.h"
#include "tests/test_host.h"

namespace {

TEST(IsElapsed, DueOnlyOnceWholeSecondsExceedTheDelay) {
    struct Case {
        std::uint32_t start, now;
        std::uint8_t delay;
        bool due;
    };
    const Case cases[] = {
        {1000, 1999, 0, false}, {1000, 2000, 0, true},       // a delay of 0 waits a full second
        {0, 14999, 14, false},  {0, 15000, 14, true},        // 14 s fires at 15 s, not 14
        {0xFFFFFC18u, 0x3E8u, 1, true},                       // 2000 ms across the wrap
        {0xFFFFFC18u, 0x3E7u, 1, false},
        {5000, 4999, 255, true},                              // a start in the future: huge difference
    };
    for (const Case& c : cases) {
        TestHost().SetNow(c.now);
        EXPECT_EQ(IsElapsed(c.start, c.delay), c.due) << c.start << " " << c.now << " " << int(c.delay);
    }
}

}  // namespace
