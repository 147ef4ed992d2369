// The pre-transformed vertex the device tests draw with: the game's screen-quad format.
#pragma once

#include "platform/win32/base.h"

struct TL {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
};
constexpr DWORD kTL = 0x1C4;
