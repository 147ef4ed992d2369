// The whole program on the headless host at several refresh rates: between two frames the
// loop looks into its queue a few times instead of turning idly, and each frame still comes
// at the first millisecond it is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/app.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/window.h"
#include "scene/scene_state.h"
#include "tests/test_host.h"
#include "tests/test_session.h"

namespace {

constexpr int kOk = 1;
constexpr std::uint32_t kInterval = 16;  // the pacer's interval at 60 frames a second
constexpr int kFrames = 150;

// The clock's reading when the first refresh after the millisecond `ms` ends, on a screen
// refreshing `hz` times a second from time 0: a frame granted within a millisecond is
// presented by its end.
std::uint32_t NextRefresh(std::uint32_t ms, std::uint32_t hz) {
    std::uint64_t k = ((std::uint64_t(ms) + 1) * hz + 999) / 1000;
    return std::uint32_t(k * 1000 / hz);
}

struct Played {
    int frames = 0;
    int mostPollsOverDue = -1000;  // polls between two frames, less the milliseconds waited
    int mostPollsOnceSettled = 0;  // polls between two frames after the first ten
    int lateFrames = 0;            // granted later than the first millisecond they were due
    int waits = 0;
};

class IdleLoopTest : public testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        app = AppState{};
        scene = SceneState{};
    }
    void TearDown() override {
        app = AppState{};
        scene = SceneState{};
    }

    Played Play(std::uint32_t hz) {
        Played run;
        headless::HeadlessHost& h = TestHost();
        // The dialog measures the processor's clock by waiting on it: the clock ticks on
        // each read until OK.
        h.SetClockStep(1);
        h.onDialog = [&h](host::DialogModel& m) {
            h.SetClockStep(0);
            m.onCommand(kOk);
        };
        // Real time, coarsely: a wait lasts until its end, the refresh wait until the next
        // refresh, and a hundred polls at one reading take a millisecond.
        h.onWait = [&h](std::uint32_t ms) {
            if (std::int32_t(ms - h.NowMs()) > 0) h.SetNow(ms);
        };
        int polls = 0, sinceFrame = 0;
        std::uint32_t lastGrant = 0, refreshEnd = 0, pollsAt = 0;
        bool granted = false, closing = false;
        h.onVerticalBlank = [&] {
            if (!app.pacerStarted) return;
            if (granted) {
                std::uint32_t due = std::max(lastGrant + kInterval, refreshEnd);
                run.mostPollsOverDue = std::max(run.mostPollsOverDue, sinceFrame - int(due - refreshEnd));
                if (app.lastFrameMs != due) ++run.lateFrames;
                if (run.frames > 10) run.mostPollsOnceSettled = std::max(run.mostPollsOnceSettled, sinceFrame);
            }
            granted = true;
            lastGrant = app.lastFrameMs;
            sinceFrame = 0;
            ++run.frames;
            refreshEnd = NextRefresh(h.NowMs(), hz);
            h.SetNow(refreshEnd);
        };
        h.onPoll = [&] {
            ++sinceFrame;
            if (h.NowMs() != pollsAt) {
                pollsAt = h.NowMs();
                polls = 0;
            }
            if (++polls == 100) h.Advance(1);
            if (run.frames >= kFrames && !closing) {
                closing = true;
                h.QueueBoxAnswer(host::BoxAnswer::Yes);
                h.PushEvent({host::EventKind::Close, win32::HostWindowOf(app.mainWindow)});
            }
        };
        EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0), 0);
        run.waits = h.Waits();
        return run;
    }

    PrivateRuntimeDir runtime;
};

TEST_P(IdleLoopTest, LooksAFewTimesBetweenFramesAndGrantsEachTheMillisecondItIsDue) {
    const std::uint32_t hz = GetParam();
    Played run = Play(hz);
    ASSERT_GE(run.frames, kFrames);
    // While it learns when frames come: once after the refresh, once more for each
    // millisecond until the frame is due, and the one that takes it.
    EXPECT_LE(run.mostPollsOverDue, 2) << hz << " Hz";
    EXPECT_EQ(run.lateFrames, 0) << hz << " Hz";
    // At 60 Hz the refresh wait outlasts the pacer's interval: no frame has to be waited for.
    if (hz > 1000 / kInterval) {
        EXPECT_GT(run.waits, 0) << hz << " Hz";
    }
    // Once frames have come a few times, the loop waits at once for the millisecond before
    // the next is due: a look after the refresh, one before the frame is due, one that takes
    // it, at any rate.
    EXPECT_LE(run.mostPollsOnceSettled, 3) << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, IdleLoopTest, testing::Values(60u, 75u, 120u, 144u),
                         [](const testing::TestParamInfo<std::uint32_t>& p) {
                             return std::to_string(p.param) + "Hz";
                         });

}  // namespace
