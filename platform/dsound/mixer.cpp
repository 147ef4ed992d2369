// The mixer engine: each voice resampled linearly, each stream by cubic interpolation, to the
// output rate, and summed.
#include "platform/dsound/mixer.h"

#include <algorithm>
#include <cmath>

namespace dsound {

Mixer& Mixer::Instance() {
    static Mixer* mixer = new Mixer;  // never destroyed: the host may pull it until exit
    return *mixer;
}

void Mixer::EnsureOutput() {
    // Asking again is cheap for every host, and follows a test that installs a new host.
    host::Current().StartAudio(this);
}

void Mixer::AddVoice(std::shared_ptr<Voice> voice) { voices_.push_back(std::move(voice)); }

void Mixer::RemoveVoice(const Voice* voice) {
    std::erase_if(voices_, [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; });
}

void Mixer::AddStream(Stream* stream) { streams_.push_back(StreamState{stream}); }

void Mixer::FlushStream(Stream* stream) {
    for (StreamState& s : streams_)
        if (s.stream == stream) s = StreamState{stream};
}

void Mixer::RemoveStream(Stream* stream) {
    std::erase_if(streams_, [stream](const StreamState& s) { return s.stream == stream; });
}

void Mixer::Render(float* stereo, int frames, int sampleRate) {
    if (frames <= 0) return;
    std::fill(stereo, stereo + 2 * std::size_t(frames), 0.0f);
    if (sampleRate <= 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& v : voices_)
        if (v->playing) MixVoice(*v, stereo, frames, sampleRate);
    for (auto& s : streams_) MixStream(s, stereo, frames, sampleRate);
    for (std::size_t i = 0; i < 2 * std::size_t(frames); ++i) stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

void Mixer::MixVoice(Voice& v, float* out, int frames, int rate) {
    const std::size_t n = v.Frames();
    const double step = double(v.rate) / rate;
    const float* s = v.samples.data();
    for (int i = 0; i < frames; ++i) {
        if (v.position >= double(n)) {
            v.playing = false;
            return;
        }
        std::size_t at = std::size_t(v.position);
        float frac = float(v.position - double(at));
        std::size_t next = at + 1 < n ? at + 1 : at;
        float left, right;
        if (v.channels == 2) {
            left = s[2 * at] + (s[2 * next] - s[2 * at]) * frac;
            right = s[2 * at + 1] + (s[2 * next + 1] - s[2 * at + 1]) * frac;
        } else {
            left = right = s[at] + (s[next] - s[at]) * frac;
        }
        out[2 * i] += left * v.gain;
        out[2 * i + 1] += right * v.gain;
        v.position += step;
    }
}

void Mixer::MixStream(StreamState& st, float* out, int frames, int rate) {
    const int sourceRate = st.stream->Rate();
    if (sourceRate == rate) {
        scratch_.resize(2 * std::size_t(frames));
        st.stream->Render(scratch_.data(), frames);
        for (std::size_t i = 0; i < scratch_.size(); ++i) out[i] += scratch_[i];
        return;
    }
    // Other rates: cubic (Catmull-Rom) interpolation over the frames held, pulling more in
    // blocks as needed. Its images of the top of the source band are far weaker than linear
    // interpolation's.
    const double step = double(sourceRate) / rate;
    // The source frames this call reads: the phase advances by the same additions below, so
    // the last point read is known before. Pulled in whole blocks of 64, so that a stream is
    // always rendered to a block's end, where a synthesizer starts its next piece.
    constexpr std::size_t kBlock = 64;
    double last = st.phase;
    for (int i = 1; i < frames; ++i) last += step;
    const std::size_t needed = std::size_t(last) + 3, held = st.held.size() / 2 - st.start;
    if (needed > held) {
        st.held.erase(st.held.begin(), st.held.begin() + std::ptrdiff_t(2 * st.start));
        st.start = 0;
        const std::size_t more = std::max(kAhead, (needed - held + kBlock - 1) / kBlock * kBlock);
        st.held.resize(2 * (held + more));
        st.stream->Render(st.held.data() + 2 * held, int(more));
    }
    const float* from = st.held.data() + 2 * st.start;
    for (int i = 0; i < frames; ++i) {
        std::size_t at = std::size_t(st.phase);
        const float f = float(st.phase - double(at));
        const float* p = from + 2 * (at - 1);
        if (f == 0.0f) {
            // On a source frame (every other frame from 22,050 Hz): the curve passes through it.
            out[2 * i] += p[2];
            out[2 * i + 1] += p[3];
        } else {
            for (int c = 0; c < 2; ++c) {
                float p0 = p[c], p1 = p[2 + c], p2 = p[4 + c], p3 = p[6 + c];
                out[2 * i + c] +=
                    p1 + 0.5f * f * (p2 - p0 + f * (2 * p0 - 5 * p1 + 4 * p2 - p3 + f * (3 * (p1 - p2) + p3 - p0)));
            }
        }
        st.phase += step;
    }
    std::size_t used = std::size_t(st.phase) - 1;
    st.start += used;
    st.phase -= double(used);
}

float GainOfVolume(long hundredthsOfDecibel) {
    if (hundredthsOfDecibel <= -10000) return 0.0f;
    return float(std::pow(10.0, double(hundredthsOfDecibel) / 2000.0));
}

}  // namespace dsound
