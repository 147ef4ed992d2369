// sorvane-sim: the game on the headless host and a virtual clock, with its events as
// JSON lines and chosen frames as PNG files.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "gfx/scene_setup.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/kernel.h"
#include "platform/win32/user.h"
#include "platform/win32/window.h"
#include "scene/scene_state.h"
#include "scene/trace.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_output.h"

namespace {

std::uint32_t currentFrame = 0;

void WriteEvent(const char* event, const trace::Field* fields, int count) {
    std::string line = sim::EventJson(event, currentFrame, timeGetTime(), fields, count);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// The window InitScene draws into, made as the game makes its own before the dialog.
HWND MakeWindow() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = 48;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.lpszClassName = "Sorvane CLASS";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "Sorvane CLASS", "Sorvane", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                  nullptr, nullptr, app.instance, nullptr);
    SetWindowLongA(window, GWL_STYLE, LONG(WS_OVERLAPPEDWINDOW));
    MoveWindow(window, 0, 0, 300, 300, TRUE);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    std::string error;
    if (!sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "sorvane-sim: %s\n%s", error.c_str(), sim::kUsage);
        return 2;
    }

    headless::HeadlessHost host;
    host::Install(&host);
    if (options.trace) trace::sink = WriteEvent;

    // The static start-up values, then the seeding once the dialog would have closed.
    host.SetNow(options.startMs);
    TakeStartupValues();
    host.SetNow(std::uint32_t(std::uint64_t(options.startMs) + options.setupMs));
    crt::srand(options.seed ? *options.seed : timeGetTime());

    app.instance = GetModuleHandleA(nullptr);
    app.mainWindow = MakeWindow();
    if (!InitScene(app.mainWindow)) std::fprintf(stderr, "sorvane-sim: the scene set-up failed\n");

    // Each completion box stays open for the modal time; the clock stays that much later.
    std::uint32_t boxesClosed = 0;
    host.onBox = [&](const headless::BoxRecord&) {
        host.Advance(options.modalMs);
        ++boxesClosed;
    };

    host::WindowId window = win32::HostWindowOf(app.mainWindow);
    for (std::uint32_t k = 1; k <= options.frames; ++k) {
        currentFrame = k;
        host.SetNow(sim::FrameClock(options, k, boxesClosed));
        for (std::uint32_t click : options.clicks)
            if (click == k || (click == 0 && k == 1)) WndProc(app.mainWindow, WM_LBUTTONDOWN, 0, 0);
        SceneFrame();
        for (const auto& [frame, file] : options.pngs) {
            if (frame != k) continue;
            const headless::WindowRecord& record = host.Window(window);
            bool whole = record.frameWidth == 300 && record.frameHeight == 300 && record.frame.size() >= 300 * 300;
            if (!sim::WritePng(file, whole ? record.frame.data() : nullptr, 300, 300, 300))
                std::fprintf(stderr, "sorvane-sim: cannot write %s\n", file.c_str());
        }
    }
    std::fflush(stdout);

    // The game's own teardown, unrecorded.
    trace::sink = nullptr;
    DestroyWindow(app.mainWindow);
    return 0;
}
