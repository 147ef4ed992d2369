// The running scene as frames: visions and their text, the completion box, whispers, the
// typewriter line, the music rotation, the tint, and a close answered No.
#include "app/app.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/winmm/winmm.h"
#include "scene/scene_state.h"
#include "tests/scene/director_fixture.h"
#include "tests/test_host.h"

namespace director_test {
namespace {

// Plays the running scene through the DirectorTest fixture and reads back what the frames left
// behind: events, quads, pixels, materials and device context takes. A typical test calls
// StartRunning, quiets the other layers, seeds the generator through SeedFor so that the next
// draws come out as listed, and steps on with RunTo. The seed has to be set right before the frame
// that uses it, since a draw in between would shift the rest. Tests also write to the shared scene
// state to arrange a case, and they count frames from the one on which an event was logged.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kCyan = 0x0000FFFF;

using Running = DirectorTest;

// Counted from the start, the picture fades in on frames 0 to 50, stands at full strength from 51,
// and is gone on 291. The text therefore shows on 240 frames, 51 to 290.
TEST_F(Running, VisionPictureOnFrames0To290AndTextOn51To290) {
    StartRunning();
    RunTo(748);
    std::vector<Event> visions = EventsNamed("vision");
    ASSERT_EQ(visions.size(), 1u);
    const std::uint32_t start = visions[0].frame;
    ASSERT_EQ(start, 748u);  // the first running frame: its timer has long been due
    // The first pick is not seeded here, so the sprite's name is taken from the event instead of
    // being fixed.
    const std::string sprite = "vision" + visions[0].fields.at("index");
    ASSERT_EQ(EventsNamed("sound").size(), 1u);
    EXPECT_EQ(EventsNamed("sound")[0].frame, start);
    EXPECT_EQ(EventsNamed("sound")[0].fields.at("slot"), "0");

    const Quad* first = Find(start, sprite);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->alpha, 0);
    EXPECT_TRUE(first->blend);
    EXPECT_NEAR(first->x, 0.0f, 0.51f);
    EXPECT_NEAR(first->y, 0.0f, 0.51f);
    // This rectangle spans both text lines. Finding no pure white in it before the text appears is
    // what lets the later counts stand for the text and not the picture.
    EXPECT_EQ(CountPixels(8, 240, 300, 274, kWhite), 0);

