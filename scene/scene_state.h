// SceneState: every global the scene director reads or writes, with its width and start value.
#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx.h"
#include "platform/dsound/dsound.h"
#include "scene/lines.h"

struct CSprite;
class CScreen;

struct SceneState {
    // Title sequence.
    std::uint8_t running = 0;
    std::uint8_t titleStep = 0;
    float titleFade = 0.0f;
    std::uint16_t titleHold = 0;
    std::uint8_t clickPending = 0;
    float bobOffset[4] = {0.0f, 2.0f, 4.0f, 6.0f};
    float bobVelocity[4] = {0.2f, 0.2f, 0.2f, 0.2f};

    // Visions.
    std::uint8_t visionActive = 0;
    std::uint8_t visionIndex = 0;
    float visionFade = 0.0f;
    std::uint16_t visionHold = 0;
    std::uint8_t visionDelaySec = 1;
    std::uint32_t visionStartMs = 0;
    const LineTable* visionLines = nullptr;
    std::uint8_t visionLineIndex = 0;
    std::uint8_t visionSeen[11] = {};

    // Whispers and the typewriter line.
    std::uint8_t whisperActive = 0;
    std::uint8_t whisperIndex = 0;
    std::uint32_t whisperFrames = 0;
    std::uint8_t whisperDelaySec = 11;
    std::uint32_t whisperStartMs = 0;
    std::uint8_t typewriterActive = 0;
    std::uint8_t typewriterIndex = 0;
    std::uint32_t typewriterFrames = 0;
    std::uint32_t typewriterShown = 0;
    std::uint32_t typewriterRepeats = 0;

    // Music.
    std::uint8_t musicIntervalSec = 0;
    std::uint32_t musicStartMs = 0;

    // Graphics and sound handles, filled by InitScene.
    ID3DXContext* context = nullptr;
    IDirect3DDevice7* device = nullptr;
    IDirect3D7* direct3D = nullptr;
    CScreen* screen = nullptr;
    CSprite* titleSprites[4] = {};
    CSprite* visionSprites[11] = {};
    IDirectSound8* directSoundObject = nullptr;
};

extern SceneState scene;

// Sprite slots of titleSprites.
enum : int { kFigure = 0, kBackground = 1, kOverlay = 2, kTitleCard = 3 };

// A timer (start, delay in whole seconds) is due when the whole seconds elapsed since
// start, as an unsigned 32-bit difference, exceed the delay. Reads the clock afresh.
bool IsElapsed(std::uint32_t startMs, std::uint8_t delaySec);

// One frame of the game: update, draw and present, completion check.
void SceneFrame();
