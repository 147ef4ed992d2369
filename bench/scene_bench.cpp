// The director's cost: whole frames of the title sequence and of the running scene, as
// the simulator runs them over the headless host with the default content.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "platform/host/headless/headless_host.h"
#include "scene/scene_state.h"
#include "tools/sim/sim_game.h"

namespace {

void Frames(benchmark::State& state, bool running) {
    headless::HeadlessHost host;
    host::Install(&host);
    sim::Options options;
    options.seed = 5;
    if (running) options.clicks = {750};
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

}  // namespace

BENCHMARK(TitleFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningFrames)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The game reads data/ under its working directory: the build folder's default content.
    std::filesystem::current_path(SORVANE_BINARY_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("A frame is due every 16 ms: the director's share of that budget is the time above.\n");
    return 0;
}
