// A DirectSound secondary buffer over a mixer voice.
#include "platform/dsound/sound_buffer.h"

namespace dsound {

namespace {
// Keeps a sound twice: as the PCM bytes the caller writes and as the float samples the mixer
// plays. Lock hands out pointers into the bytes, and Unlock decodes the whole buffer again and
// swaps the result into the voice, so written data is heard only after Unlock. The voice is shared
// with the mixer's rendering, so once added its fields are touched under the mixer's lock; the
// bytes, the locked_ flag and the lostLocks counter are outside that lock.
int lostLocks = 0;
}

void LoseLocksForTesting(int count) { lostLocks = count; }

bool IsPlayableFormat(const PCMWAVEFORMAT& f) {
    return f.wf.wFormatTag == WAVE_FORMAT_PCM && (f.wf.nChannels == 1 || f.wf.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.wf.nBlockAlign == f.wf.nChannels * f.wBitsPerSample / 8 && f.wf.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.wf.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// Fresh bytes are silence: 0x80 is the midpoint of unsigned 8-bit samples, 0 that of signed 16-bit
// ones. The voice is filled in before AddVoice, so the mixer cannot see it half built.
SoundBuffer::SoundBuffer(const PCMWAVEFORMAT& format, DWORD bytes)
    : format_(format), bytes_(bytes, format.wBitsPerSample == 8 ? BYTE(0x80) : BYTE(0)),
      voice_(std::make_shared<Voice>()) {
    voice_->channels = format.wf.nChannels;
    voice_->rate = format.wf.nSamplesPerSec;
    voice_->samples = Decode();
    Mixer& mixer = Mixer::Instance();
    std::lock_guard<std::mutex> hold(mixer.Lock());
    mixer.AddVoice(voice_);
}

SoundBuffer::~SoundBuffer() {
    Mixer& mixer = Mixer::Instance();
    std::lock_guard<std::mutex> hold(mixer.Lock());
    mixer.RemoveVoice(voice_.get());
}

void* SoundBuffer::Answer(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDirectSoundBuffer || iid == IID_IDirectSoundBuffer8)
        return static_cast<IDirectSoundBuffer8*>(this);
    return nullptr;
}

std::vector<float> SoundBuffer::Decode() const {
    const std::size_t frames = bytes_.size() / format_.wf.nBlockAlign;
    const std::size_t count = frames * format_.wf.nChannels;
    std::vector<float> out(count);
    if (format_.wBitsPerSample == 8) {
        for (std::size_t i = 0; i < count; ++i) out[i] = (float(bytes_[i]) - 128.0f) / 128.0f;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            // Joined low byte first whatever the host's byte order; the bytes 0x00, 0x80 become
            // -32768 and so -1.0.
            auto v = std::int16_t(std::uint16_t(bytes_[2 * i] | (bytes_[2 * i + 1] << 8)));
            out[i] = float(v) / 32768.0f;
        }
    }
    return out;
}

DWORD SoundBuffer::PositionBytes() const {
    std::size_t frame = std::size_t(voice_->position);
    std::size_t bytes = frame * format_.wf.nBlockAlign;
    // A sound that has run out stands at or past its end; it reports 0, so that a Lock at the
    // write cursor starts inside the buffer.
    return bytes >= bytes_.size() ? 0 : DWORD(bytes);
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    float gain = GainOfVolume(volume);
    std::lock_guard<std::mutex> hold(Mixer::Instance().Lock());
    voice_->gain = gain;
    return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                          DWORD* secondBytes, DWORD flags) {
    if (!first || !firstBytes || (flags & ~DSBLOCK_FROMWRITECURSOR)) return DSERR_INVALIDPARAM;
    if (bytes == 0 || bytes > bytes_.size()) return DSERR_INVALIDPARAM;
    if (lostLocks > 0) {
        --lostLocks;
        return DSERR_BUFFERLOST;
    }
    DWORD start;
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        // The write cursor is where the sound stands: nothing is ahead of it in the mixer.
        std::lock_guard<std::mutex> hold(Mixer::Instance().Lock());
        start = PositionBytes();
    } else {
        if (offset >= bytes_.size()) return DSERR_INVALIDPARAM;
        start = offset;
    }
    DWORD size = DWORD(bytes_.size());
    // With 100 bytes, a start of 80 and a request for 50, the head is 20 bytes and the other 30
    // wrap to the front.
    DWORD head = bytes < size - start ? bytes : size - start;
    *first = bytes_.data() + start;
    *firstBytes = head;
    void* wrapped = bytes > head ? bytes_.data() : nullptr;
    DWORD wrappedBytes = bytes - head;
    if (second) *second = wrapped;
    if (secondBytes) *secondBytes = wrappedBytes;
    if (wrappedBytes && (!second || !secondBytes)) return DSERR_INVALIDPARAM;
    locked_ = true;
    return DS_OK;
}

HRESULT SoundBuffer::Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) {
    // A null part passes only with a zero count, which is what Lock gives for the second part of a
    // region that does not wrap.
    auto inside = [this](void* p, DWORD n) {
        if (!p) return n == 0;
        auto* b = static_cast<BYTE*>(p);
        return b >= bytes_.data() && b <= bytes_.data() + bytes_.size() &&
               n <= std::size_t(bytes_.data() + bytes_.size() - b);
    };
    if (!locked_ || !inside(first, firstBytes) || !inside(second, secondBytes)) return DSERR_INVALIDPARAM;
    locked_ = false;
    // Decoded before the lock is taken, and the old samples, swapped into decoded, are freed after
    // it is released, so the audio thread waits only for the swap.
    std::vector<float> decoded = Decode();
    std::lock_guard<std::mutex> hold(Mixer::Instance().Lock());
    voice_->samples.swap(decoded);
    return DS_OK;
}

HRESULT SoundBuffer::Restore() { return DS_OK; }

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
    if (position >= bytes_.size()) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(Mixer::Instance().Lock());
    // Integer division rounds down to a whole frame: byte 10 with 4-byte frames gives frame 2.
    voice_->position = double(position / format_.wf.nBlockAlign);
    return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD, DWORD flags) {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    if (flags & DSBPLAY_LOOPING) return DSERR_UNSUPPORTED;
    if (flags) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(Mixer::Instance().Lock());
    // Only the flag changes, so play goes on from the current position, and a sound that has run
    // out needs SetCurrentPosition first.
    voice_->playing = true;
    return DS_OK;
}

HRESULT SoundBuffer::Stop() {
    std::lock_guard<std::mutex> hold(Mixer::Instance().Lock());
    voice_->playing = false;
    return DS_OK;
}

HRESULT SoundBuffer::SetFX(DWORD count, DSEFFECTDESC* effects, DWORD* results) {
    if (count == 0) return effects || results ? DSERR_INVALIDPARAM : DS_OK;
    return DSERR_UNSUPPORTED;
}

}  // namespace dsound
