// SceneFrame, the one frame of the game.
#include "scene/director.h"
#include "scene/scene_state.h"

void SceneFrame() {
    // Nothing to draw with: nothing is updated either.
    if (!scene.context || !scene.device) return;

    if (!scene.running) {
        TitleUpdate();
    } else {
        MusicRotation();
        WhisperUpdate();
        VisionUpdate();
        TypewriterUpdate();
    }

    // running is read again, so the frame whose update accepted the click is already drawn
    // as the running scene.
    FrameDrawing();

    CompletionCheck();
}
