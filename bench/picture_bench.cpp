// Benchmarks of the pictures part: rasterising the busiest frame of the game (background
// world quad, four additive glow copies, the figure, a full-screen overlay at a new fade level
// each frame) beside pixman compositing the same frame from the same texels, with caches warm
// and cleared; the guard against regressions is the frame staying below pixman's time. Loading
// every picture of an archive through CSprite::Load. A plain memcpy of the pixels each touches
// is printed for context only: how it compares depends on the machine's memcpy (load_bench
// holds the loading's guard, against zlib's inflate).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gfx/scene_setup.h"
#include "gfx/sprite.h"
#include "tools/kit/bmp.h"
#include "tools/tpx/tpx_writer.h"
#include "platform/ddraw/factories.h"
#include "platform/ddraw/surface.h"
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
    float NextLevel() { return 0.25f + 0.5f * float(++fadeStep % 64) / 64; }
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
            // The whole frame and part 4 have the overlay in the middle of a fade: a new
            // level each time, as when the frame changes.
            overlay.Draw(d, 0, 0, 1, 1, part == 3 ? 0.5f : NextLevel());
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

// Evicts every cache level: the state of a frame drawn once every 16 ms with other work
// in between.
void ClearCaches() {
    static std::vector<std::uint8_t> sweep(std::size_t(96) << 20);
    static std::uint8_t round = 0;
    std::memset(sweep.data(), ++round, sweep.size());
    benchmark::ClobberMemory();
}

// Warm (range 0) or with the caches cleared before each frame (range 1).
void Cold(benchmark::State& state) {
    if (state.range(0) == 0) return;
    state.PauseTiming();
    ClearCaches();
    state.ResumeTiming();
}

// Whatever the device kept of the last frame, the next one is drawn in full.
void Touch(World& w) {
    DDSURFACEDESC2 d{};
    d.dwSize = kDDSurfaceDesc2Size;
    w.target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    w.target->Unlock(nullptr);
}

void WorstFrame(benchmark::State& state) {
    World& w = TheWorld();
    Frame frame(w);
    frame.Draw(w.device);  // the texels are expanded on first use
    for (auto _ : state) {
        Cold(state);
        frame.Draw(w.device);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(FramePixels());
}

// The same frame composited by pixman from the device's own expanded texels: source
// copy of the background, four additions of the figure through a 0.5 mask, the keyed
// figure over, and the overlay over through a mask at a new level each frame.
struct PixmanFrame {
    std::vector<std::uint32_t> background, figure, overlay, target;
    pixman_image_t *bg = nullptr, *fig = nullptr, *ov = nullptr, *dst = nullptr, *half = nullptr;
    int figureWidth = kFigureWidth, figureHeight = kFigureHeight;
    int fadeStep = 0;

    static std::vector<std::uint32_t> Copy(IDirectDrawSurface7* surface, bool keyed, int w, int h) {
        const raster::Texture& t = ddraw::SurfaceOf(surface)->Texels(keyed);
        std::vector<std::uint32_t> out(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t texel = t.texels[std::size_t(y) * t.width + x];
                // Premultiplied: a keyed texel is transparent black, the rest opaque.
                out[std::size_t(y) * w + x] = keyed && (texel >> 24) == 0 ? 0u : texel | 0xFF000000u;
            }
        return out;
    }
    static pixman_image_t* Image(pixman_format_code_t format, std::vector<std::uint32_t>& pixels, int w, int h) {
        return pixman_image_create_bits(format, w, h, pixels.data(), w * 4);
    }
    explicit PixmanFrame(Frame& f) {
        background = Copy(f.background.surface, false, 300, 300);
        figure = Copy(f.figure.surface, true, figureWidth, figureHeight);
        overlay = Copy(f.overlay.surface, false, 300, 300);
        target.assign(300 * 300, 0);
        bg = Image(PIXMAN_x8r8g8b8, background, 300, 300);
        fig = Image(PIXMAN_a8r8g8b8, figure, figureWidth, figureHeight);
        ov = Image(PIXMAN_x8r8g8b8, overlay, 300, 300);
        dst = Image(PIXMAN_x8r8g8b8, target, 300, 300);
        pixman_color_t grey = {0x8080, 0x8080, 0x8080, 0x8080};
        half = pixman_image_create_solid_fill(&grey);
    }
    ~PixmanFrame() {
        for (pixman_image_t* i : {bg, fig, ov, dst, half}) pixman_image_unref(i);
    }
    void Draw() {
        const int bob[4] = {0, 3, -4, 7};
        pixman_image_composite32(PIXMAN_OP_SRC, bg, nullptr, dst, 0, 0, 0, 0, 0, 0, 300, 300);
        for (int i = 0; i < 4; ++i)
            pixman_image_composite32(PIXMAN_OP_ADD, fig, half, dst, 0, 0, 0, 0, 15 + bob[i], 32 + 2 * i, figureWidth,
                                     figureHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, fig, nullptr, dst, 0, 0, 0, 0, 15, 32, figureWidth, figureHeight);
        std::uint16_t level = std::uint16_t((0.25f + 0.5f * float(++fadeStep % 64) / 64) * 0xFFFF);
        pixman_color_t fade = {level, level, level, level};
        pixman_image_t* mask = pixman_image_create_solid_fill(&fade);
        pixman_image_composite32(PIXMAN_OP_OVER, ov, mask, dst, 0, 0, 0, 0, 0, 0, 300, 300);
        pixman_image_unref(mask);
    }
};

void WorstFramePixman(benchmark::State& state) {
    World& w = TheWorld();
    Frame frame(w);
    frame.Draw(w.device);
    PixmanFrame twin(frame);
    twin.Draw();
    for (auto _ : state) {
        Cold(state);
        twin.Draw();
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
        Touch(w);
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
        Cold(state);
        std::memcpy(to.data(), from.data(), std::size_t(full) * 4);
        for (int i = 0; i < 5; ++i) std::memcpy(to.data(), from.data(), std::size_t(fig) * 4);
        std::memcpy(to.data(), from.data(), std::size_t(full) * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(LoadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAllMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(WorstFrame)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstFramePixman)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstFrameMemcpy)->Arg(0)->Unit(benchmark::kMicrosecond);
// Each frame after the caches were cleared: fewer runs, each paying for the clearing.
BENCHMARK(WorstFrame)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstFramePixman)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstFrameMemcpy)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(FramePart)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Guard("worst frame, warm", "WorstFrame/0", "pixman, warm", "WorstFramePixman/0", 1.0, "us");
    reporter.Guard("worst frame, cold", "WorstFrame/1/iterations:400", "pixman, cold",
                   "WorstFramePixman/1/iterations:400", 1.0, "us");
    reporter.Context("worst frame, warm", "WorstFrame/0", "memcpy, warm", "WorstFrameMemcpy/0", "us");
    reporter.Context("worst frame, cold", "WorstFrame/1/iterations:400", "memcpy, cold",
                     "WorstFrameMemcpy/1/iterations:400", "us");
    reporter.Context("loading", "LoadAll", "memcpy", "LoadAllMemcpy", "ms");
    benchmark::Shutdown();
    return 0;
}
