// A whole frame as the game draws it, beside a plain copy of the frame's pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/scene_setup.h"
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "scene/lines.h"
#include "tools/kit/bmp.h"
#include "tools/tpx/tpx_writer.h"
#include "platform/d3dx/d3dx.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/system_parameters.h"

namespace {

// The game's own lines, the longest of each kind: the vision pair with the most bytes, the
// longest whisper (whispers have no second line) and the longest typewriter line shown whole.
const LinePair& LongestPair(const LineTable& table) {
    const LinePair* best = &table.pairs[0];
    for (std::uint32_t i = 1; i <= table.lastIndex; ++i) {
        const LinePair& p = table.pairs[i];
        if (std::strlen(p.first) + std::strlen(p.second) > std::strlen(best->first) + std::strlen(best->second))
            best = &p;
    }
    return *best;
}
const char* LongestLine(const LineTable& table) {
    const char* best = table.lines[0];
    for (std::uint32_t i = 1; i <= table.lastIndex; ++i)
        if (std::strlen(table.lines[i]) > std::strlen(best)) best = table.lines[i];
    return best;
}

// The three text layers of a running frame, as visions.cpp, whispers.cpp and typewriter.cpp
// draw them, each through text(layer), which draws layer on the back buffer's context.
template <class Text>
void TextLayers(Text text) {
    static const LinePair& vision = LongestPair(kVisionLines);
    static const LinePair& whisper = LongestPair(kWhisperLines);
    static const std::string column = LongestLine(kAwakeningLines);
    text([](HDC dc) {
        DrawOutlinedText(dc, 8, 240, vision.first, int(std::strlen(vision.first)), RGB(255, 255, 255), 0);
        DrawOutlinedText(dc, 8, 257, vision.second, int(std::strlen(vision.second)), RGB(255, 255, 255), 0);
    });
    text([](HDC dc) {
        DrawOutlinedText(dc, 8, 40, whisper.first, int(std::strlen(whisper.first)), RGB(255, 0, 0), 0);
        DrawOutlinedText(dc, 8, 57, whisper.second, int(std::strlen(whisper.second)), RGB(255, 0, 0), 0);
    });
    text([](HDC dc) {
        for (int k = 0; k < int(column.size()); k += 2)
            DrawOutlinedText(dc, 250, 8 + 18 * (k / 2), column.data() + k, 2, RGB(0, 255, 255), 0);
    });
}

// A 24-bit BMP with a pattern, so that nothing is uniform.
Bytes Bmp(int width, int height, unsigned seed) {
    kit::BmpImage image;
    image.width = width;
    image.height = height;
    image.pixel = [height, seed](int x, int top) {
        const int y = height - 1 - top;  // the pattern runs in file order, bottom row first
        return std::uint32_t(std::uint8_t(x * 3 + seed)) | std::uint32_t(std::uint8_t(y * 5 + seed)) << 8 |
               std::uint32_t(std::uint8_t((x ^ y) + seed)) << 16;
    };
    return kit::MakeBmp(image);
}

struct Game {
    headless::HeadlessHost host;
    HWND window = nullptr;
    ID3DXContext* context = nullptr;
    IDirect3DDevice7* device = nullptr;
    CScreen* screen = nullptr;
    CSprite background, vision;
    std::filesystem::path folder;

    Game() {
        host::Install(&host);
        char pattern[] = "/tmp/sorvane-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const std::string archive = (folder / "grp.tpx").string();
        const Bytes tpx = PackTpx({Bmp(300, 300, 1), Bmp(300, 300, 90)});
        FILE* f = std::fopen(archive.c_str(), "wb");
        std::fwrite(tpx.data(), 1, tpx.size(), f);
        std::fclose(f);

        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = 48;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "ScreenBench";
        RegisterClassExA(&windowClass);
        window = CreateWindowExA(0, "ScreenBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr,
                                 nullptr, nullptr);
        D3DXCreateContextEx(D3DX_DEFAULT, D3DX_DEFAULT, window, nullptr, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                            D3DX_DEFAULT, 1, 300, 300, D3DX_DEFAULT, &context);
        device = context->GetD3DDevice();
        screen = CScreen::Create(context);

        SetCamera(device);
        SetFixedStates(device);

        background.Load(device, archive.c_str(), 0);
        vision.Load(device, archive.c_str(), 1);
        vision.ApplyColorKey();
        win32::SetFontSmoothing(true);
    }
    ~Game() {
        background.Release();
        vision.Release();
        screen->Release();
        delete screen;
        device->Release();
        context->Release();
        DestroyWindow(window);
        std::filesystem::remove_all(folder);
    }

