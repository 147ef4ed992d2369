// SceneFrame, the one frame of the game, and the elapsed-seconds test of its timers.
#include "platform/win32/kernel.h"
#include "scene/scene_state.h"

bool IsElapsed(std::uint32_t startMs, std::uint8_t delaySec) {
    std::uint32_t elapsed = timeGetTime() - startMs;  // unsigned: survives the clock's wrap
    return elapsed / 1000u > delaySec;
}

void SceneFrame() {
    // 1. Nothing to draw with: nothing is updated either.
    if (!scene.context || !scene.device) return;

    // 2. Update: the title sequence until the click; afterwards the music rotation, the
    //    whispers, the visions and the typewriter line, in that order.
    if (!scene.running) {
    } else {
    }

    // 3. Draw and present; running is read again, so the frame of the click already shows
    //    the running scene.

    // 4. Completion check.
}
