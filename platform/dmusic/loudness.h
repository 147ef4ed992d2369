// A loudness meter for the music's levels: integrated loudness as ITU-R BS.1770 defines it
// (K-weighting, 400 ms blocks every 100 ms, the absolute and relative gates) and the true
// peak, read at four times the rate, of interleaved stereo fed in runs of any length.
#pragma once

#include <cstddef>
#include <vector>

namespace dmusic {

class LoudnessMeter {
public:
    explicit LoudnessMeter(double rate);

    void Add(const float* stereo, std::size_t frames);

    // In LUFS; -70 or less when everything is gated away (or nothing was fed).
    double Integrated() const;
    // In dBTP; -200 for silence. The last few samples fed are counted once more come, or at
    // the end through silence, as if the signal stopped there.
    double TruePeak() const;

private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double Run(double x);
    };
    static constexpr int kTaps = 12;  // a side of the interpolator

    void Oversampled(int channel, float sample);

    std::size_t hop_, inHop_ = 0;
    Biquad weigh_[2][2];
    double stepSum_ = 0;
    std::vector<double> steps_;  // mean square of the weighted signal, both channels, per 100 ms
    double phases_[3][2 * kTaps];
    // Each channel's last 2 kTaps samples, written twice so that the window is always whole.
    float history_[2][4 * kTaps] = {};
    int at_ = 0;
    double peak_ = 0;
};

}  // namespace dmusic
