// SceneFrame: one frame of the game — update, draw and present, completion check.
#include "scene/director.h"
#include "scene/scene_state.h"

void SceneFrame() {
    if (!scene.context || !scene.device) return;

    if (!scene.running) {
        TitleUpdate();
    } else {
        MusicRotation();
        WhisperUpdate();
        VisionUpdate();
        TypewriterUpdate();
    }

    // running is read again: the frame whose update accepted the click is already drawn as
    // the running scene.
    FrameDrawing();

    CompletionCheck();
}
