// The elapsed-seconds test shared by the random timers.
#include "platform/win32/kernel.h"
#include "scene/scene_state.h"

bool IsElapsed(std::uint32_t startMs, std::uint8_t delaySec) {
    std::uint32_t elapsed = std::uint32_t(timeGetTime() - startMs);  // wraps with the clock
    return elapsed / 1000 > delaySec;
}
