// The vision effect: a bell-like chime with a shimmer of glassy grains, synthesised.
#include "content/audio.h"
#include "content/prng.h"
#include "content/exact_math.h"
#include "tools/kit/bytes.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 1.8;

using kit::Put16;
using kit::Put32;
using kit::PutTag;

// A rise that starts and ends with zero slope.
double RaisedCosine(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : 0.5 - 0.5 * Sin(kPi * t + kPi / 2); }

struct Partial {
    double frequency, amplitude, decay, pan, start;
};

}  // namespace

std::vector<std::uint8_t> MakeChimeWav() {
    const int frames = int(kSeconds * kRate);
    std::vector<double> left(size_t(frames), 0.0), right(size_t(frames), 0.0);
    std::vector<Partial> partials;
    // Two soft bells a fifth apart, the second a moment later; slightly inharmonic partials
    // give the glassy colour.
    const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.43};
    const double levels[] = {1.0, 0.34, 0.22, 0.09, 0.05};
    const double decays[] = {0.9, 0.6, 0.42, 0.3, 0.22};
    for (int b = 0; b < 2; ++b) {
        double f0 = b == 0 ? 880.0 : 1318.5;
        for (int k = 0; k < 5; ++k)
            partials.push_back({f0 * ratios[k] * (1 + 0.0007 * k), levels[k] * (b ? 0.55 : 1.0), decays[k],
                                b ? 0.65 : 0.35, b ? 0.07 : 0.0});
    }
    // The shimmer: short high grains on a pentatonic set, scattered over the first second.
    Prng rng(0xC41AE);
    const double notes[] = {2637.0, 2960.0, 3520.0, 3951.1, 4698.6, 5274.0, 5919.9};
    for (int i = 0; i < 26; ++i) {
        double u = rng.Unit();
        double start = 0.03 + 0.9 * u * std::sqrt(u);
        const double note = notes[rng.Below(7)];
        double f = note * (1 + 0.002 * (rng.Unit() - 0.5));
        partials.push_back({f, 0.06 + 0.08 * rng.Unit() * (1 - start), 0.12 + 0.1 * rng.Unit(), rng.Unit(), start});
    }
    for (const Partial& p : partials) {
        const int first = int(p.start * kRate);
        const double step = 2 * kPi * p.frequency / kRate;
        const double fall = Exp(-1.0 / (p.decay * kRate));
        double envelope = p.amplitude;
        // Each partial fades in over 3 ms, so no onset clicks.
        for (int n = first; n < frames; ++n) {
            double t = double(n - first);
            double attack = RaisedCosine(t / (0.003 * kRate));
            double s = envelope * attack * Sin(step * t);
            left[size_t(n)] += s * (1 - p.pan);
            right[size_t(n)] += s * p.pan;
            envelope *= fall;
            if (envelope < 1e-7) break;
        }
    }
    double peak = 0;
    for (int n = 0; n < frames; ++n) peak = std::max({peak, std::fabs(left[size_t(n)]), std::fabs(right[size_t(n)])});
    const double gain = 0.5 / peak;  // -6 dB at the loudest moment
    const int fade = int(0.25 * kRate);
    std::vector<std::uint8_t> data;
    data.reserve(size_t(frames) * 4);
    for (int n = 0; n < frames; ++n) {
        // The tail is eased to exact silence at the last sample.
        double tail = n >= frames - fade ? RaisedCosine(double(frames - 1 - n) / fade) : 1.0;
        for (double v : {left[size_t(n)], right[size_t(n)]}) {
            double s = v * gain * tail * 32767.0;
            auto q = std::int16_t(std::lround(std::clamp(s, -32767.0, 32767.0)));
            Put16(data, std::uint16_t(q));
        }
    }
    std::vector<std::uint8_t> out;
    out.reserve(44 + data.size());
    PutTag(out, "RIFF");
    Put32(out, std::uint32_t(4 + 8 + 16 + 8 + data.size()));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 2);
    Put32(out, kRate);
    Put32(out, kRate * 4);
    Put16(out, 4);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, std::uint32_t(data.size()));
    for (std::uint8_t b : data) out.push_back(b);
    return out;
}

}  // namespace content
