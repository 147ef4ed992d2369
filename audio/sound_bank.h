// CSoundBank: up to 16 short effects, each in a DirectSound buffer, played on demand.
#pragma once

#include "platform/dsound/dsound.h"

constexpr WORD kNoSlot = 0xFFFF;

// No constructor: the static instance starts all-zero.
struct CSoundBank {
    IDirectSoundBuffer8* buffers[16];
    IDirectSound8* directSound;
    BYTE* samples[16];
    DWORD sampleSizes[16];

    ~CSoundBank() { ReleaseAll(); }

    void Init(IDirectSound8* directSound);
    // The slot now holding the sound, or kNoSlot.
    WORD LoadWave(const char* path);
    // Restarts the slot's sound from its beginning; kNoSlot or a free slot does nothing.
    void Play(WORD slot);
    void ReleaseAll();

    WORD FindFreeSlot();
    bool CreateBuffer(WORD slot, const WAVEFORMATEX& format);
    void FillBuffer(WORD slot);
    void ReleaseSlot(WORD slot);
};
