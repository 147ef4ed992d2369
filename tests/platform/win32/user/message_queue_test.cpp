// The message queue: host events in, messages out, quit, default processing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "tests/test_host.h"

namespace {

// Pushes host events at a window and checks the messages that PeekMessageA returns, the waits it
// makes and what reaches the window procedure. SetUp registers Recorder as that procedure and
// creates the window anew for each test. Events name the window by the host's id, messages by its
// HWND. Time is the test host's clock, moved by the tests, so waits can be checked to the
// millisecond.
std::vector<MSG> dispatched;
// Records before it processes, so messages sent from within DefWindowProcA are listed after the
// one that caused them. The 42 for WM_COMMAND lets a test see the result come back through
// DispatchMessageA.
LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    dispatched.push_back({window, message, wParam, lParam, 0, {0, 0}});
    if (message == WM_COMMAND) return 42;
    return DefWindowProcA(window, message, wParam, lParam);
}

class Queue : public testing::Test {
protected:
    void SetUp() override {
        // Cleared before the window is created, so a message sent to Recorder during creation
        // would count in the tests' sizes.
        dispatched.clear();
        WNDCLASSEXA wc{};
        wc.cbSize = 48;
        wc.lpfnWndProc = Recorder;
        wc.lpszClassName = "Queue CLASS";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Queue CLASS", "q", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        id = win32::HostWindowOf(window);
    }
    HWND window = nullptr;
    host::WindowId id = 0;
};

TEST_F(Queue, EmptyQueueReturnsAtOnce) {
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, ALookInTheMillisecondThatFoundNothingWaitsForTheNext) {
    // What comes between a look that found nothing and the next one: whether that one
    // waits for the next millisecond, and what it returns.
    struct Case {
        const char* between;
        bool waits;
        UINT message;  // 0: nothing
    };
    const Case cases[] = {
        {"nothing", true, 0},
        {"the clock moved on", false, 0},
        {"a message was posted", false, WM_QUIT},
        // Taken once the wait is over, as one from the window system would be.
        {"a host event", true, WM_CLOSE},
    };
    std::uint32_t now = 500;
    for (const Case& c : cases) {
        std::vector<std::uint32_t> waitedFor;
        // The argument is a time on the host's clock, not a length: it goes straight to SetNow and
        // is compared with now + 1.
        TestHost().onWait = [&](std::uint32_t ms) {
            waitedFor.push_back(ms);
            TestHost().SetNow(ms);  // as real time would pass
        };
        // Each case starts in a later millisecond than the last one ended, so its first look isn't
        // held back by an earlier empty one.
        now += 10;
        TestHost().SetNow(now);
        MSG msg{};
        ASSERT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << c.between;
        const std::string between = c.between;
        if (between == "the clock moved on") TestHost().Advance(1);
        if (between == "a message was posted") PostQuitMessage(3);
        if (between == "a host event") TestHost().PushEvent({host::EventKind::Close, id});
        BOOL got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        // In the first case both looks come at 510, so the second waits for 511. Where no wait is
        // due the list must stay empty.
        EXPECT_EQ(waitedFor, c.waits ? std::vector<std::uint32_t>{now + 1} : std::vector<std::uint32_t>{})
            << c.between;
        EXPECT_EQ(got ? msg.message : 0u, c.message) << c.between;
    }
    // A look that found a message leaves the next one free to look at once.
    TestHost().onWait = nullptr;
    // onWait is cleared first because its last lambda refers to a waitedFor that went with the
    // loop.
    int waits = TestHost().Waits();
    PostQuitMessage(0);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestHost().Waits(), waits);
}

TEST_F(Queue, HostEventsBecomeWindowMessagesInOrder) {
    struct Case {
        host::Event event;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    host::Event click{host::EventKind::LeftButtonDown, 0, 120, 45};
    host::Event close{host::EventKind::Close};
    host::Event command{host::EventKind::Command};
    command.command = 40001;
    host::Event minimized{host::EventKind::Size};
    minimized.minimized = true;
    host::Event restored{host::EventKind::Size};
    restored.width = 300;
    restored.height = 280;
    // A position or size packs into lParam with x or width in the low 16 bits and y or height
    // above: 120 | (45 << 16) is 2949240.
    const Case cases[] = {
        {click, WM_LBUTTONDOWN, MK_LBUTTON, 120 | (45 << 16)},
        {close, WM_CLOSE, 0, 0},
        {command, WM_COMMAND, 40001, 0},
        {minimized, WM_SIZE, SIZE_MINIMIZED, 0},
        {restored, WM_SIZE, SIZE_RESTORED, 300 | (280 << 16)},
    };
    for (Case c : cases) {
        c.event.window = id;
        TestHost().PushEvent(c.event);
    }
    TestHost().PushEvent({host::EventKind::Close, 999});  // no such window: dropped
    // Set after the events were pushed, so the 777 in each message shows that the time is stamped
    // when it is looked at.
    TestHost().SetNow(777);
    for (const Case& c : cases) {
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, window);
        EXPECT_EQ(msg.message, c.message);
        EXPECT_EQ(msg.wParam, c.wParam);
        EXPECT_EQ(msg.lParam, c.lParam);
        EXPECT_EQ(msg.time, 777u);
    }
    MSG msg;
    // Also shows that the event for window 999 left nothing behind.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, NoRemoveLeavesTheMessageAndDispatchReachesTheProcedure) {
    TestHost().PushEvent({host::EventKind::Command, id, 0, 0, 7});
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Only one event was pushed, so this look succeeds because the one before left the message in
    // place.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(TranslateMessage(&msg));
    EXPECT_EQ(DispatchMessageA(&msg), 42);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, QuitCarriesTheExitCodeAfterWhatWasQueuedBefore) {
    TestHost().PushEvent({host::EventKind::LeftButtonDown, id});
    MSG msg;
    // Looking without removing takes the click into the queue before the quit is posted, and so it
    // comes out first.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    PostQuitMessage(3);
    int code = -1;
    // QuitPending reads the exit code without taking the quit: WM_QUIT still arrives below, and
    // only then is nothing pending.
    EXPECT_TRUE(win32::QuitPending(&code));
    EXPECT_EQ(code, 3);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(win32::QuitPending());
}

TEST_F(Queue, DefaultCloseDestroysAndDropsWhatWasStillQueued) {
    TestHost().PushEvent({host::EventKind::Close, id});
    TestHost().PushEvent({host::EventKind::LeftButtonDown, id});
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Recorder passes WM_CLOSE to DefWindowProcA, which destroys the window and so calls Recorder
    // again with WM_DESTROY before this returns.
    DispatchMessageA(&msg);
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].message, WM_CLOSE);
    EXPECT_EQ(dispatched[1].message, WM_DESTROY);
    EXPECT_TRUE(TestHost().Window(id).destroyed);
    // The click was pushed before the window went, yet is no longer delivered.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DefWindowProcA(window, WM_SIZE, 0, 0), 0);
}

}  // namespace
