// The main window's procedure, the close confirmation, and the teardown of the game's
// objects.
#include "app/app.h"
#include "audio/midi_player.h"
#include "audio/sound_bank.h"
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "platform/win32/user/user.h"
#include "scene/scene_state.h"

namespace {

constexpr WPARAM kQuitCommand = 40001;
// "ゲームを終了しますか？" in code page 932.
const char kConfirmQuit[] = "\x83\x51\x81\x5B\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";

// Modal: no frame runs while the box is open. No leaves the game as it was.
void ConfirmClose(HWND window) {
    if (MessageBoxA(window, kConfirmQuit, "", MB_YESNO | MB_ICONQUESTION) == IDYES) DestroyWindow(window);
}

void Teardown() {
    ReleaseAll();
    // The music's DirectMusic objects go while COM is still running.
    midiPlayer.Stop();
    // The bank's buffers go before the DirectSound object that made them.
    soundBank.ReleaseAll();
    if (scene.directSoundObject) {
        scene.directSoundObject->Release();
        scene.directSoundObject = nullptr;
    }
}

void ReleaseSprite(CSprite*& sprite) {
    if (!sprite) return;
    sprite->Release();
    delete sprite;
    sprite = nullptr;
}

template <typename T>
void ReleaseInterface(T*& object) {
    if (!object) return;
    object->Release();
    object = nullptr;
}

}  // namespace

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            scene.clickPending = 1;
            return 0;
        case WM_CLOSE:
            ConfirmClose(window);
            return 0;
        case WM_COMMAND:
            // Only the menu item itself (notification code 0); any other command is swallowed.
            if (wParam == kQuitCommand) ConfirmClose(window);
            return 0;
        case WM_SIZE:
            // Minimised, restored or resized, the game goes on at the same pace.
            return 0;
        case WM_DESTROY:
            Teardown();
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void ReleaseAll() {
    // Textures go before the device that made them, and the device and the Direct3D
    // object before the render context that handed them out.
    for (CSprite*& sprite : scene.titleSprites) ReleaseSprite(sprite);
    for (CSprite*& sprite : scene.visionSprites) ReleaseSprite(sprite);
    if (scene.screen) {
        scene.screen->Release();
        delete scene.screen;
        scene.screen = nullptr;
    }
    ReleaseInterface(scene.device);
    ReleaseInterface(scene.direct3D);
    ReleaseInterface(scene.context);
}
