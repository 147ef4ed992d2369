// Benchmarks: a change of music as the game makes it inside one frame (Stop, Load, Play)
// with the soundfont already loaded, the music's render back to back and paced as the
// device paces it, the first change after start-up, and loading the soundfont into a new
// synthesizer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/midi_player.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/levels.h"
#include "platform/dmusic/synth.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/com/com.h"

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
        // The music's levels are measured into a cache of the benchmark's own.
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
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

// The audio thread's first callback after a change of music, where the piece's instruments
// are selected, their samples loaded and the music rendered ahead: it must stay well inside
// the 11.6 ms that a 512-frame callback lasts.
void FirstBlockAfterChange(benchmark::State& state) {
    Scene scene;
    CMidiPlayer player;
    const char16_t* paths[] = {u"data\\00.mid", u"data\\01.mid"};
    player.Load(paths[1]);
    player.Play();
    int n = 0;
    std::vector<float> audio(2 * 512);
    for (auto _ : state) {
        state.PauseTiming();
        player.Stop();
        player.Load(paths[n++ & 1]);
        player.Play();
        state.ResumeTiming();
        scene.host.RenderAudio(audio.data(), 512, 44100);
    }
    player.Stop();
}
BENCHMARK(FirstBlockAfterChange)->Unit(benchmark::kMillisecond);

// The audio thread's cost while a piece plays: the mixer pulled in callbacks of range(1)
// frames, back to back, or with range(2) = 1 paced as the device paces them: each callback
// is followed by its own length of sleep, after which the caches have gone to other work.
// The figure is CPU time per second of audio rendered.
void MusicRender(benchmark::State& state) {
    Scene scene;
    // The default content's pieces when they are built, the benchmark's own otherwise.
    static const char* const kPieces[] = {"01.mid", "KBL2.mid", "00.mid", "02.mid", "03.mid"};
    const char* name = kPieces[state.range(0)];
    std::filesystem::path piece = std::filesystem::path(SORVANE_BINARY_DIR) / "data" / name;
    if (std::filesystem::exists(piece))
        std::filesystem::copy_file(piece, std::filesystem::path("data") / name,
                                   std::filesystem::copy_options::overwrite_existing);
    else if (!std::filesystem::exists(std::filesystem::path("data") / name))
        std::filesystem::copy_file("data/00.mid", std::filesystem::path("data") / name);
    const int callback = int(state.range(1));
    const bool paced = state.range(2) != 0;
    state.SetLabel(std::string(name) + (paced ? " paced" : ""));
    CMidiPlayer player;
    std::u16string path = u"data\\";
    for (const char* c = name; *c; ++c) path += char16_t(*c);
    player.Load(path.c_str());
    player.Play();
    std::vector<float> audio(2 * std::size_t(callback));
    const int seconds = paced ? 5 : 10;
    const auto wait = std::chrono::microseconds(std::int64_t(callback) * 1000000 / 44100);
    for (auto _ : state) {
        for (int frames = 0; frames < seconds * 44100; frames += callback) {
            scene.host.RenderAudio(audio.data(), callback, 44100);
            if (paced) std::this_thread::sleep_for(wait);
        }
    }
    state.counters["ms_cpu_per_s_audio"] =
        benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    player.Stop();
}
BENCHMARK(MusicRender)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {2048}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(MusicRender)
    ->ArgsProduct({{2, 3, 4}, {512, 2048}, {1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The game's first change of music on a first run (no level measured or cached), from a
// fresh start of COM, after the start-up dialog
// (whose start begins loading the synthesizer ahead) has been up for range(0) ms. At 0 the change
// waits for the whole load: the worst case, a dialog dismissed at once.
void FirstChangeOfMusic(benchmark::State& state) {
    Scene scene;
    float audio[2 * 735];
    for (auto _ : state) {
        state.PauseTiming();
        CoUninitialize();
        dmusic::Synth::DropIdle();
        // A first run: no level measured, none in the cache.
        dmusic::Levels::Instance().ForgetForTesting();
        std::filesystem::remove_all(scene.dir / "cache");
        CoInitialize(nullptr);
        win32::PrepareClasses();  // as the dialog's start does
        usleep(useconds_t(state.range(0) * 1000));
        state.ResumeTiming();
        CMidiPlayer player;
        player.Stop();
        if (player.Load(u"data\\00.mid") != S_OK) state.SkipWithError("load failed");
        player.Play();
        state.PauseTiming();
        scene.host.RenderAudio(audio, 735, 44100);
        player.Stop();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "dialog up " + std::to_string(state.range(0)) + " ms" : "dialog dismissed at once");
}
BENCHMARK(FirstChangeOfMusic)->Arg(2000)->Arg(500)->Arg(0)->Iterations(8)->Unit(benchmark::kMillisecond);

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
