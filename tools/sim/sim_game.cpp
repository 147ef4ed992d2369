// The simulator's run of the game over the headless host.
#include "tools/sim/sim_game.h"

#include "app/app.h"
#include "platform/d3dx/d3dx.h"
#include "platform/win32/com/com.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"

namespace sim {

namespace {
constexpr int kDialogOk = 1;
}  // namespace

bool Game::Start() {
    frame_ = 0;
    host_.SetNow(options_.startMs);
    TakeStartupValues();

    // The dialog measures the processor's clock by waiting two seconds on it: each read
    // moves the virtual clock on, so the wait ends at once. OK is pressed at the seeding
    // time, which InitApp then reads.
    const std::uint32_t seedingMs = std::uint32_t(std::uint64_t(options_.startMs) + options_.setupMs);
    host_.SetClockStep(1);
    host_.onDialog = [this, seedingMs](host::DialogModel& dialog) {
        host_.SetClockStep(0);
        host_.SetNow(seedingMs);
        dialog.onCommand(kDialogOk);
    };

    // WinMain's libraries, then its start-up; the single-instance lock is the program's.
    D3DXInitialize();
    CoInitialize(nullptr);
    started_ = true;
    bool ok = InitApp(GetModuleHandleA(nullptr));
    host_.SetClockStep(0);
    host_.onDialog = nullptr;
    // No frame draws from the generator before frame 1: a given seed replaces InitApp's.
    if (options_.seed) crt::srand(*options_.seed);

    // Each completion box stays open for the modal time; the clock stays that much later.
    host_.onBox = [this](const headless::BoxRecord&) {
        host_.Advance(options_.modalMs);
        ++boxesClosed_;
    };
    // As in WinMain, a failed start-up runs no loop. Else the loop's first turns, at the
    // set-up time: what InitApp queued, and the pacer's start.
    quit_ = !ok;
    Turns();
    return ok;
}

void Game::Frame(std::uint32_t k) {
    frame_ = k;
    host_.SetNow(FrameClock(options_, k, boxesClosed_));
    for (std::uint32_t click : options_.clicks)
        if (click == k || (click == 0 && k == 1)) Click();
    Turns();
}

void Game::Click() { host_.PushEvent({host::EventKind::LeftButtonDown, Window()}); }

void Game::Turns() {
    // The clock stands still within a frame: the turns end with the frame or with nothing
    // left to do.
    while (!quit_) {
        int exitCode = 0;
        LoopTurn turn = MessageLoopTurn(exitCode);
        if (turn == LoopTurn::Quit) quit_ = true;
        if (turn != LoopTurn::Message) return;
    }
}

void Game::Close() {
    if (!started_) return;
    started_ = false;
    if (app.mainWindow) DestroyWindow(app.mainWindow);
    CoUninitialize();
    D3DXUninitialize();
}

host::WindowId Game::Window() const { return win32::HostWindowOf(app.mainWindow); }

}  // namespace sim
