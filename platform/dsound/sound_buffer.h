// A DirectSound secondary buffer: PCM bytes the caller locks and fills, played once by
// the mixer at the buffer's own rate and volume.
#pragma once

#include <memory>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/mixer.h"
#include "platform/win32/com/object.h"

namespace dsound {

class SoundBuffer : public win32::ComObject<IDirectSoundBuffer8> {
public:
    // The format is the 16-byte PCM record: cbSize is never read.
    SoundBuffer(const PCMWAVEFORMAT& format, DWORD bytes);

    HRESULT SetVolume(LONG volume) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                 DWORD flags) override;
    HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override;
    HRESULT Restore() override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT SetFX(DWORD count, DSEFFECTDESC* effects, DWORD* results) override;

protected:
    ~SoundBuffer() override;
    void* Answer(REFIID iid) override;

private:
    DWORD PositionBytes() const;
    std::vector<float> Decode() const;

    PCMWAVEFORMAT format_;
    std::vector<BYTE> bytes_;
    std::shared_ptr<Voice> voice_;
    bool locked_ = false;
};

// True when the format is one the mixer plays: PCM, 8 or 16 bits, 1 or 2 channels,
// a consistent block size, a rate DirectSound accepts.
bool IsPlayableFormat(const PCMWAVEFORMAT& format);

}  // namespace dsound
