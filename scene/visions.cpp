// Visions: a picture fading in with its effect and two lines of text, at random moments;
// and the completion box once all eleven have been seen.
#include "gfx/screen.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "platform/win32/winmm/winmm.h"
#include "app/app.h"
#include "scene/director.h"
#include "scene/trace.h"

namespace {

// 0.02 as a 32-bit float: 51 steps from 0 reach 1.0, not 50.
constexpr float kVisionFadeStep = 0.02f;

// "FIN（世界はまだまだ続く）" in code page 932.
constexpr char kCompletionText[] =
    "FIN\x81\x69\x90\xA2\x8A\x45\x82\xCD\x82\xDC\x82\xBE\x82\xDC\x82\xBE\x91\xB1\x82\xAD\x81\x6A";

const LineTable* TableOf(std::uint8_t vision) {
    if (vision == 10) return &kMagentaVisionLines;
    if (vision >= 8) return &kRedVisionLines;
    return &kVisionLines;
}

const char* TableName(const LineTable* table) {
    if (table == &kMagentaVisionLines) return "kMagentaVisionLines";
    if (table == &kRedVisionLines) return "kRedVisionLines";
    return "kVisionLines";
}

}  // namespace

void VisionUpdate() {
    if (!scene.visionActive) {
        if (!IsElapsed(scene.visionStartMs, scene.visionDelaySec)) return;
        scene.visionDelaySec = std::uint8_t(crt::rand() % 15);
        scene.visionStartMs = timeGetTime();
        scene.visionActive = 1;
        int v = crt::rand() % 11;
        // Vision 10 stands at its first pick only one time in three; the second pick is final.
        if (v == 10 && crt::rand() % 3 != 0) v = crt::rand() % 11;
        scene.visionIndex = std::uint8_t(v);
        scene.visionSeen[v] = 1;
        scene.visionLines = TableOf(scene.visionIndex);
        scene.visionLineIndex = std::uint8_t(crt::rand() % int((scene.visionLines->lastIndex & 0xFF) + 1));
        trace::Emit("vision", {trace::Number("index", v), trace::Text("table", TableName(scene.visionLines)),
                               trace::Number("line", scene.visionLineIndex),
                               trace::Number("delay", scene.visionDelaySec)});
        soundBank.Play(0);
        trace::Emit("sound", {trace::Number("slot", 0)});
        return;  // the picture shows at alpha 0 on its starting frame
    }
    float sum = scene.visionFade + kVisionFadeStep;
    if (sum >= 1.0f) {
        scene.visionFade = 1.0f;
        scene.visionHold = std::uint16_t(scene.visionHold + 1);
        if (scene.visionHold > 240) {
            scene.visionHold = 0;
            scene.visionFade = 0.0f;
            scene.visionActive = 0;
            trace::Emit("vision-end");
        }
    } else {
        scene.visionFade = sum;
    }
}

void VisionLayer() {
    AlphaBlend();
    DrawSprite(scene.visionSprites[scene.visionIndex % 11], 0, 0, scene.visionFade);
    if (scene.visionFade < 1.0f || !scene.visionLines || !scene.visionLines->pairs) return;
    const LinePair& pair = scene.visionLines->pairs[scene.visionLineIndex];
    HDC dc = TakeBackBufferDC();
    if (!dc) return;
    DrawOutlinedText(dc, 8, 240, pair.first, lstrlenA(pair.first), 0x00FFFFFF, 0);
    DrawOutlinedText(dc, 8, 257, pair.second, lstrlenA(pair.second), 0x00FFFFFF, 0);
    GiveBackBufferDC(dc);
}

void CompletionCheck() {
    int seen = 0;
    while (seen < 11 && scene.visionSeen[seen]) ++seen;
    if (seen < 11) return;
    trace::Emit("completion");
    MessageBoxA(app.mainWindow, kCompletionText, "", MB_OK);
    for (std::uint8_t& flag : scene.visionSeen) flag = 0;
}
