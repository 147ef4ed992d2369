// Frame composition: clear, the title or the running scene with its layers, present,
// and the wait for the end of the vertical blank.
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "platform/win32/gdi/gdi.h"
#include "scene/director.h"

namespace {

// Draws and presents one frame from the state the updates have left in scene. FrameDrawing clears
// the back buffer, draws either the title or the running scene between BeginScene and EndScene,
// presents, and then waits for the display. The running scene is the tinted background with up to
// three layers over it. The blend, sprite and device context helpers are shared with the title and
// work on the same device, so a blend state stays in force until the next helper changes it.
D3DMATERIAL7 BackgroundMaterial(float r, float g, float b) {
    D3DMATERIAL7 m{};
    m.diffuse = {r, g, b, 1.0f};
    m.ambient = {r, g, b, 1.0f};
    m.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    m.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    m.power = 80.0f;
    return m;
}

// The background keeps the tint of the last vision chosen, shown or not.
D3DMATERIAL7 TintedMaterial(std::uint8_t vision) {
    // Only the red and blue parts vary: 8 and 9 give red, 10 gives magenta, and any other index
    // gives untinted white.
    if (vision == 8 || vision == 9) return BackgroundMaterial(1.0f, 0.0f, 0.0f);
    if (vision == 10) return BackgroundMaterial(1.0f, 0.0f, 1.0f);
    return BackgroundMaterial(1.0f, 1.0f, 1.0f);
}

void DrawRunningScene() {
    IDirect3DDevice7* device = scene.device;
    D3DMATERIAL7 material = TintedMaterial(scene.visionIndex);
    device->SetMaterial(&material);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    if (CSprite* background = scene.titleSprites[kBackground]) {
        D3DXVECTOR3 position{0, 0, 0}, rotation{0, 0, 0}, scale{1, 1, 1};
        background->DrawInWorld(device, position, rotation, scale);
    }
    // Diffuse and ambient go back to white so that the background's tint doesn't carry over to the
    // layers.
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    if (scene.visionActive) VisionLayer();
    if (scene.whisperActive) WhisperLayer();
    if (scene.typewriterActive) TypewriterLayer();
}

}  // namespace

void BlendOff() { scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE); }

// Mixes by the source's alpha: at 0.25, a quarter of the sprite is added to three quarters of what
// is already there.
void AlphaBlend() {
    scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    scene.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Adds the source to the target at full weight, so overlapping draws only get brighter, up to the
// channel's limit.
void AdditiveBlend() {
    scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    scene.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
}

void DrawSprite(CSprite* sprite, float x, float y, float alpha) {
    if (sprite) sprite->Draw(scene.device, x, y, 1.0f, 1.0f, alpha);
}

// A context that isn't null must go back through GiveBackBufferDC before anything else is drawn,
// since DirectDraw keeps the surface locked while it is out.
HDC TakeBackBufferDC() {
    if (!scene.screen || !scene.screen->GetBack() || !scene.screen->GetBack()->surface) return nullptr;
    HDC dc = nullptr;
    scene.screen->GetBack()->surface->GetDC(&dc);
    if (dc) SetBkMode(dc, TRANSPARENT);
    return dc;
}

void GiveBackBufferDC(HDC dc) {
    if (dc) scene.screen->GetBack()->surface->ReleaseDC(dc);
}

void FrameDrawing() {
    scene.context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    scene.device->BeginScene();
    if (!scene.running) {
        TitleDraw();
    } else {
        DrawRunningScene();
    }
    scene.device->EndScene();
    // Presenting doesn't wait for the display; the blocking call below does, and it sets the pace
    // for everything counted in frames. The title's hold of 241 frames lasts about 4 seconds at 60
    // Hz.
    scene.context->UpdateFrame(D3DX_UPDATE_NOVSYNC);
    if (scene.screen && scene.screen->GetDirectDraw())
        scene.screen->GetDirectDraw()->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr);
}
