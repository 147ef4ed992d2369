// The values taken before the entry point, from the unseeded generator and the clock.
#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/win32/kernel/kernel.h"
#include "scene/scene_state.h"
#include "tests/test_host.h"

namespace {

TEST(Startup, GeneratorFromItsStartStateGives41) {
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::rand(), 18467);
}

TEST(Startup, TimersStartNowAndTheFirstWhisperDelayIs11) {
    SceneState saved = scene;
    scene.whisperDelaySec = 0;
    crt::srand(1);  // the generator's state at load
    TestHost().SetNow(0xFFFFFFF0u);
    TakeStartupValues();
    EXPECT_EQ(scene.visionStartMs, 0xFFFFFFF0u);
    EXPECT_EQ(scene.musicStartMs, 0xFFFFFFF0u);
    EXPECT_EQ(scene.whisperStartMs, 0xFFFFFFF0u);
    EXPECT_EQ(scene.whisperDelaySec, 11);
    EXPECT_EQ(crt::rand(), 18467);  // exactly one draw was taken
    scene = saved;
}

}  // namespace
