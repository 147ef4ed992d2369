// Call-to-device time of a sound: a voice started as a sound buffer's Play starts it, at
// random moments, against the SDL device (SDL_AUDIODRIVER, the dummy driver by default, which
// paces its callbacks as a device does). Prints the time from the call to the callback that
// carries the voice's first sample, at that sample's place in the buffer, and that plus the
// one callback's length a device holds queued before the buffer is heard.
// Usage: audio_latency [TRIALS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/dsound/mixer.h"
#include "platform/host/sdl/sdl_audio.h"

namespace {

using Clock = std::chrono::steady_clock;

// The mixer as the device pulls it, noting when the voice's first sample goes out.
class Probe : public host::AudioSource {
public:
    void Render(float* stereo, int frames, int rate) override {
        const Clock::time_point now = Clock::now();
        dsound::Mixer::Instance().Render(stereo, frames, rate);
        framesPerCallback = frames;
        if (!waiting) return;
        for (int i = 0; i < frames; ++i)
            if (stereo[2 * i] != 0.0f) {
                // The callback's buffer is heard from its first frame on; the voice's sample i later.
                heard = now + std::chrono::nanoseconds(std::int64_t(i) * 1000000000 / rate);
                waiting = false;
                return;
            }
    }
    std::atomic<bool> waiting{false};
    std::atomic<int> framesPerCallback{0};
    Clock::time_point heard;
};

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 200;
    setenv("SDL_AUDIODRIVER", std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
    Probe probe;
    if (!sdl::StartAudio(&probe)) return 1;
    auto voice = std::make_shared<dsound::Voice>();
    voice->samples.assign(441, 0.5f);  // 10 ms at 44.1 kHz
    voice->rate = 44100;
    dsound::Mixer& mixer = dsound::Mixer::Instance();
    {
        std::lock_guard<std::mutex> hold(mixer.Lock());
        mixer.AddVoice(voice);
    }
    std::mt19937 random(12345);
    std::vector<double> ms;
    for (int t = 0; t < trials; ++t) {
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 60000));
        Clock::time_point called;
        {
            std::lock_guard<std::mutex> hold(mixer.Lock());
            voice->position = 0;
            voice->playing = true;
            probe.waiting = true;
            called = Clock::now();
        }
        while (probe.waiting) std::this_thread::sleep_for(std::chrono::microseconds(200));
        ms.push_back(std::chrono::duration<double, std::milli>(probe.heard - called).count());
    }
    sdl::StopAudio();
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    const double callback = 1000.0 * probe.framesPerCallback / 44100;
    std::printf("%d trials, %d frames a callback (%.1f ms)\n", trials, int(probe.framesPerCallback), callback);
    std::printf("call to the callback that carries it: min %.1f  median %.1f  mean %.1f  max %.1f ms\n", ms.front(),
                ms[ms.size() / 2], sum / double(ms.size()), ms.back());
    std::printf("call to device, with one callback queued at the device: mean %.1f  max %.1f ms\n",
                sum / double(ms.size()) + callback, ms.back() + callback);
    return 0;
}
