// Benchmarks of the pictures part, each beside a plain memcpy of the pixels it touches:
// loading every picture of an archive through CSprite::Load, and rasterising the
// busiest frame of the game (background world quad, four additive glow copies, the
// figure, a full-screen faded overlay).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gfx/scene_setup.h"
#include "gfx/sprite.h"
#include "tools/kit/bmp.h"
#include "tools/tpx/tpx_writer.h"
#include "platform/ddraw/factories.h"
#include "platform/host/headless/headless_host.h"

namespace {

constexpr int kPictures = 15;
constexpr int kFigureWidth = 220, kFigureHeight = 260;

// Whether pixel (x, y), from the top, of the figure lies on its keyed background: the
// figure is an ellipse filling its box.
bool OnBackground(int x, int y) {
    double dx = (x + 0.5) / kFigureWidth * 2 - 1, dy = (y + 0.5) / kFigureHeight * 2 - 1;
    return dx * dx + dy * dy > 1;
}

// A 24-bit picture with some texture, so that it compresses as a real picture would; the
// figure (seed 2) stands on a plain magenta background.
Bytes Picture(int w, int h, int seed) {
    // The noise runs in file order, bottom row first.
    std::vector<std::uint32_t> pixels(std::size_t(w) * h);
    std::uint32_t x = 12345u + seed;
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w; ++i) {
            x = x * 1103515245u + 12345u;
            std::uint32_t& p = pixels[std::size_t(h - 1 - y) * w + i];
            if (seed == 2 && OnBackground(i, h - 1 - y)) {
                p = 0x00FF00FF;
                continue;
            }
            std::uint8_t noise = std::uint8_t((x >> 24) & 15);
            p = std::uint8_t(i + noise) | std::uint32_t(std::uint8_t(y + seed * 16)) << 8 |
                std::uint32_t(std::uint8_t((i ^ y) + noise)) << 16;
        }
    }
    kit::BmpImage image;
    image.width = w;
    image.height = h;
    image.pixel = [&pixels, w](int px, int py) { return pixels[std::size_t(py) * w + px]; };
    return kit::MakeBmp(image);
}

struct World {
    headless::HeadlessHost host;
    std::string archivePath;
    std::vector<Bytes> images;
    IDirectDrawSurface7* target = nullptr;
    IDirect3DDevice7* device = nullptr;

