// The loudness meter: the K-weighting's two stages from their analogue prototypes, so that
// any rate gets the same curve, and a windowed-sinc interpolator for the peaks between samples.
#include "platform/dmusic/loudness.h"

#include <algorithm>
#include <cmath>

namespace dmusic {
namespace {
constexpr double kPi = 3.14159265358979323846;
double Lufs(double power) { return -0.691 + 10 * std::log10(power); }
}  // namespace

double LoudnessMeter::Biquad::Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
}

LoudnessMeter::LoudnessMeter(double rate) : hop_(std::size_t(rate / 10)) {
    // A high shelf for the head, then a high pass.
    double k = std::tan(kPi * 1681.974450955533 / rate), q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                       2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(kPi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    const Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    for (auto& channel : weigh_) channel[0] = shelf, channel[1] = highPass;
    for (int p = 1; p <= 3; ++p) {
        double sum = 0;
        for (int j = -kTaps + 1; j <= kTaps; ++j) {
            const double d = p / 4.0 - j;
            const double w = 0.5 + 0.5 * std::cos(kPi * d / kTaps);
            sum += phases_[p - 1][j + kTaps - 1] = std::sin(kPi * d) / (kPi * d) * w;
        }
        for (double& c : phases_[p - 1]) c /= sum;  // unit gain at DC
    }
}

void LoudnessMeter::Oversampled(int channel, float sample) {
    float* ring = history_[channel];
    ring[at_] = ring[at_ + 2 * kTaps] = sample;
    const float* h = ring + at_ + 1;  // oldest first, the newest last
    // The points a quarter, a half and three quarters past the middle sample.
    peak_ = std::max(peak_, double(std::fabs(h[kTaps - 1])));
    for (const auto& phase : phases_) {
        double v = 0;
        for (int j = 0; j < 2 * kTaps; ++j) v += phase[j] * h[j];
        peak_ = std::max(peak_, std::fabs(v));
    }
}

void LoudnessMeter::Add(const float* stereo, std::size_t frames) {
    for (std::size_t n = 0; n < frames; ++n) {
        for (int c = 0; c < 2; ++c) {
            const float s = stereo[2 * n + std::size_t(c)];
            double v = weigh_[c][1].Run(weigh_[c][0].Run(s));
            stepSum_ += v * v;
            Oversampled(c, s);
        }
        at_ = (at_ + 1) % (2 * kTaps);
        if (++inHop_ == hop_) {
            steps_.push_back(stepSum_ / double(hop_));
            stepSum_ = 0;
            inHop_ = 0;
        }
    }
}

double LoudnessMeter::Integrated() const {
    std::vector<double> blocks;
    for (std::size_t i = 3; i < steps_.size(); ++i)
        blocks.push_back((steps_[i - 3] + steps_[i - 2] + steps_[i - 1] + steps_[i]) / 4);
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int count = 0;
        for (double b : blocks)
            if (b > 0 && Lufs(b) > gate) sum += b, ++count;
        return count ? sum / count : 0.0;
    };
    const double ungated = gatedMean(-70);
    if (ungated <= 0) return -70;
    const double mean = gatedMean(Lufs(ungated) - 10);
    return mean > 0 ? Lufs(mean) : -70;
}

double LoudnessMeter::TruePeak() const {
    // The samples still short of the middle of the window, followed out through silence.
    LoudnessMeter tail = *this;
    for (int i = 0; i < kTaps; ++i) {
        for (int c = 0; c < 2; ++c) tail.Oversampled(c, 0.0f);
        tail.at_ = (tail.at_ + 1) % (2 * kTaps);
    }
    return tail.peak_ > 0 ? 20 * std::log10(tail.peak_) : -200;
}

}  // namespace dmusic
