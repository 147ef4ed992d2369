// The typewriter line: a rare cyan column typing itself out down the right edge, one
// double-byte character every 17 frames.
#include "gfx/screen.h"
#include "platform/win32/kernel/kernel.h"
#include "scene/director.h"
#include "scene/trace.h"

namespace {
const char* CurrentLine() { return kAwakeningLines.lines[scene.typewriterIndex % (kAwakeningLines.lastIndex + 1)]; }
}  // namespace

void TypewriterUpdate() {
    if (!scene.typewriterActive) {
        // Drawn on every idle running frame, so the generator moves every frame.
        if (crt::rand() % 1000 == 500) {
            scene.typewriterActive = 1;
            scene.typewriterIndex = std::uint8_t(crt::rand() % int((kAwakeningLines.lastIndex & 0xFF) + 1));
            trace::Emit("typewriter", {trace::Number("index", scene.typewriterIndex),
                                       trace::Number("length", lstrlenA(CurrentLine()))});
        }
        return;  // no advance on the starting frame
    }
    ++scene.typewriterFrames;
    if (scene.typewriterFrames <= 16) return;
    scene.typewriterFrames = 0;
    scene.typewriterShown += 2;
    std::uint32_t length = std::uint32_t(lstrlenA(CurrentLine()));
    if (scene.typewriterShown > length) {
        scene.typewriterShown = length;
        ++scene.typewriterRepeats;
        if (scene.typewriterRepeats > 4) {
            scene.typewriterRepeats = 0;
            scene.typewriterActive = 0;
            scene.typewriterShown = 0;
            scene.typewriterFrames = 0;
            trace::Emit("typewriter-end");
        }
    }
}

void TypewriterLayer() {
    const char* line = CurrentLine();
    HDC dc = TakeBackBufferDC();
    if (!dc) return;
    for (std::uint32_t k = 0; k < scene.typewriterShown; k += 2)
        DrawOutlinedText(dc, 250, int(8 + 18 * (k / 2)), line + k, 2, 0x00FFFF00, 0);
    GiveBackBufferDC(dc);
}
