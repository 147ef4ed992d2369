// The title sequence: card, title music, background, figure with its glow, overlay,
// and the prompt that waits for the click.
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "scene/director.h"
#include "scene/trace.h"

namespace {

// 0.01 as a 32-bit float lies just below 0.01, and each stored sum rounds down further:
// a fade from 0 reaches 1.0 on its 101st step, not its 100th.
constexpr float kTitleFadeStep = 0.01f;

// "ＣＬＩＣＫ　ＳＴＡＲＴ" in code page 932.
constexpr char kPrompt[] =
    "\x82\x62\x82\x6B\x82\x68\x82\x62\x82\x6A\x81\x40\x82\x72\x82\x73\x82\x60\x82\x71\x82\x73";
static_assert(sizeof kPrompt - 1 == 22);

void MoveGlow() {
    for (int i = 0; i < 4; ++i) {
        scene.bobOffset[i] = scene.bobOffset[i] + scene.bobVelocity[i];
        // Not clamped: an offset passes its bound by up to one step before it turns.
        if (scene.bobOffset[i] < -8.0f || scene.bobOffset[i] > 8.0f) scene.bobVelocity[i] = -scene.bobVelocity[i];
    }
}

bool Rise() {
    scene.titleFade = scene.titleFade + kTitleFadeStep;
    return scene.titleFade >= 1.0f;
}

bool Fall() {
    scene.titleFade = scene.titleFade - kTitleFadeStep;
    return scene.titleFade <= 0.0f;
}

void DrawFigureWithGlow() {
    CSprite* figure = scene.titleSprites[kFigure];
    BlendOff();
    DrawSprite(scene.titleSprites[kBackground], 0, 0, 1.0f);
    AdditiveBlend();
    for (int i = 0; i < 4; ++i) DrawSprite(figure, 15.0f + scene.bobOffset[i], float(32 + 2 * i), 0.5f);
    BlendOff();
    DrawSprite(figure, 15, 32, 1.0f);
}

}  // namespace

void TitleUpdate() {
    std::uint8_t stepBefore = scene.titleStep;
    switch (scene.titleStep) {
    case 0:
        if (Rise()) {
            scene.titleFade = 1.0f;
            scene.titleStep = 1;
        }
        break;
    case 1:
        scene.titleHold = std::uint16_t(scene.titleHold + 1);
        if (scene.titleHold > 240) {
            scene.titleHold = 0;
            scene.titleStep = 2;
        }
        break;
    case 2:
        if (Fall()) {
            scene.titleStep = 3;
            scene.titleFade = 0.0f;
            trace::Emit("title", {trace::Number("step", 3)});
            stepBefore = 3;
            ChangeMusic(u"data\\KBL2.mid", 0);
        }
        break;
    case 3:
        if (Rise()) {
            scene.titleFade = 0.0f;  // the figure's fade starts from zero
            scene.titleStep = 4;
        }
        break;
    case 4:
        if (Rise()) {
            scene.titleFade = 1.0f;
            scene.titleStep = 5;
        }
        break;
    case 5:
        if (Fall()) {
            scene.titleFade = 0.0f;
            scene.titleStep = 6;
            scene.clickPending = 0;  // clicks before the prompt count for nothing
        }
        MoveGlow();
        break;
    case 6:
        MoveGlow();
        if (scene.clickPending) {
            scene.clickPending = 0;
            scene.running = 1;
            trace::Emit("running");
        }
        break;
    default:
        break;
    }
    if (scene.titleStep != stepBefore) trace::Emit("title", {trace::Number("step", scene.titleStep)});
}

void TitleDraw() {
    float f = scene.titleFade;
    switch (scene.titleStep) {
    case 0:
    case 1:
    case 2:
        AlphaBlend();
        DrawSprite(scene.titleSprites[kTitleCard], 0, 0, f);
        break;
    case 3:
        AlphaBlend();
        DrawSprite(scene.titleSprites[kBackground], 0, 0, f);
        break;
    case 4: {
        BlendOff();
        DrawSprite(scene.titleSprites[kBackground], 0, 0, 1.0f);
        AlphaBlend();
        float d = 20.0f * (1.0f - f);
        DrawSprite(scene.titleSprites[kFigure], 15.0f + d, 32.0f - d, f);
        break;
    }
    case 5:
        DrawFigureWithGlow();
        AlphaBlend();
        DrawSprite(scene.titleSprites[kOverlay], 0, 0, f);
        break;
    case 6: {
        DrawFigureWithGlow();
        HDC dc = TakeBackBufferDC();
        if (!dc) break;
        DrawOutlinedText(dc, 60, 170, kPrompt, 22, 0x00FFFFFF, 0x000000FF);
        GiveBackBufferDC(dc);
        break;
    }
    default:
        break;
    }
}
