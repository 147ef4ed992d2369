// The elapsed-seconds test of the scene's timers.
#include "platform/win32/winmm/winmm.h"
#include "scene/scene_state.h"

bool IsElapsed(std::uint32_t startMs, std::uint8_t delaySec) {
    std::uint32_t elapsed = timeGetTime() - startMs;  // unsigned: survives the clock's wrap
    return elapsed / 1000u > delaySec;
}
