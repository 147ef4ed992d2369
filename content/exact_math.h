// Sine, cosine and exponential built from + and * only, so that samples and pixels are the
// same whatever the C library's rounding or the compiler's constant folding.
#pragma once

namespace content {

constexpr double kPi = 3.14159265358979323846;

// sin(x) for any x, accurate to about 1e-9.
inline double Sin(double x) {
    double turns = x / (2 * kPi);
    long long whole = (long long)(turns >= 0 ? turns + 0.5 : turns - 0.5);
    double r = x - double(whole) * (2 * kPi);  // -pi..pi
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    double r2 = r * r;
    double term = r, sum = r;
    for (int n = 1; n <= 11; ++n) {
        term *= -r2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

inline double Square(double x) { return x * x; }

inline double Cos(double x) { return Sin(x + kPi / 2); }

// exp(x), accurate to about 1e-12 over the range the content uses.
inline double Exp(double x) {
    constexpr double kLn2 = 0.69314718055994530942;
    long long k = (long long)(x >= 0 ? x / kLn2 + 0.5 : x / kLn2 - 0.5);
    double r = x - double(k) * kLn2;
    double term = 1, sum = 1;
    for (int n = 1; n <= 18; ++n) {
        term *= r / n;
        sum += term;
    }
    double scale = 1;
    for (long long i = 0; i < (k < 0 ? -k : k); ++i) scale *= 2;
    return k < 0 ? sum / scale : sum * scale;
}

}  // namespace content
