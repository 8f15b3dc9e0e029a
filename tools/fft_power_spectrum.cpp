// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/fft_power_spectrum.h"

#include <fftw3.h>

#include <numeric>

FftPowerSpectrum::FftPowerSpectrum(int n, WindowKind window)
    : n_(n), window_(make_window(window, n)) {
    const double sum = std::accumulate(window_.begin(), window_.end(), 0.0);
    scale_ = 1.0 / (sum * sum);
    // std::complex<double> and fftw_complex share their layout.
    in_ = reinterpret_cast<std::complex<double>*>(fftw_malloc(sizeof(fftw_complex) * size_t(n)));
    out_ = reinterpret_cast<std::complex<double>*>(fftw_malloc(sizeof(fftw_complex) * size_t(n)));
    // Planning by estimate is instant; measuring would cost start-up time for
    // a gain the frame rates here do not need.
    plan_ = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in_),
                             reinterpret_cast<fftw_complex*>(out_), FFTW_FORWARD, FFTW_ESTIMATE);
}

FftPowerSpectrum::~FftPowerSpectrum() {
    fftw_destroy_plan(plan_);
    fftw_free(in_);
    fftw_free(out_);
}

void FftPowerSpectrum::add_power(std::span<const std::complex<double>> block,
                                 std::span<double> power) {
    for (int i = 0; i < n_; ++i) in_[i] = block[size_t(i)] * window_[size_t(i)];
    fftw_execute(plan_);
    for (int k = 0; k < n_; ++k) power[size_t(k)] += std::norm(out_[k]) * scale_;
}
