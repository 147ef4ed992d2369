// The title sequence as frames: the steps' frames, the title music, the glow, the prompt
// and the click that starts the game.
#include "app/app.h"
#include "platform/win32/user/user.h"
#include "scene/scene_state.h"
#include "tests/scene/director_fixture.h"
#include "tests/test_host.h"

namespace director_test {
namespace {

using TitleSequence = DirectorTest;

constexpr std::uint32_t kWhite = 0x00FFFFFF;

TEST_F(TitleSequence, StepsChangeOnTheFramesTheirLengthsGive) {
    RunTo(760);
    // 101 rising steps, 241 held frames, then 101 frames for each fade.
    std::vector<std::pair<std::uint32_t, std::string>> steps;
    for (const Event& e : EventsNamed("title")) steps.emplace_back(e.frame, e.fields.at("step"));
    EXPECT_EQ(steps, (std::vector<std::pair<std::uint32_t, std::string>>{
                         {101, "1"}, {342, "2"}, {443, "3"}, {544, "4"}, {645, "5"}, {746, "6"}}));
    EXPECT_EQ(scene.running, 0);

    // The title music starts as step 2 ends: stop, load, play, in the same frame.
    std::vector<Event> midi = EventsNamed("midi");
    ASSERT_EQ(midi.size(), 3u);
    for (const Event& e : midi) EXPECT_EQ(e.frame, 443u);
    EXPECT_EQ(midi[0].fields.at("op"), "stop");
    EXPECT_EQ(midi[1].fields.at("op"), "load");
    EXPECT_EQ(midi[1].fields.at("path"), "data\\KBL2.mid");
    EXPECT_EQ(midi[2].fields.at("op"), "play");
}

TEST_F(TitleSequence, EachFrameDrawsWhatItsStepShows) {
    RunTo(760);
    // Step 0's first frame: the card at the first fade level.
    const Quad* card = Find(1, "card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(Frame(1).quads.size(), 1u);
    EXPECT_TRUE(card->blend);
    EXPECT_EQ(card->srcBlend, D3DBLEND_SRCALPHA);
    EXPECT_EQ(card->destBlend, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(card->alpha, 2);  // 0.01 of 255
    EXPECT_EQ(Find(101, "card")->alpha, 255);
    EXPECT_EQ(Find(342, "card")->alpha, 255);
    // The frame that ends step 2 is drawn as step 3: the background at alpha 0.
    ASSERT_NE(Find(443, "background"), nullptr);
    EXPECT_EQ(Find(443, "background")->alpha, 0);
    EXPECT_FALSE(Drawn(443, "card"));
    // The frame that ends step 3: opaque background, the figure at (35, 12), alpha 0.
    const Quad* figure = Find(544, "figure");
    ASSERT_NE(figure, nullptr);
    EXPECT_FALSE(Find(544, "background")->blend);
    EXPECT_NEAR(figure->x, 35.0f, 0.51f);
    EXPECT_NEAR(figure->y, 12.0f, 0.51f);
    EXPECT_EQ(figure->alpha, 0);
    EXPECT_NEAR(Find(545, "figure")->x - Find(544, "figure")->x, -0.2f, 0.01f);
    // Step 5: background, four additive glow copies, the figure, the overlay at full strength.
    const FrameRecord& five = Frame(645);
    ASSERT_EQ(five.quads.size(), 7u);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(five.quads[i].sprite, "figure");
        EXPECT_EQ(five.quads[i].srcBlend, D3DBLEND_ONE);
        EXPECT_EQ(five.quads[i].destBlend, D3DBLEND_ONE);
        EXPECT_NEAR(five.quads[i].alpha, 127, 1);
    }
    EXPECT_FALSE(five.quads[5].blend);
    EXPECT_EQ(five.quads[5].alpha, 255);
    EXPECT_EQ(five.quads[6].sprite, "overlay");
    EXPECT_EQ(five.quads[6].alpha, 255);
    // Step 6: the same without the overlay; the prompt's device context.
    EXPECT_EQ(Frame(746).quads.size(), 6u);
    EXPECT_FALSE(Drawn(746, "overlay"));
    EXPECT_EQ(Frame(745).dcTakes, 0);
    EXPECT_EQ(Frame(746).dcTakes, 1);
    for (std::uint32_t k : {1u, 443u, 746u})
        EXPECT_EQ(Frame(k).order, (std::vector<std::string>{"clear", "begin", "end", "update"})) << k;
}

TEST_F(TitleSequence, PromptFirstShowsOnFrame746) {
    RunTo(745);
    EXPECT_EQ(CountPixels(60, 170, 60 + 11 * 16 + 2, 170 + 20, kWhite), 0);
    RunTo(746);
    EXPECT_GT(CountPixels(60, 170, 60 + 11 * 16 + 2, 170 + 20, kWhite), 50);
    EXPECT_EQ(CountPixels(0, 0, 300, 168, kWhite), 0);
}

TEST_F(TitleSequence, ClicksBeforeThePromptCountForNothing) {
    RunTo(9);
    WndProc(app.mainWindow, WM_LBUTTONDOWN, 0, 0);
    RunTo(700);
    WndProc(app.mainWindow, WM_LBUTTONDOWN, 0, 0);
    RunTo(745);
    WndProc(app.mainWindow, WM_LBUTTONDOWN, 0, 0);  // reaches the last step-5 update, which drops it
    RunTo(900);
    EXPECT_EQ(scene.running, 0);
    EXPECT_TRUE(EventsNamed("running").empty());
    EXPECT_EQ(scene.clickPending, 0);

    WndProc(app.mainWindow, WM_LBUTTONDOWN, 0, 0);
    WndProc(app.mainWindow, WM_LBUTTONDOWN, 0, 0);  // two clicks, one start
    RunTo(901);
    EXPECT_EQ(scene.running, 1);
    EXPECT_EQ(scene.clickPending, 0);
    ASSERT_EQ(EventsNamed("running").size(), 1u);
    EXPECT_EQ(EventsNamed("running")[0].frame, 901u);
}

TEST_F(TitleSequence, TheClickFrameIsDrawnAsTheRunningScene) {
    StartRunning();
    ASSERT_EQ(EventsNamed("running").size(), 1u);
    EXPECT_EQ(EventsNamed("running")[0].frame, 747u);
    EXPECT_EQ(EventsNamed("running")[0].fields.size(), 0u);
    const FrameRecord& click = Frame(747);
    ASSERT_EQ(click.quads.size(), 1u);
    EXPECT_EQ(click.quads[0].sprite, "background");
    EXPECT_TRUE(click.quads[0].world);
    EXPECT_FALSE(click.quads[0].blend);
    EXPECT_EQ(click.dcTakes, 0);
    ASSERT_EQ(click.materials.size(), 2u);
    for (const D3DMATERIAL7& m : click.materials) {
        EXPECT_EQ(m.ambient.g, 1.0f);
        EXPECT_EQ(m.diffuse.b, 1.0f);
        EXPECT_EQ(m.power, 80.0f);
    }
    // No running update on the click frame: music, whispers and visions begin on the next.
    EXPECT_EQ(EventsNamed("midi").size(), 3u);
    RunTo(748);
    EXPECT_EQ(EventsNamed("midi").size(), 6u);
    EXPECT_EQ(EventsNamed("vision").at(0).frame, 748u);
    EXPECT_EQ(EventsNamed("whisper").at(0).frame, 748u);
    EXPECT_EQ(EventsNamed("vision").at(0).fields.size(), 4u);
    EXPECT_EQ(EventsNamed("running")[0].frame, 747u);
}

TEST_F(TitleSequence, GlowCopiesTurnPastTheirBounds) {
    // The glow moves on every frame from 646 on: move n is made by frame 645 + n.
    RunTo(655);
    EXPECT_EQ(scene.bobVelocity[3], 0.2f);
    RunTo(656);  // copy 3's 11th move takes it past 8
    EXPECT_NEAR(scene.bobOffset[3], 8.2f, 1e-4f);
    EXPECT_EQ(scene.bobVelocity[3], -0.2f);
    EXPECT_EQ(scene.bobVelocity[0], 0.2f);
    // The copies are drawn at their offsets, two pixels lower each.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Frame(656).quads[1 + i].x, 15.0f + scene.bobOffset[i], 0.51f) << i;
        EXPECT_NEAR(Frame(656).quads[1 + i].y, 32.0f + 2 * i, 0.51f) << i;
    }
    RunTo(685);
    EXPECT_EQ(scene.bobVelocity[0], 0.2f);
    RunTo(686);  // copy 0 turns on its 41st move
    EXPECT_EQ(scene.bobVelocity[0], -0.2f);
    EXPECT_GT(scene.bobOffset[0], 8.0f);
    // From about 8.2 down to about -8.2: the next turn of copy 3 is 82 moves later.
    RunTo(656 + 81);
    EXPECT_EQ(scene.bobVelocity[3], -0.2f);
    RunTo(656 + 82);
    EXPECT_EQ(scene.bobVelocity[3], 0.2f);
    EXPECT_NEAR(scene.bobOffset[3], -8.2f, 1e-3f);
}

}  // namespace
}  // namespace director_test
