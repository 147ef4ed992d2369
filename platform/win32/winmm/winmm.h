// Winmm: the multimedia clock and the RIFF chunk reader the sound bank loads WAV files with.
#pragma once

#include "platform/win32/base.h"

// The multimedia clock: milliseconds of the host's monotonic clock, unsigned 32-bit, wrapping.
DWORD timeGetTime();

using FOURCC = DWORD;
using MMRESULT = UINT;
using HPSTR = char*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return FOURCC(BYTE(a)) | (FOURCC(BYTE(b)) << 8) | (FOURCC(BYTE(c)) << 16) | (FOURCC(BYTE(d)) << 24);
}

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 264;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

// A chunk: its identifier, the size of its data, the form type of a RIFF chunk, and
// where its data starts in the file (for a RIFF chunk, at the form type).
struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};

struct MMIOINFO;  // buffer and procedure settings: only null is accepted
struct HMMIO__;
using HMMIO = HMMIO__*;

// Opens a file for reading (MMIO_READ, optionally MMIO_ALLOCBUF); null when it can't be read
// or is larger than 64 MiB, which is said once on stderr, as is a ".wav" file the sound
// bank could not use.
HMMIO mmioOpenA(const char* path, MMIOINFO* info, DWORD flags);
// Finds a chunk from the current position: MMIO_FINDRIFF by form type, MMIO_FINDCHUNK by
// identifier, or the next chunk with no flag. With a parent, only inside the parent's data.
// A chunk whose size passes the end of the file or of its parent is never found. On success
// the position is at the chunk's data (after the form type of a RIFF chunk).
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// Reads up to count bytes from the current position; the count read (0 at the end), or -1.
LONG mmioRead(HMMIO file, HPSTR buffer, LONG count);
// Moves past the end of a chunk found by mmioDescend, padding included.
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
