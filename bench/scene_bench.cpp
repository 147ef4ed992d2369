// The director's cost: whole frames of the title sequence and of the running scene, as
// the simulator runs them over the headless host with the default content; and 600
// frames of the running scene with the main thread's processor time per frame and the
// share of frames the device had to draw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/app.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/user/window.h"
#include "scene/scene_state.h"
#include "tools/sim/sim_game.h"

namespace {

// A fresh start, as a new process would have: the game's statics and the window tables.
void FreshStart() {
    scene = SceneState{};
    app = AppState{};
    win32::ResetWindows();
}

void Frames(benchmark::State& state, bool running) {
    headless::HeadlessHost host;
    host::Install(&host);
    sim::Options options;
    options.seed = 5;
    if (running) options.clicks = {750};
    FreshStart();
    sim::Game game(host, options);
    if (!game.Start()) {
        state.SkipWithError("the scene set-up failed");
        return;
    }
    std::uint32_t k = 1;
    if (running)
        for (; k <= 760; ++k) game.Frame(k);
    for (auto _ : state) {
        // The title sequence is replayed from its start once it reaches the prompt.
        if (!running && scene.titleStep == 6) {
            scene.titleStep = 0;
            scene.titleFade = 0;
            scene.titleHold = 0;
        }
        game.Frame(k++);
    }
    state.SetItemsProcessed(state.iterations());
    game.Close();
}

void TitleFrames(benchmark::State& state) { Frames(state, false); }
void RunningFrames(benchmark::State& state) { Frames(state, true); }

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// 600 frames of the running scene from frame 761 on, seed after seed: a frame counts as
// drawn when its presented pixels are new (a repeated frame keeps its version).
void RunningSceneFrames() {
    constexpr int kFrames = 600;
    for (std::uint32_t seed : {5u, 12345u, 777u}) {
        headless::HeadlessHost host;
        host::Install(&host);
        sim::Options options;
        options.seed = seed;
        options.clicks = {750};
        FreshStart();
        sim::Game game(host, options);
        if (!game.Start()) {
            std::printf("the scene set-up failed\n");
            return;
        }
        std::uint32_t k = 1;
        for (; k <= 760; ++k) game.Frame(k);
        std::uint64_t version = host.Window(game.Window()).frameVersion;
        int drawn = 0;
        const double start = ThreadSeconds();
        for (int i = 0; i < kFrames; ++i, ++k) {
            game.Frame(k);
            const std::uint64_t now = host.Window(game.Window()).frameVersion;
            drawn += now != version;
            version = now;
        }
        const double spent = ThreadSeconds() - start;
        game.Close();
        std::printf("RunningScene seed %-5u %d frames: %.1f us of main-thread processor time a frame, %d drawn (%.1f %%)\n",
                    seed, kFrames, spent / kFrames * 1e6, drawn, 100.0 * drawn / kFrames);
    }
}

}  // namespace

BENCHMARK(TitleFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningFrames)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The game reads data/ under its working directory: the build folder's default content.
    std::filesystem::current_path(SORVANE_BINARY_DIR);
    benchmark::Initialize(&argc, argv);
    RunningSceneFrames();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("A frame is due every 16 ms: the director's share of that budget is the time above.\n");
    return 0;
}
