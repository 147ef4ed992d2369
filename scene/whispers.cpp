// Whispers: a red line near the top for 240 frames, a random number of seconds apart.
#include "gfx/screen.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/winmm/winmm.h"
#include "scene/director.h"
#include "scene/trace.h"

void WhisperUpdate() {
    if (!scene.whisperActive) {
        if (IsElapsed(scene.whisperStartMs, scene.whisperDelaySec)) {
            scene.whisperActive = 1;
            scene.whisperIndex = std::uint8_t(crt::rand() % int((kWhisperLines.lastIndex & 0xFF) + 1));
            trace::Emit("whisper", {trace::Number("index", scene.whisperIndex)});
        }
        if (!scene.whisperActive) return;
    }
    ++scene.whisperFrames;  // the starting frame counts as the first
    if (scene.whisperFrames > 240) {
        scene.whisperActive = 0;
        scene.whisperDelaySec = std::uint8_t(crt::rand() % 30);
        scene.whisperFrames = 0;
        scene.whisperStartMs = timeGetTime();  // the next delay counts from the end
        trace::Emit("whisper-end", {trace::Number("delay", scene.whisperDelaySec)});
    }
}

void WhisperLayer() {
    const LinePair& pair = kWhisperLines.pairs[scene.whisperIndex % (kWhisperLines.lastIndex + 1)];
    HDC dc = TakeBackBufferDC();
    if (!dc) return;
    DrawOutlinedText(dc, 8, 40, pair.first, lstrlenA(pair.first), 0x000000FF, 0);
    DrawOutlinedText(dc, 8, 57, pair.second, lstrlenA(pair.second), 0x000000FF, 0);
    GiveBackBufferDC(dc);
}
