// The mixer engine: plays sound buffers once each and adds synthesizer streams, into the
// interleaved float stereo the host pulls. Plain C++ over samples; no platform types.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/host/host.h"

namespace dsound {

// One sound held as float frames (1 or 2 channels) at its own rate, played once.
struct Voice {
    std::vector<float> samples;  // interleaved
    int channels = 1;
    std::uint32_t rate = 22050;
    double position = 0;  // in frames of the sound
    float gain = 1;
    bool playing = false;
    std::size_t Frames() const { return channels ? samples.size() / std::size_t(channels) : 0; }
};

// A stream that renders itself at its own rate (a synthesizer). Called with the mixer's
// lock held, from the host's audio thread.
class Stream {
public:
    virtual ~Stream() = default;
    virtual int Rate() const = 0;
    // Overwrites frames of interleaved stereo.
    virtual void Render(float* stereo, int frames) = 0;
};

class Mixer : public host::AudioSource {
public:
    static Mixer& Instance();

    // Hands the mixer to the current host as its audio source. Silence when the host has no
    // device; the mixer works all the same.
    void EnsureOutput();

    // Every change to voices and streams is made under this lock, and held only briefly.
    std::mutex& Lock() { return lock_; }
    // With the lock held:
    void AddVoice(std::shared_ptr<Voice> voice);
    void RemoveVoice(const Voice* voice);
    void AddStream(Stream* stream);
    void RemoveStream(Stream* stream);
    // Drops what the resampler holds of a stream's past output: after a hard stop nothing
    // rendered before it may still come out.
    void FlushStream(Stream* stream);

    void Render(float* stereo, int frames, int sampleRate) override;

private:
    struct StreamState {
        Stream* stream;
        // Source frames rendered, interleaved stereo; those from start on are not yet
        // consumed, and the one at start is the one before the interpolation point, which
        // the cubic interpolation needs. The frames before start go before the next render.
        std::vector<float> held = {0.0f, 0.0f};
        std::size_t start = 0;
        double phase = 1;  // position from start, in source frames
    };
    // Source frames a stream is rendered ahead, at least: a synthesizer costs far more for
    // each time it is woken (its voices, tables and delay lines are out of the caches after
    // the device's wait) than for each frame. A change of music drops them (FlushStream).
    static constexpr std::size_t kAhead = 4096;
    void MixVoice(Voice& v, float* out, int frames, int rate);
    void MixStream(StreamState& s, float* out, int frames, int rate);

    std::mutex lock_;
    std::vector<std::shared_ptr<Voice>> voices_;
    std::vector<StreamState> streams_;
    std::vector<float> scratch_;
};

// Linear gain of a DirectSound volume in hundredths of a decibel (0 is full, -10000 silence).
float GainOfVolume(long hundredthsOfDecibel);

}  // namespace dsound
