// Benchmarks: a change of music as the game makes it inside one frame (Stop, Load, Play)
// with the soundfont already loaded, and loading the soundfont into a new synthesizer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "audio/midi_player.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/synth.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/com.h"

namespace {

// A minute of a four-voice piece in format 1: enough events to make reading it count.
std::vector<unsigned char> Piece() {
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0x01, 0xE0};
    for (int track = 0; track < 4; ++track) {
        std::vector<unsigned char> t = {0x00, std::uint8_t(0xC0 | track), std::uint8_t(track * 8)};
        for (int beat = 0; beat < 120; ++beat) {
            std::uint8_t note = std::uint8_t(48 + track * 7 + beat % 12);
            t.insert(t.end(), {0x00, std::uint8_t(0x90 | track), note, 90, 0x83, 0x60, std::uint8_t(0x80 | track),
                               note, 0});
        }
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        std::uint32_t n = std::uint32_t(t.size());
        file.insert(file.end(), {'M', 'T', 'r', 'k', std::uint8_t(n >> 24), std::uint8_t(n >> 16),
                                 std::uint8_t(n >> 8), std::uint8_t(n)});
        file.insert(file.end(), t.begin(), t.end());
    }
    return file;
}

struct Scene {
    headless::HeadlessHost host;
    std::filesystem::path dir;
    Scene() {
        host::Install(&host);
        char pattern[] = "/tmp/sorvane-bench-XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::create_directory(dir / "data");
        std::vector<unsigned char> piece = Piece();
        for (const char* name : {"data/00.mid", "data/01.mid"}) {
            std::FILE* f = std::fopen((dir / name).c_str(), "wb");
            std::fwrite(piece.data(), 1, piece.size(), f);
            std::fclose(f);
        }
        std::filesystem::current_path(dir);
        CoInitialize(nullptr);
    }
    ~Scene() {
        CoUninitialize();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(dir);
    }
};

void ChangeOfMusic(benchmark::State& state) {
    Scene scene;
    CMidiPlayer player;
    const char16_t* paths[] = {u"data\\00.mid", u"data\\01.mid"};
    player.Load(paths[1]);  // the soundfont is loaded once, before the game's first change
    player.Play();
    int n = 0;
    float audio[2 * 735];
    for (auto _ : state) {
        player.Stop();
        if (player.Load(paths[n++ & 1]) != S_OK) state.SkipWithError("load failed");
        player.Play();
        state.PauseTiming();
        scene.host.RenderAudio(audio, 735, 44100);  // a frame of music between changes
        state.ResumeTiming();
    }
    player.Stop();
}
BENCHMARK(ChangeOfMusic)->Unit(benchmark::kMillisecond);

void LoadSoundFont(benchmark::State& state) {
    if (dmusic::SoundFontPath().empty()) state.SkipWithError("no soundfont");
    dmusic::Synth::DropIdle();
    for (auto _ : state) {
        auto synth = dmusic::Synth::Load();
        benchmark::DoNotOptimize(synth.get());
    }
    state.SetLabel(dmusic::SoundFontPath());
}
BENCHMARK(LoadSoundFont)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
