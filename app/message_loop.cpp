// The message and frame loop, and the frame pacer.
#include "app/app.h"
#include "platform/win32/user/user.h"
#include "platform/win32/winmm/winmm.h"
#include "scene/scene_state.h"

int MessageLoop() {
    int exitCode = 0;
    while (MessageLoopTurn(exitCode) != LoopTurn::Quit) {
    }
    return exitCode;
}

LoopTurn MessageLoopTurn(int& exitCode) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            exitCode = int(msg.wParam);
            return LoopTurn::Quit;
        }
        // No frame in this turn: a burst of messages holds the next frame back.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        return LoopTurn::Message;
    }
    if (!IsFrameDue()) return LoopTurn::Idle;
    SceneFrame();
    return LoopTurn::Frame;
}

bool IsFrameDue() {
    if (!app.pacerStarted) {
        app.pacerStarted = 1;
        app.lastFrameMs = timeGetTime();
    }
    // 16 ms for 60, not 16.67: integer division.
    const std::uint32_t interval = 1000u / (frameRate & 0xFFu);
    std::uint32_t now = timeGetTime();
    if (now - app.lastFrameMs < interval) return false;
    // Counted from the grant, not from where the frame should have been: no catching up.
    app.lastFrameMs = now;
    return true;
}
