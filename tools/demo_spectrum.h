// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

// A synthetic radio spectrum for the demo server: a noise floor shaped by a
// receiver passband, a few steady carriers, one tone that drifts to and fro
// and one wide signal that comes and goes in bursts. Levels are worked out in
// dB per display column (column 0 the lowest frequency) and sent as code
// bytes in frame-bin order, so that the viewer, which shows frame bins
// ceil(N/2) ... N-1 left of the centre, draws the picture the right way round.
class DemoSpectrum {
  public:
    DemoSpectrum(int bins, double frames_per_second, std::uint32_t seed = 1);

    int bins() const { return bins_; }

    // The next frame on the wire: the sync byte, then N code bytes.
    const std::vector<std::uint8_t>& next_frame();

    // Display columns of the steady carriers (strongest first).
    std::vector<int> carrier_columns() const;

    // Frame bin that the viewer shows in display column k.
    static int frame_bin(int column, int bins) { return (column + (bins + 1) / 2) % bins; }

  private:
    struct Carrier {
        double position;  // fraction of the span
        double level_db;  // above the floor
        double fade_period_s;
    };

    void fill_signals(double t);
    void add_line(double centre, double half_flat, double width, double power);
    void update_burst(double t);

    int bins_;
    double frame_period_s_;
    std::uint64_t frame_index_ = 0;
    std::mt19937 rng_;
    std::normal_distribution<double> gauss_{0.0, 1.0};
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    std::vector<double> noise_sigma_;   // floor, per column and real component
    std::vector<double> signal_power_;  // per column, this frame
    static constexpr int kRayleighBits = 12;
    std::array<double, 1 << kRayleighBits> rayleigh_;
    std::vector<Carrier> carriers_;
    double burst_until_s_ = 0;  // end of the current burst or pause
    bool burst_on_ = false;
    std::vector<std::uint8_t> frame_;
};
