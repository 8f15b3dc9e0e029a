// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/fft_power_spectrum.h"

// Turns blocks of I/Q samples into frames of the wire format: the power
// spectra of `average` consecutive blocks of N samples are averaged, scaled
// by scale_db (0 dB full scale becomes scale_db above a magnitude of 1) and
// each bin is sent as the code byte nearest to that magnitude, bin 0 (the
// centre frequency) first.
class SpectrumFrameMaker {
  public:
    SpectrumFrameMaker(int bins, WindowKind window, int average, double scale_db);

    int bins() const { return spectrum_.size(); }
    int average() const { return average_; }

    // Adds one block of bins() samples. Returns true when that block
    // completed a frame; frame() and power() then hold it until the next one.
    bool add_block(std::span<const std::complex<double>> block);

    // The sync byte followed by N code bytes.
    const std::vector<std::uint8_t>& frame() const { return frame_; }
    // The averaged power per bin of the last frame, before scaling.
    const std::vector<double>& power() const { return power_; }

  private:
    FftPowerSpectrum spectrum_;
    int average_;
    double gain_;
    int blocks_ = 0;
    std::vector<double> sum_;
    std::vector<double> power_;
    std::vector<std::uint8_t> frame_;
};
