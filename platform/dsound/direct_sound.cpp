// The DirectSound object: creates secondary buffers on the process's one mixer.
#include <new>

#include "platform/dsound/dsound.h"
#include "platform/dsound/mixer.h"
#include "platform/dsound/sound_buffer.h"
#include "platform/win32/com/object.h"

namespace dsound {
namespace {

// Creates the DirectSound object and, through it, secondary buffers. DirectSoundCreate8 starts the
// mixer's output before it returns the object; CreateSoundBuffer then checks the descriptor and
// builds a SoundBuffer, which adds its own voice to the mixer. The object has no fields here, so
// each one made leads to the same mixer. Both creators null the out pointer before their later
// checks, so a refused call leaves no stale pointer behind.
HRESULT createFailure = DS_OK;

inline constexpr IID IID_IDirectSound8 = {
    0xC50A7E93, 0xF395, 0x4834, {0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66}};

constexpr DWORD kSupportedFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
// The record's size on the original platform, whose pointers are 32 bits wide.
constexpr DWORD kOriginalDescSize = 36;

class DirectSound : public win32::ComObject<IDirectSound8> {
public:
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        return level == DSSCL_NORMAL ? DS_OK : DSERR_UNSUPPORTED;
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, IUnknown* outer) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (outer) return DSERR_UNSUPPORTED;
        // With 64-bit pointers the record grows from 36 to 40 bytes, so callers that hard-code the
        // original size and callers that use sizeof are both accepted.
        if (!desc || (desc->dwSize != kOriginalDescSize && desc->dwSize != sizeof(DSBUFFERDESC)))
            return DSERR_INVALIDPARAM;
        if (desc->dwFlags & ~kSupportedFlags) return DSERR_UNSUPPORTED;
        if (!desc->lpwfxFormat || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        // The caller may hand a 16-byte PCM record: nothing past it is read.
        PCMWAVEFORMAT format;
        std::memcpy(&format, desc->lpwfxFormat, sizeof format);
        // Has to pass before a SoundBuffer exists: the buffer divides by the block size, which
        // this check keeps from being zero.
        if (!IsPlayableFormat(format)) return DSERR_INVALIDPARAM;
        auto* buffer = new (std::nothrow) SoundBuffer(format, desc->dwBufferBytes);
        if (!buffer) return DSERR_OUTOFMEMORY;
        *out = buffer;
        return DS_OK;
    }

protected:
    void* Answer(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IDirectSound8 ? static_cast<IDirectSound8*>(this) : nullptr;
    }
};

}  // namespace

void SetCreateFailureForTesting(HRESULT result) { createFailure = result; }

}  // namespace dsound

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, IUnknown* outer) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (device || outer) return DSERR_INVALIDPARAM;
    // Comes before EnsureOutput, so a forced failure leaves the host's audio untouched.
    if (dsound::createFailure != DS_OK) return dsound::createFailure;
    dsound::Mixer::Instance().EnsureOutput();
    *out = new dsound::DirectSound;
    return DS_OK;
}
