// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/test_generator.h"

#include <cmath>

// Builds a row in two steps: make_row draws a height factor and has shape write the noiseless
// peak, then adds noise and lift in place. Each row advances rng_, so a seeded object repeats its
// rows only for the same sequence of calls.
TestGenerator::TestGenerator() : rng_(std::random_device{}()) {}

TestGenerator::TestGenerator(std::uint32_t seed) : rng_(seed) {}

void TestGenerator::shape(std::span<double> out, double k) {
    const size_t n = out.size();
    const size_t h = n / 2;
    // Rising x_i from 0 to 2.5 and falling y_i from 2.5 to 0, both ends
    // included; a half of one point holds 0 (rising) and 2.5 (falling).
    const double step = h > 1 ? 2.5 / double(h - 1) : 0.0;
    for (size_t i = 0; i < h; ++i) {
        const double x = h > 1 ? step * double(i) : 0.0;
        const double y = h > 1 ? 2.5 - step * double(i) : 2.5;
        out[i] = k * std::exp(x);
        // For n = 5, h is 2: the falling half fills indexes 3 and 4, leaving index 2 for the
        // middle value.
        out[n - h + i] = k * std::exp(y);
    }
    if (n % 2 == 1) out[h] = k * std::exp(2.5);
}

void TestGenerator::make_row(std::span<double> out, double amp_min, double amp_max) {
    std::uniform_int_distribution<int> height(15, 19);
    const double k = height(rng_) * 0.1;
    shape(out, k);
    const double spread = std::fabs(amp_max - amp_min) / 100.0;
    // normal_distribution needs a positive deviation, so equal limits just lift the peak.
    if (std::isfinite(spread) && spread > 0) {
        std::normal_distribution<double> noise(0.0, spread);
        for (double& v : out) v += noise(rng_) + amp_min;
    } else {
        for (double& v : out) v += amp_min;
    }
}
