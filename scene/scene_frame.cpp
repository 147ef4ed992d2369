// SceneFrame, the one frame of the game, and the elapsed-seconds test of its timers.
#include "platform/win32/kernel.h"
#include "scene/director.h"
#include "scene/scene_state.h"

bool IsElapsed(std::uint32_t startMs, std::uint8_t delaySec) {
    std::uint32_t elapsed = timeGetTime() - startMs;  // unsigned: survives the clock's wrap
    return elapsed / 1000u > delaySec;
}

void SceneFrame() {
    // Nothing to draw with: nothing is updated either.
    if (!scene.context || !scene.device) return;

    if (!scene.running) {
        TitleUpdate();
    } else {
        MusicRotation();
        WhisperUpdate();
        VisionUpdate();
        TypewriterUpdate();
    }

    // running is read again, so the frame whose update accepted the click is already drawn
    // as the running scene.
    FrameDrawing();

    CompletionCheck();
}
