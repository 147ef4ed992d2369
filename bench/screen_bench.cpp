// A whole frame as the game draws it, beside a plain copy of the frame's pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/scene_setup.h"
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "tools/kit/bmp.h"
#include "tools/tpx/tpx_writer.h"
#include "platform/d3dx/d3dx.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/system_parameters.h"

namespace {

// Code page 932 lines of the longest kinds the game draws: 36 and 30 bytes, and one
// column of 12 characters.
std::string Repeat(const char* twoBytes, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += twoBytes;
    return s;
}
const std::string kLine1 = Repeat("\x82\xa0", 18);  // あ x 18
const std::string kLine2 = Repeat("\x88\x9f", 15);  // 亜 x 15
const std::string kWhisper = Repeat("\x83\x41", 12);
const std::string kColumn = Repeat("\x8e\x84", 12);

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

    void Frame() {
        context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        device->BeginScene();
        D3DMATERIAL7 material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}, 80.0f};
        device->SetMaterial(&material);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        background.DrawInWorld(device, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        vision.Draw(device, 0, 0, 1.0f, 1.0f, 1.0f);
        Text([](HDC dc) {
            DrawOutlinedText(dc, 8, 240, kLine1.data(), int(kLine1.size()), RGB(255, 255, 255), 0);
            DrawOutlinedText(dc, 8, 257, kLine2.data(), int(kLine2.size()), RGB(255, 255, 255), 0);
        });
        Text([](HDC dc) { DrawOutlinedText(dc, 8, 40, kWhisper.data(), int(kWhisper.size()), RGB(255, 0, 0), 0); });
        Text([](HDC dc) {
            for (int k = 0; k < int(kColumn.size()); k += 2)
                DrawOutlinedText(dc, 250, 8 + 18 * (k / 2), kColumn.data() + k, 2, RGB(0, 255, 255), 0);
        });
        device->EndScene();
        context->UpdateFrame(D3DX_UPDATE_NOVSYNC);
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

void BM_TextLayersOnly(benchmark::State& state) {
    Game& game = TheGame();
    for (auto _ : state) {
        game.Text([](HDC dc) {
            DrawOutlinedText(dc, 8, 240, kLine1.data(), int(kLine1.size()), RGB(255, 255, 255), 0);
            DrawOutlinedText(dc, 8, 257, kLine2.data(), int(kLine2.size()), RGB(255, 255, 255), 0);
        });
        game.Text([](HDC dc) { DrawOutlinedText(dc, 8, 40, kWhisper.data(), int(kWhisper.size()), RGB(255, 0, 0), 0); });
        game.Text([](HDC dc) {
            for (int k = 0; k < int(kColumn.size()); k += 2)
                DrawOutlinedText(dc, 250, 8 + 18 * (k / 2), kColumn.data() + k, 2, RGB(0, 255, 255), 0);
        });
        // Text on the device's target is recorded with the scene; reading the target lands it.
        game.Land();
    }
}
BENCHMARK(BM_TextLayersOnly)->Unit(benchmark::kMicrosecond);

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
