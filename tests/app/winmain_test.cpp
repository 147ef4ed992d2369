// The whole program on the headless host: its three exits, the window's placement and
// the close confirmation answered Yes.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "platform/win32/com/com.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/system_parameters.h"
#include "scene/scene_state.h"
#include "tests/test_host.h"
#include "tests/test_session.h"

namespace {

constexpr int kOk = 1, kCancel = 2;

class WinMainTest : public testing::Test {
protected:
    void SetUp() override {
        app = AppState{};
        scene = SceneState{};
    }
    void TearDown() override {
        app = AppState{};
        scene = SceneState{};
    }
    // Presses a button of the start-up dialog. The clock ticks on each read until then:
    // the dialog measures the processor's clock by waiting on it.
    void PressInDialog(int id) {
        TestHost().SetClockStep(1);
        TestHost().onDialog = [id](host::DialogModel& m) {
            TestHost().SetClockStep(0);
            m.onCommand(id);
        };
    }
    // Once the loop runs, the close box is clicked and answered Yes.
    void CloseOnceRunning() {
        TestHost().onPoll = [this] {
            if (closed) return;
            closed = true;
            const auto& w = TestHost().Window(win32::HostWindowOf(app.mainWindow));
            placedX = w.x;
            placedY = w.y;
            TestHost().QueueBoxAnswer(host::BoxAnswer::Yes);
            TestHost().PushEvent({host::EventKind::Close, win32::HostWindowOf(app.mainWindow)});
        };
    }
    bool Called(const std::string& prefix) {
        for (const std::string& c : TestHost().Calls())
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

    PrivateRuntimeDir runtime;
    bool closed = false;
    int placedX = -1, placedY = -1;
};

TEST_F(WinMainTest, WindowIsPlacedFromTheScreenWidthAlone) {
    struct Case {
        int width, height, x, y;
    };
    for (Case c : {Case{1024, 768, 362, 212}, Case{800, 600, 250, 100}, Case{640, 480, 170, 20},
                   Case{640, 1200, 170, 20}}) {
        ResetTestHost();
        PrivateRuntimeDir fresh;  // the mutex of the run before is still held
        app = AppState{};
        scene = SceneState{};
        closed = false;
        host::ScreenInfo s = TestHost().Screen();
        s.width = c.width;
        s.height = c.height;
        TestHost().SetScreen(s);
        PressInDialog(kOk);
        CloseOnceRunning();
        EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0), 0);
        EXPECT_EQ(placedX, c.x) << c.width;
        EXPECT_EQ(placedY, c.y) << c.width;
        EXPECT_TRUE(Called("SetOuterGeometry 1 " + std::to_string(c.x) + "," + std::to_string(c.y) + " 300x300"));
    }
}

TEST_F(WinMainTest, NormalRunShowsTheCaptionedWindowWithItsMenuAndEndsWithCodeZeroOnYes) {
    PressInDialog(kOk);
    CloseOnceRunning();
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0), 0);
    ASSERT_TRUE(closed);
    const auto& w = TestHost().Window(1);
    EXPECT_EQ(w.title, "Sorvane");
    EXPECT_EQ(w.style, host::WindowStyle::Overlapped);
    EXPECT_EQ(w.menu.popupTitle, "ファイル");
    EXPECT_TRUE(w.hasIcon);
    EXPECT_TRUE(w.destroyed);
    ASSERT_EQ(TestHost().Boxes().size(), 1u);
    EXPECT_EQ(TestHost().Boxes()[0].text, "ゲームを終了しますか？");
    // The teardown released what the scene set-up made; the libraries are stopped.
    EXPECT_EQ(scene.context, nullptr);
    EXPECT_EQ(scene.device, nullptr);
    EXPECT_EQ(scene.screen, nullptr);
    EXPECT_EQ(scene.directSoundObject, nullptr);
    for (CSprite* s : scene.titleSprites) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(win32::ComInitializations(), 0);
    EXPECT_TRUE(win32::FontSmoothing());
    win32::SetFontSmoothing(false);
}

TEST_F(WinMainTest, CancelInTheDialogEndsWithCodeZeroBeforeTheFinalStyle) {
    PressInDialog(kCancel);
    int polls = 0;
    TestHost().onPoll = [&] { ++polls; };
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0), 0);
    EXPECT_EQ(app.dialogCancelled, 1);
    EXPECT_EQ(polls, 0);  // the quit the dialog posted is never read
    EXPECT_FALSE(Called("SetStyle"));
    EXPECT_FALSE(Called("SetMenu"));
    EXPECT_EQ(TestHost().Window(1).outerWidth, 0);  // shown by the dialog, but empty: nothing on screen
    EXPECT_EQ(win32::ComInitializations(), 0);
}

TEST_F(WinMainTest, SecondInstanceReturnsAtOnceWithNoWindowAndNoMessage) {
    MutexHolder first;
    ASSERT_EQ(StartMutexHolder("Sorvane", first), ERROR_SUCCESS);
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0), 0);
    EXPECT_TRUE(TestHost().Windows().empty());
    EXPECT_TRUE(TestHost().Boxes().empty());
    EXPECT_TRUE(TestHost().Dialogs().empty());
    EXPECT_EQ(win32::ComInitializations(), 0);
    EXPECT_EQ(StopMutexHolder(first), 0);
}

}  // namespace
