// InitScene: the one-time set-up of everything the scene draws with and plays.
#pragma once

#include "platform/ddraw/ddraw.h"
#include "platform/win32/base.h"

// 1 on success, 0 on failure (reported in a message box owned by the window).
int InitScene(HWND mainWindow);

// The camera (view and projection) and the render and texture-stage states the scene
// keeps for its whole life; InitScene sets them once.
void SetCamera(IDirect3DDevice7* device);
void SetFixedStates(IDirect3DDevice7* device);
