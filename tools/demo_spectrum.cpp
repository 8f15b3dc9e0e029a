// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/demo_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sources/spectrum_decoder.h"
#include "tools/code_encoder.h"

namespace {
constexpr double kFloorDb = 60.0;  // noise floor magnitude about 1000
constexpr double kDriftLevelDb = 32.0;
constexpr double kBurstLevelDb = 22.0;

double db_to_power(double db) {
    return std::pow(10.0, db / 10.0);
}
}  // namespace

DemoSpectrum::DemoSpectrum(int bins, double frames_per_second, std::uint32_t seed)
    : bins_(std::max(bins, 1)),
      frame_period_s_(frames_per_second > 0 ? 1.0 / frames_per_second : 0.1),
      rng_(seed),
      noise_sigma_(size_t(bins_)),
      signal_power_(size_t(bins_)),
      carriers_{{0.33, 40.0, 23.0}, {0.62, 34.0, 37.0}, {0.18, 28.0, 11.0}, {0.85, 24.0, 17.0}},
      frame_(size_t(bins_) + 1) {
    // Passband: flat in the middle, rolling off by 12 dB towards both edges,
    // with a gentle ripple.
    for (int c = 0; c < bins_; ++c) {
        const double x = (c + 0.5) / bins_;  // 0 ... 1
        const double edge = std::min(x, 1.0 - x) / 0.08;
        const double rolloff = edge >= 1 ? 0.0 : -12.0 * std::pow(1.0 - edge, 2);
        const double ripple = 1.0 * std::sin(2 * std::numbers::pi * x * 3.0);
        noise_sigma_[size_t(c)] = std::sqrt(db_to_power(kFloorDb + rolloff + ripple) / 2);
    }
    // Magnitudes of unit complex Gaussian samples at evenly spaced quantiles.
    for (size_t i = 0; i < rayleigh_.size(); ++i) {
        const double u = (double(i) + 0.5) / double(rayleigh_.size());
        rayleigh_[i] = std::sqrt(-2 * std::log(u));
    }
    frame_[0] = FRAME_SYNC;
}

std::vector<int> DemoSpectrum::carrier_columns() const {
    std::vector<int> columns;
    for (const Carrier& c : carriers_)
        columns.push_back(int(std::lround(c.position * (bins_ - 1))));
    return columns;
}

void DemoSpectrum::update_burst(double t) {
    // Alternating pauses of 2 ... 6 s and bursts of 0.5 ... 2 s.
    while (t >= burst_until_s_) {
        burst_on_ = !burst_on_;
        const double length = burst_on_ ? 0.5 + 1.5 * uniform_(rng_) : 2.0 + 4.0 * uniform_(rng_);
        burst_until_s_ = std::max(burst_until_s_, t) + length;
    }
}

void DemoSpectrum::add_line(double centre, double half_flat, double width, double power) {
    // Flat top of half_flat columns either side of centre, Gaussian shoulders;
    // only the columns the line reaches are touched.
    const double reach = half_flat + 6 * width;
    const int first = std::max(0, int(std::ceil(centre - reach)));
    const int last = std::min(bins_ - 1, int(std::floor(centre + reach)));
    for (int c = first; c <= last; ++c) {
        const double x = std::max(0.0, std::fabs(c - centre) - half_flat) / width;
        signal_power_[size_t(c)] += power * std::exp(-0.5 * x * x);
    }
}

void DemoSpectrum::fill_signals(double t) {
    std::fill(signal_power_.begin(), signal_power_.end(), 0.0);
    const double span = bins_ - 1;
    const double width = std::max(0.7, bins_ / 1024.0);
    for (const Carrier& c : carriers_) {
        const double fade_db = 2.0 * std::sin(2 * std::numbers::pi * t / c.fade_period_s);
        add_line(c.position * span, 0, width, db_to_power(kFloorDb + c.level_db + fade_db));
    }
    const double drift = 0.47 + 0.07 * std::sin(2 * std::numbers::pi * t / 40.0);
    add_line(drift * span, 0, width, db_to_power(kFloorDb + kDriftLevelDb));
    // A band about N/40 wide, like a data burst.
    if (burst_on_)
        add_line(0.72 * span, std::max(1.0, bins_ / 80.0), 2 * width,
                 db_to_power(kFloorDb + kBurstLevelDb));
}

const std::vector<std::uint8_t>& DemoSpectrum::next_frame() {
    const double t = double(frame_index_++) * frame_period_s_;
    update_burst(t);
    fill_signals(t);
    for (int c = 0; c < bins_; ++c) {
        const double noise_sigma = noise_sigma_[size_t(c)];
        double magnitude;
        if (signal_power_[size_t(c)] > 0) {
            // Signal with a random phase plus complex Gaussian noise: carriers
            // stay steady while the floor between them flickers.
            const double amplitude = std::sqrt(signal_power_[size_t(c)]);
            const double phase = 2 * std::numbers::pi * uniform_(rng_);
            const double re = amplitude * std::cos(phase) + noise_sigma * gauss_(rng_);
            const double im = amplitude * std::sin(phase) + noise_sigma * gauss_(rng_);
            magnitude = std::hypot(re, im);
        } else {
            // Noise alone has a Rayleigh magnitude; drawn from a table, as most
            // bins are noise and large N at high rates must stay cheap.
            magnitude = noise_sigma * rayleigh_[rng_() >> (32 - kRayleighBits)];
        }
        frame_[size_t(frame_bin(c, bins_)) + 1] = encode_magnitude(magnitude);
    }
    return frame_;
}
