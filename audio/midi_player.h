// CMidiPlayer: one Standard MIDI File at a time through DirectMusic, repeating without end.
#pragma once

#include "platform/win32/base.h"

struct IDirectMusicPerformance2;
struct IDirectMusicLoader;
struct IDirectMusicSegment2;

class CMidiPlayer {
public:
    CMidiPlayer() = default;  // no COM call
    ~CMidiPlayer() { Release(); }

    // S_OK with performance, loader and segment held; E_FAIL with nothing held.
    HRESULT Load(const WCHAR* path);
    void Play();
    // All music stops at once; the chain is closed down and released.
    void Stop();
    // Releases without stopping.
    void Release();

    IDirectMusicPerformance2* performance = nullptr;
    IDirectMusicLoader* loader = nullptr;
    IDirectMusicSegment2* segment = nullptr;
};
