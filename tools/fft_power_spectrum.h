// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "tools/spectrum_window.h"

struct fftw_plan_s;

// Power spectrum of one block of N complex samples: windowed, transformed
// with an N-point FFT (FFTW), bin k at frequency k / N of the sample rate
// (bins N/2 ... N-1 are the negative frequencies). Powers are scaled so that
// a full-scale complex tone (amplitude 1) centred on a bin has power 1 there,
// whatever the window.
class FftPowerSpectrum {
  public:
    FftPowerSpectrum(int n, WindowKind window);
    ~FftPowerSpectrum();
    FftPowerSpectrum(const FftPowerSpectrum&) = delete;
    FftPowerSpectrum& operator=(const FftPowerSpectrum&) = delete;

    int size() const { return n_; }
    const std::vector<double>& window() const { return window_; }

    // Adds the block's power per bin to power; both hold N values.
    void add_power(std::span<const std::complex<double>> block, std::span<double> power);

  private:
    int n_;
    std::vector<double> window_;
    double scale_;  // 1 / (sum of the window)^2
    std::complex<double>* in_;
    std::complex<double>* out_;
    fftw_plan_s* plan_;
};
