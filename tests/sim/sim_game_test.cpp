// The simulator's driver runs the program's own start-up and loop: the window InitApp
// makes, its dialog answered once, and a frame per simulated frame through the loop.
#include "app/app.h"
#include "scene/scene_state.h"
#include "tests/scene/director_fixture.h"
#include "tests/test_host.h"

namespace director_test {
namespace {

using SimGame = DirectorTest;

TEST_F(SimGame, StartsThroughInitAppAndRunsOneFramePerFrameThroughTheLoop) {
    ASSERT_EQ(TestHost().Dialogs().size(), 1u);
    const headless::WindowRecord& w = TestHost().Window(game_->Window());
    EXPECT_EQ(w.title, "Sorvane");
    EXPECT_EQ(w.style, host::WindowStyle::Overlapped);
    EXPECT_EQ(w.menu.popupTitle, "ファイル");
    EXPECT_TRUE(w.hasIcon);
    // Placed from the 1024-pixel screen width, as the program places it.
    EXPECT_EQ(w.x, 362);
    EXPECT_EQ(w.y, 212);
    EXPECT_EQ(w.framesPresented, 0);

    RunTo(3);
    EXPECT_EQ(w.framesPresented, 3);
    // The click goes through the message queue before frame 747's frame.
    RunTo(746);
    game_->Click();
    EXPECT_EQ(scene.clickPending, 0);
    RunTo(747);
    EXPECT_EQ(scene.running, 1);
    EXPECT_EQ(w.framesPresented, 747);
}

}  // namespace
}  // namespace director_test
