// The pieces of SceneFrame: one update per behaviour, the layers the frame draws, and the
// completion check. Each reads and writes the one SceneState.
#pragma once

#include "app/app.h"  // the static audio objects the director drives
#include "audio/midi_player.h"
#include "audio/sound_bank.h"
#include "platform/win32/base.h"
#include "scene/scene_state.h"

// Title sequence: the update while running is 0, and the drawing of the current step.
void TitleUpdate();
void TitleDraw();

// Running phase, in this order every frame.
void MusicRotation();
void WhisperUpdate();
void VisionUpdate();
void TypewriterUpdate();

// Layers of the running scene, drawn over the background in this order.
void VisionLayer();
void WhisperLayer();
void TypewriterLayer();

// Clear, the title or the running scene, present and wait for the vertical blank.
void FrameDrawing();
// The box at the end of a frame once every vision has been seen.
void CompletionCheck();

// Stop, load and play, the hard cut every change of music makes. The path is copied
// through swprintf into a wide buffer of its own first.
void ChangeMusic(const WCHAR* format, int number);

// The back buffer's device context with a transparent background, for one text layer;
// null when there is no screen.
HDC TakeBackBufferDC();
void GiveBackBufferDC(HDC dc);

// A sprite slot drawn as a screen quad at scale 1; an empty slot draws nothing.
void DrawSprite(CSprite* sprite, float x, float y, float alpha);

// Alpha-blend states shared by the title steps and the vision layer.
void BlendOff();
void AlphaBlend();
void AdditiveBlend();