    void Text(void (*layer)(HDC)) {
        HDC dc = nullptr;
        IDirectDrawSurface7* back = screen->GetBack()->surface;
        if (back->GetDC(&dc) != DD_OK) return;
        SetBkMode(dc, TRANSPARENT);
        layer(dc);
        back->ReleaseDC(dc);
    }

    // Reads the back buffer as the game's present does, so that what is recorded is drawn.
    void Land() {
        IDirectDrawSurface7* back = screen->GetBack()->surface;
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDDSurfaceDesc2Size;
        if (back->Lock(nullptr, &desc, 0, nullptr) == DD_OK) back->Unlock(nullptr);
    }

    // The back buffer's pixels of a frame of the background and the vision at alpha, without text.
    std::vector<std::uint32_t> Picture(float alpha) {
        context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        device->BeginScene();
        Scene(alpha);
        device->EndScene();
        std::vector<std::uint32_t> pixels(300 * 300);
        EachRow([&pixels](int y, std::uint8_t* row) { std::memcpy(&pixels[std::size_t(y) * 300], row, 300 * 4); });
        return pixels;
    }
    void Put(const std::vector<std::uint32_t>& pixels) {
        EachRow([&pixels](int y, std::uint8_t* row) { std::memcpy(row, &pixels[std::size_t(y) * 300], 300 * 4); });
    }

    void Frame() {
        context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        device->BeginScene();
        Scene(1.0f);
        TextLayers([this](void (*layer)(HDC)) { Text(layer); });
        device->EndScene();
        context->UpdateFrame(D3DX_UPDATE_NOVSYNC);
    }

private:
    void Scene(float visionAlpha) {
        D3DMATERIAL7 material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}, 80.0f};
        device->SetMaterial(&material);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        background.DrawInWorld(device, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        vision.Draw(device, 0, 0, 1.0f, 1.0f, visionAlpha);
    }

    // Each of the back buffer's 300 rows, locked.
    template <class Row>
    void EachRow(Row row) {
        IDirectDrawSurface7* back = screen->GetBack()->surface;
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDDSurfaceDesc2Size;
        if (back->Lock(nullptr, &desc, 0, nullptr) != DD_OK) return;
        for (int y = 0; y < 300; ++y) row(y, static_cast<std::uint8_t*>(desc.lpSurface) + std::ptrdiff_t(y) * desc.lPitch);
        back->Unlock(nullptr);
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

void BM_WholeFrame(benchmark::State& state) {
    Game& game = TheGame();
    for (auto _ : state) game.Frame();
    benchmark::DoNotOptimize(game.host.Window(win32::HostWindowOf(game.window)).frame.data());
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);

// The three text layers alone, landed as the game's present lands them, over a picture put
// in the back buffer untimed first: the one under the last frame's text when samePicture
// (as over a still picture, when only the typewriter moves on), else one that differs from
// it (as over a vision fading in). Only the text is timed.
void TextOverAPicture(benchmark::State& state, bool samePicture) {
    Game& game = TheGame();
    const std::vector<std::uint32_t> pictures[2] = {game.Picture(1.0f), game.Picture(0.5f)};
    int k = 0;
    for (auto _ : state) {
        game.Put(pictures[samePicture ? 0 : k++ % 2]);
        const auto start = std::chrono::steady_clock::now();
        TextLayers([&game](void (*layer)(HDC)) { game.Text(layer); });
        // Text on the device's target is recorded with the scene; reading the target lands it.
        game.Land();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
void BM_TextLayersOnly(benchmark::State& state) { TextOverAPicture(state, false); }
BENCHMARK(BM_TextLayersOnly)->Unit(benchmark::kMicrosecond)->UseManualTime();
void BM_TextLayersOverTheSamePicture(benchmark::State& state) { TextOverAPicture(state, true); }
BENCHMARK(BM_TextLayersOverTheSamePicture)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_MemcpyOfTheFrame(benchmark::State& state) {
    std::vector<std::uint32_t> from(300 * 300, 0x00336699u), to(300 * 300);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfTheFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
