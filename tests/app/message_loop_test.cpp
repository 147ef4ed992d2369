// The message and frame loop: messages first, then at most one frame per grant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "scene/scene_state.h"
#include "tests/test_host.h"

namespace {

std::vector<std::string> trace;

LRESULT CALLBACK Counting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) trace.push_back("message");
    return DefWindowProcA(window, message, wParam, lParam);
}

class MessageLoopTest : public testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        app = AppState{};
        WNDCLASSEXA wc{};
        wc.cbSize = 48;
        wc.lpfnWndProc = Counting;
        wc.lpszClassName = "Loop CLASS";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Loop CLASS", "l", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // The pacer started long ago: a frame is due at once.
        app.pacerStarted = 1;
        app.lastFrameMs = 0;
        TestHost().SetNow(1000);
    }
    void TearDown() override { app = AppState{}; }
    // A frame was granted since the last look.
    bool FrameGranted() {
        bool granted = app.lastFrameMs != lastSeen;
        lastSeen = app.lastFrameMs;
        return granted;
    }
    HWND window = nullptr;
    std::uint32_t lastSeen = 0;
};

TEST_F(MessageLoopTest, QuitPendingBeforeTheLoopEndsItBeforeAnyFrame) {
    PostQuitMessage(0);
    EXPECT_EQ(MessageLoop(), 0);
    EXPECT_EQ(app.lastFrameMs, 0u);  // no frame was granted
}

TEST_F(MessageLoopTest, ABurstOfMessagesHoldsTheFrameBackUntilTheQueueIsEmpty) {
    host::WindowId id = win32::HostWindowOf(window);
    for (int i = 0; i < 3; ++i) TestHost().PushEvent({host::EventKind::LeftButtonDown, id});
    int polls = 0;
    TestHost().onPoll = [&] {
        if (FrameGranted()) trace.push_back("frame");
        ++polls;
        if (trace.size() == 4) {
            PostQuitMessage(5);
        } else if (polls > 1000) {
            PostQuitMessage(99);  // the loop went astray: end it instead of hanging
        }
    };
    EXPECT_EQ(MessageLoop(), 5);
    EXPECT_EQ(trace, (std::vector<std::string>{"message", "message", "message", "frame"}));
}

TEST_F(MessageLoopTest, OneFramePerGrantAndNoneWhileTheClockStandsStill) {
    int polls = 0, frames = 0;
    TestHost().onPoll = [&] {
        if (FrameGranted()) ++frames;
        if (++polls == 100) TestHost().Advance(16);
        if (polls == 200) PostQuitMessage(0);
    };
    EXPECT_EQ(MessageLoop(), 0);
    EXPECT_EQ(frames, 2);  // the one due at the start, the one after 16 ms
}

}  // namespace
