// DirectSound 8: the object, secondary buffers and the constants the game uses.
#pragma once

#include "platform/win32/base.h"

// Declares the part of DirectSound 8 that the program compiles against: result codes, flags,
// limits, the format and buffer records, and the COM interfaces. A caller gets an IDirectSound8
// from DirectSoundCreate8, fills a DSBUFFERDESC that points to a wave format, and receives an
// IDirectSoundBuffer from CreateSoundBuffer. Sound data then goes in between Lock and Unlock, and
// Play starts it.
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_BUFFERLOST = HRESULT(0x88780096);
// Shares its value with the general COM code, as do DSERR_UNSUPPORTED and DSERR_OUTOFMEMORY, so a
// comparison with either name matches.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = HRESULT(0x88780078);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBPLAY_LOOPING = 0x1;
// Volumes are attenuation in hundredths of a decibel, so -2000 is 20 dB down, a linear gain of
// 0.1.
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    // Bytes in one frame across the channels: 16-bit stereo gives 2 * 16 / 8 = 4.
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEFORMAT {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
};

struct PCMWAVEFORMAT {
    WAVEFORMAT wf;
    WORD wBitsPerSample;
};

struct DSBUFFERDESC {
    DWORD dwSize;  // 36 on the original platform
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};

// Left incomplete: SetFX only takes a pointer to it, and no field is read.
struct DSEFFECTDESC;

inline constexpr IID IID_IDirectSoundBuffer = {
    0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSoundBuffer8 = {
    0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};

struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT SetVolume(LONG hundredthsOfDecibel) = 0;
    // A region that runs past the buffer's end comes back in two parts, the second starting at the
    // buffer's first byte.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                         DWORD* secondBytes, DWORD flags) = 0;
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
};

struct IDirectSoundBuffer8 : IDirectSoundBuffer {
    virtual HRESULT SetFX(DWORD count, DSEFFECTDESC* effects, DWORD* results) = 0;
};

struct IDirectSound8 : IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                                      IUnknown* outer) = 0;
};

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, IUnknown* outer);

namespace dsound {
// Test hook: while not DS_OK, DirectSoundCreate8 fails with this result and creates nothing.
void SetCreateFailureForTesting(HRESULT result);
// Test hook: the next count buffer locks report DSERR_BUFFERLOST (Restore does not clear it).
void LoseLocksForTesting(int count);
}  // namespace dsound
