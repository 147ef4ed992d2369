// InitScene: render context, DirectSound, screen holder, camera, fixed states, start
// material, every sprite and the sound bank.
#include "gfx/scene_setup.h"

#include "app/app.h"
#include "audio/sound_bank.h"
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "platform/d3dx/d3dx.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/user/user.h"
#include "scene/scene_state.h"
#include "scene/trace.h"

namespace {

// Brings the scene up in one pass and leaves what it makes in the global scene and soundBank.
// InitScene creates the render context and DirectSound first, the two steps whose failure ends the
// set-up with 0. The context then supplies the device and the screen, the camera, states and
// material are set on that device, and the sprites are loaded with it. Whether a picture or the
// wave loaded is only reported to trace and doesn't change the result.
const char kArchive[] = "data\\grp.tpx";
const char kEffect[] = "data\\015.wav";
// Code page 932: "Direct3Dを初期化できませんでした", "DirectSoundを作成できませんでした", "エラー".
const char kDirect3DFailed[] =
    "Direct3D\x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
const char kDirectSoundFailed[] =
    "DirectSound\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
const char kErrorCaption[] = "\x83\x47\x83\x89\x81\x5b";

// Title sprite slot and its archive entry, in loading order.
constexpr struct {
    int slot;
    DWORD entry;
} kTitleEntries[4] = {{kFigure, 2}, {kBackground, 3}, {kOverlay, 1}, {kTitleCard, 0}};

void SetStartMaterial(IDirect3DDevice7* device) {
    D3DMATERIAL7 material = {};
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.specular = {1.0f, 1.0f, 1.0f, 0.0f};
    material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.power = 80.0f;
    device->SetMaterial(&material);
}

}  // namespace

void SetCamera(IDirect3DDevice7* device) {
    const D3DXVECTOR3 eye = {0.0f, 0.0f, -12.06f};
    const D3DXVECTOR3 target = {0.0f, 0.0f, 0.0f};
    // Up points along negative y, so larger y lies lower on the screen.
    const D3DXVECTOR3 up = {0.0f, -1.0f, 0.0f};
    D3DXMATRIX view;
    D3DXMatrixLookAt(&view, &eye, &target, &up);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);

    D3DXMATRIX projection;
    // From 12.06 units away, the 45-degree view spans 2 * 12.06 * tan(22.5 degrees), about 9.99
    // units, of the z = 0 plane in height, and as much in width because the aspect is 1.
    D3DXMatrixPerspectiveFov(&projection, 3.14159265358979f / 4.0f, 1.0f, 1.0f, 1000.0f);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}

void SetFixedStates(IDirect3DDevice7* device) {
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    // Point sampling takes texels unmixed, so the key colour doesn't bleed into the edges beside
    // it.
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    // Full white ambient light times the start material's white ambient gives full brightness, so
    // no light source is needed.
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Without a depth test, whatever is drawn later covers what came before, so the drawing order
    // alone layers the scene.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
}

int InitScene(HWND mainWindow) {
    const HRESULT created = D3DXCreateContextEx(D3DX_DEFAULT, D3DX_DEFAULT, mainWindow, nullptr, D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 1, frameWidth,
                                                frameHeight, D3DX_DEFAULT, &scene.context);
    // Comes before the check, so the window has been shown by the time it owns the error box.
    ShowWindow(mainWindow, SW_SHOW);
    if (created != 0) {
        MessageBoxA(mainWindow, kDirect3DFailed, kErrorCaption, MB_ICONERROR);
        return 0;
    }

    // The order of the two tests matters: the second uses the object that the first creates.
    if (DirectSoundCreate8(nullptr, &scene.directSoundObject, nullptr) != 0 ||
        scene.directSoundObject->SetCooperativeLevel(mainWindow, DSSCL_NORMAL) != 0) {
        MessageBoxA(mainWindow, kDirectSoundFailed, kErrorCaption, MB_ICONERROR);
        return 0;
    }

    scene.direct3D = scene.context->GetD3D();
    scene.device = scene.context->GetD3DDevice();
    scene.screen = CScreen::Create(scene.context);

    SetCamera(scene.device);
    SetFixedStates(scene.device);
    SetStartMaterial(scene.device);
    scene.context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);

    for (const auto& title : kTitleEntries) scene.titleSprites[title.slot] = new CSprite;
    for (const auto& title : kTitleEntries) {
        CSprite* s = scene.titleSprites[title.slot];
        s->Load(scene.device, kArchive, title.entry);
        trace::SpriteLoaded("title", title.slot, title.entry, s->surface != nullptr, s->pictureWidth,
                            s->pictureHeight, s->textureWidth, s->textureHeight);
    }
    // Of the four title sprites, only this one is given a colour key here.
    scene.titleSprites[kFigure]->ApplyColorKey();

    for (DWORD v = 0; v < 11; ++v) {
        CSprite* s = scene.visionSprites[v] = new CSprite;
        // Entries 0 to 3 belong to the title sprites, so v from 0 to 10 maps to entries 4 to 14.
        s->Load(scene.device, kArchive, 4 + v);
        trace::SpriteLoaded("vision", int(v), 4 + v, s->surface != nullptr, s->pictureWidth, s->pictureHeight,
                            s->textureWidth, s->textureHeight);
        s->ApplyColorKey();
    }

    soundBank.Init(scene.directSoundObject);
    const WORD slot = soundBank.LoadWave(kEffect);
    trace::WaveLoaded(kEffect, slot);

    for (auto& seen : scene.visionSeen) seen = 0;
    return 1;
}