    World() {
        host::Install(&host);
        for (int i = 0; i < kPictures; ++i)
            images.push_back(i == 2 ? Picture(kFigureWidth, kFigureHeight, i) : Picture(300, 300, i));
        archivePath = "/tmp/picture_bench_" + std::to_string(::getpid()) + ".tpx";
        Bytes archive = PackTpx(images);
        std::ofstream(archivePath, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                             std::streamsize(archive.size()));
        target = ddraw::CreateSurface(300, 300, win32::PixelFormat::X8R8G8B8);
        device = ddraw::CreateDevice(target);
        SetCamera(device);
        SetFixedStates(device);
        D3DMATERIAL7 m{};
        m.diffuse = m.ambient = {1, 1, 1, 1};
        device->SetMaterial(&m);
    }
    ~World() {
        device->Release();
        target->Release();
        std::remove(archivePath.c_str());
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// Bytes a load touches: the expanded image and the texture written.
std::size_t LoadBytes(const World& w) {
    std::size_t total = 0;
    for (const Bytes& image : w.images) total += image.size();
    // 512 by 512 textures of 2 bytes for the 300 by 300 pictures, 256 by 512 for the figure.
    total += std::size_t(kPictures - 1) * 512 * 512 * 2 + 256 * 512 * 2;
    return total;
}

void LoadAll(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        CSprite sprites[kPictures];
        for (int i = 0; i < kPictures; ++i) sprites[i].Load(w.device, w.archivePath.c_str(), DWORD(i));
        benchmark::DoNotOptimize(sprites[0].surface);
        for (CSprite& s : sprites) s.Release();
    }
}

void LoadAllMemcpy(benchmark::State& state) {
    std::vector<std::uint8_t> from(LoadBytes(TheWorld()), 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

struct Frame {
    CSprite background, figure, overlay;
    int fadeStep = 0;
    Frame(World& w) {
        background.Load(w.device, w.archivePath.c_str(), 3);
        figure.Load(w.device, w.archivePath.c_str(), 2);
        figure.ApplyColorKey();
        overlay.Load(w.device, w.archivePath.c_str(), 1);
    }
    ~Frame() {
        background.Release();
        figure.Release();
        overlay.Release();
    }
    // The frame's four parts in order; all of them when part is -1.
    void Draw(IDirect3DDevice7* d, int part = -1) {
        const float bob[4] = {0.4f, 2.6f, -4.2f, 6.8f};
        d->BeginScene();
        if (part < 0 || part == 0) {
            d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
            background.DrawInWorld(d, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        }
        if (part < 0 || part == 1) {
            d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
            d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
            for (int i = 0; i < 4; ++i) figure.Draw(d, 15 + bob[i], 32 + 2.0f * i, 1, 1, 0.5f);
        }
        if (part < 0 || part == 2) {
            d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
            figure.Draw(d, 15, 32, 1, 1, 1.0f);
        }
        if (part < 0 || part == 3 || part == 4) {
            d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
            d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            // Part 4 is the overlay in the middle of a fade: a new level each time.
            overlay.Draw(d, 0, 0, 1, 1, part == 4 ? 0.25f + 0.5f * float(++fadeStep % 64) / 64 : 0.5f);
        }
        d->EndScene();
    }
};

// Pixels the frame's quads draw: two full frames, and five times the figure's pixels that
// are not keyed (it lies wholly inside the frame).
long long FramePixels() {
    long long figure = 0;
    for (int y = 0; y < kFigureHeight; ++y)
        for (int x = 0; x < kFigureWidth; ++x) figure += !OnBackground(x, y);
    return 2 * 300 * 300 + 5 * figure;
}

void WorstFrame(benchmark::State& state) {
    World& w = TheWorld();
    Frame frame(w);
    frame.Draw(w.device);  // the texels are expanded on first use
    for (auto _ : state) {
        frame.Draw(w.device);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(FramePixels());
}

// One part of the worst frame alone, drawn again and again (0 the background, 1 the four
// glows, 2 the figure, 3 the faded overlay, 4 the overlay at a new level each time), with
// the pixels it draws.
void FramePart(benchmark::State& state) {
    World& w = TheWorld();
    Frame frame(w);
    frame.Draw(w.device);
    const int part = int(state.range(0));
    for (auto _ : state) {
        frame.Draw(w.device, part);
        benchmark::ClobberMemory();
    }
    const long long full = 300 * 300, fig = (FramePixels() - 2 * full) / 5;
    const char* names[5] = {"background", "glows", "figure", "overlay", "overlay fading"};
    state.SetLabel(names[part]);
    state.counters["pixels"] = double(part == 0 || part >= 3 ? full : part == 1 ? 4 * fig : fig);
}

void WorstFrameMemcpy(benchmark::State& state) {
    // Each quad's pixels copied from a picture-sized source into the 300 by 300 target.
    std::vector<std::uint32_t> from(300 * 300, 7), to(300 * 300);
    const long long full = 300 * 300, fig = (FramePixels() - 2 * full) / 5;
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), std::size_t(full) * 4);
        for (int i = 0; i < 5; ++i) std::memcpy(to.data(), from.data(), std::size_t(fig) * 4);
        std::memcpy(to.data(), from.data(), std::size_t(full) * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(LoadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAllMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(WorstFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstFrameMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(FramePart)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* what, const char* memcpyName) {
        if (reporter.times.count(what) && reporter.times.count(memcpyName))
            std::printf("%-12s %10.3f vs memcpy %10.3f: ratio %.2f\n", what, reporter.times[what],
                        reporter.times[memcpyName], reporter.times[what] / reporter.times[memcpyName]);
    };
    ratio("LoadAll", "LoadAllMemcpy");
    ratio("WorstFrame", "WorstFrameMemcpy");
    benchmark::Shutdown();
    return 0;
}
