// The window procedure: clicks, the close confirmation, swallowed commands, teardown.
#include <gtest/gtest.h>

#include "app/app.h"
#include "audio/sound_bank.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "scene/scene_state.h"
#include "tests/test_host.h"

namespace {

// Sends messages straight to the window procedure, with no message loop, and checks what they
// leave behind: scene fields, the host's record of windows and message boxes, and the pending
// quit. SetUp resets app and scene first, because the procedure works on that shared state. The
// confirmation is answered inside the WndProc call, so a test queues its answer before it sends
// the message.
class WndProcTest : public testing::Test {
protected:
    void SetUp() override {
        app = AppState{};
        scene = SceneState{};
        WNDCLASSEXA wc{};
        wc.cbSize = 48;
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = "Sorvane CLASS";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Sorvane CLASS", "Sorvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 362, 212, 300, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        // The host's id is kept from the start: once the window is destroyed HostWindowOf gives
        // kNoWindow, and its record could no longer be looked up.
        id = win32::HostWindowOf(window);
    }
    void TearDown() override { scene = SceneState{}; }
    HWND window = nullptr;
    host::WindowId id = 0;
};

TEST_F(WndProcTest, ClickSetsThePendingFlagAndSizeChangesNothing) {
    EXPECT_EQ(WndProc(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)), 0);
    EXPECT_EQ(scene.clickPending, 1);
    EXPECT_EQ(WndProc(window, WM_SIZE, SIZE_MINIMIZED, 0), 0);
    EXPECT_EQ(WndProc(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 700)), 0);
    EXPECT_FALSE(TestHost().Window(id).destroyed);
    EXPECT_TRUE(TestHost().Boxes().empty());
}

TEST_F(WndProcTest, CloseAnsweredNoLeavesWindowAndGameAsTheyWere) {
    scene.titleStep = 4;
    scene.titleFade = 0.5f;
    SceneState before = scene;
    TestHost().QueueBoxAnswer(host::BoxAnswer::No);
    EXPECT_EQ(WndProc(window, WM_CLOSE, 0, 0), 0);
    ASSERT_EQ(TestHost().Boxes().size(), 1u);
    const auto& box = TestHost().Boxes()[0];
    EXPECT_EQ(box.text, "ゲームを終了しますか？");
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.buttons, host::BoxButtons::YesNo);
    EXPECT_EQ(box.icon, host::BoxIcon::Question);
    EXPECT_EQ(box.owner, id);
    EXPECT_FALSE(TestHost().Window(id).destroyed);
    EXPECT_FALSE(win32::QuitPending());
    EXPECT_EQ(scene.titleStep, before.titleStep);
    EXPECT_EQ(scene.titleFade, before.titleFade);
}

TEST_F(WndProcTest, OnlyTheMenuCommandItselfAsks) {
    // The last value has 40001 in its low word but 1 in its high word, as an accelerator would
    // send it, so the command has to be matched on the whole wParam.
    for (WPARAM other : {WPARAM(40002), WPARAM(1), WPARAM(0), WPARAM(40001 | (1u << 16))})
        EXPECT_EQ(WndProc(window, WM_COMMAND, other, 0), 0);
    EXPECT_TRUE(TestHost().Boxes().empty());
    EXPECT_EQ(WndProc(window, WM_COMMAND, 40001, 0), 0);
    EXPECT_EQ(TestHost().Boxes().size(), 1u);  // answered No by default
    EXPECT_FALSE(TestHost().Window(id).destroyed);
}

TEST_F(WndProcTest, YesDestroysTheWindowTearsDownAndPostsQuit) {
    TestHost().QueueBoxAnswer(host::BoxAnswer::Yes);
    EXPECT_EQ(WndProc(window, WM_COMMAND, 40001, 0), 0);
    EXPECT_TRUE(TestHost().Window(id).destroyed);
    EXPECT_EQ(win32::HostWindowOf(window), host::kNoWindow);
    // Starts at -1 so that the 0 read below must have been written by QuitPending.
    int code = -1;
    EXPECT_TRUE(win32::QuitPending(&code));
    EXPECT_EQ(code, 0);
    for (IDirectSoundBuffer8* b : soundBank.buffers) EXPECT_EQ(b, nullptr);
}

TEST_F(WndProcTest, ReleaseAllWithNothingCreatedIsSafeTwice) {
    // The first call meets a scene just reset by SetUp, the second one that has already been torn
    // down.
    ReleaseAll();
    ReleaseAll();
    EXPECT_EQ(scene.context, nullptr);
    EXPECT_EQ(scene.screen, nullptr);
}

}  // namespace
