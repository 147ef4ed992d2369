// The shell's globals, the scene's record, and the start-up values taken before WinMain.
#include "app/app.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/winmm/winmm.h"
#include "scene/scene_state.h"

AppState app;
const std::uint32_t frameRate = 60;
SceneState scene;

void TakeStartupValues() {
    scene.visionStartMs = timeGetTime();
    scene.musicStartMs = timeGetTime();
    scene.whisperStartMs = timeGetTime();
    scene.whisperDelaySec = std::uint8_t(crt::rand() % 30);
}