    RunTo(start + 50);
    EXPECT_EQ(CountPixels(8, 240, 300, 274, kWhite), 0) << "no text while fading in";
    EXPECT_LT(Find(start + 50, sprite)->alpha, 255);
    RunTo(start + 51);
    EXPECT_EQ(Find(start + 51, sprite)->alpha, 255);
    EXPECT_GT(CountPixels(8, 240, 300, 274, kWhite), 20);
    RunTo(start + 290);
    EXPECT_GT(CountPixels(8, 240, 300, 274, kWhite), 20);
    RunTo(start + 291);
    EXPECT_EQ(CountPixels(8, 240, 300, 274, kWhite), 0);
    for (std::uint32_t k = start; k <= start + 290; ++k) ASSERT_TRUE(Drawn(k, sprite)) << k - start;
    EXPECT_FALSE(Drawn(start + 291, sprite));
    ASSERT_FALSE(EventsNamed("vision-end").empty());
    EXPECT_EQ(EventsNamed("vision-end")[0].frame, start + 291);
    EXPECT_EQ(scene.visionActive, 0);
}

// One seeded start and the vision and table it must lead to. A draw is written as the number of
// outcomes and the outcome wanted, so {11, 4} is a 4 out of 0 to 10.
struct PickCase {
    std::vector<std::pair<int, int>> draws;  // delay, first pick, then the re-pick's draws
    int vision;
    const char* table;
};

// A first pick of 10 is followed by a draw out of three: 0 keeps it, 1 or 2 picks once more out of
// eleven. The second pick stands even if it is 10 again, as the third case shows. With even draws
// vision 10 comes up 13 times in 363, not 33.
TEST_F(Running, VisionTenStandsOneTimeInThreeElseIsPickedAgain) {
    StartRunning();
    const PickCase cases[] = {
        {{{15, 0}, {11, 10}, {3, 0}}, 10, "kMagentaVisionLines"},
        {{{15, 0}, {11, 10}, {3, 1}, {11, 4}}, 4, "kVisionLines"},
        {{{15, 0}, {11, 10}, {3, 2}, {11, 10}}, 10, "kMagentaVisionLines"},
        {{{15, 0}, {11, 10}, {3, 2}, {11, 8}}, 8, "kRedVisionLines"},
        {{{15, 0}, {11, 9}}, 9, "kRedVisionLines"},
    };
    for (const PickCase& c : cases) {
        QuietExceptVision();
        crt::srand(SeedFor(c.draws));
        // The event log runs on across the cases, so each case counts from what is already there.
        std::size_t before = EventsNamed("vision").size();
        RunTo(Now() + 1);
        std::vector<Event> visions = EventsNamed("vision");
        ASSERT_EQ(visions.size(), before + 1);
        EXPECT_EQ(visions.back().fields.at("index"), std::to_string(c.vision));
        EXPECT_EQ(visions.back().fields.at("table"), c.table);
        EXPECT_EQ(scene.visionIndex, c.vision);
        EXPECT_EQ(scene.visionSeen[c.vision], 1);
        EXPECT_EQ(scene.visionDelaySec, 0);
    }
}

TEST_F(Running, AOneLineEntryDrawsOnlyTheUpperLine) {
    StartRunning();
    // Vision 3 with pair 0 (one line), then with pair 39 (two lines).
    for (auto [pair, twoLines] : {std::pair{0, false}, std::pair{39, true}}) {
        QuietExceptVision();
        // Vision 3 takes its text from the 68-entry table, hence the third draw; pair 39 is among
        // that table's two-line entries.
        crt::srand(SeedFor({{15, 0}, {11, 3}, {68, pair}}));
        // The vision starts on the next frame, so 52 frames on is its frame 51, the first with
        // text.
        RunTo(Now() + 52);
        ASSERT_EQ(scene.visionLineIndex, pair);
        ASSERT_EQ(scene.visionFade, 1.0f);
        EXPECT_GT(CountPixels(8, 241, 300, 255, kWhite), 20) << pair;
        // Compares two truth values: the lower row must have text exactly when the pair has a
        // second line.
        EXPECT_EQ(CountPixels(8, 259, 300, 273, kWhite) > 20, twoLines) << pair;
    }
}

TEST_F(Running, TheBackgroundKeepsTheLastVisionsTint) {
    StartRunning();
    auto tintAfter = [&](std::pair<int, int> pick) {
        QuietExceptVision();
        // The last draw matters for vision 10 only, where the 0 makes the pick stand.
        crt::srand(SeedFor({{15, 0}, pick, {3, 0}}));
        RunTo(Now() + 1);
        const D3DMATERIAL7& m = Frame(Now()).materials.at(0);
        return std::vector<float>{m.ambient.r, m.ambient.g, m.ambient.b, m.diffuse.r, m.diffuse.g, m.diffuse.b};
    };
    EXPECT_EQ(tintAfter({11, 8}), (std::vector<float>{1, 0, 0, 1, 0, 0}));
    scene.visionStartMs = timeGetTime();  // no vision after this one for a while
    scene.visionDelaySec = 250;
    // A vision ends 291 frames after it starts, so a limit of 400 is reached only if it fails to
    // end.
    ASSERT_NE(RunUntil("vision-end", 400), 0u);
    // One frame past the end, so the frame looked at has no vision of its own to set a tint.
    RunTo(Now() + 1);
    EXPECT_EQ(Frame(Now()).materials.at(0).ambient.g, 0.0f) << "still red with no vision showing";
    EXPECT_EQ(Frame(Now()).materials.at(1).ambient.g, 1.0f) << "white again after the background";
    EXPECT_EQ(tintAfter({11, 10}), (std::vector<float>{1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(tintAfter({11, 3}), (std::vector<float>{1, 1, 1, 1, 1, 1}));
}

TEST_F(Running, CompletionBoxOnTheFrameTheLastUnseenVisionStarts) {
    StartRunning();
    QuietExceptVision();
    // Every flag but that of vision 9 is set, so a single start completes the round.
    for (int v = 0; v < 11; ++v) scene.visionSeen[v] = v != 9;
    crt::srand(SeedFor({{15, 3}, {11, 9}}));
    std::uint32_t presentedAtBox = 0;
    // The earlier handler is kept and called from the new one, so the box is still answered as
    // before.
    auto answer = TestHost().onBox;
    TestHost().onBox = [&](const headless::BoxRecord& box) {
        // Read while the box is open, which is what proves the order; after the frame the count
        // would be the same either way.
        presentedAtBox = TestHost().Window(game_->Window()).framesPresented;
        if (answer) answer(box);
    };
    std::uint32_t presentedBefore = TestHost().Window(game_->Window()).framesPresented;
    std::size_t boxesBefore = TestHost().Boxes().size();
    RunTo(Now() + 1);
    const std::uint32_t k = Now();
    ASSERT_EQ(TestHost().Boxes().size(), boxesBefore + 1);
    const headless::BoxRecord& box = TestHost().Boxes().back();
    EXPECT_EQ(box.text, "FIN（世界はまだまだ続く）");
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.buttons, host::BoxButtons::Ok);
    EXPECT_EQ(box.icon, host::BoxIcon::None);
    EXPECT_EQ(presentedAtBox, presentedBefore + 1) << "the frame is presented before the box";
    ASSERT_EQ(EventsNamed("completion").size(), 1u);
    EXPECT_EQ(EventsNamed("completion")[0].frame, k);
    EXPECT_EQ(EventsNamed("vision").back().frame, k);
    // The flag of vision 9 is cleared with the rest, although it was set by the start on this same
    // frame.
    for (int v = 0; v < 11; ++v) EXPECT_EQ(scene.visionSeen[v], 0) << v;
    // Vision 9 goes on fading in, and counts for nothing towards the next round.
    RunTo(k + 60);
    EXPECT_EQ(scene.visionActive, 1);
    EXPECT_EQ(scene.visionIndex, 9);
    EXPECT_TRUE(Drawn(k + 60, "vision9"));
    EXPECT_EQ(scene.visionSeen[9], 0);
    EXPECT_EQ(EventsNamed("completion").size(), 1u);
}

// DestroyWindow runs inside the box, so the whole teardown happens in the middle of the frame that
// opened it. When the box returns, the device and context are already null, and the rest of that
// frame may touch no more than the seen flags.
TEST_F(Running, ATeardownInsideTheCompletionBoxLeavesOnlyTheFlagsToClear) {
    StartRunning();
    QuietExceptVision();
    for (int v = 0; v < 11; ++v) scene.visionSeen[v] = v != 2;
    crt::srand(SeedFor({{15, 3}, {11, 2}}));
    // The close box is confirmed while the completion box is open.
    TestHost().onBox = [&](const headless::BoxRecord& box) {
        // Acts on the completion box alone, which is the one with just an OK button.
        if (box.buttons == host::BoxButtons::Ok) DestroyWindow(app.mainWindow);
    };
    RunTo(Now() + 1);
    ASSERT_EQ(EventsNamed("completion").size(), 1u);
    EXPECT_EQ(scene.device, nullptr);
    EXPECT_EQ(scene.context, nullptr);
    for (int v = 0; v < 11; ++v) EXPECT_EQ(scene.visionSeen[v], 0) << v;
    EXPECT_TRUE(win32::QuitPending());
    // The log's length is the measure here: a frame that did anything worth recording would make
    // it grow.
    std::size_t events = events_.size();
    RunTo(Now() + 1);  // should a frame still come, it does nothing
    EXPECT_EQ(events_.size(), events);
}

TEST_F(Running, AWhisperShowsOnExactly240Frames) {
    StartRunning();
    RunTo(748);
    ASSERT_EQ(EventsNamed("whisper").size(), 1u);
    const std::uint32_t start = EventsNamed("whisper")[0].frame;
    EXPECT_EQ(start, 748u);  // due 12 s after start-up at the earliest
    EXPECT_GT(CountPixels(8, 40, 300, 74, kRed), 10);
    // The start frame counts as the first, so 239 frames later is the 240th and last.
    RunTo(start + 239);
    EXPECT_GT(CountPixels(8, 40, 300, 74, kRed), 10);
    EXPECT_TRUE(EventsNamed("whisper-end").empty());
    RunTo(start + 240);
    EXPECT_EQ(CountPixels(8, 40, 300, 74, kRed), 0);
    ASSERT_EQ(EventsNamed("whisper-end").size(), 1u);
    EXPECT_EQ(EventsNamed("whisper-end")[0].frame, start + 240);
    EXPECT_EQ(EventsNamed("whisper-end")[0].fields.at("delay"), std::to_string(scene.whisperDelaySec));
    // The next whisper counts its delay from this end.
    EXPECT_EQ(scene.whisperStartMs, timeGetTime());
}

// One two-byte character appears every 17 frames. The five characters of this line come in on
// frames 17, 34, 51, 68 and 85, and the full line then stands for another 85 frames, until it is
// cleared on frame 170.
TEST_F(Running, ATenByteTypewriterLineLasts170Frames) {
    StartRunning();
    QuietExceptVision();
    scene.visionStartMs = timeGetTime();
    // Holds visions off for the whole test; a vision's text would take the device context as well
    // and spoil the counts of one per frame.
    scene.visionDelaySec = 250;
    scene.typewriterActive = 0;  // a line that started by chance meanwhile is dropped
    // The counters go back to zero with the flag, so the seeded line starts from its first
    // character.
    scene.typewriterFrames = scene.typewriterShown = scene.typewriterRepeats = 0;
    crt::srand(SeedFor({{1000, 500}, {11, 0}}));  // line 0: "目覚めよ！", 10 bytes
    std::size_t started = EventsNamed("typewriter").size(), ended = EventsNamed("typewriter-end").size();
    RunTo(Now() + 1);
    const std::uint32_t s = Now();
    ASSERT_EQ(EventsNamed("typewriter").size(), started + 1);
    EXPECT_EQ(EventsNamed("typewriter").back().frame, s);
    EXPECT_EQ(EventsNamed("typewriter").back().fields.at("length"), "10");
    // The text runs downwards in cells 18 pixels apart and 17 high, so row 4, the fifth character,
    // covers y 80 to 97.
    auto cellHasCyan = [&](int row) { return CountPixels(250, 8 + 18 * row, 268, 8 + 18 * row + 17, kCyan) > 0; };
    EXPECT_EQ(Frame(s).dcTakes, 1);
    EXPECT_FALSE(cellHasCyan(0));
    RunTo(s + 16);
    EXPECT_FALSE(cellHasCyan(0));
    RunTo(s + 17);
    EXPECT_TRUE(cellHasCyan(0));
    EXPECT_FALSE(cellHasCyan(1));
    RunTo(s + 84);
    EXPECT_FALSE(cellHasCyan(4));
    RunTo(s + 85);
    EXPECT_TRUE(cellHasCyan(4));
    // The line has five characters, so a sixth cell must stay empty.
    EXPECT_FALSE(cellHasCyan(5));
    RunTo(s + 169);
    EXPECT_TRUE(cellHasCyan(4));
    EXPECT_EQ(EventsNamed("typewriter-end").size(), ended);
    RunTo(s + 170);
    EXPECT_FALSE(cellHasCyan(0));
    ASSERT_EQ(EventsNamed("typewriter-end").size(), ended + 1);
    EXPECT_EQ(EventsNamed("typewriter-end").back().frame, s + 170);
    for (std::uint32_t k = s; k < s + 170; ++k) ASSERT_EQ(Frame(k).dcTakes, 1) << k - s;
    EXPECT_EQ(Frame(s + 170).dcTakes, 0);
}

// The vision text, the whisper and the typewriter line each take the device context once. The
// other layers are left alone here, since all of them have to be showing on the same frame.
TEST_F(Running, AFrameWithEveryLayerTakesTheDeviceContextThreeTimes) {
    StartRunning();
    RunTo(748 + 51);  // the first vision at full strength, the first whisper showing
    ASSERT_EQ(scene.visionActive, 1);
    ASSERT_EQ(scene.whisperActive, 1);
    // Seeded only now, when the vision and the whisper are already up, so the first draws go to
    // starting the typewriter line.
    crt::srand(SeedFor({{1000, 500}, {11, 10}}));
    RunTo(Now() + 1);
    ASSERT_EQ(scene.typewriterActive, 1);
    EXPECT_EQ(Frame(Now()).dcTakes, 3);
}

class LongRun : public DirectorTest {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp runs, which starts the game with these options.
        options_.frameMs = 100;  // 10 frames a second: minutes of music in a few thousand frames
        DirectorTest::SetUp();
    }
};

TEST_F(LongRun, MusicChanges16To45SecondsApartWithAHardCut) {
    StartRunning();
    std::vector<std::pair<std::uint32_t, int>> changes;  // clock, the interval drawn with it
    // 4000 frames of 100 ms are 400 seconds. With gaps below 45.1 seconds that is room for at
    // least the eight changes asked for below.
    while (Now() < 747 + 4000) {
        std::size_t before = events_.size();
        // One frame at a time, so that the clock and the interval read below still belong to the
        // frame of the change.
        RunTo(Now() + 1);
        for (std::size_t e = before; e < events_.size(); ++e) {
            if (events_[e].name != "midi" || events_[e].fields.at("op") != "stop") continue;
            // Guards the two reads that follow. Load and play must come directly after the stop
            // and on its frame, which is what makes the cut hard.
            ASSERT_LE(e + 2, events_.size() - 1);
            EXPECT_EQ(events_[e + 1].fields.at("op"), "load");
            EXPECT_EQ(events_[e + 2].fields.at("op"), "play");
            EXPECT_EQ(events_[e + 2].frame, events_[e].frame);
            const std::string& path = events_[e + 1].fields.at("path");
            EXPECT_TRUE(path == "data\\00.mid" || path == "data\\01.mid" || path == "data\\02.mid" ||
                        path == "data\\03.mid")
                << path;
            changes.emplace_back(timeGetTime(), scene.musicIntervalSec);
        }
    }
    ASSERT_GE(changes.size(), 8u);
    // Events 0 to 2 are the stop, load and play of the title music, so number 3 is the first stop
    // of the running scene.
    EXPECT_EQ(EventsNamed("midi")[3].frame, 748u) << "the title music ends on the first running frame";
    for (std::size_t i = 1; i < changes.size(); ++i) {
        std::uint32_t gap = changes[i].first - changes[i - 1].first;
        // The interval drawn at one change decides when the next one comes, so each gap is held
        // against the entry before it.
        int interval = changes[i - 1].second;
        EXPECT_GE(interval, 15);
        EXPECT_LE(interval, 44);
        // The first frame at least (interval + 1) seconds later.
        EXPECT_GE(gap, std::uint32_t(interval + 1) * 1000);
        // The change falls on the first frame at or after the due time, less than one frame late:
        // an interval of 15 gives a gap from 16000 up to, but not including, 16100 ms.
        EXPECT_LT(gap, std::uint32_t(interval + 1) * 1000 + 100);
    }
}

TEST_F(Running, CloseAnsweredNoLeavesTheGameAsItWas) {
    StartRunning();
    RunTo(800);
    SceneState before = scene;
    // The answer is queued first because the box opens and closes inside the WndProc call.
    TestHost().QueueBoxAnswer(host::BoxAnswer::No);
    EXPECT_EQ(WndProc(app.mainWindow, WM_CLOSE, 0, 0), 0);
    TestHost().QueueBoxAnswer(host::BoxAnswer::No);
    EXPECT_EQ(WndProc(app.mainWindow, WM_COMMAND, 40001, 0), 0);
    ASSERT_GE(TestHost().Boxes().size(), 2u);
    EXPECT_EQ(TestHost().Boxes().back().text, "ゲームを終了しますか？");
    // Puts the state into one list of numbers, so a single comparison covers it; the pointers do
    // not fit in and are compared on their own.
    auto fields = [](const SceneState& s) {
        return std::vector<double>{double(s.running),         double(s.visionActive),     double(s.visionIndex),
                                   s.visionFade,              double(s.visionHold),       double(s.visionStartMs),
                                   double(s.whisperActive),   double(s.whisperFrames),    double(s.whisperStartMs),
                                   double(s.typewriterActive), double(s.typewriterFrames), double(s.musicStartMs),
                                   double(s.musicIntervalSec), double(s.clickPending)};
    };
    EXPECT_EQ(fields(before), fields(scene));
    EXPECT_EQ(before.context, scene.context);
    EXPECT_EQ(before.device, scene.device);
    EXPECT_FALSE(TestHost().Window(game_->Window()).destroyed);
    std::uint32_t presented = TestHost().Window(game_->Window()).framesPresented;
    RunTo(801);
    // Exactly one more present shows that the frame loop goes on as usual after the refusal.
    EXPECT_EQ(TestHost().Window(game_->Window()).framesPresented, presented + 1);
    EXPECT_EQ(scene.running, 1);
}

}  // namespace
}  // namespace director_test
