// Loudness as EBU R128 measures it (ITU-R BS.1770: K-weighting, 400 ms blocks every 100 ms,
// the absolute and relative gates) and the true peak, 4x oversampled, of stereo audio.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace audiotest {

// A biquad section run in direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The K-weighting's two stages (a high shelf for the head, a high pass) at any rate, from
// their analogue prototypes.
inline std::vector<Biquad> KWeighting(double rate) {
    const double pi = 3.14159265358979323846;
    double k = std::tan(pi * 1681.974450955533 / rate), q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    return {shelf, highPass};
}

// Integrated loudness in LUFS of interleaved stereo; -70 or less when all is gated away.
inline double IntegratedLoudness(const std::vector<float>& stereo, double rate) {
    const std::size_t frames = stereo.size() / 2, hop = std::size_t(rate / 10);
    // Mean square of the weighted signal, both channels summed, per 100 ms step.
    std::vector<double> steps;
    for (int c = 0; c < 2; ++c) {
        std::vector<Biquad> weigh = KWeighting(rate);
        for (std::size_t n = 0; n < frames; ++n) {
            double v = stereo[2 * n + std::size_t(c)];
            for (Biquad& stage : weigh) v = stage.Run(v);
            if (n / hop >= steps.size()) steps.push_back(0);
            steps[n / hop] += v * v / double(hop);
        }
    }
    if (frames % hop) steps.pop_back();  // an unfinished step is no step
    std::vector<double> blocks;
    for (std::size_t i = 3; i < steps.size(); ++i) blocks.push_back((steps[i - 3] + steps[i - 2] + steps[i - 1] + steps[i]) / 4);
    auto lufs = [](double power) { return -0.691 + 10 * std::log10(power); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int count = 0;
        for (double b : blocks)
            if (b > 0 && lufs(b) > gate) sum += b, ++count;
        return count ? sum / count : 0.0;
    };
    const double ungated = gatedMean(-70);
    if (ungated <= 0) return -70;
    const double mean = gatedMean(lufs(ungated) - 10);
    return mean > 0 ? lufs(mean) : -70;
}

// The largest magnitude of the signal between its samples too, read at four times the rate
// through a windowed-sinc interpolator; in dBTP.
inline double TruePeak(const std::vector<float>& stereo) {
    constexpr int kTaps = 12;  // a side
    const double pi = 3.14159265358979323846;
    double h[3][2 * kTaps];
    for (int p = 1; p <= 3; ++p) {
        double sum = 0;
        for (int j = -kTaps + 1; j <= kTaps; ++j) {
            const double d = p / 4.0 - j;
            const double w = 0.5 + 0.5 * std::cos(pi * d / kTaps);
            sum += h[p - 1][j + kTaps - 1] = std::sin(pi * d) / (pi * d) * w;
        }
        for (double& c : h[p - 1]) c /= sum;  // unit gain at DC
    }
    const std::size_t frames = stereo.size() / 2;
    double peak = 0;
    std::vector<float> channel(frames + 2 * kTaps, 0.0f);  // silence either side
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t n = 0; n < frames; ++n) channel[n + kTaps] = stereo[2 * n + c];
        for (std::size_t n = kTaps; n < frames + kTaps; ++n) {
            peak = std::max(peak, double(std::fabs(channel[n])));
            const float* x = &channel[n - kTaps + 1];
            for (const auto& phase : h) {
                double v = 0;
                for (int j = 0; j < 2 * kTaps; ++j) v += phase[j] * x[j];
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    return peak > 0 ? 20 * std::log10(peak) : -200;
}

}  // namespace audiotest
