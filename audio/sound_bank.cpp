// CSoundBank: loads PCM WAV effects into DirectSound buffers and plays them once.
#include "audio/sound_bank.h"

#include <cstdlib>

#include "platform/win32/winmm/winmm.h"

// Clears the slots without releasing them, so it must run before the first LoadWave. The pointer
// is stored without AddRef: the caller keeps the DirectSound object alive until the bank's buffers
// are released.
void CSoundBank::Init(IDirectSound8* ds) {
    for (auto& buffer : buffers) buffer = nullptr;
    directSound = ds;
}

// A slot is free when its buffer pointer is null; samples and sampleSizes play no part in the
// choice.
WORD CSoundBank::FindFreeSlot() {
    for (WORD slot = 0; slot < 16; ++slot)
        if (!buffers[slot]) return slot;
    return kNoSlot;
}

// Takes a slot only once the format and data chunks have been found. Each failure after that
// clears the slot's sample entries and leaves its buffer null, so the next load can use it.
WORD CSoundBank::LoadWave(const char* path) {
    HMMIO file = mmioOpenA(path, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!file) return kNoSlot;

    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != 0) {
        mmioClose(file, 0);
        return kNoSlot;
    }

    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    WAVEFORMATEX format{};
    // 18 bytes whatever the chunk's size: a 16-byte chunk lends two bytes of what follows.
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != 0 ||
        mmioRead(file, reinterpret_cast<HPSTR>(&format), 18) < 18 || format.wFormatTag != WAVE_FORMAT_PCM) {
        mmioClose(file, 0);
        return kNoSlot;
    }
    // Moves to the end of the format chunk, wherever the 18-byte read stopped. After a 16-byte
    // chunk that means going back two bytes, so the search for the data chunk starts on a chunk
    // boundary.
    mmioAscend(file, &chunk, 0);

    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != 0) {
        mmioClose(file, 0);
        return kNoSlot;
    }

    WORD slot = FindFreeSlot();
    if (slot == kNoSlot) {
        mmioClose(file, 0);
        return kNoSlot;
    }

    DWORD size = chunk.cksize;
    // malloc(0) may return null, which would look like a lack of memory, so an empty chunk asks
    // for one byte.
    BYTE* block = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (!block) {
        mmioClose(file, 0);
        return kNoSlot;
    }
    // Stored before the buffer exists because CreateBuffer and FillBuffer take the size and the
    // bytes from these arrays.
    samples[slot] = block;
    sampleSizes[slot] = size;
    // A chunk that claims more bytes than the file holds ends here as a failed load.
    if (mmioRead(file, reinterpret_cast<HPSTR>(block), LONG(size)) != LONG(size)) {
        std::free(block);
        samples[slot] = nullptr;
        sampleSizes[slot] = 0;
        mmioClose(file, 0);
        return kNoSlot;
    }
    mmioClose(file, 0);

    if (!CreateBuffer(slot, format)) {
        std::free(block);
        samples[slot] = nullptr;
        sampleSizes[slot] = 0;
        return kNoSlot;
    }
    FillBuffer(slot);
    return slot;
}

bool CSoundBank::CreateBuffer(WORD slot, const WAVEFORMATEX& format) {
    // This PCM structure has no cbSize field, so the last two of the 18 bytes read by LoadWave
    // never reach DirectSound.
    PCMWAVEFORMAT pcm;
    std::memset(&pcm, 0, sizeof pcm);
    pcm.wf.wFormatTag = format.wFormatTag;
    pcm.wf.nChannels = format.nChannels;
    pcm.wf.nSamplesPerSec = format.nSamplesPerSec;
    pcm.wf.nAvgBytesPerSec = format.nAvgBytesPerSec;
    pcm.wf.nBlockAlign = format.nBlockAlign;
    pcm.wBitsPerSample = format.wBitsPerSample;

    DSBUFFERDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = sampleSizes[slot];
    desc.lpwfxFormat = reinterpret_cast<WAVEFORMATEX*>(&pcm);

    if (!directSound) return false;
    IDirectSoundBuffer* first = nullptr;
    if (directSound->CreateSoundBuffer(&desc, &first, nullptr) != DS_OK || !first) return false;
    void* eight = nullptr;
    HRESULT hr = first->QueryInterface(IID_IDirectSoundBuffer8, &eight);
    // The reference from QueryInterface keeps the buffer alive; the first one is dropped whether
    // or not the query worked.
    first->Release();
    if (FAILED(hr) || !eight) return false;
    buffers[slot] = static_cast<IDirectSoundBuffer8*>(eight);
    // In hundredths of a decibel: -500 is 5 dB below full volume. It needs the volume control flag
    // set above.
    buffers[slot]->SetVolume(-500);
    return true;
}

void CSoundBank::FillBuffer(WORD slot) {
    IDirectSoundBuffer8* buffer = buffers[slot];
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    HRESULT hr = buffer->Lock(0, sampleSizes[slot], &first, &firstBytes, &second, &secondBytes,
                              DSBLOCK_FROMWRITECURSOR);
    if (hr == DSERR_BUFFERLOST) {
        buffer->Restore();
        hr = buffer->Lock(0, sampleSizes[slot], &first, &firstBytes, &second, &secondBytes,
                          DSBLOCK_FROMWRITECURSOR);
    }
    if (hr != DS_OK) return;
    if (firstBytes > 0) std::memcpy(first, samples[slot], firstBytes);
    // Lock may return the range in two pieces. If 1000 bytes come as 400 and 600, the second copy
    // starts at sample byte 400.
    if (secondBytes > 0) std::memcpy(second, samples[slot] + firstBytes, secondBytes);
    buffer->Unlock(first, firstBytes, second, secondBytes);
}

void CSoundBank::Play(WORD slot) {
    if (slot == kNoSlot || slot >= 16) return;
    IDirectSoundBuffer8* buffer = buffers[slot];
    if (!buffer) return;
    // Play alone would not rewind a buffer that is already sounding.
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, 0);
}

// The slot must be occupied, as nothing here tests for null. The sample block is left for
// ReleaseAll to free.
void CSoundBank::ReleaseSlot(WORD slot) {
    buffers[slot]->Stop();
    buffers[slot]->SetFX(0, nullptr, nullptr);
    buffers[slot]->Release();
    buffers[slot] = nullptr;
}

// Runs at window teardown and again from the destructor; the second pass finds the slots null and
// skips them.
void CSoundBank::ReleaseAll() {
    for (WORD slot = 0; slot < 16; ++slot) {
        if (!buffers[slot]) continue;
        ReleaseSlot(slot);
        std::free(samples[slot]);
        samples[slot] = nullptr;
    }
}
